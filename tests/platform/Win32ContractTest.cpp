// The Win32 behaviour the system relies on, as one contract that every Win32 implementation of ours must
// keep: this source is compiled three times, against the fake (vorask_fake_contract_tests), against the
// Linux layer on a private Xvfb (vorask_linux_layer_tests) and against the web layer in a browser page
// (vorask_web_contract_tests, the web preset), so they cannot drift apart.
#include "platform/Win32.h"

#if VORASK_CONTRACT_ON_DISPLAY
#include "support/PrivateDisplay.h"
// The macro becomes the fixture's class name and with it the suite name in the test report, so a
// failure tells which implementation broke the contract.
#define CONTRACT_FIXTURE LinuxLayerContract
#elif VORASK_CONTRACT_IN_BROWSER
#define CONTRACT_FIXTURE WebLayerContract
#else
#include "platform/fake/FakePlatform.h"
// An undefined macro counts as 0 in a preprocessor condition, so a build that sets neither switch
// tests the fake.
#define CONTRACT_FIXTURE FakeContract
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vorask {
namespace {

using testing::ElementsAre;

std::vector<UINT> s_received; // messages the test window procedure got, in order
// When true, the window procedure turns down WM_NCCREATE. SetUp clears it, so a test that sets it
// need not restore it.
bool s_refuseCreation = false;

// Returning FALSE from WM_NCCREATE is how a procedure vetoes its window, and CreateWindowExA then
// returns null. The message is recorded first, so a refused creation still leaves a trace in
// s_received.
LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    s_received.push_back(message);
    if (message == WM_NCCREATE && s_refuseCreation) {
        return FALSE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HINSTANCE Instance() {
    return reinterpret_cast<HINSTANCE>(0x400000);
}

// The fixture uses only calls that all the implementations offer, apart from the conditional parts
// that prepare the display or reset the fake. It registers one class per test and keeps the
// handles made by Create for TearDown.
class CONTRACT_FIXTURE : public testing::Test {
protected:
#if VORASK_CONTRACT_ON_DISPLAY
    static void SetUpTestSuite() {
        // Called for its effect alone, before the first test, so that a display is there when the
        // first window is created.
        testing_support::PrivateDisplay();
    }
#endif

    void SetUp() override {
#if !VORASK_CONTRACT_ON_DISPLAY && !VORASK_CONTRACT_IN_BROWSER
        // Only the fake has a reset. For the real layers a clean start depends on the TearDown of
        // the test before.
        fake::Reset();
#endif
        s_received.clear();
        s_refuseCreation = false;
        // Registration returns 0 if the class is still there, so this also catches a class left
        // behind by an earlier test.
        ASSERT_NE(Register(), 0);
    }

    void TearDown() override {
        // Windows are destroyed before the class, which cannot be unregistered while it has any,
        // and the queue is drained at the end so that no message reaches the next test.
        for (HWND window : windows_) {
            DestroyWindow(window); // fails harmlessly for windows a test destroyed
        }
        UnregisterClassA("contract class", Instance());
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Returns the class atom, or 0 on failure. Tests call it again to provoke a duplicate or to
    // bring back a class they removed.
    static ATOM Register() {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.hInstance = Instance();
        windowClass.lpszClassName = "contract class";
        return RegisterClassExA(&windowClass);
    }

    HWND Create() {
        HWND window = CreateWindowExA(0, "contract class", "contract test", WS_CAPTION | WS_SYSMENU,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                      nullptr, Instance(), nullptr);
        // A refused creation puts a null handle in the list as well; TearDown passes it to
        // DestroyWindow and ignores the result.
        windows_.push_back(window);
        return window;
    }

    std::vector<HWND> windows_;
};

TEST_F(CONTRACT_FIXTURE, ClassesFollowWindowsRulesAndCodes) {
    EXPECT_EQ(Register(), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    HWND window = Create();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(UnregisterClassA("contract class", Instance()));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    // Once its last window is gone, the class can be removed. The steps after this depend on it: a
    // second removal and a creation must both fail, with different codes. TearDown's own
    // unregistration then finds nothing, which it ignores.
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA("contract class", Instance()));

    EXPECT_FALSE(UnregisterClassA("contract class", Instance()));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    EXPECT_EQ(
        CreateWindowExA(0, "contract class", "", 0, 0, 0, 10, 10, nullptr, nullptr, Instance(), nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(CONTRACT_FIXTURE, CreationAndDestructionSendTheirMessagesBeforeReturning) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    EXPECT_THAT(s_received, ElementsAre(WM_NCCREATE, WM_CREATE));

    s_received.clear();
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_THAT(s_received, ElementsAre(WM_DESTROY, WM_NCDESTROY));

    EXPECT_FALSE(DestroyWindow(window)) << "a destroyed window's handle is never valid again";
    // The error is read straight after the failing call, because a later call could overwrite it.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    RECT rectangle{};
    EXPECT_FALSE(GetClientRect(window, &rectangle));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(CONTRACT_FIXTURE, AProcedureThatRefusesCreationLeavesNoWindow) {
    s_refuseCreation = true;
    EXPECT_EQ(Create(), nullptr);
    // Only the first message is fixed; the contract leaves open what else a refused window
    // receives.
    EXPECT_EQ(s_received.front(), static_cast<UINT>(WM_NCCREATE));
    EXPECT_TRUE(UnregisterClassA("contract class", Instance())) << "no window of the class is left";
    // Registering again shows that the class was really removed, and leaves one for TearDown to
    // unregister.
    ASSERT_NE(Register(), 0);
}

TEST_F(CONTRACT_FIXTURE, TheDefaultProcedureDestroysAWindowAskedToClose) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    s_received.clear();
    const MSG close{window, WM_CLOSE, 0, 0, 0, POINT{0, 0}};
    // The procedure hands WM_CLOSE to DefWindowProcA, which destroys the window before this call
    // returns, so the two destruction messages are already recorded.
    DispatchMessageA(&close);
    EXPECT_THAT(s_received, ElementsAre(WM_CLOSE, WM_DESTROY, WM_NCDESTROY));
    RECT rectangle{};
    EXPECT_FALSE(GetWindowRect(window, &rectangle));
}

TEST_F(CONTRACT_FIXTURE, TheQuitComesOnceAfterQueuedMessagesAndKeysTranslateToCharacters) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    // The quit is posted while the queue is still empty, yet it must wait for the characters that
    // come later, including the one added during the loop.
    PostQuitMessage(3);
    const MSG escape{window, WM_KEYDOWN, VK_ESCAPE, 1, 0, POINT{0, 0}};
    const MSG w{window, WM_KEYDOWN, 'W', 1, 0, POINT{0, 0}};
    const MSG release{window, WM_KEYUP, 'W', 1, 0, POINT{0, 0}};
    ASSERT_TRUE(TranslateMessage(&escape));
    EXPECT_FALSE(TranslateMessage(&release)) << "only presses make characters";

    std::vector<std::string> removed;
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        removed.push_back(std::to_string(message.message) + ":" + std::to_string(message.wParam));
        if (message.message == WM_QUIT) {
            break;
        }
        // Translating the second key here puts a new character in the queue after the first has
        // been taken out. The next read must give that character, 119, and not the quit already
        // pending. The key code 'W' becomes a lower-case w because Shift is not down.
        if (message.wParam == 27) {
            ASSERT_TRUE(TranslateMessage(&w))
                << "a character put in while the queue is being read comes next";
        }
    }
    EXPECT_THAT(removed, ElementsAre("258:27", "258:119", "18:3")) << "WM_CHAR 27, WM_CHAR 'w', WM_QUIT 3";
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "the quit message is removed once";
}

TEST_F(CONTRACT_FIXTURE, ResizingByTheMeasuredFrameGivesTheClientSizeAsked) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    RECT outer{}, client{};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);

    // The frame's width is the outer width minus the client width. If the window starts 600 wide
    // outside and 590 inside, the frame takes 10 and the new outer width is 810.
    const int width = (outer.right - outer.left) - client.right + 800;
    const int height = (outer.bottom - outer.top) - client.bottom + 600;
    ASSERT_TRUE(MoveWindow(window, outer.left, outer.top, width, height, TRUE));
    ShowWindow(window, SW_SHOWDEFAULT);

    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    ASSERT_TRUE(GetWindowRect(window, &outer));
    // The outer size must be exactly what was asked for, so a layer cannot reach the right client
    // size by changing the frame.
    EXPECT_EQ(outer.right - outer.left, width);
    EXPECT_EQ(outer.bottom - outer.top, height);
}

TEST_F(CONTRACT_FIXTURE, KeyScanGivesTheKeyAndItsShiftState) {
    EXPECT_EQ(VkKeyScanA('w'), 'W');
    // The low byte is the key and the high byte the shift state, where 1 means Shift. For 'W' that
    // is 0x0100 | 0x57 = 0x0157, while 'w' gives plain 0x57. A character that no key makes gives
    // -1.
    EXPECT_EQ(VkKeyScanA('W'), 0x0100 | 'W') << "upper case needs Shift";
    EXPECT_EQ(VkKeyScanA('5'), '5');
    EXPECT_EQ(VkKeyScanA(' '), VK_SPACE);
    EXPECT_EQ(VkKeyScanA('\x01'), -1);
}

TEST_F(CONTRACT_FIXTURE, ErrorTextsEndInALineBreakAndComeInTheCallersBufferOrAnAllocatedOne) {
    const DWORD allocate =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    for (DWORD code : {ERROR_CLASS_ALREADY_EXISTS, ERROR_CLASS_DOES_NOT_EXIST, ERROR_CLASS_HAS_WINDOWS,
                       ERROR_INVALID_WINDOW_HANDLE, ERROR_CANNOT_FIND_WND_CLASS, ERROR_INVALID_PARAMETER,
                       ERROR_INVALID_FUNCTION, ERROR_NOT_ENOUGH_MEMORY, ERROR_INSUFFICIENT_BUFFER,
                       ERROR_MR_MID_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND}) {
        char* text = nullptr;
        ASSERT_NE(FormatMessageA(allocate, nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 1, nullptr), 0u)
            << code;
        EXPECT_TRUE(std::string(text).ends_with(".\r\n")) << text;
        LocalFree(text);
    }
    // Both the missing buffer and the unknown code could be reported here; the expected error
    // shows that the buffer is checked first.
    EXPECT_EQ(FormatMessageA(allocate, nullptr, 4242, 0, nullptr, 1, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "no buffer to fill";
    char* text = nullptr;
    EXPECT_EQ(FormatMessageA(allocate, nullptr, 4242, 0, reinterpret_cast<LPSTR>(&text), 1, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    // A failed call must leave the caller's pointer alone, so there is nothing to free.
    EXPECT_EQ(text, nullptr);

    char small[8] = {};
    const DWORD copy = FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    // Without the allocate flag the size is a hard limit. The text needs 24 bytes with its
    // terminator, so 8 are too few, and the call fails rather than cutting the text short.
    EXPECT_EQ(FormatMessageA(copy, nullptr, ERROR_CLASS_ALREADY_EXISTS, 0, small, sizeof small, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char large[64] = {};
    // The result counts characters without the terminator: 21 for the sentence and 2 for the line
    // break make 23.
    EXPECT_EQ(FormatMessageA(copy, nullptr, ERROR_CLASS_ALREADY_EXISTS, 0, large, sizeof large, nullptr),
              23u);
    EXPECT_STREQ(large, "Class already exists.\r\n");
}

} // namespace
} // namespace vorask
