// vorask-asset: the content pipeline's one tool. It turns readable sources into the files the program
// loads from data/ (shaders, meshes, effects) and makes the program's icon; it also reads them back.
// Every command is one row of kCommands: its name, its help, what it needs and the function that runs it.
#include "formats/effect/EffectFile.h"
#include "formats/mesh/MeshFile.h"
#include "tools/asset/EffectDescription.h"
#include "tools/asset/IconWriter.h"
#include "tools/asset/Inspect.h"
#include "tools/asset/MeshBuilder.h"
#include "tools/asset/ShaderAssembler.h"
#include "tools/asset/ShaderDisassembler.h"
#include "tools/asset/ToolFiles.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

using namespace vorask;
using asset::Bytes;

struct Arguments {
    std::string input;
    std::string output;
};

struct Command {
    std::string_view name;
    std::string_view summary; // its line in the overview
    std::string_view help;
    bool needsInput;
    bool needsOutput;
    int (*run)(const Arguments&, const Bytes& input); // input: the input file's bytes, empty when none
};

// Reports a failure of a command and removes an earlier output, so nothing stale is used.
int Failed(const Arguments& arguments, const std::string& source, const Diagnostic& problem) {
    std::fprintf(stderr, "%s\n", Describe(source, problem).c_str());
    asset::RemoveStaleOutput(arguments.output);
    return 1;
}

// Writes the output, or reports why it could not.
int Finish(const Arguments& arguments, std::span<const std::uint8_t> bytes) {
    const Status written = asset::WriteOutput(arguments.output, bytes);
    return written ? 0 : Failed(arguments, arguments.output, written.Error());
}

int RunAssemble(const Arguments& arguments, const Bytes& input) {
    const auto words = asset::Assemble(asset::AsText(input));
    if (!words) {
        return Failed(arguments, arguments.input, words.Error());
    }
    Bytes bytes(words->size() * 4);
    std::memcpy(bytes.data(), words->data(), bytes.size());
    return Finish(arguments, bytes);
}

int RunDisassemble(const Arguments& arguments, const Bytes& input) {
    if (input.empty() || input.size() % 4 != 0) {
        return Failed(
            arguments, arguments.input,
            Failure(std::to_string(input.size()) + " bytes is not a whole number of 4-byte tokens"));
    }
    std::vector<shader::Token> words(input.size() / 4);
    std::memcpy(words.data(), input.data(), input.size());
    const auto text = asset::Disassemble(words);
    if (!text) {
        return Failed(arguments, arguments.input, text.Error());
    }
    if (arguments.output.empty()) {
        std::fputs(text->c_str(), stdout);
        return 0;
    }
    return Finish(arguments, {reinterpret_cast<const std::uint8_t*>(text->data()), text->size()});
}

int RunMesh(const Arguments& arguments, const Bytes& input) {
    const std::string base = std::filesystem::path(arguments.input).parent_path().string();
    const auto built = asset::BuildMesh(asset::AsText(input), base.empty() ? "." : base);
    if (!built) {
        return Failed(arguments, arguments.input, built.Error());
    }
    const auto bytes = mesh::WriteMeshFile(*built);
    return bytes ? Finish(arguments, *bytes) : Failed(arguments, arguments.input, bytes.Error());
}

int RunEffect(const Arguments& arguments, const Bytes& input) {
    const auto parsed = asset::ParseEffectDescription(asset::AsText(input));
    if (!parsed) {
        return Failed(arguments, arguments.input, parsed.Error());
    }
    const auto bytes = effect::WriteEffectFile(parsed->vertexShader, parsed->fragmentShader, parsed->flags);
    return bytes ? Finish(arguments, *bytes) : Failed(arguments, arguments.input, bytes.Error());
}

int RunIcon(const Arguments& arguments, const Bytes& /*input*/) {
    return Finish(arguments, asset::WriteIconFile());
}

int RunInspect(const Arguments& arguments, const Bytes& input) {
    return asset::Inspect(arguments.input, input, stdout);
}

constexpr Command kCommands[] = {
    {"assemble", "assemble SOURCE -o OUTPUT      shader assembly text to Direct3D 9 shader bytecode",
     R"(usage: vorask-asset assemble SOURCE -o OUTPUT

Assembles vs_2_0, vs_2_x, vs_3_0, ps_2_0, ps_2_x or ps_3_0 assembly. The first line names the version;
then one instruction per line, operands separated by commas; "//" and ";" begin comments.
Directives:
  .constant TYPE NAME REGISTER   enters a constant in the constant table, e.g.
                                 .constant float4x4 g_transform_localToWorld c0
                                 TYPE: float, float2..4, floatRxC, row_major floatRxC (c#), int..int4 (i#),
                                 bool (b#), sampler, sampler1D, sampler2D, sampler3D, samplerCUBE (s#)
  .creator "TEXT"                the table's creator string (default "vorask-asset")
  .comment 0xWORD ...            a raw comment block
)",
     true, true, RunAssemble},
    {"disassemble",
     "disassemble SHADER [-o OUTPUT] shader bytecode back to assembly text (to standard output by default)",
     R"(usage: vorask-asset disassemble SHADER [-o OUTPUT]

Prints the shader as assembly that "assemble" turns back into the same bytes. Reads the bytecode of other
compilers too; a constant table the directives cannot express is kept as a .comment block.
)",
     true, false, RunDisassemble},
    {"mesh", "mesh DESCRIPTION -o OUTPUT     a mesh description (sphere, floor or obj) to a mesh binary file",
     R"(usage: vorask-asset mesh DESCRIPTION -o OUTPUT

A description is one line ("#" starts a comment):
  sphere radius R detail N color RED GREEN BLUE     lit by a fixed light from the viewer's upper left;
                                                    detail 3 to 500
  floor size S tiles N color R G B [R2 G2 B2]       in the xz plane, facing up; two colours: a checkerboard;
                                                    1 to 500 tiles a side
  obj FILE [color R G B]                            Wavefront OBJ, vertex colours (v x y z r g b) times color
Colours run from 0 to 1. Triangles run counter-clockwise seen from outside.
)",
     true, true, RunMesh},
    {"effect",
     "effect DESCRIPTION -o OUTPUT   an effect description (shader names and flags) to an effect binary file",
     R"(usage: vorask-asset effect DESCRIPTION -o OUTPUT

A description names the two compiled shaders (relative to the effect file's folder) and the flags:
  vertex default.vs.binary
  fragment default.ps.binary
  flags DepthTesting DepthWriting FaceCulling      (also: Transparency)
)",
     true, true, RunEffect},
    {"icon", "icon -o OUTPUT                 the program's icon, nine images, as an .ico file",
     R"(usage: vorask-asset icon -o OUTPUT

Writes the program's icon: 256 (PNG), 48, 32 and 16 pixels at 8 bits per pixel, and 256 (PNG), 64, 48,
32 and 16 pixels at 32 bits per pixel.
)",
     false, true, RunIcon},
    {"inspect",
     "inspect FILE                   what a mesh, effect, shader or icon file holds, or what is wrong with "
     "it",
     R"(usage: vorask-asset inspect FILE

Prints what a .mesh.binary, .effect.binary, .ico or shader file holds (counts, flags, names, constants),
or says plainly what is wrong with it. The exit status is 1 for a malformed file.
)",
     true, false, RunInspect},
};

void PrintOverview(std::FILE* out) {
    std::fputs("usage: vorask-asset COMMAND [ARGUMENTS]\n\nCommands:\n", out);
    for (const Command& command : kCommands) {
        std::fprintf(out, "  %.*s\n", static_cast<int>(command.summary.size()), command.summary.data());
    }
    std::fputs(
        "\n\"vorask-asset COMMAND --help\" describes one command. Errors go to standard error as "
        "FILE:LINE:COLUMN:\nMESSAGE (or FILE: MESSAGE); the exit status is then 1 and no output file is "
        "left behind.\n",
        out);
}

} // namespace

int main(int count, char** values) {
    if (count < 2 || std::strcmp(values[1], "--help") == 0 || std::strcmp(values[1], "-h") == 0) {
        PrintOverview(count < 2 ? stderr : stdout);
        return count < 2 ? 1 : 0;
    }
    const std::string_view name = values[1];
    const Command* command = nullptr;
    for (const Command& candidate : kCommands) {
        if (candidate.name == name) {
            command = &candidate;
        }
    }
    if (command == nullptr) {
        std::fprintf(stderr, "vorask-asset: unknown command '%s'\n", values[1]);
        PrintOverview(stderr);
        return 1;
    }
    Arguments arguments;
    std::string error;
    for (int i = 2; i < count && error.empty(); ++i) {
        const std::string_view value = values[i];
        if (value == "--help" || value == "-h") {
            std::fwrite(command->help.data(), 1, command->help.size(), stdout);
            return 0;
        }
        if (value == "-o") {
            if (i + 1 >= count) {
                error = "-o needs a file name";
            } else {
                arguments.output = values[++i];
            }
        } else if (command->needsInput && arguments.input.empty() && !value.starts_with("-")) {
            arguments.input = value;
        } else {
            error = "unexpected argument '" + std::string(value) + "'";
        }
    }
    if (error.empty() && command->needsInput && arguments.input.empty()) {
        error = "missing the input file";
    }
    if (error.empty() && command->needsOutput && arguments.output.empty()) {
        error = "missing -o OUTPUT";
    }
    if (!error.empty()) {
        std::fprintf(stderr, "vorask-asset %s: %s\n", values[1], error.c_str());
        std::fwrite(command->help.data(), 1, command->help.size(), stderr);
        return 1;
    }
    Bytes input;
    if (command->needsInput) {
        auto read = asset::ReadInput(arguments.input);
        if (!read) {
            return Failed(arguments, arguments.input, read.Error());
        }
        input = std::move(*read);
    }
    return command->run(arguments, input);
}
