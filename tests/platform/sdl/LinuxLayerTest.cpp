// What only our Linux layer has, on a private Xvfb: SDL's reasons in the error texts and the device's frame
// calls. The Win32 behaviour it shares with the fake is the contract of Win32ContractTest.cpp.
#include "platform/Direct3D9.h"
#include "platform/sdl/SdlPlatform.h"
#include "support/PrivateDisplay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vorask {
namespace {

using testing::ElementsAre;

// Runs the layer's Win32 and Direct3D 9 calls from a fixture that registers one window class
// before a test and removes it afterwards. Create remembers its windows in windows_, so that
// TearDown can destroy them, unregister the class and drain the message queue, in that order. The
// window procedure is a free function that cannot reach the fixture, so it records into this
// shared vector, which SetUp clears. One test follows an error from its code to its text, the
// other a device from creation to its last release.
std::vector<UINT> s_received; // messages the test window procedure got, in order

LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    s_received.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registering, creating and unregistering must all pass this same value, because a class is found
// by its name and instance together.
HINSTANCE Instance() {
    return reinterpret_cast<HINSTANCE>(0x400000);
}

class LinuxLayerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testing_support::PrivateDisplay(); }

    void SetUp() override {
        s_received.clear();
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.hInstance = Instance();
        windowClass.lpszClassName = "test class";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
    }

    void TearDown() override {
        // Windows go before their class: UnregisterClassA fails while a window of the class still
        // exists.
        for (HWND window : windows_) {
            DestroyWindow(window); // fails harmlessly for windows a test destroyed
        }
        UnregisterClassA("test class", Instance());
        MSG message{};
        // The queue belongs to the thread and outlives the windows, so leftover messages would
        // reach the next test.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND Create(DWORD style = WS_CAPTION | WS_SYSMENU) {
        HWND window = CreateWindowExA(0, "test class", "layer test", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Instance(), nullptr);
        windows_.push_back(window);
        return window;
    }

    std::vector<HWND> windows_;
};

TEST_F(LinuxLayerTest, AFailureOfTheDisplayIsDescribedWithSdlsReason) {
    vorask::sdl::FailWithSdlError("The window could not be created");
    EXPECT_EQ(GetLastError(), vorask::sdl::kSdlErrorCode);
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of the
    // pointer, and the 1 is a minimum size, not a limit. LocalFree gives the buffer back.
    ASSERT_NE(FormatMessageA(flags, nullptr, vorask::sdl::kSdlErrorCode, 0, reinterpret_cast<LPSTR>(&text), 1,
                             nullptr),
              0u);
    EXPECT_THAT(std::string(text), testing::StartsWith("The window could not be created (SDL: "));
    EXPECT_TRUE(std::string(text).ends_with(").\r\n")) << text;
    LocalFree(text);
}

TEST_F(LinuxLayerTest, DeviceTakesTheClientSizeAndRunsFramesUntilReleased) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(MoveWindow(window, 0, 0, 320, 240, TRUE));
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    // The back buffer's width and height stay zero, which in windowed mode asks CreateDevice to
    // take the client size and write it back here.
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
    // The comparison functions start at 1 (D3DCMP_NEVER), so 0 is none of them.
    EXPECT_EQ(device->SetRenderState(D3DRS_ZFUNC, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL) << "no scene begun";
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), S_OK);
        EXPECT_EQ(device->BeginScene(), S_OK);
        EXPECT_EQ(device->EndScene(), S_OK);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    }

    // The system destroys the window before it releases the device; the device must cope.
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // Release returns the references left, so zero shows that the failed Present kept none.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3D->Release(), 0u);
}

} // namespace
} // namespace vorask
