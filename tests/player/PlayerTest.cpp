// The real program in a real window on a private X server, used as a person would: look at the window,
// press keys, answer the question box, close the window. Every test bounds its waits and ends the program
// it started. The same tests run against the native build and, built with VORASK_WINE, against the
// Windows build under Wine (the real Win32, Direct3D 9 and D3DX 9 as Wine implements them).
#include "player/ChildProcess.h"
#include "player/Prerequisites.h"
#include "player/Wait.h"
#include "player/XServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace vorask::player {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Brindel's VORASK Game";
constexpr const char* kQuestionTitle = "Exit Program?";
// Sanitizer builds report a leak or a fault with this status instead of the program's own.
constexpr int kSanitizerStatus = 86;

// How the program under test is started.
struct Launcher {
    bool wine;
    std::vector<std::string> command;
    std::string dataDirectory; // the folder the scene is started from: it holds data/, but for the
                               // installed Linux launcher, which finds its own
};

// The build's program, or an installed copy where the install tests name one: its command and the folder
// it is started from (the Linux launcher from any folder, the Windows program from its own, as its
// Start-menu entry starts it).
Launcher TheLauncher() {
    const char* installed = std::getenv("VORASK_INSTALLED_COMMAND");
    const char* folder = std::getenv("VORASK_INSTALLED_FOLDER");
#if VORASK_WINE
    if (installed != nullptr && folder != nullptr) {
        return {true, {"wine", installed}, folder};
    }
    return {true, {"wine", VORASK_WINDOWS_PACKAGE "/vorask.exe"}, VORASK_WINDOWS_PACKAGE};
#else
    if (installed != nullptr && folder != nullptr) {
        return {false, {installed}, folder};
    }
    return {false, {VORASK_EXECUTABLE}, VORASK_APPLICATION_DIRECTORY};
#endif
}

bool NearlyBlack(const Rgb& pixel) {
    return pixel.red <= 8 && pixel.green <= 8 && pixel.blue <= 8;
}

class PlayerTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* installed = std::getenv("VORASK_INSTALLED_FILE")) {
            if (!std::filesystem::exists(installed)) {
                GTEST_SKIP() << "nothing installed at " << installed;
            }
        }
#if VORASK_WINE
        if (const auto missing = testing_support::WithoutTheWindowsBuild(VORASK_WINDOWS_PACKAGE);
            missing && std::getenv("VORASK_INSTALLED_COMMAND") == nullptr) {
            GTEST_SKIP() << *missing;
        }
#endif
        server_ = std::make_unique<XServer>();
        ASSERT_TRUE(server_->Running()) << server_->Error();
    }

    void TearDown() override {
        game_.reset();
        server_.reset();
    }

    void StartGame(Environment changes = {}, std::string workingDirectory = "") {
        changes.emplace("DISPLAY", server_->DisplayName());
        changes.emplace("WAYLAND_DISPLAY", std::nullopt);
        changes.emplace("ASAN_OPTIONS", "detect_leaks=1:exitcode=" + std::to_string(kSanitizerStatus));
        changes.emplace("UBSAN_OPTIONS", "halt_on_error=1:exitcode=" + std::to_string(kSanitizerStatus));
        changes.emplace("LSAN_OPTIONS", std::string("use_tls=0:suppressions=") + VORASK_LSAN_SUPPRESSIONS);
#if VORASK_WINE
        changes.emplace("WINEPREFIX", VORASK_WINE_PREFIX);
        changes.emplace("WINEDEBUG", "-all");
        changes.emplace("WINEDLLOVERRIDES", "mscoree,mshtml=");
#endif
        // By default from a folder without data/: the window opens and every frame is plain black.
        if (workingDirectory.empty()) {
            workingDirectory = std::filesystem::temp_directory_path().string();
        }
        game_ = std::make_unique<ChildProcess>(launcher_.command, workingDirectory, changes);
        ASSERT_TRUE(game_->Started());
    }

    // Answers No in the question box: a click on SDL's No button; Windows' box takes the N key.
    void AnswerNo(Window box) {
        if (launcher_.wine) {
            EXPECT_TRUE(server_->SendKeyToFocus("n")); // the &No button's mnemonic
            return;
        }
        // SDL lays Yes and No out left to right along the bottom; No sits at about 68% across, 73% down.
        const Rectangle boxArea = server_->Geometry(box);
        EXPECT_TRUE(
            server_->Click(boxArea.x + boxArea.width * 68 / 100, boxArea.y + boxArea.height * 73 / 100));
    }

    const Launcher launcher_ = TheLauncher();

    Window WaitForGameWindow() {
        if (!game_) {
            ADD_FAILURE() << "the game was not started";
            return 0;
        }
        const auto window = server_->WaitForWindow(kTitle, kStartTimeout);
        EXPECT_TRUE(window.has_value())
            << "no window titled \"" << kTitle << "\" in " << kStartTimeout.count() << " s; stderr:\n"
            << game_->Stderr();
        // Wine draws the frame itself and gives the client area a window of its own once the device exists.
        if (launcher_.wine && window) {
            EXPECT_TRUE(WaitFor([&] { return server_->HasChildWindow(*window); }, 10s))
                << "Wine gave the game window no client window; stderr:\n"
                << game_->Stderr();
        }
        return window.value_or(0);
    }

    // Answers Yes as a player does: Return, typed into the box that has the keyboard.
    bool AnswerYes() {
        return server_->SendKeyToFocus("Return");
    }

    // The question box, once Escape has opened it in the running game and it has the keyboard (where it
    // stands is final by then: the box is placed before it is given the focus).
    Window AskToQuit(Window gameWindow) {
        EXPECT_TRUE(server_->SendKey(gameWindow, "Escape"));
        return TheQuestionBox();
    }

    Window TheQuestionBox() {
        const auto box = server_->WaitForWindow(kQuestionTitle, 10s);
        EXPECT_TRUE(box.has_value()) << "Escape opened no \"" << kQuestionTitle << "\" box; stderr:\n"
                                     << game_->Stderr();
        if (box && !launcher_.wine) {
            EXPECT_TRUE(WaitFor([&] { return server_->FocusedWindow() == *box; }, 5s))
                << "the question box did not get the keyboard";
        }
        return box.value_or(0);
    }

    // Waits for frames to have been drawn: the client area turns black.
    bool WaitUntilBlack(Window window, std::chrono::milliseconds timeout) {
        return WaitFor(
            [&] {
                const Rectangle area = server_->ClientGeometry(window);
                return NearlyBlack(server_->Capture(area).At(area.width / 2, area.height / 2));
            },
            timeout);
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
    const Rectangle area = server_->ClientGeometry(window);
    EXPECT_EQ(area.width, 800);
    EXPECT_EQ(area.height, 600);
}

TEST_F(PlayerTest, FramesAreBlackFromEdgeToEdge) {
    StartGame();
    const Window window = WaitForGameWindow();
    ASSERT_TRUE(WaitUntilBlack(window, 10s)) << "no black frame was drawn";

    const Rectangle area = server_->ClientGeometry(window);
    const Screenshot shot = server_->Capture({area.x - 4, area.y - 4, area.width + 8, area.height + 8});
    for (const auto& [x, y] : {std::pair{4, 4}, {803, 4}, {4, 603}, {803, 603}, {404, 304}, {200, 500}}) {
        EXPECT_TRUE(NearlyBlack(shot.At(x, y))) << "client pixel " << x - 4 << ", " << y - 4;
    }
    // Outside the window the white root shows, so a black client area is the program's drawing. (Under Wine
    // without a window manager the frame around the client area is Wine's own drawing instead.)
    if (!launcher_.wine) {
        const Rgb outside = shot.At(1, 1);
        EXPECT_GT(outside.red + outside.green + outside.blue, 600);
    }
    if (HasFailure()) {
        shot.Save(testing::TempDir() + "/FramesAreBlack.ppm");
    }
}

TEST_F(PlayerTest, EscapeThenYesExitsWithOne) {
    StartGame();
    const Window window = WaitForGameWindow();
    ASSERT_TRUE(WaitUntilBlack(window, 10s)) << "the game shows no frame";
    const Window box = AskToQuit(window);
    ASSERT_NE(box, 0u);
    EXPECT_TRUE(AnswerYes()) << "Return chooses the default button, Yes";
    ExpectExit(1);
}

TEST_F(PlayerTest, TheQuestionBoxStandsCentredOnTheGameWindow) {
    if (launcher_.wine) {
        GTEST_SKIP() << "Windows places its own message boxes";
    }
    StartGame();
    const Window window = WaitForGameWindow();
    ASSERT_TRUE(WaitUntilBlack(window, 10s)) << "the game shows no frame";
    const Window box = AskToQuit(window);
    ASSERT_NE(box, 0u);
    const Rectangle game = server_->ClientGeometry(window);
    const Rectangle question = server_->Geometry(box);
    EXPECT_NEAR(question.x + question.width / 2, game.x + game.width / 2, 2);
    EXPECT_NEAR(question.y + question.height / 2, game.y + game.height / 2, 2);
    EXPECT_TRUE(AnswerYes());
    ExpectExit(1);
}

TEST_F(PlayerTest, AfterNoTheKeyboardIsTheGamesAgain) {
    StartGame();
    const Window window = WaitForGameWindow();
    ASSERT_TRUE(WaitUntilBlack(window, 10s)) << "the game shows no frame";
    const Window box = AskToQuit(window);
    ASSERT_NE(box, 0u);
    AnswerNo(box);
    ASSERT_TRUE(server_->WaitUntilGone(kQuestionTitle, 5s)) << "answering No did not close the box";

    // Escape typed, not sent to the window: it reaches the game only if the game has the keyboard.
    if (!launcher_.wine) {
        EXPECT_TRUE(WaitFor([&] { return server_->FocusedWindow() == window; }, 5s))
            << "the game window did not get the keyboard back";
    }
    EXPECT_TRUE(server_->SendKeyToFocus("Escape"));
    ASSERT_NE(TheQuestionBox(), 0u);
    EXPECT_TRUE(AnswerYes());
    ExpectExit(1);
}

TEST_F(PlayerTest, EscapeThenNoKeepsTheGameRunningAndDrawing) {
    StartGame();
    const Window window = WaitForGameWindow();
    ASSERT_TRUE(WaitUntilBlack(window, 10s)) << "the game shows no frame";
    const Window box = AskToQuit(window);
    ASSERT_NE(box, 0u);

    const Rectangle boxArea = server_->Geometry(box);
    const int noX = boxArea.x + boxArea.width / 2;
    const int noY = boxArea.y + boxArea.height / 2;
    AnswerNo(box);

    ASSERT_TRUE(server_->WaitUntilGone(kQuestionTitle, 5s)) << "answering No did not close the box";

    // Where the box covered the game window, only new frames can make the screen black again.
    const Rectangle area = server_->ClientGeometry(window);
    if (noX >= area.x && noX < area.x + area.width && noY >= area.y && noY < area.y + area.height) {
        EXPECT_TRUE(WaitFor(
            [&] {
                return NearlyBlack(server_->Capture({noX, noY, 1, 1}).At(0, 0));
            },
            5s))
            << "frames stopped after No";
    }
    EXPECT_TRUE(game_->Running()) << "stderr:\n" << game_->Stderr();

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

TEST_F(PlayerTest, AWindowDestroyedFromOutsideClosesQuietlyWithZero) {
    if (launcher_.wine) {
        GTEST_SKIP() << "another process cannot destroy a Windows program's window; under Wine it lives on";
    }
    StartGame();
    const Window window = WaitForGameWindow();
    ASSERT_TRUE(WaitUntilBlack(window, 10s)) << "the game shows no frame";
    server_->DestroyFromOutside(window);
    ExpectExit(0);
    EXPECT_EQ(game_->Stderr().find("X Error"), std::string::npos) << "stderr:\n" << game_->Stderr();
}

TEST_F(PlayerTest, WithoutADisplayTheFailureIsPrintedAndTheExitStatusIs255) {
    if (launcher_.wine) {
        GTEST_SKIP() << "Wine itself needs an X display to start a Windows program; Windows has no such case";
    }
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

TEST_F(PlayerTest, WhenTheDisplayGoesAwayTheProgramEndsAtOnceSayingWhy) {
    if (launcher_.wine) {
        GTEST_SKIP() << "Wine's own X11 driver meets a lost display; a Windows program never does";
    }
    StartGame();
    const Window window = WaitForGameWindow();
    ASSERT_TRUE(WaitUntilBlack(window, 10s)) << "the game shows no frame";
    const auto killed = std::chrono::steady_clock::now();
    server_->Kill();
    const auto status = game_->WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "the program hung when its display went away";
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 2s);
    EXPECT_EQ(*status, 255);
    EXPECT_THAT(game_->Stderr(), testing::HasSubstr("the connection to the display"));
}

// The fixed scene, started from the folder that holds data/, as a player sees it.
class SceneTest : public PlayerTest {
protected:
    // Where the scene puts a world point on the 800 by 600 client area, with the camera at (cx, 0, cz).
    static std::pair<int, int> Project(float x, float y, float z, float cameraX = 0.0f,
                                       float cameraZ = 10.0f) {
        const float xScale = std::sqrt(3.0f) * 0.75f; // 60 degrees vertically, aspect 4:3
        const float yScale = std::sqrt(3.0f);
        const float depth = cameraZ - z;
        return {static_cast<int>(std::lround(400 + 400 * (x - cameraX) * xScale / depth)),
                static_cast<int>(std::lround(300 - 300 * y * yScale / depth))};
    }

    static bool Blue(const Rgb& p) { return p.blue > 100 && p.blue > p.red + 60 && p.blue > p.green + 50; }

    Window StartScene() {
        StartGame({}, launcher_.dataDirectory);
        const Window window = WaitForGameWindow();
        if (window == 0) {
            return 0;
        }
        // The first frames: wait until the steerable sphere shows at the centre.
        if (!WaitFor([&] { return Blue(Shot(window).At(400, 300)); }, 10s)) {
            ADD_FAILURE() << "the steerable sphere never showed at the centre; stderr:\n" << game_->Stderr();
            return 0;
        }
        return window;
    }

    Screenshot Shot(Window window) { return server_->Capture(server_->ClientGeometry(window)); }

    // A folder holding a copy of the packaged data/ in which the steerable sphere is a model the asset tool
    // imports (with the import's options after the model): the folder to start the game in.
    std::filesystem::path DataWithImportedSphere(const std::string& name, const std::string& model,
                                                 const std::vector<std::string>& options) {
        namespace fs = std::filesystem;
        const fs::path folder = fs::path(testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy(fs::path(launcher_.dataDirectory) / "data", folder / "data", fs::copy_options::recursive);
        std::vector<std::string> arguments{VORASK_ASSET_TOOL, "import", model};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"-o", (folder / "data" / "blueball.mesh.binary").string()});
        ChildProcess tool(arguments, ".", {});
        EXPECT_EQ(tool.WaitForExit(30s), 0) << tool.Stderr();
        return folder;
    }

    // Waits until the picture stops changing (the keys are up and the last frames are on the screen).
    Screenshot SettledShot(Window window) {
        auto settled = server_->SettledCapture(window, 5s);
        EXPECT_TRUE(settled.has_value()) << "the picture kept changing after the keys were released";
        return settled ? std::move(*settled) : Shot(window);
    }

    // Holds a key and says how far, in world units, a controller moving at two units a second went.
    std::pair<double, double> HoldForUnits(const std::string& key, std::chrono::milliseconds duration) {
        const XServer::Hold hold = server_->HoldKey(key, duration);
        EXPECT_TRUE(hold.sent) << "xdotool could not press " << key;
        return {2.0 * hold.shortest.count(), 2.0 * hold.longest.count()};
    }

    // Whether moved lies within the range expected, allowing a frame or two of timing at each end and a
    // pixel or two of measurement. The timing's share grows with the distance, whichever way it runs.
    static testing::AssertionResult Within(double moved, double least, double most) {
        const double slack = 6.0 + 0.08 * std::max(std::abs(least), std::abs(most));
        if (moved >= least - slack && moved <= most + slack) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "moved " << moved << " pixels, expected " << least << " to "
                                           << most << " (within " << slack << ")";
    }

    // The middle of the blue run along a row or a column, between first and last (inclusive).
    static double BlueCentre(const Screenshot& shot, bool alongRow, int fixed, int first, int last) {
        double sum = 0;
        int count = 0;
        for (int i = first; i <= last; ++i) {
            if (Blue(alongRow ? shot.At(i, fixed) : shot.At(fixed, i))) {
                sum += i;
                ++count;
            }
        }
        return count ? sum / count : -1;
    }

    // The width of the unbroken blue run through (x, row): one sphere's, not its neighbour's.
    static int BlueRun(const Screenshot& shot, int row, int x) {
        if (!Blue(shot.At(x, row))) {
            return 0;
        }
        int left = x, right = x;
        while (left > 0 && Blue(shot.At(left - 1, row))) {
            --left;
        }
        while (right + 1 < shot.Width() && Blue(shot.At(right + 1, row))) {
            ++right;
        }
        return right - left + 1;
    }
};

TEST_F(SceneTest, FirstFramesShowTheObjectsWhereTheNumbersPutThem) {
    const Window window = StartScene();
    ASSERT_NE(window, 0u);
    const Screenshot shot = Shot(window);

    const auto [cx, cy] = Project(0, 0, 0);
    EXPECT_TRUE(Blue(shot.At(cx, cy))) << "the steerable sphere at the centre";
    const auto [sx, sy] = Project(3, 0, 0);
    EXPECT_NEAR(sx, 556, 1);
    EXPECT_TRUE(Blue(shot.At(sx, sy))) << "the second blue sphere at x = 400 + 0.390 x 400";

    // Where the green sphere covers the second blue one, and where it stands over the background alone.
    const auto [ox, oy] = Project(3.9f, 0, 0);
    const Rgb over = shot.At(ox, oy);
    EXPECT_GT(over.green, 80) << "green over blue";
    EXPECT_GT(over.blue, 80) << "green over blue keeps some blue";
    const auto [gx, gy] = Project(4.6f, 0, 0);
    const Rgb alone = shot.At(gx, gy);
    EXPECT_GT(alone.green, alone.red + 30);
    EXPECT_GT(alone.green, alone.blue + 30);
    EXPECT_GT(alone.green, 20) << "not the background";
    EXPECT_LT(alone.green, 250) << "blended, not the sphere's own colour";

    const Rgb floor = shot.At(400, 560);
    EXPECT_GT(floor.red, 40) << "the floor below the centre";
    EXPECT_NEAR(floor.red, floor.blue, 30) << "a grey floor";
    const Rgb sky = shot.At(400, 100);
    EXPECT_LT(sky.red + sky.green + sky.blue, 10) << "black above the horizon";
    if (HasFailure()) {
        shot.Save(testing::TempDir() + "/FirstFrames.ppm");
    }
}

// A real model the tool made, in the program: glmark2's bunny fitted to size 2, in the steerable sphere's
// colour and in its place, stands in front of the camera at the centre, as large as the sphere but not round.
TEST_F(SceneTest, AnImportedModelFittedToSizeTwoDrawsInFrontOfTheCamera) {
    namespace fs = std::filesystem;
    const fs::path folder = DataWithImportedSphere("bunny", "/usr/share/glmark2/models/bunny.obj",
                                                   {"--fit", "2", "--color", "0.2", "0.35", "1"});
    ASSERT_FALSE(HasFailure());

    StartGame({}, folder.string());
    const Window window = WaitForGameWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFor([&] { return Blue(Shot(window).At(400, 300)); }, 10s)) << game_->Stderr();
    const Screenshot shot = SettledShot(window);
    // The blue pixels near the centre, short of the second sphere (from x = 504).
    int left = 800, right = 0, top = 600, bottom = 0, count = 0;
    for (int y = 200; y < 400; ++y) {
        for (int x = 300; x < 500; ++x) {
            if (Blue(shot.At(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                ++count;
            }
        }
    }
    // Two units across at a distance of 9.2 to 10.8 is 96 to 113 pixels.
    EXPECT_NEAR(right - left + 1, 105, 12) << "as wide as the size it was fitted to";
    EXPECT_NEAR((left + right) / 2.0, 400, 8) << "centred on the origin";
    EXPECT_NEAR((top + bottom) / 2.0, 300, 10);
    const double coverage = static_cast<double>(count) / ((right - left + 1) * (bottom - top + 1));
    EXPECT_LT(coverage, 0.70) << "a disc would fill 79% of its bounds";
    EXPECT_GT(coverage, 0.30);
    server_->RequestClose(window);
    ExpectExit(0);
    if (HasFailure()) {
        shot.Save(testing::TempDir() + "/bunny.ppm");
    } else {
        fs::remove_all(folder);
    }
}

// A textured model: assimp's duck, whose colour is all in its texture (duckCM.tga, mean colour 233, 192, 14),
// fitted to size 2 and drawn unlit in the steerable sphere's place, is mostly yellow.
TEST_F(SceneTest, ATexturedModelKeepsItsTexturesColours) {
    namespace fs = std::filesystem;
    const fs::path folder = DataWithImportedSphere("duck", "/usr/share/assimp/models/Collada/duck.dae",
                                                   {"--fit", "2", "--unlit"});
    ASSERT_FALSE(HasFailure());

    StartGame({}, folder.string());
    const Window window = WaitForGameWindow();
    ASSERT_NE(window, 0u);
    // The floor and the sky about the duck are grey or black: its pixels are the coloured ones there.
    const auto coloured = [](const Rgb& p) {
        return std::max({p.red, p.green, p.blue}) - std::min({p.red, p.green, p.blue}) > 40;
    };
    // The first frames: the sky black (not a window still undrawn) and the duck at the centre.
    ASSERT_TRUE(WaitFor(
        [&] {
            const Screenshot first = Shot(window);
            const Rgb sky = first.At(400, 100);
            return sky.red + sky.green + sky.blue < 10 && coloured(first.At(400, 300));
        },
        10s))
        << game_->Stderr();
    const Screenshot shot = SettledShot(window);
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = 230; y < 370; ++y) {
        for (int x = 330; x < 480; ++x) { // short of the second sphere, from x = 504
            if (const Rgb p = shot.At(x, y); coloured(p)) {
                red += p.red, green += p.green, blue += p.blue;
                ++count;
            }
        }
    }
    ASSERT_GT(count, 3000) << "the duck covers a good part of the sphere's place";
    EXPECT_NEAR(red / count, 233, 0.2 * 255) << "red";
    EXPECT_NEAR(green / count, 192, 0.2 * 255) << "green";
    EXPECT_NEAR(blue / count, 14, 0.2 * 255) << "blue";
    server_->RequestClose(window);
    ExpectExit(0);
    if (HasFailure()) {
        shot.Save(testing::TempDir() + "/duck.ppm");
    } else {
        fs::remove_all(folder);
    }
}

// One world unit at the spheres' distance (10 from the camera) is 300 x sqrt(3) / 10 = 52 pixels, up the
// screen and across it alike (the aspect ratio is in the x scale).
constexpr double kPixelsPerUnit = 300.0 * 1.7320508 / 10.0;

// A key held as a player holds it: what it moves, measured on the screen before and after, against the
// distance two units a second cover in the time it was held.
struct Hold {
    const char* name;
    const char* key;
    std::chrono::milliseconds duration;
    // The measure in pixels, before (false) and after (true) the hold; 0 or less when nothing is seen.
    double (*measure)(const Screenshot& shot, bool after);
    // The change of the measure for a movement of least to most units.
    std::pair<double, double> (*expected)(double least, double most);
};

std::ostream& operator<<(std::ostream& out, const Hold& hold) {
    return out << hold.name;
}

class Holding : public SceneTest, public testing::WithParamInterface<Hold> {
public:
    static std::vector<Hold> Holds() {
        // A sphere of radius 1 at distance d spans 2 x 400 x 1.299 / sqrt(d^2 - 1) pixels: 104 at 10, 131
        // at 8.
        static constexpr auto width = [](double distance) {
            return 2 * 400 * 1.2990381 / std::sqrt(distance * distance - 1);
        };
        return {
            {"WMovesTheSteerableSphereUpTwoUnitsASecond", "w", 500ms,
             [](const Screenshot& shot, bool after) {
                 return BlueCentre(shot, false, 400, after ? 100 : 150, 450);
             },
             [](double least, double most) {
                 return std::pair{-most * kPixelsPerUnit, -least * kPixelsPerUnit};
             }},
            {"LMovesTheCameraRightSoObjectsMoveLeftTwoUnitsASecond", "l", 500ms,
             [](const Screenshot& shot, bool after) {
                 return BlueCentre(shot, true, 300, after ? 420 : 480, 640);
             },
             [](double least, double most) {
                 return std::pair{-most * kPixelsPerUnit, -least * kPixelsPerUnit};
             }},
            {"IMovesTheCameraForwardSoTheSphereGrows", "i", 1000ms,
             [](const Screenshot& shot, bool) { return static_cast<double>(BlueRun(shot, 300, 400)); },
             [](double least, double most) {
                 return std::pair{width(10 - least) - width(10), width(10 - most) - width(10)};
             }},
        };
    }
};

TEST_P(Holding, MovesWhatTheKeyMovesAtItsSpeed) {
    const Hold& hold = GetParam();
    const Window window = StartScene();
    ASSERT_NE(window, 0u);
    const double before = hold.measure(Shot(window), false);
    ASSERT_GT(before, 0);
    const auto [least, most] = HoldForUnits(hold.key, hold.duration);
    const double after = hold.measure(SettledShot(window), true);
    const auto [low, high] = hold.expected(least, most);
    EXPECT_TRUE(Within(after - before, low, high));
}

INSTANTIATE_TEST_SUITE_P(Keys, Holding, testing::ValuesIn(Holding::Holds()),
                         [](const testing::TestParamInfo<Hold>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SceneTest, EscapeThenYesAndTheCloseRequestEndCleanlyWithTheSceneLoaded) {
    for (const bool escape : {true, false}) {
        const Window window = StartScene();
        ASSERT_NE(window, 0u);
        if (escape) {
            const Window box = AskToQuit(window);
            ASSERT_NE(box, 0u);
            EXPECT_TRUE(AnswerYes());
        } else {
            server_->RequestClose(window);
        }
        ExpectExit(escape ? 1 : 0); // a leak or a use after release would end it with the sanitizers' status
    }
}

// Broken data files through the real program: loaders stay silent and leave out what they cannot load, so
// the window opens, frames go on, the rest of the scene is drawn and the program ends as always.
struct BrokenData {
    const char* name;
    const char* file;   // in data/
    const char* damage; // truncated, garbage, huge-counts, empty, folder, pipe, vertex-shader
    bool steerable;     // the blue sphere at the centre must still be drawn
    bool floor;         // the floor below it
    bool green;         // the green sphere where it stands alone
    bool nativeOnly;    // a Windows program meets no such file
};

std::ostream& operator<<(std::ostream& out, const BrokenData& c) {
    return out << c.name;
}

class BrokenDataTest : public SceneTest, public testing::WithParamInterface<BrokenData> {
protected:
    // A copy of the program's data/ with one file broken, in a folder of the test's own.
    std::filesystem::path Prepare(const BrokenData& c) {
        namespace fs = std::filesystem;
        const fs::path folder = fs::path(testing::TempDir()) /
                                ("broken-" + std::string(c.name) + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy(fs::path(launcher_.dataDirectory) / "data", folder / "data", fs::copy_options::recursive);
        const fs::path file = folder / "data" / c.file;
        const std::string damage = c.damage;
        std::vector<char> bytes;
        if (damage == "truncated" || damage == "garbage" || damage == "huge-counts") {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        if (damage == "truncated") {
            bytes.resize(bytes.size() / 2 + 1);
        } else if (damage == "garbage") {
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                bytes[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
            }
        } else if (damage == "huge-counts") {
            bytes[3] = static_cast<char>(0x7F); // V near 2^31
            bytes[7] = static_cast<char>(0x7F);
        }
        if (damage == "folder" || damage == "pipe" || damage == "vertex-shader") {
            fs::remove(file);
        }
        if (damage == "folder") {
            fs::create_directories(file);
        } else if (damage == "pipe") {
            ::mkfifo(file.c_str(), 0600);
        } else if (damage == "vertex-shader") {
            fs::copy_file(folder / "data" / "default.vs.binary", file);
        } else {
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        return folder;
    }
};

TEST_P(BrokenDataTest, LeavesOutWhatCannotBeLoadedAndDrawsTheRest) {
    const BrokenData& c = GetParam();
    if (c.nativeOnly && launcher_.wine) {
        GTEST_SKIP() << "Windows has no such file";
    }
    const auto folder = Prepare(c);
    StartGame({}, folder.string());
    const Window window = WaitForGameWindow();
    ASSERT_NE(window, 0u);
    // The scene's frames: the floor, or else the background, is on the screen once frames are drawn.
    const auto drawn = [&] {
        const Screenshot shot = Shot(window);
        return shot.Width() == 800 && NearlyBlack(shot.At(400, 100)) &&
               (!c.floor || shot.At(400, 560).red > 40);
    };
    ASSERT_TRUE(WaitFor(drawn, 10s)) << "no frame of the scene; stderr:\n" << game_->Stderr();
    const auto settled = server_->SettledCapture(window, 10s);
    ASSERT_TRUE(settled.has_value());
    const Screenshot& shot = *settled;
    if (c.steerable) {
        EXPECT_TRUE(Blue(shot.At(400, 300))) << "the steerable sphere";
    }
    if (c.green) {
        const auto [gx, gy] = Project(4.6f, 0, 0);
        const Rgb alone = shot.At(gx, gy);
        EXPECT_GT(alone.green, alone.red + 30) << "the green sphere";
    }
    EXPECT_TRUE(game_->Running()) << "stderr:\n" << game_->Stderr();
    server_->RequestClose(window);
    ExpectExit(0); // a fault or a leak would end it with the sanitizers' status
    if (HasFailure()) {
        shot.Save(testing::TempDir() + "/broken-" + c.name + ".ppm");
    }
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenDataTest,
    testing::Values(
        BrokenData{"TruncatedSphereMesh", "blueball.mesh.binary", "truncated", false, true, true, false},
        BrokenData{"GarbageFloorMesh", "floor.mesh.binary", "garbage", true, false, true, false},
        BrokenData{"HugeCountsInAMesh", "greenball.mesh.binary", "huge-counts", true, true, false, false},
        BrokenData{"EmptyMesh", "greenball.mesh.binary", "empty", true, true, false, false},
        BrokenData{"FolderInPlaceOfAMesh", "floor.mesh.binary", "folder", true, false, true, false},
        BrokenData{"TruncatedEffect", "default.effect.binary", "truncated", false, false, true, false},
        BrokenData{"FolderInPlaceOfAnEffect", "transparent.effect.binary", "folder", true, true, false,
                   false},
        BrokenData{"PipeInPlaceOfAnEffect", "transparent.effect.binary", "pipe", true, true, false, true},
        BrokenData{"TruncatedVertexShader", "default.vs.binary", "truncated", false, false, false, false},
        BrokenData{"GarbagePixelShader", "transparent.ps.binary", "garbage", true, true, false, false},
        BrokenData{"VertexShaderInPlaceOfAPixelShader", "transparent.ps.binary", "vertex-shader", true, true,
                   false, false}),
    [](const testing::TestParamInfo<BrokenData>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorask::player
