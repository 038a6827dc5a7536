// The real program in a real window on a private X server, used as a person would: look at the window,
// press keys, answer the question box, close the window. Every test bounds its waits and ends the program
// it started.
#include "player/ChildProcess.h"
#include "player/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace vorask::player {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Brindel's VORASK Game";
constexpr const char* kQuestionTitle = "Exit Program?";
// Sanitizer builds report a leak or a fault with this status instead of the program's own.
constexpr int kSanitizerStatus = 86;

bool NearlyBlack(const Rgb& pixel) {
    return pixel.red <= 8 && pixel.green <= 8 && pixel.blue <= 8;
}

class PlayerTest : public testing::Test {
protected:
    void SetUp() override { server_ = std::make_unique<XServer>(); }

    void TearDown() override {
        game_.reset();
        server_.reset();
    }

    void StartGame(Environment changes = {}) {
        changes.emplace("DISPLAY", server_->DisplayName());
        changes.emplace("WAYLAND_DISPLAY", std::nullopt);
        changes.emplace("ASAN_OPTIONS", "detect_leaks=1:exitcode=" + std::to_string(kSanitizerStatus));
        changes.emplace("UBSAN_OPTIONS", "halt_on_error=1:exitcode=" + std::to_string(kSanitizerStatus));
        changes.emplace("LSAN_OPTIONS", std::string("suppressions=") + VORASK_LSAN_SUPPRESSIONS);
        game_ = std::make_unique<ChildProcess>(std::vector<std::string>{VORASK_EXECUTABLE},
                                               std::filesystem::temp_directory_path().string(), changes);
        ASSERT_TRUE(game_->Started());
    }

    Window WaitForGameWindow() {
        const auto window = server_->WaitForWindow(kTitle, 15s);
        EXPECT_TRUE(window.has_value()) << "no window titled \"" << kTitle << "\"; stderr:\n"
                                        << game_->Stderr();
        return window.value_or(0);
    }

    // The question box, once Escape has opened it in the running game.
    Window AskToQuit(Window gameWindow) {
        EXPECT_TRUE(WaitUntilBlack(gameWindow, 10s)) << "the game shows no frame";
        EXPECT_TRUE(server_->SendKey(gameWindow, "Escape"));
        const auto box = server_->WaitForWindow(kQuestionTitle, 10s);
        EXPECT_TRUE(box.has_value()) << "Escape opened no \"" << kQuestionTitle << "\" box; stderr:\n"
                                     << game_->Stderr();
        return box.value_or(0);
    }

    // Waits for frames to have been drawn: the client area turns black.
    bool WaitUntilBlack(Window window, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            const Rectangle area = server_->Geometry(window);
            if (NearlyBlack(server_->Capture(area).At(area.width / 2, area.height / 2))) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    void ExpectExit(int expected) {
        const auto status = game_->WaitForExit(20s);
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_EQ(*status, expected) << "stderr:\n" << game_->Stderr();
    }

    std::unique_ptr<XServer> server_;
    std::unique_ptr<ChildProcess> game_;
};

TEST_F(PlayerTest, WindowHasItsTitleAndAn800By600ClientArea) {
    StartGame();
    const Window window = WaitForGameWindow();
    ASSERT_NE(window, 0u);
    const Rectangle area = server_->Geometry(window);
    EXPECT_EQ(area.width, 800);
    EXPECT_EQ(area.height, 600);
}

TEST_F(PlayerTest, FramesAreBlackFromEdgeToEdge) {
    StartGame();
    const Window window = WaitForGameWindow();
    ASSERT_TRUE(WaitUntilBlack(window, 10s)) << "no black frame was drawn";

    const Rectangle area = server_->Geometry(window);
    const Screenshot shot = server_->Capture({area.x - 4, area.y - 4, area.width + 8, area.height + 8});
    for (const auto& [x, y] : {std::pair{4, 4}, {803, 4}, {4, 603}, {803, 603}, {404, 304}, {200, 500}}) {
        EXPECT_TRUE(NearlyBlack(shot.At(x, y))) << "client pixel " << x - 4 << ", " << y - 4;
    }
    // Outside the window the white root shows, so a black client area is the program's drawing.
    const Rgb outside = shot.At(1, 1);
    EXPECT_GT(outside.red + outside.green + outside.blue, 600);
    if (HasFailure()) {
        shot.Save(testing::TempDir() + "/FramesAreBlack.ppm");
    }
}

TEST_F(PlayerTest, EscapeThenYesExitsWithOne) {
    StartGame();
    const Window window = WaitForGameWindow();
    ASSERT_NE(window, 0u);
    const Window box = AskToQuit(window);
    ASSERT_NE(box, 0u);
    EXPECT_TRUE(server_->SendKey(box, "Return")) << "Return chooses the default button, Yes";
    ExpectExit(1);
}

TEST_F(PlayerTest, EscapeThenNoKeepsTheGameRunningAndDrawing) {
    StartGame();
    const Window window = WaitForGameWindow();
    const Window box = AskToQuit(window);
    ASSERT_NE(box, 0u);

    // SDL lays Yes and No out left to right along the bottom; No sits at about 68% across, 73% down.
    const Rectangle boxArea = server_->Geometry(box);
    const int noX = boxArea.x + boxArea.width * 68 / 100;
    const int noY = boxArea.y + boxArea.height * 73 / 100;
    ASSERT_TRUE(server_->Click(noX, noY));

    for (int i = 0; i < 100 && server_->WindowExists(kQuestionTitle); ++i) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(server_->WindowExists(kQuestionTitle)) << "clicking No did not close the box";
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(game_->Running()) << "stderr:\n" << game_->Stderr();

    // Where the box covered the game window, only new frames can have made the screen black again.
    const Rectangle area = server_->Geometry(window);
    if (noX >= area.x && noX < area.x + area.width && noY >= area.y && noY < area.y + area.height) {
        EXPECT_TRUE(NearlyBlack(server_->Capture({noX, noY, 1, 1}).At(0, 0))) << "frames stopped after No";
    }

    server_->RequestClose(window);
    ExpectExit(0);
}

TEST_F(PlayerTest, CloseRequestExitsWithZero) {
    StartGame();
    const Window window = WaitForGameWindow();
    ASSERT_NE(window, 0u);
    server_->RequestClose(window);
    ExpectExit(0);
    EXPECT_FALSE(server_->WindowExists(kTitle));
}

TEST_F(PlayerTest, WithoutADisplayTheFailureIsPrintedAndTheExitStatusIs255) {
    StartGame({{"DISPLAY", std::nullopt}});
    const auto start = std::chrono::steady_clock::now();
    const auto status = game_->WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "the program hung without a display";
    EXPECT_EQ(*status, 255);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    const std::string printed = game_->Stderr();
    EXPECT_NE(
        printed.find("No Main Window: Windows failed to create the main window: No display could be opened"),
        std::string::npos)
        << printed;
}

} // namespace
} // namespace vorask::player
