/*
 * Checks the main window's registration, creation, message handling, destruction and error
 * reporting by comparing the calls that a fake of Windows recorded. A class must be registered
 * before a window can be created, and DestroyMainWindow works on the s_mainWindow global, so tests
 * that call it store the handle there first. Where setup makes calls of its own, they are cleared
 * before the whole call list is compared. Three parameterised tables cover frame sizes, failing
 * calls and single messages handed straight to the window procedure.
 */
#include "application/window/MainWindow.h"
#include "application/window/ErrorText.h"
#include "graphics/Device.h"

#include "support/SystemTest.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace vorask {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The system's text ends in a line break, which the message boxes are expected to keep, so it is
// part of the constant.
const std::string kOutOfMemory = "Not enough memory resources are available to process this command.\r\n";

class MainWindowTest : public testing_support::SystemTest {
protected:
    // Several tests leave a window or a device behind; the handle and the graphics state are
    // global and would otherwise reach the next test.
    void TearDown() override {
        s_mainWindow = nullptr;
        Graphics::ShutDown();
        SystemTest::TearDown();
    }

    // Builds the recorded form of a MessageBoxA call for comparison. The owner window is fixed as
    // null, and caption may be null too, for which Windows shows its default title.
    static std::string Box(const std::string& text, const char* caption, UINT style = MB_ICONERROR) {
        return "MessageBoxA(null, " + fake::Quote(text) + ", " + fake::Format(caption) + ", " +
               fake::Hex(style) + ")";
    }

    // Uses EXPECT because ASSERT needs a function returning void; it therefore goes on after a
    // failure and may return null. The handle is stored in s_mainWindow because DestroyMainWindow
    // takes no argument and looks there.
    static HWND Open() {
        EXPECT_NE(RegisterMainWindowClass(TestInstance()), 0);
        s_mainWindow = CreateMainWindow(TestInstance(), SW_SHOWDEFAULT);
        return s_mainWindow;
    }
};

TEST_F(MainWindowTest, ClassRecordLoadsIconsThenCursorAndRegistersEveryMember) {
    EXPECT_NE(RegisterMainWindowClass(TestInstance()), 0);

    const std::string instance = fake::Format(TestInstance());
    ASSERT_THAT(fake::CallTexts(),
                ElementsAre("LoadIconA(" + instance + ", #107)", "LoadIconA(" + instance + ", #108)",
                            "LoadCursorA(null, #32512)", testing::StartsWith("RegisterClassExA(")));
    // Handle labels are numbered in load order, which ties the resources to the fields: icon 107
    // is HICON#1 and goes to hIcon, icon 108 is HICON#2 and goes to hIconSm.
    EXPECT_THAT(fake::CallsTo("RegisterClassExA")[0].arguments,
                ElementsAre("cbSize=" + std::to_string(sizeof(WNDCLASSEXA)), "style=0x0",
                            "lpfnWndProc=" + fake::Hex(reinterpret_cast<std::uintptr_t>(&MainWindowProc)),
                            "cbClsExtra=0", "cbWndExtra=0", "hInstance=" + instance, "hIcon=HICON#1",
                            "hCursor=HCURSOR#1", "hbrBackground=0x2", "lpszMenuName=null",
                            "lpszClassName=\"Brindel's Main Window Class\"", "hIconSm=HICON#2"));
}

// defaultWindow is the screen rectangle the fake gives a new window; the four sizes are the
// frame's thickness on each side, between the window's edge and its client area.
struct FrameCase {
    const char* name;
    RECT defaultWindow;
    LONG left, top, right, bottom;
};

// Makes a failing test print the case's name instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const FrameCase& c) {
    return out << c.name;
}

class Frames : public MainWindowTest, public testing::WithParamInterface<FrameCase> {};

// The creation size is left to Windows, so the window is measured and then resized by the
// difference. For UnevenFrame the window starts at 200 by 150 with a client area of 192 by 123, so
// it becomes 800 + 8 = 808 by 600 + 27 = 627, its corner still at (100, 50).
TEST_P(Frames, ClientAreaBecomes800By600WhateverTheFrame) {
    const FrameCase& c = GetParam();
    fake::SetWindowGeometry(c.defaultWindow, c.left, c.top, c.right, c.bottom);
    ASSERT_NE(RegisterMainWindowClass(TestInstance()), 0);
    fake::ClearCalls();

    HWND window = CreateMainWindow(TestInstance(), SW_SHOWNORMAL);

    ASSERT_NE(window, nullptr);
    const std::string w = fake::Format(window);
    const LONG x = c.defaultWindow.left, y = c.defaultWindow.top;
    // The two DefWindowProcA calls come from inside CreateWindowExA, which sends WM_NCCREATE
    // (0x81) and WM_CREATE (0x1) before it returns. ShowWindow comes last, so the window first
    // appears at its final size. -2147483648 is CW_USEDEFAULT.
    EXPECT_THAT(
        fake::CallTexts(),
        ElementsAre("CreateWindowExA(0x300, \"Brindel's Main Window Class\", \"Brindel's VORASK Game\", "
                    "0xca0000, -2147483648, -2147483648, -2147483648, -2147483648, null, null, " +
                        fake::Format(TestInstance()) + ", null)",
                    "DefWindowProcA(" + w + ", 0x81, 0, 0)", "DefWindowProcA(" + w + ", 0x1, 0, 0)",
                    "GetWindowRect(" + w + ", out)", "GetClientRect(" + w + ", out)",
                    "MoveWindow(" + w + ", " + std::to_string(x) + ", " + std::to_string(y) + ", " +
                        std::to_string(800 + c.left + c.right) + ", " +
                        std::to_string(600 + c.top + c.bottom) + ", 1)",
                    "ShowWindow(" + w + ", 1)"));
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_TRUE(fake::IsWindowShown(window));
}

INSTANTIATE_TEST_SUITE_P(Geometry, Frames,
                         testing::Values(FrameCase{"ClassicFrame", {26, 26, 666, 506}, 8, 31, 8, 8},
                                         FrameCase{"NoFrame", {0, 0, 640, 480}, 0, 0, 0, 0},
                                         FrameCase{"UnevenFrame", {100, 50, 300, 200}, 3, 20, 5, 7}),
                         [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

struct FailureCase {
    const char* name;
    const char* service;
    const char* sentence;
    const char* caption;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

class FailureBoxes : public MainWindowTest, public testing::WithParamInterface<FailureCase> {};

// Each failing call is reported with its sentence, the system's text for the error, its caption and the
// error icon; the operation then reports failure.
TEST_P(FailureBoxes, NameTheFailedCallAndTheSystemsReason) {
    const FailureCase& c = GetParam();
    fake::FailCall(c.service, 1, ERROR_NOT_ENOUGH_MEMORY);

    bool failed = false;
    // The failing call selects the operation, and each branch does just the setup that operation
    // needs. The last branch serves the four calls made inside CreateMainWindow.
    if (std::string(c.service) == "RegisterClassExA") {
        failed = RegisterMainWindowClass(TestInstance()) == 0;
    } else if (std::string(c.service) == "UnregisterClassA") {
        ASSERT_NE(RegisterMainWindowClass(TestInstance()), 0);
        failed = !UnregisterMainWindowClass(TestInstance());
    } else if (std::string(c.service) == "DestroyWindow") {
        HWND window = Open();
        failed = !DestroyMainWindow();
        EXPECT_EQ(s_mainWindow, window) << "a refused destruction keeps the handle";
        EXPECT_TRUE(fake::WindowExists(window));
    } else {
        ASSERT_NE(RegisterMainWindowClass(TestInstance()), 0);
        failed = CreateMainWindow(TestInstance(), SW_SHOWDEFAULT) == nullptr;
        EXPECT_EQ(fake::WindowCount(), 0) << "a window that failed creation is destroyed";
    }

    EXPECT_TRUE(failed);
    EXPECT_THAT(fake::CallTexts("MessageBoxA"), ElementsAre(Box(c.sentence + kOutOfMemory, c.caption)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureBoxes,
    testing::Values(
        FailureCase{"Register", "RegisterClassExA",
                    "Windows failed to register the main window's class: ", "No Main Window Class"},
        FailureCase{"Create", "CreateWindowExA",
                    "Windows failed to create the main window: ", "No Main Window"},
        FailureCase{"WindowRect", "GetWindowRect",
                    "Windows failed to get the coordinates of the main window: ", nullptr},
        FailureCase{"ClientRect", "GetClientRect",
                    "Windows failed to get the dimensions of the main window's client area: ", nullptr},
        FailureCase{"Resize", "MoveWindow", "Windows failed to resize the main window: ", nullptr},
        FailureCase{"Destroy", "DestroyWindow",
                    "Windows failed to destroy the main window: ", "Couldn't Destroy Main Window"},
        FailureCase{"Unregister", "UnregisterClassA",
                    "Windows failed to unregister the main window's class: ",
                    "Couldn't Unregister Main Window Class"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(MainWindowTest, FailedResizeWhoseDestroyFailsTooShowsTwoBoxes) {
    ASSERT_NE(RegisterMainWindowClass(TestInstance()), 0);
    fake::FailCall("MoveWindow", 1, ERROR_NOT_ENOUGH_MEMORY);
    // This second fault hits the cleanup that follows the failed resize, so it is reported with
    // its own sentence and error text, and the window survives.
    fake::FailCall("DestroyWindow", 1, ERROR_INVALID_WINDOW_HANDLE);

    EXPECT_EQ(CreateMainWindow(TestInstance(), SW_SHOWDEFAULT), nullptr);

    EXPECT_THAT(fake::CallTexts("MessageBoxA"),
                ElementsAre(Box("Windows failed to resize the main window: " + kOutOfMemory, nullptr),
                            Box("Windows failed to destroy the main window after an error in creation: "
                                "Invalid window handle.\r\n",
                                nullptr)));
    EXPECT_EQ(fake::WindowCount(), 1) << "the window is left behind";
}

// Destroying the window after the failure sends it WM_NCDESTROY, for which the window procedure
// posts a quit with code 0. No loop runs here to take that message.
TEST_F(MainWindowTest, FailedResizePostsAQuitThatNobodyReads) {
    ASSERT_NE(RegisterMainWindowClass(TestInstance()), 0);
    fake::FailCall("MoveWindow", 1, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(CreateMainWindow(TestInstance(), SW_SHOWDEFAULT), nullptr);
    EXPECT_EQ(fake::CallTexts("MessageBoxA").size(), 1u);
    EXPECT_THAT(fake::CallTexts("PostQuitMessage"), ElementsAre("PostQuitMessage(0)"));
}

// answers are the replies queued for message boxes, empty when no box is expected; windowCleared
// tells whether s_mainWindow must be null afterwards.
struct ProcedureCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    std::vector<int> answers;
    std::vector<std::string> expectedCalls; // "WINDOW" stands for the window's label
    bool windowCleared;
};

std::ostream& operator<<(std::ostream& out, const ProcedureCase& c) {
    return out << c.name;
}

class Procedure : public MainWindowTest, public testing::WithParamInterface<ProcedureCase> {};

TEST_P(Procedure, HandlesEscapeAndTheFinalMessageAndLeavesTheRestToWindows) {
    const ProcedureCase& c = GetParam();
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    fake::ClearCalls();
    for (int answer : c.answers) {
        fake::AnswerMessageBoxes({answer});
    }

    EXPECT_EQ(MainWindowProc(window, c.message, c.wParam, 0), 0);

    std::vector<std::string> expected;
    // Copied by value so that the placeholder can be replaced; 6 is the length of WINDOW. The
    // handle's label is known only once the window is open, so the table cannot hold it.
    for (std::string call : c.expectedCalls) {
        if (auto at = call.find("WINDOW"); at != std::string::npos) {
            call.replace(at, 6, fake::Format(window));
        }
        expected.push_back(call);
    }
    EXPECT_EQ(fake::CallTexts(), expected);
    EXPECT_EQ(s_mainWindow == nullptr, c.windowCleared);
}

// 0x24 is MB_YESNO (0x4) with MB_ICONQUESTION (0x20).
const std::string kQuestion =
    "MessageBoxA(WINDOW, \"Are you sure you want to quit?\", \"Exit Program?\", 0x24)";

// Only IDYES quits, with code 1; No and a box that could not be shown (0) both pass the character
// on to the default handling. Escape counts as the character 27 in WM_CHAR, not as the key down
// that carries the same value. The final message clears the handle and posts code 0.
INSTANTIATE_TEST_SUITE_P(
    Messages, Procedure,
    testing::Values(
        ProcedureCase{"EscapeAnsweredYes", WM_CHAR, 27, {IDYES}, {kQuestion, "PostQuitMessage(1)"}, false},
        ProcedureCase{"EscapeAnsweredNo",
                      WM_CHAR,
                      27,
                      {IDNO},
                      {kQuestion, "DefWindowProcA(WINDOW, 0x102, 27, 0)"},
                      false},
        ProcedureCase{"QuestionThatCannotBeShown",
                      WM_CHAR,
                      27,
                      {0},
                      {kQuestion, "DefWindowProcA(WINDOW, 0x102, 27, 0)"},
                      false},
        ProcedureCase{"OtherCharacter", WM_CHAR, 'q', {}, {"DefWindowProcA(WINDOW, 0x102, 113, 0)"}, false},
        ProcedureCase{"EscapeKeyDownIsNotTheCharacter",
                      WM_KEYDOWN,
                      VK_ESCAPE,
                      {},
                      {"DefWindowProcA(WINDOW, 0x100, 27, 0)"},
                      false},
        ProcedureCase{"FinalMessage", WM_NCDESTROY, 0, {}, {"PostQuitMessage(0)"}, true}),
    [](const testing::TestParamInfo<ProcedureCase>& info) { return info.param.name; });

TEST_F(MainWindowTest, DestroyMainWindowTearsDownGraphicsAndControllersOnlyWhenItDestroysTheWindow) {
    HWND window = Open();
    ASSERT_TRUE(Graphics::Initialize(window));
    fake::ClearCalls();

    EXPECT_TRUE(DestroyMainWindow());

    EXPECT_EQ(s_mainWindow, nullptr);
    EXPECT_FALSE(fake::WindowExists(window));
    // Destroying the window runs its final message first, which posts the quit; only then is the
    // device released, followed by Direct3D.
    EXPECT_THAT(fake::CallTexts(),
                ElementsAre("DestroyWindow(" + fake::Format(window) + ")",
                            "DefWindowProcA(" + fake::Format(window) + ", 0x2, 0, 0)", "PostQuitMessage(0)",
                            "IDirect3DDevice9::Release()", "IDirect3D9::Release()"));
    EXPECT_THAT(fake::LiveObjects(), IsEmpty());

    fake::ClearCalls();
    EXPECT_TRUE(DestroyMainWindow()) << "a second call finds no window";
    EXPECT_THAT(fake::Calls(), IsEmpty());
}

TEST_F(MainWindowTest, DestroyMainWindowAfterTheUserClosedTheWindowReleasesNothing) {
    HWND window = Open();
    ASSERT_TRUE(Graphics::Initialize(window));
    // Default handling of WM_CLOSE destroys the window, and its final message clears s_mainWindow.
    // DestroyMainWindow then finds no window and returns true without touching graphics; the two
    // objects wait for the fixture's TearDown.
    DefWindowProcA(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(s_mainWindow, nullptr);
    fake::ClearCalls();

    EXPECT_TRUE(DestroyMainWindow());
    EXPECT_THAT(fake::Calls(), IsEmpty());
    EXPECT_EQ(fake::LiveObjects().size(), 2u) << "the device and Direct3D stay";
}

TEST_F(MainWindowTest, ErrorTextIsTheSystemsUnalteredOrUnknown) {
    fake::SetErrorText(5, "Access is denied.\r\n");
    EXPECT_EQ(GetErrorText(5), "Access is denied.\r\n");
    // 0x1300 combines FORMAT_MESSAGE_ALLOCATE_BUFFER (0x100), FORMAT_MESSAGE_IGNORE_INSERTS
    // (0x200) and FORMAT_MESSAGE_FROM_SYSTEM (0x1000). The system allocates the text, so it must
    // be given back with LocalFree; for an unknown code there is no buffer, and LocalFree(null)
    // does nothing.
    EXPECT_THAT(fake::CallTexts(),
                ElementsAre("FormatMessageA(0x1300, null, 5, 0, out, 1, null)", "LocalFree(HLOCAL#1)"));
    EXPECT_EQ(fake::OutstandingAllocations(), 0);

    fake::ClearCalls();
    EXPECT_EQ(GetErrorText(4242), "Unknown Windows Error");
    EXPECT_THAT(fake::CallTexts(),
                ElementsAre("FormatMessageA(0x1300, null, 4242, 0, out, 1, null)", "LocalFree(null)"));

    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    EXPECT_EQ(GetLastErrorText(), "Class does not exist.\r\n");
}

} // namespace
} // namespace vorask
