// vorask-asset: the content pipeline's one tool. It turns readable sources into the files the program
// loads from data/ (shaders, meshes, effects) and makes the program's icon; it also reads them back.
#include "platform/icon/IconFile.h"
#include "platform/shader/ConstantTable.h"
#include "platform/shader/Decoder.h"
#include "tools/asset/EffectFile.h"
#include "tools/asset/IconWriter.h"
#include "tools/asset/MeshBuilder.h"
#include "tools/asset/ShaderAssembler.h"
#include "tools/asset/ShaderDisassembler.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorask;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kUsage = R"(usage: vorask-asset COMMAND [ARGUMENTS]

Commands:
  assemble SOURCE -o OUTPUT      shader assembly text to Direct3D 9 shader bytecode
  disassemble SHADER [-o OUTPUT] shader bytecode back to assembly text (to standard output by default)
  mesh DESCRIPTION -o OUTPUT     a mesh description (sphere, floor or obj) to a mesh binary file
  effect DESCRIPTION -o OUTPUT   an effect description (shader names and flags) to an effect binary file
  icon -o OUTPUT                 the program's icon, nine images, as an .ico file
  inspect FILE                   what a mesh, effect, shader or icon file holds, or what is wrong with it

"vorask-asset COMMAND --help" describes one command. Errors go to standard error as FILE:LINE:COLUMN:
MESSAGE (or FILE: MESSAGE); the exit status is then 1 and no output file is left behind.
)";

struct CommandHelp {
    const char* name;
    const char* text;
};

constexpr CommandHelp kHelp[] = {
    {"assemble", R"(usage: vorask-asset assemble SOURCE -o OUTPUT

Assembles vs_2_0, vs_2_x, vs_3_0, ps_2_0, ps_2_x or ps_3_0 assembly. The first line names the version;
then one instruction per line, operands separated by commas; "//" and ";" begin comments.
Directives:
  .constant TYPE NAME REGISTER   enters a constant in the constant table, e.g.
                                 .constant float4x4 g_transform_localToWorld c0
                                 TYPE: float, float2..4, floatRxC, row_major floatRxC (c#), int..int4 (i#),
                                 bool (b#), sampler, sampler1D, sampler2D, sampler3D, samplerCUBE (s#)
  .creator "TEXT"                the table's creator string (default "vorask-asset")
  .comment 0xWORD ...            a raw comment block
)"},
    {"disassemble", R"(usage: vorask-asset disassemble SHADER [-o OUTPUT]

Prints the shader as assembly that "assemble" turns back into the same bytes. Reads the bytecode of other
compilers too; a constant table the directives cannot express is kept as a .comment block.
)"},
    {"mesh", R"(usage: vorask-asset mesh DESCRIPTION -o OUTPUT

A description is one line ("#" starts a comment):
  sphere radius R detail N color RED GREEN BLUE     lit by a fixed light from the viewer's upper left
  floor size S tiles N color R G B [R2 G2 B2]       in the xz plane, facing up; two colours: a checkerboard
  obj FILE [color R G B]                            Wavefront OBJ, vertex colours (v x y z r g b) times color
Colours run from 0 to 1. Triangles run counter-clockwise seen from outside.
)"},
    {"effect", R"(usage: vorask-asset effect DESCRIPTION -o OUTPUT

A description names the two compiled shaders (relative to the effect file's folder) and the flags:
  vertex default.vs.binary
  fragment default.ps.binary
  flags DepthTesting DepthWriting FaceCulling      (also: Transparency)
)"},
    {"icon", R"(usage: vorask-asset icon -o OUTPUT

Writes the program's icon: 256 (PNG), 48, 32 and 16 pixels at 8 bits per pixel, and 256 (PNG), 64, 48,
32 and 16 pixels at 32 bits per pixel.
)"},
    {"inspect", R"(usage: vorask-asset inspect FILE

Prints what a .mesh.binary, .effect.binary, .ico or shader file holds (counts, flags, names, constants),
or says plainly what is wrong with it. The exit status is 1 for a malformed file.
)"},
};

std::optional<Bytes> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Writes through a temporary file, so a failed run never leaves a partial output behind.
bool WriteFile(const std::string& path, const Bytes& bytes) {
    const std::string temporary = path + ".partial";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::filesystem::remove(temporary);
            std::fprintf(stderr, "%s: cannot write the file\n", path.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary);
        std::fprintf(stderr, "%s: cannot write the file: %s\n", path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

// Reports a failure of a command that writes output, removing an earlier output so nothing stale is used.
int Failed(const std::string& output) {
    if (!output.empty()) {
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
    }
    return 1;
}

std::vector<shader::Token> Words(const Bytes& bytes) {
    std::vector<shader::Token> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

Bytes BytesOf(const std::vector<shader::Token>& words) {
    Bytes bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

struct Arguments {
    std::string input;
    std::string output;
    bool help = false;
    std::string error;
};

Arguments Parse(int count, char** values) {
    Arguments arguments;
    for (int i = 2; i < count; ++i) {
        const std::string value = values[i];
        if (value == "--help" || value == "-h") {
            arguments.help = true;
        } else if (value == "-o") {
            if (i + 1 >= count) {
                arguments.error = "-o needs a file name";
            } else {
                arguments.output = values[++i];
            }
        } else if (arguments.input.empty() && !value.starts_with("-")) {
            arguments.input = value;
        } else {
            arguments.error = "unexpected argument '" + value + "'";
        }
    }
    return arguments;
}

int Assemble(const Arguments& arguments) {
    const auto source = ReadFile(arguments.input);
    if (!source) {
        std::fprintf(stderr, "%s: cannot read the file\n", arguments.input.c_str());
        return Failed(arguments.output);
    }
    const auto result =
        asset::Assemble(std::string_view(reinterpret_cast<const char*>(source->data()), source->size()));
    if (result.error) {
        std::fprintf(stderr, "%s:%d:%d: %s\n", arguments.input.c_str(), result.error->line,
                     result.error->column, result.error->message.c_str());
        return Failed(arguments.output);
    }
    return WriteFile(arguments.output, BytesOf(result.words)) ? 0 : Failed(arguments.output);
}

int Disassemble(const Arguments& arguments) {
    const auto bytes = ReadFile(arguments.input);
    if (!bytes) {
        std::fprintf(stderr, "%s: cannot read the file\n", arguments.input.c_str());
        return Failed(arguments.output);
    }
    if (bytes->size() % 4 != 0) {
        std::fprintf(stderr, "%s: %zu bytes is not a whole number of 4-byte tokens\n",
                     arguments.input.c_str(), bytes->size());
        return Failed(arguments.output);
    }
    const auto result = asset::Disassemble(Words(*bytes));
    if (!result.text) {
        std::fprintf(stderr, "%s: %s\n", arguments.input.c_str(), result.error.c_str());
        return Failed(arguments.output);
    }
    if (arguments.output.empty()) {
        std::fputs(result.text->c_str(), stdout);
        return 0;
    }
    return WriteFile(arguments.output, Bytes(result.text->begin(), result.text->end()))
               ? 0
               : Failed(arguments.output);
}

int Mesh(const Arguments& arguments) {
    const auto description = ReadFile(arguments.input);
    if (!description) {
        std::fprintf(stderr, "%s: cannot read the file\n", arguments.input.c_str());
        return Failed(arguments.output);
    }
    const std::string base = std::filesystem::path(arguments.input).parent_path().string();
    auto built = asset::BuildMesh(
        std::string_view(reinterpret_cast<const char*>(description->data()), description->size()),
        base.empty() ? "." : base);
    if (const auto* error = std::get_if<std::string>(&built.mesh)) {
        std::fprintf(stderr, "%s: %s\n", arguments.input.c_str(), error->c_str());
        return Failed(arguments.output);
    }
    const auto& mesh = std::get<asset::Mesh>(built.mesh);
    if (auto problem = asset::CheckMesh(mesh)) {
        std::fprintf(stderr, "%s: %s\n", arguments.input.c_str(), problem->c_str());
        return Failed(arguments.output);
    }
    return WriteFile(arguments.output, asset::WriteMeshFile(mesh)) ? 0 : Failed(arguments.output);
}

int Effect(const Arguments& arguments) {
    const auto description = ReadFile(arguments.input);
    if (!description) {
        std::fprintf(stderr, "%s: cannot read the file\n", arguments.input.c_str());
        return Failed(arguments.output);
    }
    const auto parsed = asset::ParseEffectDescription(
        std::string_view(reinterpret_cast<const char*>(description->data()), description->size()));
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "%s: %s\n", arguments.input.c_str(), error->c_str());
        return Failed(arguments.output);
    }
    return WriteFile(arguments.output, asset::WriteEffectFile(std::get<asset::Effect>(parsed)))
               ? 0
               : Failed(arguments.output);
}

int Icon(const Arguments& arguments) {
    return WriteFile(arguments.output, asset::WriteIconFile()) ? 0 : Failed(arguments.output);
}

int InspectShader(const std::string& path, const Bytes& bytes) {
    if (bytes.size() % 4 != 0) {
        std::printf("%s: not a shader: %zu bytes is not a whole number of 4-byte tokens\n", path.c_str(),
                    bytes.size());
        return 1;
    }
    const auto words = Words(bytes);
    const auto decoded = shader::Decode(words);
    if (!decoded.shader) {
        std::printf("%s: not a shader this program reads: %s\n", path.c_str(), decoded.error.c_str());
        return 1;
    }
    std::size_t instructions = 0, comments = 0;
    for (const auto& element : decoded.shader->elements) {
        (element.instruction ? instructions : comments) += 1;
    }
    std::printf("%s: %s shader, %zu instructions, %zu comment blocks, %zu of %zu words used\n", path.c_str(),
                shader::TargetName(decoded.shader->version).c_str(), instructions, comments,
                decoded.wordsUsed, words.size());
    std::string error;
    const auto table = shader::FindConstantTable(*decoded.shader, error);
    if (!table) {
        std::printf("  constant table: %s\n", error.c_str());
        return 0;
    }
    static constexpr const char* kSets[] = {"bool", "int4", "float4", "sampler"};
    static constexpr const char* kClasses[] = {"scalar",         "vector", "matrix_rows",
                                               "matrix_columns", "object", "struct"};
    std::printf("  constant table by \"%s\" for %s, %zu constants:\n", table->creator.c_str(),
                table->target.c_str(), table->constants.size());
    for (const auto& constant : table->constants) {
        std::printf("    %s: %s registers %u..%u (%u), %s, type %u, %ux%u\n", constant.name.c_str(),
                    kSets[constant.registerSet], constant.registerIndex,
                    constant.registerIndex + constant.registerCount - 1, constant.registerCount,
                    constant.parameterClass < 6 ? kClasses[constant.parameterClass] : "unknown class",
                    constant.parameterType, constant.rows, constant.columns);
    }
    return 0;
}

int Inspect(const Arguments& arguments) {
    const auto bytes = ReadFile(arguments.input);
    if (!bytes) {
        std::fprintf(stderr, "%s: cannot read the file\n", arguments.input.c_str());
        return 1;
    }
    const std::string& path = arguments.input;
    if (path.ends_with(".mesh.binary")) {
        const auto report = asset::ReadMeshFile(*bytes);
        if (report.mesh) {
            std::printf(
                "%s: mesh, %zu vertices, %zu indices (%zu triangles)%s\n", path.c_str(),
                report.mesh->vertices.size(), report.mesh->indices.size(), report.mesh->indices.size() / 3,
                report.trailingBytes
                    ? (", " + std::to_string(report.trailingBytes) + " bytes after the indices (ignored)")
                          .c_str()
                    : "");
        }
        for (const auto& problem : report.problems) {
            std::printf("%s: malformed: %s\n", path.c_str(), problem.c_str());
        }
        return report.problems.empty() ? 0 : 1;
    }
    if (path.ends_with(".effect.binary")) {
        const auto report = asset::ReadEffectFile(*bytes);
        if (report.effect) {
            std::printf("%s: effect, vertex shader \"%s\", fragment shader \"%s\", flags %s\n", path.c_str(),
                        report.effect->vertexShader.c_str(), report.effect->fragmentShader.c_str(),
                        asset::FlagNames(report.effect->flags).c_str());
        }
        for (const auto& problem : report.problems) {
            std::printf("%s: malformed: %s\n", path.c_str(), problem.c_str());
        }
        return report.problems.empty() ? 0 : 1;
    }
    if (path.ends_with(".ico")) {
        std::string error;
        const auto directory = icon::ReadIconDirectory(*bytes, error);
        if (!directory) {
            std::printf("%s: malformed: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        std::printf("%s: icon, %zu images\n", path.c_str(), directory->entries.size());
        for (const auto& entry : directory->entries) {
            std::printf("  %dx%d, %d bits per pixel, %s, %u bytes\n", entry.width, entry.height,
                        entry.bitCount, entry.png ? "PNG" : "DIB", entry.size);
        }
        return 0;
    }
    return InspectShader(path, *bytes);
}

} // namespace

int main(int count, char** values) {
    if (count < 2 || std::strcmp(values[1], "--help") == 0 || std::strcmp(values[1], "-h") == 0) {
        std::fputs(kUsage, count < 2 ? stderr : stdout);
        return count < 2 ? 1 : 0;
    }
    const std::string command = values[1];
    const Arguments arguments = Parse(count, values);
    for (const CommandHelp& help : kHelp) {
        if (command != help.name) {
            continue;
        }
        if (arguments.help) {
            std::fputs(help.text, stdout);
            return 0;
        }
        const bool needsInput = command != "icon";
        const bool needsOutput = command != "disassemble" && command != "inspect";
        if (!arguments.error.empty() || (needsInput && arguments.input.empty()) ||
            (needsOutput && arguments.output.empty())) {
            std::fprintf(stderr, "vorask-asset %s: %s\n%s", command.c_str(),
                         arguments.error.empty() ? "missing arguments" : arguments.error.c_str(), help.text);
            return 1;
        }
        if (command == "assemble") {
            return Assemble(arguments);
        }
        if (command == "disassemble") {
            return Disassemble(arguments);
        }
        if (command == "mesh") {
            return Mesh(arguments);
        }
        if (command == "effect") {
            return Effect(arguments);
        }
        if (command == "icon") {
            return Icon(arguments);
        }
        return Inspect(arguments);
    }
    std::fprintf(stderr, "vorask-asset: unknown command '%s'\n%s", command.c_str(), kUsage);
    return 1;
}
