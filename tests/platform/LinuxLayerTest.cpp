// Our Linux layer against the Windows behaviour the system relies on, on a private Xvfb: class and window
// rules with Windows' error codes, messages sent inside creation and destruction, the measured frame, the
// message queue's order, error texts, and the device's frame calls.
#include "platform/Direct3D9.h"
#include "platform/sdl/SdlPlatform.h"
#include "player/XServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vorask {
namespace {

using testing::ElementsAre;

std::vector<UINT> s_received; // messages the test window procedure got, in order

// The message is recorded before it is passed on. DefWindowProcA can send further messages from
// inside its call, as it does for WM_CLOSE, and recording afterwards would list those nested
// messages ahead of the one that caused them. The list is a global because a window procedure is a
// plain function with no access to the fixture.
LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    s_received.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registration, creation and unregistration must all name the same instance, because a window
// class is looked up by name and instance together.
HINSTANCE Instance() {
    return reinterpret_cast<HINSTANCE>(0x400000);
}

// One X server serves the whole suite, while the window class is registered afresh for each test.
// Tests create windows through Create, so that TearDown can remove them even when an ASSERT ends
// the test early.
class LinuxLayerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new player::XServer();
        // The environment has to be set before the first window is made, since a display
        // connection reads it when it opens. Dropping WAYLAND_DISPLAY keeps a desktop's Wayland
        // session from being chosen instead of the private X server.
        setenv("DISPLAY", s_server->DisplayName().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    static void TearDownTestSuite() { delete s_server; }

    void SetUp() override {
        s_received.clear();
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.hInstance = Instance();
        windowClass.lpszClassName = "test class";
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its class. TearDown still runs.
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
    }

    // The order matters: a class that still has windows cannot be unregistered, so the windows go
    // first. The queue is emptied last, or a leftover message such as a posted quit would turn up
    // in the next test.
    void TearDown() override {
        for (HWND window : windows_) {
            DestroyWindow(window); // fails harmlessly for windows a test destroyed
        }
        UnregisterClassA("test class", Instance());
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND Create(DWORD style = WS_CAPTION | WS_SYSMENU) {
        HWND window = CreateWindowExA(0, "test class", "layer test", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Instance(), nullptr);
        // The handle is stored before the caller checks it, so clean-up does not depend on how far
        // the test gets.
        windows_.push_back(window);
        return window;
    }

    static inline player::XServer* s_server = nullptr;
    std::vector<HWND> windows_;
};

TEST_F(LinuxLayerTest, ClassesFollowWindowsRulesAndCodes) {
    // Name and instance match the class from SetUp, which is what makes this a duplicate.
    WNDCLASSEXA duplicate{};
    duplicate.cbSize = sizeof duplicate;
    duplicate.lpfnWndProc = RecordingProcedure;
    duplicate.hInstance = Instance();
    duplicate.lpszClassName = "test class";
    EXPECT_EQ(RegisterClassExA(&duplicate), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    HWND window = Create();
    ASSERT_NE(window, nullptr);
    // The window is left open on purpose while the class is unregistered; TearDown destroys it
    // later.
    EXPECT_FALSE(UnregisterClassA("test class", Instance()));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);

    EXPECT_FALSE(UnregisterClassA("no such class", Instance()));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    // An unknown class has two error codes: unregistering it gives ERROR_CLASS_DOES_NOT_EXIST,
    // creating a window from it ERROR_CANNOT_FIND_WND_CLASS.
    EXPECT_EQ(CreateWindowExA(0, "no such class", "", 0, 0, 0, 10, 10, nullptr, nullptr, Instance(), nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(LinuxLayerTest, CreationAndDestructionSendTheirMessagesBeforeReturning) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    // No message loop has run yet, so these messages can only have come through direct calls to
    // the procedure during CreateWindowExA. ElementsAre also fails on an extra message or a
    // different order.
    EXPECT_THAT(s_received, ElementsAre(WM_NCCREATE, WM_CREATE));

    s_received.clear();
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_THAT(s_received, ElementsAre(WM_DESTROY, WM_NCDESTROY));

    EXPECT_FALSE(DestroyWindow(window)) << "a destroyed window's handle is never valid again";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    RECT rectangle{};
    EXPECT_FALSE(GetClientRect(window, &rectangle));
}

TEST_F(LinuxLayerTest, ResizingByTheMeasuredFrameGivesTheClientSizeAsked) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    RECT outer{}, client{};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);

    // The client rectangle starts at 0, so client.right is its width, and outer width minus client
    // width is what the frame takes. An outer width of 500 with a client width of 484 means a
    // frame of 16, so 816 is asked for to get 800.
    const int width = (outer.right - outer.left) - client.right + 800;
    const int height = (outer.bottom - outer.top) - client.bottom + 600;
    ASSERT_TRUE(MoveWindow(window, outer.left, outer.top, width, height, TRUE));
    // The sizes are read again only after the window is shown, so they must survive both the move
    // and the showing.
    ShowWindow(window, SW_SHOWDEFAULT);

    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_EQ(outer.right - outer.left, width);
    EXPECT_EQ(outer.bottom - outer.top, height);
}

TEST_F(LinuxLayerTest, QuitComesAfterQueuedMessagesAndKeysTranslateToCharacters) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    // The quit is posted before the character on purpose: it must still come out last, because
    // WM_QUIT is held back until the other messages are gone.
    PostQuitMessage(3);
    // This message is built by hand and never enters the queue, so the WM_CHAR that
    // TranslateMessage posts is the only thing there besides the quit.
    const MSG key{window, WM_KEYDOWN, VK_ESCAPE, 1, 0, POINT{0, 0}};
    ASSERT_TRUE(TranslateMessage(&key));

    MSG message{};
    std::vector<UINT> order;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(message.message);
        if (message.message == WM_QUIT) {
            EXPECT_EQ(message.wParam, 3u);
            // Leaving the loop here lets the check below see whether the quit is handed out a
            // second time.
            break;
        }
        EXPECT_EQ(message.wParam, 27u);
    }
    EXPECT_THAT(order, ElementsAre(WM_CHAR, WM_QUIT));
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "the quit message is removed once";
}

TEST_F(LinuxLayerTest, CloseRequestIsDestroyedByTheDefaultProcedure) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    s_received.clear();
    const MSG close{window, WM_CLOSE, 0, 0, 0, POINT{0, 0}};
    // Dispatching calls the window procedure directly. The default handling of WM_CLOSE destroys
    // the window within that call, so all three messages are recorded by the time it returns.
    DispatchMessageA(&close);
    EXPECT_THAT(s_received, ElementsAre(WM_CLOSE, WM_DESTROY, WM_NCDESTROY));
    RECT rectangle{};
    EXPECT_FALSE(GetWindowRect(window, &rectangle));
}

TEST_F(LinuxLayerTest, ErrorTextsEndInALineBreakAndAreFreedByLocalFree) {
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    // Every code the layer sets has a text.
    for (DWORD code : {ERROR_CLASS_ALREADY_EXISTS, ERROR_CLASS_DOES_NOT_EXIST, ERROR_CLASS_HAS_WINDOWS,
                       ERROR_INVALID_WINDOW_HANDLE, ERROR_CANNOT_FIND_WND_CLASS, ERROR_INVALID_PARAMETER,
                       ERROR_INVALID_FUNCTION, ERROR_NOT_ENOUGH_MEMORY, ERROR_INSUFFICIENT_BUFFER,
                       ERROR_MR_MID_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND, vorask::sdl::kSdlErrorCode}) {
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a
        // pointer that receives the text, hence the cast. The size 1 is then the least to
        // allocate, not a limit. The ASSERT keeps a null pointer from reaching std::string.
        char* text = nullptr;
        ASSERT_NE(FormatMessageA(flags, nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 1, nullptr), 0u)
            << code;
        EXPECT_TRUE(std::string(text).ends_with(".\r\n")) << text;
        LocalFree(text);
    }
    char* text = nullptr;
    // 4242 stands for a code without a text: the call returns 0 and leaves the reason in
    // GetLastError.
    EXPECT_EQ(FormatMessageA(flags, nullptr, 4242, 0, reinterpret_cast<LPSTR>(&text), 1, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    LocalFree(text);
}

TEST_F(LinuxLayerTest, DeviceTakesTheClientSizeAndRunsFramesUntilReleased) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    // MoveWindow takes the outer size, yet the back buffer is expected to be the same 320 by 240,
    // so the test counts on a frame that takes nothing from the client area.
    ASSERT_TRUE(MoveWindow(window, 0, 0, 320, 240, TRUE));
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    // The zeroed width and height ask a windowed device to use the window's client size.
    // CreateDevice writes the size it chose back into this struct, where it is checked below.
    D3DPRESENT_PARAMETERS presentation{};
    presentation.BackBufferFormat = D3DFMT_X8R8G8B8;
    presentation.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentation.hDeviceWindow = window;
    presentation.Windowed = TRUE;
    presentation.EnableAutoDepthStencil = TRUE;
    presentation.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentation, &device),
              S_OK);
    EXPECT_EQ(presentation.BackBufferWidth, 320u);
    EXPECT_EQ(presentation.BackBufferHeight, 240u);
    D3DDEVICE_CREATION_PARAMETERS creation{};
    ASSERT_EQ(device->GetCreationParameters(&creation), S_OK);
    EXPECT_EQ(creation.hFocusWindow, window);
    EXPECT_EQ(creation.BehaviorFlags, D3DCREATE_HARDWARE_VERTEXPROCESSING);

    EXPECT_EQ(device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL), S_OK);
    // The comparison functions start at 1 with D3DCMP_NEVER, so 0 names none of them and must be
    // refused.
    EXPECT_EQ(device->SetRenderState(D3DRS_ZFUNC, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL) << "no scene begun";
    // Several frames show that EndScene and Present leave the device ready for the next
    // BeginScene.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), S_OK);
        EXPECT_EQ(device->BeginScene(), S_OK);
        EXPECT_EQ(device->EndScene(), S_OK);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    }

    // The system destroys the window before it releases the device; the device must cope.
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // Release returns the references left, so 0 shows that nothing else holds the object. The
    // device goes before the IDirect3D9 object that created it, which must then reach 0 as well.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

} // namespace
} // namespace vorask
