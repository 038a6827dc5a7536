// The native program on a Wayland compositor, through SDL's Wayland driver and EGL: weston on a private
// Xvfb (its X11 back end, whose window is the compositor's screen and whose keyboard is the X server's),
// with its kiosk shell and an 800 by 600 output, so the game's surface is the whole screen. What the
// player sees and does is checked as on X11: the title and size the program gives its window, the picture,
// keys, the question box (SDL shows it with zenity on Wayland), the exit codes, and the compositor going
// away.
#include "player/ChildProcess.h"
#include "player/Prerequisites.h"
#include "player/Wait.h"
#include "player/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace vorask::player {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kCompositorWindow = "Weston Compositor - screen0";
constexpr const char* kSocket = "vorask-test";
constexpr int kSanitizerStatus = 86;

bool Blue(const Rgb& p) {
    return p.blue > 100 && p.blue > p.red + 60 && p.blue > p.green + 50;
}

class WaylandTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"weston", "zenity"}) {
            if (!testing_support::OnPath(program)) {
                GTEST_SKIP() << program << " is not installed (apt-get install weston zenity)";
            }
        }
        server_ = std::make_unique<XServer>();
        ASSERT_TRUE(server_->Running()) << server_->Error();
        char folder[] = "/tmp/vorask-wayland-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        runtime_ = folder; // mkdtemp makes it 0700, as XDG_RUNTIME_DIR must be
        compositor_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"weston", "--backend=x11-backend.so", "--shell=kiosk-shell.so",
                                     std::string("--socket=") + kSocket, "--width=800", "--height=600",
                                     "--idle-time=0"},
            runtime_, Environment{{"DISPLAY", server_->DisplayName()}, {"XDG_RUNTIME_DIR", runtime_}});
        ASSERT_TRUE(WaitFor([&] { return fs::exists(fs::path(runtime_) / kSocket); }, 20s))
            << "weston made no socket:\n"
            << compositor_->Stderr();
        const auto screen = server_->WaitForWindow(kCompositorWindow, 20s);
        ASSERT_TRUE(screen.has_value()) << "weston showed no screen:\n" << compositor_->Stderr();
        screen_ = *screen;
    }

    void TearDown() override {
        game_.reset();
        compositor_.reset();
        server_.reset();
        if (!runtime_.empty()) {
            fs::remove_all(runtime_);
        }
    }

    void StartGame(Environment changes = {}) {
        changes.emplace("DISPLAY", std::nullopt);
        changes.emplace("WAYLAND_DISPLAY", kSocket);
        changes.emplace("XDG_RUNTIME_DIR", runtime_);
        changes.emplace("SDL_VIDEODRIVER", "wayland");
        // No leak check here: Mesa's Wayland EGL keeps its connection's objects to the end, and its library
        // is unloaded before the check, which can then name neither them nor who made them. The same code
        // of ours is leak-checked on X11 by the player tests.
        changes.emplace("ASAN_OPTIONS", "detect_leaks=0:exitcode=" + std::to_string(kSanitizerStatus));
        changes.emplace("UBSAN_OPTIONS", "halt_on_error=1:exitcode=" + std::to_string(kSanitizerStatus));
        game_ = std::make_unique<ChildProcess>(std::vector<std::string>{VORASK_EXECUTABLE},
                                               VORASK_APPLICATION_DIRECTORY, changes);
        ASSERT_TRUE(game_->Started());
    }

    Screenshot Shot() { return server_->Capture(server_->Geometry(screen_)); }

    // The first frames of the scene: the steerable sphere at the centre of the screen.
    bool WaitForTheScene() {
        const bool shown = WaitFor([&] { return Blue(Shot().At(400, 300)); }, kStartTimeout);
        EXPECT_TRUE(shown) << "the scene never showed; stderr:\n" << game_->Stderr();
        return shown;
    }

    // Puts the pointer on the compositor's screen: the X server's keyboard then goes to it (no window
    // manager runs), and weston gives it to the game's surface.
    void PointAtTheScreen() {
        const Rectangle area = server_->Geometry(screen_);
        server_->Click(area.x + area.width / 2, area.y + 20);
    }

    // Escape typed into the game, and the question box, zenity's, shown over it: where the sphere was, the
    // box's light face.
    bool AskToQuit() {
        PointAtTheScreen();
        EXPECT_TRUE(server_->SendKeyToFocus("Escape"));
        const bool asked = WaitFor(
            [&] {
                const Rgb p = Shot().At(400, 300);
                return p.red > 200 && p.green > 200 && p.blue > 200;
            },
            30s);
        EXPECT_TRUE(asked) << "Escape showed no question; stderr:\n" << game_->Stderr();
        return asked;
    }

    void ExpectExit(int expected) {
        const auto status = game_->WaitForExit(20s);
        ASSERT_TRUE(status.has_value()) << "the program did not end; stderr:\n" << game_->Stderr();
        EXPECT_EQ(*status, expected) << "stderr:\n" << game_->Stderr();
    }

    std::unique_ptr<XServer> server_;
    std::string runtime_;
    std::unique_ptr<ChildProcess> compositor_;
    Window screen_ = 0;
    std::unique_ptr<ChildProcess> game_;
};

TEST_F(WaylandTest, TheWindowHasItsTitleAndAn800By600Surface) {
    // The program's requests to the compositor, as libwayland logs them.
    StartGame({{"WAYLAND_DEBUG", "client"}});
    ASSERT_TRUE(WaitForTheScene());
    const std::string said = game_->Stderr();
    EXPECT_NE(said.find("set_title(\"Brindel's VORASK Game\")"), std::string::npos);
    EXPECT_NE(said.find(", 800, 600, 3200, "), std::string::npos) << "no 800 by 600 buffer was drawn";
    game_->Kill();
}

TEST_F(WaylandTest, TheSceneShowsAndKeysMoveTheSphere) {
    StartGame();
    ASSERT_TRUE(WaitForTheScene());
    const Screenshot first = Shot();
    EXPECT_TRUE(Blue(first.At(556, 300))) << "the second blue sphere at x = 3";
    const Rgb floor = first.At(400, 560);
    EXPECT_TRUE(floor.red > 40 && std::abs(floor.red - floor.blue) < 30) << "a grey floor";

    // D held moves the steerable sphere to the right: its left edge leaves the screen's centre column.
    PointAtTheScreen();
    const XServer::Hold hold = server_->HoldKey("d", 600ms);
    ASSERT_TRUE(hold.sent);
    EXPECT_TRUE(WaitFor([&] { return !Blue(Shot().At(340, 300)) && Blue(Shot().At(460, 300)); }, 5s))
        << "D did not move the sphere right";
    game_->Kill();
}

TEST_F(WaylandTest, EscapeAsksAndReturnAnswersYesWithStatusOne) {
    StartGame();
    ASSERT_TRUE(WaitForTheScene());
    ASSERT_TRUE(AskToQuit());
    ASSERT_TRUE(server_->SendKeyToFocus("Return"));
    ExpectExit(1);
}

TEST_F(WaylandTest, NoKeepsTheGameRunning) {
    StartGame();
    ASSERT_TRUE(WaitForTheScene());
    ASSERT_TRUE(AskToQuit());
    // Tab moves from Yes to No, as in Windows' box.
    ASSERT_TRUE(server_->SendKeyToFocus("Tab"));
    ASSERT_TRUE(server_->SendKeyToFocus("Return"));
    EXPECT_TRUE(WaitFor([&] { return Blue(Shot().At(400, 300)); }, 10s)) << "the scene did not come back";
    EXPECT_TRUE(game_->Running()) << "stderr:\n" << game_->Stderr();
    game_->Kill();
}

TEST_F(WaylandTest, WhenTheCompositorGoesAwayTheProgramEndsWith255SayingWhy) {
    StartGame();
    ASSERT_TRUE(WaitForTheScene());
    compositor_->Kill();
    ExpectExit(255);
    EXPECT_NE(game_->Stderr().find("the connection to the display vorask-test is lost (the compositor ended"),
              std::string::npos)
        << game_->Stderr();
}

TEST_F(WaylandTest, ACompositorWithoutASeatIsRefusedWithStatus255SayingWhy) {
    // weston's headless back end has no seat: no keyboard could ever reach the game there.
    ChildProcess headless(
        {"weston", "--backend=headless-backend.so", "--socket=vorask-headless", "--idle-time=0"}, runtime_,
        Environment{{"XDG_RUNTIME_DIR", runtime_}});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(fs::path(runtime_) / "vorask-headless"); }, 20s))
        << headless.Stderr();
    StartGame({{"WAYLAND_DISPLAY", "vorask-headless"}});
    ExpectExit(255);
    EXPECT_NE(
        game_->Stderr().find("No display could be opened: set DISPLAY (X11) or WAYLAND_DISPLAY (SDL: the "
                             "Wayland compositor vorask-headless has no seat"),
        std::string::npos)
        << game_->Stderr();
}

} // namespace
} // namespace vorask::player
