/*
 * Drives WinMain and the message loop against a recording fake of Windows and Direct3D, then
 * checks the exit code, the recorded calls and what is left alive. Input comes from inside the
 * run: a scripted controller is put in the controller registry beforehand, and its update queues a
 * window message on a chosen frame. Faults and message-box answers must likewise be set up first,
 * since WinMain returns only after its teardown. The window handle and the graphics state are
 * process-wide, so the fixture resets them after each test.
 */
#include "application/Application.h"
#include "application/window/MainWindow.h"
#include "graphics/Device.h"
#include "scene/Controller.h"

#include "support/SystemTest.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>

namespace vorask {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A controller that acts as the user: on the chosen frame it queues the messages a person would cause.
class ScriptedUser : public Controller {
public:
    // There is no owner, so Update must not touch Owner(). Frames count from 1: with frame 1 the
    // action runs in the first update.
    ScriptedUser(int frame, std::function<void()> action)
        : Controller(nullptr), frame_(frame), action_(action) {
        SetName("Scripted_User");
    }
    void Update() override {
        if (++frames_ == frame_) {
            action_();
        }
    }
    int Frames() const { return frames_; }

private:
    int frame_;
    std::function<void()> action_;
    int frames_ = 0;
};

class ApplicationTest : public testing_support::SystemTest {
protected:
    // The message-loop test leaves a window handle and a device behind, so both are dropped here
    // before the base class tears down.
    void TearDown() override {
        s_mainWindow = nullptr;
        Graphics::ShutDown();
        SystemTest::TearDown();
    }

    // Call this before WinMain. The registry shares ownership with the returned pointer, which
    // lets a test read the frame count after teardown has emptied the registry; several users may
    // be entered under the one name.
    static std::shared_ptr<ScriptedUser> Schedule(int frame, std::function<void()> action) {
        auto user = std::make_shared<ScriptedUser>(frame, std::move(action));
        s_controllers.emplace(user->Name(), user);
        return user;
    }
};

TEST_F(ApplicationTest, EscapeAnsweredYesExitsWithOneAfterFullTeardown) {
    // The lambda reads s_mainWindow when it runs, because no window exists yet at this point.
    Schedule(3, [] { fake::QueueMessage(s_mainWindow, WM_KEYDOWN, VK_ESCAPE); });
    fake::AnswerMessageBoxes({IDYES});

    EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, SW_SHOWDEFAULT), 1);

    // The action runs during the third update, and that frame is still presented before the loop
    // takes the key, hence 3 and not 2.
    EXPECT_EQ(fake::CallsTo("IDirect3DDevice9::Present").size(), 3u) << "frames until the key arrived";
    EXPECT_EQ(fake::WindowCount(), 0);
    EXPECT_FALSE(fake::ClassRegistered("Brindel's Main Window Class"));
    EXPECT_THAT(fake::LiveObjects(), IsEmpty()) << "device and Direct3D released";
    EXPECT_THAT(fake::Violations(), IsEmpty()) << "nothing called through a released object";
    EXPECT_TRUE(s_controllers.empty());
    EXPECT_TRUE(s_gameObjects.empty());
    EXPECT_THAT(fake::PendingMessages(), ElementsAre(testing::Field(&MSG::message, WM_QUIT)))
        << "the destruction's quit message is never read";
}

TEST_F(ApplicationTest, EscapeAnsweredNoKeepsTheFramesRunning) {
    // Its own action is on frame 2, but it goes on being updated until the close queued on frame
    // 5, which shows that answering No stopped nothing.
    auto user = Schedule(2, [] { fake::QueueMessage(s_mainWindow, WM_KEYDOWN, VK_ESCAPE); });
    Schedule(5, [] { fake::QueueMessage(s_mainWindow, WM_CLOSE); });
    fake::AnswerMessageBoxes({IDNO});

    EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, SW_SHOWDEFAULT), 0);
    EXPECT_EQ(user->Frames(), 5);
    EXPECT_EQ(fake::CallTexts("MessageBoxA").size(), 1u);
}

TEST_F(ApplicationTest, ClosingTheWindowExitsWithZeroAndReleasesEverythingOnceTheClassIsGone) {
    Schedule(1, [] { fake::QueueMessage(s_mainWindow, WM_CLOSE); });

    EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, SW_SHOWDEFAULT), 0);

    EXPECT_EQ(fake::WindowCount(), 0);
    EXPECT_FALSE(fake::ClassRegistered("Brindel's Main Window Class"));
    // The window was already gone, so shutdown's own teardown released nothing; the scene's release
    // afterwards lets the device and Direct3D go last.
    std::vector<std::string> order;
    for (const fake::Call& call : fake::Calls()) {
        if (call.service == "UnregisterClassA" || call.service == "IDirect3DDevice9::Release" ||
            call.service == "IDirect3D9::Release") {
            order.push_back(call.service);
        }
    }
    EXPECT_THAT(order, ElementsAre("UnregisterClassA", "IDirect3DDevice9::Release", "IDirect3D9::Release"));
    EXPECT_THAT(fake::LiveObjects(), IsEmpty());
    EXPECT_THAT(fake::Violations(), IsEmpty());
}

struct StartupFailure {
    const char* name;
    const char* service;
    std::vector<std::string> teardown; // the calls after the failure, in order
};

std::ostream& operator<<(std::ostream& out, const StartupFailure& c) {
    return out << c.name;
}

class StartupFailures : public ApplicationTest, public testing::WithParamInterface<StartupFailure> {};

TEST_P(StartupFailures, ExitWithMinusOneUndoingWhatWasMade) {
    fake::FailCall(GetParam().service, 1, ERROR_NOT_ENOUGH_MEMORY);

    EXPECT_EQ(WinMain(TestInstance(), nullptr, nullptr, SW_SHOWDEFAULT), -1);

    EXPECT_EQ(fake::WindowCount(), 0);
    EXPECT_FALSE(fake::ClassRegistered("Brindel's Main Window Class"));
    EXPECT_THAT(fake::LiveObjects(), IsEmpty());
    EXPECT_TRUE(fake::CallsTo("PeekMessageA").empty()) << "the loop never starts";
    std::vector<std::string> teardown;
    // CreateWindowExA is kept in the list to mark how far startup got; the other calls are the
    // undo steps.
    for (const fake::Call& call : fake::Calls()) {
        if (call.service == "DestroyWindow" || call.service == "UnregisterClassA" ||
            call.service == "CreateWindowExA" || call.service.ends_with("::Release")) {
            teardown.push_back(call.service);
        }
    }
    EXPECT_EQ(teardown, GetParam().teardown);
}

// Undo runs in the reverse order of creation: when the device fails, Direct3D is released first,
// then the window is destroyed, then the class unregistered. A failed class registration leaves
// nothing to undo.
INSTANTIATE_TEST_SUITE_P(
    Steps, StartupFailures,
    testing::Values(
        StartupFailure{"ClassRegistration", "RegisterClassExA", {}},
        StartupFailure{"WindowCreation", "CreateWindowExA", {"CreateWindowExA", "UnregisterClassA"}},
        StartupFailure{
            "Direct3D", "Direct3DCreate9", {"CreateWindowExA", "DestroyWindow", "UnregisterClassA"}},
        StartupFailure{"Device",
                       "IDirect3D9::CreateDevice",
                       {"CreateWindowExA", "IDirect3D9::Release", "DestroyWindow", "UnregisterClassA"}}),
    [](const testing::TestParamInfo<StartupFailure>& info) { return info.param.name; });

TEST_F(ApplicationTest, LoopEndsAtTheQuitMessageLeavingLaterMessagesQueued) {
    ASSERT_NE(RegisterMainWindowClass(TestInstance()), 0);
    s_mainWindow = CreateMainWindow(TestInstance(), SW_SHOWDEFAULT);
    ASSERT_TRUE(Graphics::Initialize(s_mainWindow));
    fake::QueueMessage(s_mainWindow, WM_KEYDOWN, 'A');
    fake::QueueMessage(nullptr, WM_QUIT, WPARAM{0x700000005}); // only the low 32 bits are the code
    fake::QueueMessage(s_mainWindow, WM_KEYDOWN, 'B');
    fake::ClearCalls();

    // Starts at a value the loop would not produce here, so the 5 below proves it was written:
    // 0x700000005 is 30064771077, whose low 32 bits are 5.
    int exitCode = -7;
    EXPECT_TRUE(RunMessageLoop(exitCode));

    EXPECT_EQ(exitCode, 5);
    // One key message makes two dispatches, the key down with 65 and its translated character with
    // 97; the quit message is dispatched too before the loop ends.
    EXPECT_THAT(fake::CallTexts("DispatchMessageA"),
                ElementsAre(testing::HasSubstr("0x100, 65"), testing::HasSubstr("0x102, 97"),
                            "DispatchMessageA(null, 0x12, 30064771077)"));
    EXPECT_EQ(fake::PendingMessages().size(), 1u) << "the key after the quit is not processed";
    EXPECT_TRUE(fake::CallsTo("IDirect3DDevice9::Clear").empty()) << "no frame while messages were pending";
}

} // namespace
} // namespace vorask
