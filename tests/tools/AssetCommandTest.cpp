// vorask-asset as the build and a person run it: what it writes, what it says, and what it leaves behind.
#include "player/ChildProcess.h"
#include "tools/asset/ShaderAssembler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace vorask::asset {
namespace {

namespace fs = std::filesystem;

// Runs the asset tool as a child process on small inputs written to a scratch folder, then checks
// its exit status, its messages and the files it did or did not make. Most runs go through one
// helper that keeps the exit status and the error stream; where standard output matters, a shell
// redirects it to a file that the test reads back. Expected bytes are not stored here: outputs are
// compared with a second run of the tool under other options or another command. The scratch
// folder is made before a fixture test and deleted after it, but within one test the files stay,
// and some later steps build on earlier ones. The last test stands apart and looks at the build's
// data folder instead.
struct ToolRun {
    // Stays -1 when no exit status was obtained, a value that none of the tests expect, so a hung
    // tool fails the check for 0 or 1.
    int status = -1;
    std::string errors;
};

// Takes the arguments without the program's name, which it puts in front. Standard output is not
// kept, so tests of what the tool prints there start a shell themselves.
ToolRun RunTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {VORASK_ASSET_TOOL};
    command.insert(command.end(), arguments.begin(), arguments.end());
    player::ChildProcess process(command, ".", {});
    ToolRun run;
    // The wait may give no status, and value_or turns that into -1 instead of reading an empty
    // result.
    run.status = process.WaitForExit(std::chrono::seconds(30)).value_or(-1);
    // Read after the wait, so that the text of a finished run is complete.
    run.errors = process.Stderr();
    return run;
}

class AssetCommand : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders, which matters because the file names inside are fixed.
        folder_ = fs::path(testing::TempDir()) / ("asset-command-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    // Removes whatever a test left, including subfolders and links, so tests need no cleaning up
    // of their own.
    void TearDown() override { fs::remove_all(folder_); }

    // Writes the text byte for byte, replacing a file of that name, and returns the full path to
    // pass to the tool. The name may lie in a subfolder, but the caller must create that first, as
    // a stream does not make folders.
    std::string Write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the tool is started on it.
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return (folder_ / name).string();
    }

    fs::path folder_;
};

// The error is expected at the start of the swizzle, not at the bad letter: in "mov r0, v0.xyzq"
// the x is at column 12 and the q at column 15.
TEST_F(AssetCommand, AnAssemblyErrorNamesFileLineAndColumnAndLeavesNoOutput) {
    const std::string source = Write("broken.asm", "vs_2_0\ndcl_position v0\nmov r0, v0.xyzq\n");
    const std::string output = (folder_ / "broken.vs.binary").string();
    // A file is planted at the output's path, so the check below shows that a failed run removes
    // an old result and does not merely refrain from writing a new one.
    Write("broken.vs.binary", "stale output of an earlier run");

    const ToolRun run = RunTool({"assemble", source, "-o", output});

    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.errors, testing::StartsWith(source + ":3:12: 'q' is not a component"));
    EXPECT_FALSE(fs::exists(output)) << "a failed build must not leave a file the program could load";
    // No half-written file may stay beside the output either.
    EXPECT_FALSE(fs::exists(output + ".partial"));
}

TEST_F(AssetCommand, RefusedMeshesAndEffectsLeaveNoOutput) {
    // The face names vertex 9 while the file has two, so the model itself is what the import
    // refuses.
    const std::string obj = Write("bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 9\n");
    // The refusal is placed in the description, not in the model: column 5 is where the file name
    // starts after "obj ".
    const std::string mesh = Write("bad.mesh.txt", "obj bad.obj\n");
    const ToolRun meshRun = RunTool({"mesh", mesh, "-o", (folder_ / "bad.mesh.binary").string()});
    EXPECT_EQ(meshRun.status, 1);
    EXPECT_THAT(meshRun.errors, testing::HasSubstr("bad.mesh.txt:1:5: cannot import"));
    EXPECT_FALSE(fs::exists(folder_ / "bad.mesh.binary"));

    // There is no fragment line, and a.vs does not exist in the folder either. The message
    // expected is the one about the missing pair.
    const std::string effect = Write("bad.effect.txt", "vertex a.vs\nflags DepthTesting\n");
    const ToolRun effectRun = RunTool({"effect", effect, "-o", (folder_ / "bad.effect.binary").string()});
    EXPECT_EQ(effectRun.status, 1);
    EXPECT_THAT(effectRun.errors, testing::HasSubstr("names a vertex and a fragment shader"));
    EXPECT_FALSE(fs::exists(folder_ / "bad.effect.binary"));
}

TEST_F(AssetCommand, HelpDescribesEveryCommand) {
    for (const char* command : {"assemble", "disassemble", "mesh", "effect", "icon", "inspect"}) {
        // Asking for help must succeed without an input or an output, so no other argument is
        // given.
        player::ChildProcess process({VORASK_ASSET_TOOL, command, "--help"}, ".", {});
        EXPECT_EQ(process.WaitForExit(std::chrono::seconds(10)), 0) << command;
    }
    EXPECT_EQ(RunTool({"--help"}).status, 0);
    // A word that is no command must fail and be quoted back, so that a typing mistake can be seen
    // in a build's log.
    const ToolRun unknown = RunTool({"polish"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_THAT(unknown.errors, testing::HasSubstr("unknown command 'polish'"));
}

TEST_F(AssetCommand, InspectSaysPlainlyWhatIsWrongWithAMalformedFile) {
    // The length of 8 is needed because the bytes contain zeros, at the first of which a plain
    // literal would end. The file stops right after its counts, so the error points at byte 8,
    // where the vertices it promises should begin.
    const std::string mesh = Write("short.mesh.binary", std::string("\x05\0\0\0\x03\0\0\0", 8));
    // The length matters even more here: the first byte is zero, and without the length the file
    // would be empty.
    const std::string shaderFile = Write("cut.vs.binary", std::string("\x00\x02\xfe\xff\x01\x00\x00\x02", 8));
    std::string printed;
    // Both pairs must have the same type for the braced list to compile, which is why the expected
    // texts are wrapped in std::string.
    for (const auto& [file, expected] :
         {std::pair{mesh, std::string("malformed: byte 8: the counts say 5 vertices")},
          std::pair{shaderFile, std::string("not a shader this program reads")}}) {
        // One file serves both rounds, since the shell's redirection empties it before the tool
        // writes.
        const fs::path out = folder_ / "inspect.txt";
        // The verdict of inspect is looked for on standard output, which only a redirection
        // captures here. The single quotes keep a path with spaces in one piece.
        player::ChildProcess process(
            {"sh", "-c", std::string(VORASK_ASSET_TOOL) + " inspect '" + file + "' > '" + out.string() + "'"},
            ".", {});
        // The malformed file is both reported in the output and signalled by the status, so a
        // script can rely on either.
        EXPECT_EQ(process.WaitForExit(std::chrono::seconds(10)), 1) << file;
        std::ifstream text(out);
        // assign replaces the text of the round before, so an old match cannot satisfy the next
        // check.
        printed.assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
        EXPECT_THAT(printed, testing::HasSubstr(expected));
    }
}

// Mistakes, each answered by one line naming the file (and the line and column of a text) and what is wrong,
// exit status 1, no output left behind and nothing deleted that the tool did not write.
TEST_F(AssetCommand, EveryMistakeGetsOneLineAndExitStatusOne) {
    // Rows that need an output share this path, and the loop checks after each run that it does
    // not exist. A row that wrote it would therefore be caught at once.
    const std::string out = (folder_ / "out.bin").string();
    // Serves as an input that cannot be read as a file and, in one row, as an output that must
    // survive the refusal.
    const std::string folder = (folder_ / "an-empty-folder").string();
    fs::create_directories(folder);
    // A valid shader, so that in the rows using it the output path is the only thing that can go
    // wrong.
    const std::string good = Write("good.asm", "ps_2_0\ndcl v0\nmov oC0, v0\n");
    const std::string empty = Write("empty.ps.binary", "");
    // The effect rows below need compiled shaders that really exist. The run is asserted because
    // those rows would otherwise fail with a message about a missing file.
    ASSERT_EQ(RunTool({"assemble", Write("v.asm", "vs_2_0\ndcl_position v0\nmov oPos, v0\n"), "-o",
                       (folder_ / "v2.vs.binary").string()})
                  .status,
              0);
    // A ps_3_0 shader beside the vs_2_0 one gives the effect rows a pair whose models do not
    // match.
    ASSERT_EQ(RunTool({"assemble", Write("p3.asm", "ps_3_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n"), "-o",
                       (folder_ / "p3.ps.binary").string()})
                  .status,
              0);
    // Three vertices and no face: the file can be read, but it has no triangle to draw.
    const std::string vertexOnly = Write("quad.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
    // A row needs at least two arguments, as the loop prints the first two when the status is
    // wrong.
    struct Case {
        std::vector<std::string> arguments; // "@NAME=TEXT" writes TEXT to NAME and passes its path
        // Use "@" only in a row that has an "@NAME=TEXT" argument, since there is no path to put
        // in its place otherwise.
        std::string error;                  // the one line's start; "@" stands for the input's path
    };
    // Columns count from 1 and skip a byte order mark: in "sphere radius 2 bogus" the last word is
    // at column 17 with the mark or without it. The mark's literal is kept apart from the word
    // after it because a hex escape takes in all hex digits that follow, and the c of "cube" is
    // one. In the overlap row, a 4x4 matrix at c0 covers registers 0 to 3, so a constant at c2
    // falls inside it.
    const std::vector<Case> cases = {
        // Mesh descriptions.
        {{"mesh", "@d.txt=sphere colour 1 0 0"},
         "@:1:8: unknown word 'colour' for a sphere: radius, detail or color"},
        {{"mesh", "@d.txt=sphere radus 2"}, "@:1:8: unknown word 'radus'"},
        {{"mesh", "@d.txt=sphere radius 2 radius 3"}, "@:1:17: radius is given twice"},
        {{"mesh", "@d.txt=sphere\n# the floor\nfloor\n"}, "@:3:1: a mesh description is one line"},
        {{"mesh", "@d.txt=sphere detail 7.5"}, "@:1:15: detail takes a whole number from 3 to 500"},
        {{"mesh", "@d.txt=model m.obj texture-detail 0"},
         "@:1:28: texture-detail takes a whole number from 1 to 16384"},
        {{"mesh", "@d.txt=sphere radius"}, "@:1:8: radius takes 1 number"},
        {{"mesh", "@d.txt=sphere color 1 2 0"}, "@:1:16: a colour's red, green and blue run from 0 to 1"},
        {{"mesh", "@d.txt=floor tiles 4000"}, "@:1:13: tiles takes a whole number from 1 to 500"},
        {{"mesh", "@d.txt=floor color 1 1 1 0 0"}, "@:1:7: color takes 3 or 6 numbers"},
        {{"mesh", "@d.txt=\xEF\xBB\xBF"
                  "sphere radius 2 bogus"},
         "@:1:17: unknown word 'bogus'"},
        {{"mesh", "@d.txt=\xEF\xBB\xBF"
                  "cube"},
         "@:1:1: unknown mesh kind 'cube': sphere, floor or model"},
        {{"mesh", "@d.txt=# nothing\n"}, "@:2:1: the description is empty"},
        {{"mesh", "@d.txt="}, "@:1:1: the description is empty"},
        {{"mesh", "@d.txt=model fit 2"},
         "@:1:7: model needs the model file's name first: model FILE fit ..."},
        {{"mesh", "@d.txt=model \"a folder/with spaces.obj fit 2"},
         "@:1:7: the quoted file name has no closing quote"},
        {{"mesh", "@d.txt=model \"a folder/with spaces.obj\" fit 2 # its comment"},
         "@:1:7: cannot import " + (folder_ / "a folder/with spaces.obj").string() +
             ": cannot read the file: it does not exist"},
        {{"mesh", "@d.txt=model an-empty-folder"},
         "@:1:7: cannot import " + folder + ": cannot read the file: it is a folder"},
        {{"mesh", "@d.txt=model quad.obj up w"}, "@:1:19: up is x, -x, y, -y, z or -z"},
        {{"mesh", "@d.txt=model quad.obj"}, "@:1:7: cannot import " + vertexOnly + ":"},
        // Models on the command line.
        {{"import", vertexOnly, "-o", out},
         vertexOnly + ": it holds no triangles (only points or lines, or nothing to draw) (assimp: "},
        // assimp's refusals in the tool's words, its own text kept after them.
        {{"import", "@lines.obj=v 0 0 0\nv 1 0 0\nl 1 2\n", "-o", out}, "@: it holds no triangles"},
        {{"import", "@scene.wrl=#VRML V2.0 utf8\nShape {}\n", "-o", out},
         "@: not a model format the importer reads (assimp: No suitable reader found"},
        {{"import", "@broken.irr=<?xml version=\"1.0\"?>\n<irr_scene><node", "-o", out},
         "@: the file is damaged: its XML does not parse (assimp: XML parse error"},
        {{"import", folder, "-o", out}, folder + ": cannot read the file: it is a folder"},
        {{"import", vertexOnly, "-o", out, "--fit"}, "vorask-asset import: fit takes 1 number"},
        {{"import", vertexOnly, "-o", out, "--ambient", "2"},
         "vorask-asset import: ambient runs from 0 to 1"},
        // Shader assembly.
        {{"assemble", "@a.asm=vs_2_0\nmov oPos, c300\n", "-o", out},
         "@:2:11: mov: c300 is beyond the 256 registers"},
        {{"assemble", "@a.asm=vs_2_0\nmov oPos, v0\n", "-o", out},
         "@:2:11: mov reads v0, which is not declared"},
        {{"assemble", "@a.asm=vs_2_0\n.constant float4x4 a c0\n.constant float4 b c2\nmov oPos, c0\n", "-o",
          out},
         "@:3:18: 'b' overlaps 'a' (registers 0 to 3)"},
        // HLSL: Microsoft's messages and numbers, the command's settings.
        {{"compile", "@s.hlsl=float4 main() : COLOR0 { return x; }\n", "--profile", "ps_2_0"},
         "@:1:33: error X3004: undeclared identifier 'x'"},
        {{"compile", "@s.hlsl=float4 main() : COLOR0 { return 1; }\n"},
         "vorask-asset compile: missing --profile vs_2_0|vs_3_0|ps_2_0|ps_3_0"},
        {{"compile", "@s.hlsl=float4 main() : COLOR0 { return 1; }\n", "--profile", "ps_1_4"},
         "vorask-asset compile: --profile takes vs_2_0, vs_3_0, ps_2_0 or ps_3_0, not 'ps_1_4'"},
        {{"compile", "@s.hlsl=float4 main() : COLOR0 { return 1; }\n", "--profile", "ps_2_0", "--entry",
          "shade"},
         "@: error X3501: 'shade': entrypoint not found"},
        {{"compile", "@s.hlsl=float4 main() : COLOR0 { return 1; }\n", "--profile", "ps_2_0",
          "--optimization-level", "4"},
         "vorask-asset compile: --optimization-level takes 0, 1, 2 or 3, not '4'"},
        // Effects: the shaders they pair.
        {{"effect", "@e.txt=vertex v2.vs.binary\nfragment p3.ps.binary\n", "-o", out},
         "@:1:8: a vs_2_0 vertex shader does not pair with a ps_3_0 pixel shader"},
        {{"effect", "@e.txt=vertex missing.vs.binary\nfragment p3.ps.binary\n", "-o", out},
         "@:1:8: vertex shader missing.vs.binary is not in"},
        {{"effect", "@e.txt=vertex default.vs.asm\nfragment p3.ps.binary\n", "-o", out},
         "@:1:8: vertex shader default.vs.asm is not in " + folder_.string() +
             ": an effect names compiled shader files (.binary)"},
        {{"effect", "@e.txt=vertex v2.vs.binary\nfragment v2.vs.binary\n", "-o", out},
         "@:2:10: fragment shader"},
        {{"effect", "@e.txt=vertex v2.vs.binary\nvertex v2.vs.binary\n", "-o", out},
         "@:2:1: vertex is given twice"},
        // The command line and files.
        {{"icon", "-o", (folder_ / "x.ico").string(), "extra"},
         "vorask-asset icon: unexpected argument 'extra'"},
        {{"icon", "--png", "47", "-o", (folder_ / "x.png").string()},
         "vorask-asset icon: expected --png SIZE, SIZE one of 16, 32, 48, 64, 256"},
        {{"icon", "--png", "48", "64", "-o", (folder_ / "x.png").string()},
         "vorask-asset icon: expected --png SIZE, SIZE one of 16, 32, 48, 64, 256"},
        {{"mesh", "@d.txt=sphere"}, "vorask-asset mesh: missing -o OUTPUT"},
        {{"assemble", good, "-o", folder}, folder + ": cannot write the file: it is a folder"},
        {{"assemble", good, "-o", (folder_ / "no such folder" / "x").string()},
         (folder_ / "no such folder" / "x").string() + ": cannot write the file: No such file or directory"},
        {{"assemble", folder, "-o", out}, folder + ": cannot read the file: it is a folder"},
        {{"disassemble", empty}, empty + ": 0 bytes is not a whole number of 4-byte tokens"},
        {{"inspect", folder}, folder + ": cannot read the file: it is a folder"},
        {{"inspect", (folder_ / "missing.bin").string()},
         (folder_ / "missing.bin").string() + ": cannot read the file: it does not exist"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments;
        // Holds the path of the last file written for this row, and stays empty when the row
        // writes none.
        std::string input;
        for (const std::string& argument : c.arguments) {
            if (argument.starts_with("@")) {
                // The first equals sign ends the name, so the text may contain more of them, as
                // the XML row does. For "@d.txt=sphere radus 2" it is at index 6: the 5 characters
                // from index 1 are the name and the text starts at index 7.
                const std::size_t equals = argument.find('=');
                // Many rows reuse the name d.txt, and each write replaces the text of the row
                // before.
                input = Write(argument.substr(1, equals - 1), argument.substr(equals + 1));
                arguments.push_back(input);
            } else {
                arguments.push_back(argument);
            }
        }
        // Rows may leave the output out, and it is added here so that the mistake being tested is
        // the only one. Left as they are: icon, disassemble and inspect, rows that already name an
        // output, and the row whose expected error is the missing output itself.
        if (c.arguments[0] != "icon" && c.arguments[0] != "disassemble" && c.arguments[0] != "inspect" &&
            std::find(arguments.begin(), arguments.end(), "-o") == arguments.end() &&
            !c.error.ends_with("missing -o OUTPUT")) {
            arguments.insert(arguments.end(), {"-o", out});
        }
        std::string expected = c.error;
        // Turns "@:1:8: unknown word" into the full path of the row's input followed by ":1:8:
        // unknown word", the form in which the tool names a place.
        if (expected.starts_with("@")) {
            expected = input + expected.substr(1);
        }
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.status, 1) << arguments[0] << " " << arguments[1];
        // Only the start is compared, so a row may stop before text that comes from the importing
        // library or the system.
        EXPECT_THAT(run.errors, testing::StartsWith(expected));
        // Counting newlines holds the tool to a single finished line: a second line, or a last
        // line without its newline, would fail.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_FALSE(fs::exists(out)) << expected;
        // Checked after every row, although only one names the folder as its output, so no other
        // refusal may remove it either.
        EXPECT_TRUE(fs::is_directory(folder)) << "the folder given as the output is still there";
    }
    // The same empty file is refused by disassemble in the table. This run covers only the exit
    // status of inspect, not its wording.
    player::ChildProcess inspect({VORASK_ASSET_TOOL, "inspect", empty}, ".", {});
    EXPECT_EQ(inspect.WaitForExit(std::chrono::seconds(10)), 1) << "an empty shader file is malformed";
}

// compile as a build runs it: macros, include folders, another entry point and a depfile that lists
// what was included; the bytecode reads back, and "-o -" writes the same bytes.
TEST_F(AssetCommand, CompileTakesMacrosIncludeFoldersAnEntryAndListsWhatItIncluded) {
    // Must come before the write below, which cannot create the folder.
    fs::create_directories(folder_ / "include");
    // SCALE is defined nowhere in the sources, so the compile can succeed only if the macro from
    // the command line reaches the included file.
    Write("include/tint.hlsli", "float4 Tint(float4 c) { return c * SCALE; }\n");
    // The include lies in another folder and the function is not called main, so -I and --entry
    // are both needed for this source to compile.
    const std::string source =
        Write("tinted.hlsl",
              "#include \"tint.hlsli\"\nfloat4 shade(float4 c : COLOR0) : COLOR0 { return Tint(c); }\n");
    const std::string output = (folder_ / "tinted.ps.binary").string();
    const std::string depfile = (folder_ / "tinted.d").string();
    ASSERT_EQ(RunTool({"compile", source, "--profile", "ps_2_0", "--entry", "shade", "-D", "SCALE=0.5", "-I",
                       (folder_ / "include").string(), "-o", output, "--depfile", depfile})
                  .status,
              0);
    std::ifstream in(depfile);
    const std::string listed(std::istreambuf_iterator<char>(in), {});
    // The depfile has the form of a make rule: the output, a colon, then the inputs with the
    // source first.
    EXPECT_THAT(listed, testing::StartsWith(output + ": " + source));
    EXPECT_THAT(listed, testing::HasSubstr("tint.hlsli"));
    // Opened as binary so that compiled files compare byte for byte. A file that cannot be opened
    // reads as an empty string.
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const fs::path listing = folder_ / "tinted.txt";
    // The listing goes to standard output, so the shell puts it into a file.
    player::ChildProcess disassemble(
        {"sh", "-c",
         std::string(VORASK_ASSET_TOOL) + " disassemble '" + output + "' > '" + listing.string() + "'"},
        ".", {});
    ASSERT_EQ(disassemble.WaitForExit(std::chrono::seconds(10)), 0);
    // The product of the colour input and SCALE shows that the macro and the included function
    // both took effect.
    EXPECT_THAT(read(listing), testing::HasSubstr("mul r0, v0, c0.x"));
    const fs::path piped = folder_ / "piped.bin";
    // Writes -D and -I with their values attached, where the run above had them apart, so the
    // comparison below covers those spellings as well as the output to a pipe.
    player::ChildProcess compile({"sh", "-c",
                                  std::string(VORASK_ASSET_TOOL) + " compile '" + source +
                                      "' --profile ps_2_0 --entry shade -DSCALE=0.5 -I'" +
                                      (folder_ / "include").string() + "' -o - > '" + piped.string() + "'"},
                                 ".", {});
    ASSERT_EQ(compile.WaitForExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(read(piped), read(output));
}

// Microsoft's compiler's spellings of compile's options, /X and -X, values attached or apart, and our long
// options as --option=value: each line makes the same bytes as the same settings in our own spelling.
TEST_F(AssetCommand, FxcSpellingsCompileToTheSameBytes) {
    fs::create_directories(folder_ / "inc");
    Write("inc/tint.hlsli", "float4 Tint(float4 c) { return c * SCALE; }\n");
    // The loop runs for i = 0, 1 and 2, so s becomes 3 times the tinted colour. The loop and the
    // matrix products are what the options for flow control, optimization and matrix packing can
    // act on; with a plainer shader those rows could pass even if an option were ignored.
    const std::string source =
        Write("fx.hlsl", "#include \"tint.hlsli\"\nfloat4x4 m;\n"
                         "float4 shade(float4 c : COLOR0) : COLOR0 {\n"
                         "    float4 s = 0; for (int i = 0; i < 3; i++) s += Tint(c) * i;\n"
                         "    return mul(s, m); }\n"
                         "float4 place(float4 p : POSITION) : POSITION {\n"
                         "    return mul(Tint(p), m); }\n");
    const std::string include = (folder_ / "inc").string();
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Case {
        // Settings only: the command, the source and the output are added in the loop, and the
        // same holds for the other list.
        std::vector<std::string> ours;
        std::vector<std::string> theirs; // the output named by /Fo, -Fo or -o within
    };
    // Both sides of a row must ask for the same settings. The last row names column packing on one
    // side only, so it also holds the tool to column packing as the default.
    const std::vector<Case> cases = {
        {{"--profile", "ps_3_0", "--entry", "shade", "-D", "SCALE=2", "-I", include},
         {"/T", "ps_3_0", "/E", "shade", "/D", "SCALE=2", "/I", include, "/nologo"}},
        {{"--profile", "ps_3_0", "--entry", "shade", "-D", "SCALE=2", "-I", include},
         {"/Tps_3_0", "/Eshade", "/DSCALE=2", "-I" + include}},
        {{"--profile", "ps_3_0", "--entry", "shade", "-D", "SCALE=2", "-I", include},
         {"-Tps_3_0", "-E", "shade", "-DSCALE=2", "-I", include}},
        {{"--profile", "ps_3_0", "--entry", "shade", "-D", "SCALE=2", "-I", include},
         {"--profile=ps_3_0", "--entry=shade", "-D", "SCALE=2", "-I", include}},
        {{"--profile", "vs_3_0", "--entry", "place", "-DSCALE=3", "-I", include, "--pack-matrix", "row"},
         {"/T", "vs_3_0", "/E", "place", "/DSCALE=3", "/I", include, "/Zpr"}},
        {{"--profile", "vs_2_0", "--entry", "place", "-DSCALE=3", "-I", include, "--pack-matrix", "column"},
         {"/Tvs_2_0", "/Eplace", "/DSCALE=3", "/I", include, "/Zpc"}},
        {{"--profile", "ps_3_0", "--entry", "shade", "-DSCALE=1", "-I", include, "--skip-optimization"},
         {"/Tps_3_0", "/Eshade", "/DSCALE=1", "/I", include, "/Od"}},
        {{"--profile", "ps_3_0", "--entry", "shade", "-DSCALE=1", "-I", include, "--prefer-flow-control",
          "--optimization-level", "3"},
         {"-Tps_3_0", "-Eshade", "-DSCALE=1", "-I", include, "-Gfp", "-O3"}},
        {{"--profile", "ps_2_0", "--entry", "shade", "-DSCALE=1", "-I", include, "--optimization-level", "0"},
         {"/Tps_2_0", "/Eshade", "/DSCALE=1", "/I", include, "/O0", "--pack-matrix=column"}},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        // The row's number is in both names, so a row cannot be compared with a file left by
        // another.
        const std::string ours = (folder_ / ("ours" + std::to_string(k) + ".bin")).string();
        const std::string theirs = (folder_ / ("theirs" + std::to_string(k) + ".bin")).string();
        std::vector<std::string> ourLine = {"compile", source};
        ourLine.insert(ourLine.end(), cases[k].ours.begin(), cases[k].ours.end());
        ourLine.insert(ourLine.end(), {"-o", ours});
        // fxc's order: the options, the output, then the source last.
        std::vector<std::string> theirLine = {"compile"};
        theirLine.insert(theirLine.end(), cases[k].theirs.begin(), cases[k].theirs.end());
        // Even rows use /Fo and odd rows -Fo, which tests both spellings without doubling the
        // table.
        theirLine.insert(theirLine.end(), {k % 2 ? "-Fo" : "/Fo", theirs, source});
        const ToolRun ourRun = RunTool(ourLine);
        const ToolRun theirRun = RunTool(theirLine);
        // Asserted before the files are read, so a failed compile is reported with the tool's own
        // message and the row's number.
        ASSERT_EQ(ourRun.status, 0) << k << ": " << ourRun.errors;
        ASSERT_EQ(theirRun.status, 0) << k << ": " << theirRun.errors;
        // Without this check, two missing or empty files would count as equal below.
        EXPECT_FALSE(read(ours).empty());
        EXPECT_EQ(read(theirs), read(ours)) << "case " << k;
    }
    // An option it does not know names the nearest one it does.
    for (const auto& [wrong, nearest] :
         {std::pair{"/Tx", "--profile takes"}, std::pair{"/Zpq", "/Zpr"},
          std::pair{"--profle=ps_2_0", "--profile"}, std::pair{"-Gpf", "-Gfp"}}) {
        // No macro or include folder is given, so this source could not compile. The message about
        // the option is still the one expected.
        const ToolRun run = RunTool({"compile", source, wrong, "-o", (folder_ / "x.bin").string()});
        EXPECT_EQ(run.status, 1) << wrong;
        EXPECT_THAT(run.errors, testing::HasSubstr(nearest)) << wrong;
    }
}

// An effect file's technique makes the game's effect: its pass's shaders compiled beside the output, the
// same bytes the compile command makes of them, and its states the flags; what the game cannot express is
// refused at the state's line and column, and nothing is left behind.
TEST_F(AssetCommand, AnEffectFilesTechniqueMakesTheGamesEffect) {
    const std::string source = Write(
        "look.fx", "float4x4 m;\n"                                                        // 1
                   "float4 Place(float4 p : POSITION) : POSITION { return mul(p, m); }\n" // 2
                   "float4 Plain(float4 c : COLOR0) : COLOR0 { return c; }\n"             // 3
                   "float4 Clamped(float4 c : COLOR0) : COLOR0 { return saturate(c); }\n" // 4
                   "VertexShader placing = compile vs_2_0 Place();\n"                     // 5
                   "PixelShader looks[2] = { compile ps_2_0 Plain(), compile ps_2_0 Clamped() };\n"
                   "technique Solid { pass { VertexShader = (placing); PixelShader = (looks[0]); } }\n"
                   "technique Glass { pass First { VertexShader = compile vs_2_0 Place();\n"
                   "    PixelShader = (looks[1]); ALPHABLENDENABLE = TRUE; SrcBlend = SrcColor;\n"
                   "    DestBlend = 4; ZWriteEnable = false; CullMode = None; } }\n" // 10
                   "technique Bad { pass { VertexShader = (placing); PixelShader = (looks[0]);\n"
                   "    ZFunc = Less; } pass { VertexShader = (placing); PixelShader = (looks[0]);\n"
                   "    AlphaBlendEnable = true; SrcBlend = SrcColor; DestBlend = InvSrcAlpha; } pass {\n"
                   "    VertexShader = (placing); PixelShader = (looks[0]); CullMode = CW; } pass {\n"
                   "    VertexShader = (placing); PixelShader = (looks[0]); AddressU[0] = Wrap; } pass {\n"
                   "    VertexShader = (looks[0]); PixelShader = (looks[0]); } }\n"); // 16
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Gives the bytes the compile command makes of one function, as the measure for what the
    // effect command wrote. It checks with EXPECT because gtest's ASSERT macros return without a
    // value and so cannot be used in a function that returns one.
    const auto compiled = [&](const std::string& profile, const std::string& entry) {
        const std::string out = (folder_ / ("c-" + entry + ".bin")).string();
        EXPECT_EQ(RunTool({"compile", source, "--profile", profile, "--entry", entry, "-o", out}).status, 0);
        return read(out);
    };
    struct Look {
        const char* technique;
        const char* pixel;
        const char* flags;
    };
    // Solid sets no states, so its flags are the defaults. Glass turns blending on, which adds
    // Transparency, and turns depth writes and culling off, which removes those two flags and
    // leaves DepthTesting.
    for (const Look& look : {Look{"Solid", "Plain", "DepthTesting DepthWriting FaceCulling"},
                             Look{"Glass", "Clamped", "Transparency DepthTesting"}}) {
        // The shaders take their names from the output: Solid.effect.binary gets Solid.vs.binary
        // and Solid.ps.binary beside it.
        const std::string output = (folder_ / (std::string(look.technique) + ".effect.binary")).string();
        const ToolRun run = RunTool({"effect", source, "--technique", look.technique, "-o", output});
        ASSERT_EQ(run.status, 0) << look.technique << ": " << run.errors;
        EXPECT_EQ(read(folder_ / (std::string(look.technique) + ".vs.binary")), compiled("vs_2_0", "Place"));
        EXPECT_EQ(read(folder_ / (std::string(look.technique) + ".ps.binary")),
                  compiled("ps_2_0", look.pixel));
        const fs::path listing = folder_ / "inspected.txt";
        player::ChildProcess inspect(
            {"sh", "-c",
             std::string(VORASK_ASSET_TOOL) + " inspect '" + output + "' > '" + listing.string() + "'"},
            ".", {});
        ASSERT_EQ(inspect.WaitForExit(std::chrono::seconds(10)), 0);
        // The word before the flags and the newline after them make this an exact match: one flag
        // more or less would break it.
        EXPECT_THAT(read(listing), testing::HasSubstr(std::string("flags ") + look.flags + "\n"))
            << look.technique;
        // The quotation mark right before the name shows that the effect refers to its shader by
        // the bare file name, without a folder.
        EXPECT_THAT(read(listing), testing::HasSubstr(std::string("\"") + look.technique + ".vs.binary\""));
    }
    // A shader another effect's build wrote is shared where it holds what the pass compiles to, and the
    // depfile lists it and what the source included.
    Write("looks.fxh", "float4 Plain2(float4 c : COLOR0) : COLOR0 { return c; }\n");
    // Place is the same function as in look.fx, which is what lets this effect share the vertex
    // shader built from there.
    const std::string sharing =
        Write("share.fx",
              "#include \"looks.fxh\"\nfloat4x4 m;\n"
              "float4 Place(float4 p : POSITION) : POSITION { return mul(p, m); }\n"
              "technique T { pass { VertexShader = compile vs_2_0 Place(); PixelShader = compile ps_2_0 "
              "Plain2(); } }\n");
    const std::string shared = (folder_ / "Shared.effect.binary").string();
    const std::string depfile = (folder_ / "shared.d").string();
    // Relies on Solid.vs.binary, which the loop above left in the folder, so this step cannot move
    // ahead of it.
    ASSERT_EQ(RunTool({"effect", sharing, "--technique", "T", "--vertex-shader", "Solid.vs.binary", "-o",
                       shared, "--depfile", depfile})
                  .status,
              0);
    // The vertex shader is shared, so no copy under the new effect's name may appear, while the
    // pixel shader is still its own.
    EXPECT_FALSE(fs::exists(folder_ / "Shared.vs.binary"));
    EXPECT_TRUE(fs::exists(folder_ / "Shared.ps.binary"));
    const std::string listed = read(depfile);
    // Both files this run made are targets of the rule, the pixel shader first, so a build knows
    // that either depends on the inputs after the colon.
    EXPECT_THAT(listed, testing::StartsWith((folder_ / "Shared.ps.binary").string() + " " + shared + ": "));
    EXPECT_THAT(listed, testing::HasSubstr("looks.fxh"));
    EXPECT_THAT(listed, testing::HasSubstr("Solid.vs.binary"));
    // The pixel shader of Glass exists and can be read but is not what the pass compiles to, so
    // the tool must compare contents and not just find a file.
    const ToolRun mismatched =
        RunTool({"effect", sharing, "--technique", "T", "--vertex-shader", "Glass.ps.binary", "-o", shared});
    EXPECT_EQ(mismatched.status, 1);
    EXPECT_THAT(mismatched.errors, testing::HasSubstr("Glass.ps.binary is not what the pass's VertexShader"));
    struct Refusal {
        std::vector<std::string> settings;
        std::string error;
    };
    // Without --pass the first pass is taken, so the first row reports the ZFunc of pass 0. Passes
    // count from 0, which makes 5 the first number that Bad does not have.
    const std::vector<Refusal> refusals = {
        {{"--technique", "Bad"}, "look.fx:12:5: ZFunc = Less is a depth test"},
        {{"--technique", "Bad", "--pass", "1"}, "look.fx:13:51: DestBlend = InvSrcAlpha is a blend"},
        {{"--technique", "Bad", "--pass", "2"}, "look.fx:14:57: CullMode = CW is a culling"},
        {{"--technique", "Bad", "--pass", "3"},
         "look.fx:15:57: state 'AddressU' is none the game's effects set"},
        {{"--technique", "Bad", "--pass", "4"}, "look.fx:16:5: VertexShader is compiled for ps_2_0"},
        {{"--technique", "Bad", "--pass", "5"}, "look.fx:11:11: technique 'Bad' has no pass 5 (it has 5)"},
        {{"--technique", "Glass", "-D"}, "-D needs a value"},
        {{"--technique", "Matte"}, "look.fx: no technique 'Matte' (the file has Solid, Glass, Bad)"},
        {{}, "an effect file needs --technique NAME"},
    };
    for (const Refusal& r : refusals) {
        const std::string output = (folder_ / "refused.effect.binary").string();
        std::vector<std::string> line = {"effect", source};
        line.insert(line.end(), r.settings.begin(), r.settings.end());
        // The output comes last, so in the row that ends in -D the next word is -o. The tool must
        // say that the value is missing and not take -o for it.
        line.insert(line.end(), {"-o", output});
        const ToolRun run = RunTool(line);
        EXPECT_EQ(run.status, 1) << r.error;
        EXPECT_THAT(run.errors, testing::HasSubstr(r.error));
        // No row may write this path, so one name is enough for all of them.
        EXPECT_FALSE(fs::exists(output)) << r.error;
    }
}

// What the tool writes to standard output with "-o -" is the file it writes otherwise; --version answers.
TEST_F(AssetCommand, AnOutputOfADashIsStandardOutput) {
    const std::string description = Write("ball.txt", "sphere detail 8");
    const std::string file = (folder_ / "ball.mesh.binary").string();
    // This file is the reference for the piped bytes, so the test stops here if it cannot be made.
    ASSERT_EQ(RunTool({"mesh", description, "-o", file}).status, 0);
    const fs::path piped = folder_ / "piped.bin";
    player::ChildProcess process(
        {"sh", "-c",
         std::string(VORASK_ASSET_TOOL) + " mesh '" + description + "' -o - > '" + piped.string() + "'"},
        ".", {});
    ASSERT_EQ(process.WaitForExit(std::chrono::seconds(10)), 0);
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(piped), read(file));
    // Two empty results would be equal too; the size shows that a real mesh was compared.
    EXPECT_GT(read(file).size(), 1000u);
    EXPECT_FALSE(fs::exists(folder_ / "-"));
    EXPECT_EQ(RunTool({"--version"}).status, 0);
}

// An output that is a device or a FIFO is written through and stays what it is (as root, -o /dev/null once
// made /dev/null a regular file); one that is a symbolic link replaces the file it names, and stays a link.
TEST_F(AssetCommand, AnOutputIsWrittenThroughDevicesFifosAndLinks) {
    const std::string description = Write("ball.txt", "sphere detail 8");
    const std::string file = (folder_ / "ball.mesh.binary").string();
    // An ordinary output made first, against which the bytes sent through the FIFO and the link
    // are measured.
    ASSERT_EQ(RunTool({"mesh", description, "-o", file}).status, 0);
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    ASSERT_EQ(RunTool({"mesh", description, "-o", "/dev/null"}).status, 0);
    // Looks at the kind of file after the run, because a tool that writes a new file and renames
    // it over the output would have replaced the device.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    const fs::path fifo = folder_ / "out.fifo";
    // Mode 0600 lets only the owner read and write, which is enough as reader and writer are the
    // same user.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path drained = folder_ / "drained.bin";
    // The reader must be running before the tool is: opening a FIFO for writing waits until
    // someone opens it for reading. cat ends once the writer has closed its end.
    player::ChildProcess reader({"sh", "-c", "cat '" + fifo.string() + "' > '" + drained.string() + "'"}, ".",
                                {});
    EXPECT_EQ(RunTool({"mesh", description, "-o", fifo.string()}).status, 0);
    // Waiting for cat makes sure that the drained file is complete before it is compared.
    ASSERT_EQ(reader.WaitForExit(std::chrono::seconds(10)), 0);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(read(drained), read(file));

    fs::create_directories(folder_ / "elsewhere");
    // A relative link is resolved from the folder that holds it, so the file must appear under
    // elsewhere. As the target does not exist, the tool has to follow the link by its text and
    // create the file there.
    fs::create_symlink("elsewhere/target.bin", folder_ / "link.bin"); // not there yet
    ASSERT_EQ(RunTool({"mesh", description, "-o", (folder_ / "link.bin").string()}).status, 0);
    // Both halves are needed: the link must still be a link, and the bytes must be in the file it
    // names.
    EXPECT_TRUE(fs::is_symlink(folder_ / "link.bin"));
    EXPECT_EQ(read(folder_ / "elsewhere" / "target.bin"), read(file));
    // The link names itself, so following it never reaches a file. The tool must report that and
    // not go round for ever.
    fs::create_symlink("loop.bin", folder_ / "loop.bin");
    const ToolRun loop = RunTool({"mesh", description, "-o", (folder_ / "loop.bin").string()});
    EXPECT_EQ(loop.status, 1);
    EXPECT_THAT(loop.errors, testing::HasSubstr("its symbolic link does not resolve"));
}

// inspect knows a file by what it holds, whatever its name says.
TEST_F(AssetCommand, InspectRecognisesAFileByItsBytes) {
    const std::string description = Write("ball.txt", "sphere detail 8");
    const std::string named = (folder_ / "ball.bin").string(); // a shader's usual name
    ASSERT_EQ(RunTool({"mesh", description, "-o", named}).status, 0);
    const fs::path out = folder_ / "inspect.txt";
    player::ChildProcess process(
        {"sh", "-c", std::string(VORASK_ASSET_TOOL) + " inspect '" + named + "' > '" + out.string() + "'"},
        ".", {});
    EXPECT_EQ(process.WaitForExit(std::chrono::seconds(10)), 0);
    std::ifstream text(out);
    const std::string printed(std::istreambuf_iterator<char>(text), {});
    EXPECT_THAT(printed, testing::HasSubstr("mesh, "));
    // Stops after "0.", so the ratio may change with the mesh as long as it stays below 1.
    EXPECT_THAT(printed, testing::HasSubstr("vertex cache: ACMR 0."));
    // The description gives no radius, so these bounds also hold the default radius to 1.
    EXPECT_THAT(printed, testing::HasSubstr("bounds: x -1..1"));
}

// A shader file Direct3D would refuse (here one vs_2_0 instruction reads two constant registers) is not
// called valid: inspect says why and fails, disassemble marks the instruction, and what it prints is
// refused again at that instruction's line when assembled.
TEST_F(AssetCommand, InspectAndDisassembleSayWhyDirect3DWouldRefuseAShader) {
    // The full checks would refuse this source, as the last assemble run below shows, so only the
    // encoding is checked here to get the bytes of a bad shader.
    const auto words = Assemble("vs_2_0\ndcl_position v0\nadd oPos, c0, c1\n", AssemblyChecks::kEncodingOnly);
    ASSERT_TRUE(words) << words.Error().Text();
    const std::string refused = (folder_ / "refused.vs.binary").string();
    // The words are written as they lie in memory, 4 bytes for each, with no header around them.
    std::ofstream(refused, std::ios::binary)
        .write(reinterpret_cast<const char*>(words->data()), static_cast<std::streamsize>(4 * words->size()));
    // Returns what the command printed and hands back its exit status through the reference, since
    // a refused shader needs both checked. The printed file is overwritten by each call.
    const auto output = [&](const std::string& command, const std::string& file, int& status) {
        const fs::path out = folder_ / "printed.txt";
        player::ChildProcess process(
            {"sh", "-c",
             std::string(VORASK_ASSET_TOOL) + " " + command + " '" + file + "' > '" + out.string() + "'"},
            ".", {});
        status = process.WaitForExit(std::chrono::seconds(10)).value_or(-1);
        std::ifstream text(out);
        return std::string(std::istreambuf_iterator<char>(text), {});
    };
    int status = 0;
    EXPECT_THAT(output("inspect", refused, status),
                testing::HasSubstr("  Direct3D 9 refuses it: element 1: add reads 2 different c# registers; "
                                   "vs_2_0 reads 1 at most"));
    // The status was set by the call inside the check above, so it must be read before the next
    // call replaces it.
    EXPECT_EQ(status, 1);
    const std::string listing = output("disassemble", refused, status);
    // Disassembling succeeds even for a refused shader: the listing with its remark is the help a
    // person needs to find the fault.
    EXPECT_EQ(status, 0);
    EXPECT_THAT(listing, testing::HasSubstr("// Direct3D 9 refuses the shader here: add reads 2 different c# "
                                            "registers; vs_2_0 reads 1 at most in one instruction (its read "
                                            "ports)\nadd oPos, c0, c1\n"));
    const ToolRun again = RunTool({"assemble", Write("again.asm", listing), "-o", (folder_ / "x").string()});
    EXPECT_EQ(again.status, 1);
    EXPECT_THAT(again.errors, testing::HasSubstr("again.asm:4:15: add reads 2 different c#"));

    // A shader from the conformance folder shows the other verdict, so a tool that refused
    // everything could not pass.
    const std::string accepted =
        (fs::path(VORASK_CONFORMANCE_DIRECTORY) / "bin/vs_basic.vs_2_0.bin").string();
    EXPECT_THAT(output("inspect", accepted, status), testing::HasSubstr("  Direct3D 9 accepts it\n"));
    EXPECT_EQ(status, 0);
}

// A build remakes a mesh when the model it names, or the model's materials, change: the depfile lists them.
TEST_F(AssetCommand, TheDepfileListsTheModelAndItsMaterials) {
    Write("box.mtl", "newmtl red\nKd 1 0 0\n");
    // The description below names only this model; the material file is reached through its mtllib
    // line, so the tool has to report files that the importer opened on its own.
    Write("box.obj", "mtllib box.mtl\nusemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string description = Write("box.txt", "model box.obj unlit");
    const std::string output = (folder_ / "box.mesh.binary").string();
    const std::string depfile = (folder_ / "box.d").string();
    ASSERT_EQ(RunTool({"mesh", description, "-o", output, "--depfile", depfile}).status, 0);
    std::ifstream in(depfile);
    const std::string listed(std::istreambuf_iterator<char>(in), {});
    // The description itself is an input too and comes first, so editing it also remakes the mesh.
    EXPECT_THAT(listed, testing::StartsWith(output + ": " + description));
    EXPECT_THAT(listed, testing::HasSubstr((folder_ / "box.obj").string()));
    EXPECT_THAT(listed, testing::HasSubstr((folder_ / "box.mtl").string()));
}

// Needs no scratch folder and does not run the tool, so it is a plain test without the fixture.
// The names are kept by hand: a file the scene starts to load must be added here. A name passes if
// a regular file is there, whatever it holds.
TEST(DataFolder, TheBuildMakesEveryFileTheSceneLoads) {
    for (const char* name :
         {"blueball.mesh.binary", "greenball.mesh.binary", "floor.mesh.binary", "default.effect.binary",
          "transparent.effect.binary", "default.vs.binary", "default.ps.binary", "transparent.ps.binary"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::path(VORASK_DATA_DIRECTORY) / name)) << name;
    }
}

} // namespace
} // namespace vorask::asset
