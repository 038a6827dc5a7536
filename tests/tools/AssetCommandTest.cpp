// vorask-asset as the build and a person run it: what it writes, what it says, and what it leaves behind.
#include "player/ChildProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorask::asset {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string errors;
};

ToolRun RunTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {VORASK_ASSET_TOOL};
    command.insert(command.end(), arguments.begin(), arguments.end());
    player::ChildProcess process(command, ".", {});
    ToolRun run;
    run.status = process.WaitForExit(std::chrono::seconds(30)).value_or(-1);
    run.errors = process.Stderr();
    return run;
}

class AssetCommand : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / ("asset-command-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return (folder_ / name).string();
    }

    fs::path folder_;
};

TEST_F(AssetCommand, AnAssemblyErrorNamesFileLineAndColumnAndLeavesNoOutput) {
    const std::string source = Write("broken.asm", "vs_2_0\ndcl_position v0\nmov r0, v0.xyzq\n");
    const std::string output = (folder_ / "broken.vs.binary").string();
    Write("broken.vs.binary", "stale output of an earlier run");

    const ToolRun run = RunTool({"assemble", source, "-o", output});

    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.errors, testing::StartsWith(source + ":3:12: 'q' is not a component"));
    EXPECT_FALSE(fs::exists(output)) << "a failed build must not leave a file the program could load";
    EXPECT_FALSE(fs::exists(output + ".partial"));
}

TEST_F(AssetCommand, RefusedMeshesAndEffectsLeaveNoOutput) {
    const std::string obj = Write("bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 9\n");
    const std::string mesh = Write("bad.mesh.txt", "obj bad.obj\n");
    const ToolRun meshRun = RunTool({"mesh", mesh, "-o", (folder_ / "bad.mesh.binary").string()});
    EXPECT_EQ(meshRun.status, 1);
    EXPECT_THAT(meshRun.errors, testing::HasSubstr("bad.mesh.txt: OBJ file"));
    EXPECT_FALSE(fs::exists(folder_ / "bad.mesh.binary"));

    const std::string effect = Write("bad.effect.txt", "vertex a.vs\nflags DepthTesting\n");
    const ToolRun effectRun = RunTool({"effect", effect, "-o", (folder_ / "bad.effect.binary").string()});
    EXPECT_EQ(effectRun.status, 1);
    EXPECT_THAT(effectRun.errors, testing::HasSubstr("names a vertex and a fragment shader"));
    EXPECT_FALSE(fs::exists(folder_ / "bad.effect.binary"));
}

TEST_F(AssetCommand, HelpDescribesEveryCommand) {
    for (const char* command : {"assemble", "disassemble", "mesh", "effect", "icon", "inspect"}) {
        player::ChildProcess process({VORASK_ASSET_TOOL, command, "--help"}, ".", {});
        EXPECT_EQ(process.WaitForExit(std::chrono::seconds(10)), 0) << command;
    }
    EXPECT_EQ(RunTool({"--help"}).status, 0);
    const ToolRun unknown = RunTool({"polish"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_THAT(unknown.errors, testing::HasSubstr("unknown command 'polish'"));
}

TEST_F(AssetCommand, InspectSaysPlainlyWhatIsWrongWithAMalformedFile) {
    const std::string mesh = Write("short.mesh.binary", std::string("\x05\0\0\0\x03\0\0\0", 8));
    const std::string shaderFile = Write("cut.vs.binary", std::string("\x00\x02\xfe\xff\x01\x00\x00\x02", 8));
    std::string printed;
    for (const auto& [file, expected] :
         {std::pair{mesh, std::string("malformed: byte 8: the counts say 5 vertices")},
          std::pair{shaderFile, std::string("not a shader this program reads")}}) {
        const fs::path out = folder_ / "inspect.txt";
        player::ChildProcess process(
            {"sh", "-c", std::string(VORASK_ASSET_TOOL) + " inspect '" + file + "' > '" + out.string() + "'"},
            ".", {});
        EXPECT_EQ(process.WaitForExit(std::chrono::seconds(10)), 1) << file;
        std::ifstream text(out);
        printed.assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
        EXPECT_THAT(printed, testing::HasSubstr(expected));
    }
}

// Mistakes with files: one line naming the file and what is wrong, exit status 1, and nothing deleted that
// the tool did not write.
TEST_F(AssetCommand, FoldersAndEmptyFilesAreRefusedAndNoFolderIsDeleted) {
    const std::string source = Write("good.asm", "ps_2_0\ndcl v0\nmov oC0, v0\n");
    const std::string empty = Write("empty.ps.binary", "");
    const std::string folder = (folder_ / "an-empty-folder").string();
    fs::create_directories(folder);
    struct Case {
        std::vector<std::string> arguments;
        std::string error; // the start of the one line on standard error
    };
    const std::vector<Case> cases = {
        {{"assemble", source, "-o", folder}, folder + ": cannot write the file: it is a folder"},
        {{"assemble", folder, "-o", (folder_ / "out.bin").string()},
         folder + ": cannot read the file: it is a folder"},
        {{"disassemble", empty}, empty + ": 0 bytes is not a whole number of 4-byte tokens"},
        {{"inspect", folder}, folder + ": cannot read the file: it is a folder"},
        {{"inspect", (folder_ / "missing.bin").string()},
         (folder_ / "missing.bin").string() + ": cannot read the file: it does not exist"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments[0];
        EXPECT_THAT(run.errors, testing::StartsWith(c.error));
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_TRUE(fs::is_directory(folder)) << "the folder given as the output is still there";
    }
    player::ChildProcess inspect({VORASK_ASSET_TOOL, "inspect", empty}, ".", {});
    EXPECT_EQ(inspect.WaitForExit(std::chrono::seconds(10)), 1) << "an empty shader file is malformed";
}

TEST(DataFolder, TheBuildMakesEveryFileTheSceneLoads) {
    for (const char* name :
         {"blueball.mesh.binary", "greenball.mesh.binary", "floor.mesh.binary", "default.effect.binary",
          "transparent.effect.binary", "default.vs.binary", "default.ps.binary", "transparent.ps.binary"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::path(VORASK_DATA_DIRECTORY) / name)) << name;
    }
}

} // namespace
} // namespace vorask::asset
