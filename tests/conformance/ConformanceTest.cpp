// Shader conformance: every pair of pairs.txt drawn by the program on the grid, once by the native build and
// once by the Windows build under Wine (the reference: Direct3D 9 as Wine implements it), on the test's
// own private display; the two frames must agree within 2/255 per channel on at least 99.9% of the pixels.
// A frame is taken once the program has presented its first frame and the picture has settled: the
// native build says so through the frame probe it is started with, Wine through its trace of
// IDirect3DDevice9::Present (six of them: Wine's command thread may still hold the latest three, so at
// least three have reached the screen). On a failure the difference image and both frames are saved.
// The pairs Microsoft's compiler made from our sources are drawn once more from the bytecode our compiler
// makes of the same sources, by both builds, against Microsoft's under Wine.
#include "player/ChildProcess.h"
#include "player/Prerequisites.h"
#include "player/Wait.h"
#include "player/XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vorask::player {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTitle = "Brindel's VORASK Game";

struct Pair {
    std::string name;
    std::string vertex;
    std::string pixel;
    std::uint32_t flags = 0;
};

std::ostream& operator<<(std::ostream& out, const Pair& pair) {
    return out << pair.name;
}

std::vector<Pair> Pairs() {
    std::vector<Pair> pairs;
    std::ifstream file(VORASK_CONFORMANCE_DIRECTORY "/pairs.txt");
    for (std::string line; std::getline(file, line);) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        Pair pair;
        if (words >> pair.name >> pair.vertex >> pair.pixel >> pair.flags) {
            pairs.push_back(pair);
        }
    }
    return pairs;
}

// A shader of the corpus (bin/) or one the build assembled from asm/.
fs::path ShaderFile(const std::string& name) {
    const fs::path corpus = fs::path(VORASK_CONFORMANCE_DIRECTORY) / "bin" / (name + ".bin");
    return fs::exists(corpus) ? corpus : fs::path(VORASK_ASSEMBLED_DIRECTORY) / (name + ".bin");
}

// The same shader compiled from its HLSL source by our compiler (vorask-asset compile), when it has one.
fs::path CompiledFile(const std::string& name) {
    return fs::path(VORASK_COMPILED_DIRECTORY) / (name + ".bin");
}

// The folder the program is started in: data/ holds the grid as the blue sphere's mesh and the pair as the
// default effect, and nothing else.
fs::path Prepare(const Pair& pair, bool compiledByUs = false) {
    const fs::path folder = fs::path(testing::TempDir()) / ("conformance-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "data");
    fs::copy_file(fs::path(VORASK_CONFORMANCE_DIRECTORY) / "grid.mesh.binary",
                  folder / "data/blueball.mesh.binary");
    const auto shader = [&](const std::string& name) {
        return compiledByUs ? CompiledFile(name) : ShaderFile(name);
    };
    fs::copy_file(shader(pair.vertex), folder / "data/pair.vs.binary");
    fs::copy_file(shader(pair.pixel), folder / "data/pair.ps.binary");
    std::string effect = std::string("pair.vs.binary") + '\0' + "pair.ps.binary" + '\0';
    for (int i = 0; i < 4; ++i) {
        effect += static_cast<char>(pair.flags >> (8 * i));
    }
    std::ofstream(folder / "data/default.effect.binary", std::ios::binary) << effect;
    return folder;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

struct Build {
    const char* name;
    std::vector<std::string> command;
    Environment environment;
    // Whether the program's standard error shows its first frame presented.
    bool (*presented)(const std::string& stderrText);
};

// The settled frame a build draws of the pair, or nothing (with the reason as a failure).
std::optional<Screenshot> Frame(XServer& server, const Build& build, const fs::path& folder) {
    auto game = std::make_unique<ChildProcess>(build.command, folder.string(), build.environment);
    // Waited for while the program runs: one that has ended shows no window later.
    std::optional<Window> window;
    const auto waitForWindow = [&] {
        const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
        while (!window && game->Running() && std::chrono::steady_clock::now() < deadline) {
            window = server.WaitForWindow(kTitle, 1s);
        }
    };
    waitForWindow();
    if (!window && !game->Running() && testing_support::WineCouldNotStart(game->Stderr())) {
        game = std::make_unique<ChildProcess>(build.command, folder.string(), build.environment);
        waitForWindow();
    }
    if (!window) {
        const auto status = game->WaitForExit(std::chrono::milliseconds(0));
        ADD_FAILURE() << build.name << " showed no window in " << kStartTimeout.count() << " s ("
                      << (status ? "it ended with status " + std::to_string(*status)
                                 : std::string("still running"))
                      << "); stderr:\n"
                      << game->Stderr().substr(0, 4000);
        return std::nullopt;
    }
    const bool presented = WaitFor(
        [&] { return server.ClientGeometry(*window).width == 800 && build.presented(game->Stderr()); }, 30s);
    auto shot = presented ? server.SettledCapture(*window, 20s) : std::nullopt;
    if (!shot) {
        ADD_FAILURE() << build.name << (presented ? " never settled" : " presented no frame");
    }
    game->Kill();
    EXPECT_TRUE(server.WaitUntilGone(kTitle, 10s)) << build.name << "'s window stayed after it was ended";
    return shot;
}

// The two builds as the test starts them on its display.
struct Builds {
    Build native;
    Build windows;
};

Builds BuildsOn(XServer& server, const std::string& prefix = VORASK_WINE_PREFIX) {
    const Environment display = {{"DISPLAY", server.DisplayName()}, {"WAYLAND_DISPLAY", std::nullopt}};
    Build native{"the native build", {VORASK_EXECUTABLE}, display, [](const std::string& text) {
                     return text.find("first-frame-ns") != std::string::npos;
                 }};
    native.environment.emplace("LD_PRELOAD", VORASK_FRAME_PROBE);
    native.environment.emplace("VORASK_PROBE_FRAMES", "1000000000");
    native.environment.emplace("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0");
    Build windows{"the Windows build under Wine",
                  {"wine", VORASK_WINDOWS_PACKAGE "/vorask.exe"},
                  display,
                  [](const std::string& text) { return Count(text, "d3d9_device_Present") >= 6; }};
    windows.environment.emplace("WINEPREFIX", prefix);
    windows.environment.emplace("WINEDEBUG", "-all,err+virtual,trace+d3d9");
    windows.environment.emplace("WINEDLLOVERRIDES", "mscoree,mshtml=");
    return {native, windows};
}

// Whether a frame agrees with the reference within 2/255 on 99.9% of the pixels; prints the figures and,
// on a failure, saves the difference image and both frames under the label.
bool Matches(const Screenshot& ours, const Screenshot& reference, const std::string& label) {
    EXPECT_EQ(ours.Width(), reference.Width());
    EXPECT_EQ(ours.Height(), reference.Height());
    if (ours.Width() != reference.Width() || ours.Height() != reference.Height()) {
        return false;
    }
    std::vector<std::uint32_t> difference(static_cast<std::size_t>(ours.Width() * ours.Height()));
    long within1 = 0, within2 = 0;
    int largest = 0;
    for (int y = 0; y < ours.Height(); ++y) {
        for (int x = 0; x < ours.Width(); ++x) {
            const Rgb a = ours.At(x, y);
            const Rgb b = reference.At(x, y);
            const int d =
                std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
            largest = std::max(largest, d);
            within1 += d <= 1 ? 1 : 0;
            within2 += d <= 2 ? 1 : 0;
            const auto shade = static_cast<std::uint32_t>(std::min(255, d * 16));
            difference[static_cast<std::size_t>(y * ours.Width() + x)] = shade << 16 | shade << 8 | shade;
        }
    }
    const double pixels = static_cast<double>(ours.Width()) * ours.Height();
    std::printf("%s: %.3f%% within 1/255, %.3f%% within 2/255, largest difference %d\n", label.c_str(),
                100.0 * static_cast<double>(within1) / pixels, 100.0 * static_cast<double>(within2) / pixels,
                largest);
    const bool matches = static_cast<double>(within2) / pixels >= 0.999;
    const std::string prefix = testing::TempDir() + "/conformance-" + label;
    if (!matches || std::getenv("VORASK_KEEP_FRAMES") != nullptr) {
        Screenshot(ours.Width(), ours.Height(), difference).Save(prefix + "-difference.ppm");
        ours.Save(prefix + "-ours.ppm");
        reference.Save(prefix + "-reference.ppm");
    }
    if (!matches) {
        ADD_FAILURE() << label << ": " << pixels - static_cast<double>(within2)
                      << " pixels differ by more than 2/255; the difference image is " << prefix
                      << "-difference.ppm";
    }
    return matches;
}

// A pair's name as a test's: its letters and digits, the rest as '_'.
std::string PairName(const testing::TestParamInfo<Pair>& info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
}

class ConformanceTest : public testing::TestWithParam<Pair> {};

TEST_P(ConformanceTest, NativeFrameMatchesDirect3D9UnderWine) {
    const Pair& pair = GetParam();
    if (const auto missing = testing_support::WithoutTheWindowsBuild(VORASK_WINDOWS_PACKAGE)) {
        GTEST_SKIP() << "the reference is Direct3D 9 under Wine: " << *missing;
    }
    XServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    const fs::path folder = Prepare(pair);
    const Builds builds = BuildsOn(server);
    const auto ours = Frame(server, builds.native, folder);
    const auto reference = Frame(server, builds.windows, folder);
    ASSERT_TRUE(ours && reference);
    Matches(*ours, *reference, pair.name);
    fs::remove_all(folder);
}

// The pairs whose two shaders Microsoft's compiler made from sources we have.
std::vector<Pair> CompiledPairs() {
    std::vector<Pair> pairs;
    for (const Pair& pair : Pairs()) {
        if (fs::exists(CompiledFile(pair.vertex)) && fs::exists(CompiledFile(pair.pixel))) {
            pairs.push_back(pair);
        }
    }
    return pairs;
}

class CompiledConformanceTest : public testing::TestWithParam<Pair> {};

// The same sources compiled by our compiler draw, natively and in the Windows build under Wine (a second
// implementation of Direct3D 9 accepting and running our bytecode), the frame Microsoft's bytecode draws
// under Wine.
TEST_P(CompiledConformanceTest, OurCompilersBytecodeDrawsWhatMicrosoftsDraws) {
    const Pair& pair = GetParam();
    if (const auto missing = testing_support::WithoutTheWindowsBuild(VORASK_WINDOWS_PACKAGE)) {
        GTEST_SKIP() << "the reference is Direct3D 9 under Wine: " << *missing;
    }
    XServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    const Builds builds = BuildsOn(server);
    const fs::path microsofts = Prepare(pair);
    const auto reference = Frame(server, builds.windows, microsofts);
    fs::remove_all(microsofts);
    const fs::path ours = Prepare(pair, true);
    const auto native = Frame(server, builds.native, ours);
    const auto wine = Frame(server, builds.windows, ours);
    fs::remove_all(ours);
    ASSERT_TRUE(reference && native && wine);
    Matches(*native, *reference, pair.name + "-compiled-native");
    Matches(*wine, *reference, pair.name + "-compiled-wine");
}

INSTANTIATE_TEST_SUITE_P(Pairs, CompiledConformanceTest, testing::ValuesIn(CompiledPairs()), PairName);

INSTANTIATE_TEST_SUITE_P(Pairs, ConformanceTest, testing::ValuesIn(Pairs()), PairName);

} // namespace
} // namespace vorask::player
