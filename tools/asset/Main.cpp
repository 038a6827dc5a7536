// vorask-asset: the content pipeline's one tool. It turns readable sources into the files the program
// loads from data/ (shaders, meshes, effects) and makes the program's icon; it also reads them back.
// Every command is one row of kCommands: its name, its help, what it needs and the function that runs it.
#include "formats/AssetLimits.h"
#include "formats/effect/EffectFile.h"
#include "formats/mesh/MeshFile.h"
#include "tools/asset/CompileArguments.h"
#include "tools/asset/ContainedImport.h"
#include "tools/asset/EffectDescription.h"
#include "tools/asset/EffectSource.h"
#include "tools/asset/FileReport.h"
#include "tools/asset/IconWriter.h"
#include "tools/asset/MeshBuilder.h"
#include "tools/asset/MeshDescription.h"
#include "tools/asset/MeshOptimizer.h"
#include "tools/asset/ShaderAssembler.h"
#include "tools/asset/ShaderDisassembler.h"
#include "tools/asset/ToolFiles.h"
#include "tools/hlsl/Compiler.h"

#include <assimp/version.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vorask;
using asset::Bytes;

// What one run of the tool works on. main fills in the paths and the settings; the command's
// function adds to read and written while it works, and Finish turns these lists into the depfile.
// A command must therefore complete both lists before it calls Finish.
struct Arguments {
    std::string input;
    std::string output;                // "-": standard output
    std::vector<std::string> settings; // what follows the input of a command that takes settings
    std::string depfile;               // --depfile: where to list what the output was made from
    std::vector<std::string> read;     // the files the command read besides its input, for the depfile
    std::vector<std::string> written;  // the files it wrote besides its output (an effect's shaders)
};

// What a command takes as its input: nothing, the file's bytes, or only its path (a model, which the
// importer reads itself with the files it refers to).
enum class Input { kNone, kBytes, kPath };

// One row of kCommands. The rows are initialised by position, so a field added or moved here must
// be added or moved in each row as well.
struct Command {
    std::string_view name;
    std::string_view summary; // its line in the overview
    std::string_view help;
    Input input;
    // When false, output may still be empty when run is called, and the function has to cope with
    // that, as RunDisassemble does by printing to standard output.
    bool needsOutput;
    bool takesSettings;                         // words after the input, "--fit 2" as "fit 2"
    int (*run)(Arguments&, const Bytes& input); // input: the input file's bytes, empty when none
};

// Reports a failure of a command and removes an earlier output, so nothing stale is used.
int Failed(Arguments& arguments, const std::string& source, const Diagnostic& problem) {
    // source is the name the message opens with: usually the input, but the output, the depfile or
    // a shader where that is what failed. The return value is the exit status, so a command can
    // end with "return Failed(...)".
    std::fprintf(stderr, "%s\n", Describe(source, problem).c_str());
    asset::RemoveStaleOutput(arguments.output);
    return 1;
}

// Writes the output, or reports why it could not.
int Finish(Arguments& arguments, std::span<const std::uint8_t> bytes) {
    const Status written = asset::WriteOutput(arguments.output, bytes);
    if (!written) {
        return Failed(arguments, arguments.output, written.Error());
    }
    // The depfile is written after the output. If it cannot be written, Failed removes the output
    // just made, so a build does not keep an output whose dependencies it was not told about.
    if (!arguments.depfile.empty()) {
        const std::string text =
            asset::DepfileText(arguments.output, arguments.input, arguments.read, arguments.written);
        // The text is handed over as a view of its bytes, which is fine because text outlives the
        // call.
        const Status listed = asset::WriteOutput(
            arguments.depfile, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        if (!listed) {
            return Failed(arguments, arguments.depfile, listed.Error());
        }
    }
    return 0;
}

int RunAssemble(Arguments& arguments, const Bytes& input) {
    const auto words = asset::Assemble(asset::AsText(input));
    if (!words) {
        return Failed(arguments, arguments.input, words.Error());
    }
    // The assembler returns 4-byte tokens: 30 of them make a file of 120 bytes.
    Bytes bytes(words->size() * 4);
    std::memcpy(bytes.data(), words->data(), bytes.size());
    return Finish(arguments, bytes);
}

// compile's settings: "--profile P", "--entry NAME", "-D NAME[=VALUE]" (or "-DNAME"), "-I DIR",
// "--pack-matrix row|column", "--skip-optimization", "--prefer-flow-control", "--optimization-level N".
std::string ParseCompileSettings(const std::vector<std::string>& settings, hlsl::CompileOptions& options,
                                 bool& profileGiven) {
    // Returns an empty string when the settings are good, otherwise the first mistake as a
    // sentence without the command's name, which RunCompile puts in front. After a mistake options
    // may be half filled and must not be used.
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const std::string& setting = settings[i];
        // Takes the word after the current setting and moves i past it, so the loop does not read
        // the value as a setting. The next word is taken whatever it looks like: "--entry
        // --profile" makes "--profile" the entry point. With no word left, into is unchanged and
        // the error is returned.
        const auto value = [&](std::string& into) -> std::string {
            if (i + 1 >= settings.size()) {
                return setting + " needs a value";
            }
            into = settings[++i];
            return "";
        };
        std::string error;
        std::string word;
        if (setting == "--profile") {
            error = value(options.profile);
            profileGiven = true;
        } else if (setting == "--entry") {
            error = value(options.entry);
        } else if (setting == "-D" || (setting.starts_with("-D") && setting.size() > 2)) {
            if (setting == "-D") {
                error = value(word);
            } else {
                word = setting.substr(2);
            }
            // Only the first '=' separates: "A=B=C" defines A as "B=C", "A=" defines it as
            // nothing, and "A" alone as "1". Without an '=' the position is npos, and substr(0,
            // npos) is the whole word.
            const std::size_t equals = word.find('=');
            options.defines.emplace_back(word.substr(0, equals),
                                         equals == std::string::npos ? "1" : word.substr(equals + 1));
        } else if (setting == "-I" || (setting.starts_with("-I") && setting.size() > 2)) {
            if (setting == "-I") {
                error = value(word);
            } else {
                word = setting.substr(2);
            }
            options.includeFolders.push_back(word);
        } else if (setting == "--pack-matrix") {
            error = value(word);
            // error is tested first so that a missing value keeps its own message and is not
            // reported as a wrong one.
            if (error.empty() && word != "row" && word != "column") {
                error = "--pack-matrix takes row or column, not '" + word + "'";
            }
            options.rowMajor = word == "row";
        } else if (setting == "--skip-optimization") {
            options.skipOptimization = true;
        } else if (setting == "--prefer-flow-control") {
            options.preferFlowControl = true;
        } else if (setting == "--optimization-level") {
            error = value(word);
            // One character from '0' to '3' is accepted, so "10" and "-1" are refused along with
            // words.
            if (error.empty() && (word.size() != 1 || word[0] < '0' || word[0] > '3')) {
                error = "--optimization-level takes 0, 1, 2 or 3, not '" + word + "'";
            }
            // The digit's character becomes its number: '3' - '0' is 3. The 1 is used only on an
            // error, and then the function returns just below.
            options.optimizationLevel = error.empty() ? word[0] - '0' : 1;
        } else {
            error = "unexpected argument '" + setting + "'";
        }
        if (!error.empty()) {
            return error;
        }
    }
    // Checked after the loop, since the settings may come in any order. It comes before the test
    // of the name, so a profile left out gets its own message.
    if (!profileGiven) {
        return "missing --profile " + hlsl::ProfileNames("|", "|");
    }
    if (!hlsl::IsProfile(options.profile)) {
        return "--profile takes " + hlsl::ProfileNames(", ", " or ") + ", not '" + options.profile + "'";
    }
    return "";
}

// The bytes are unused because the command asks for a path: the compiler opens the source itself,
// and the files it includes, through ReadSourceFile.
int RunCompile(Arguments& arguments, const Bytes& /*input*/) {
    hlsl::CompileOptions options;
    options.creator = std::string("vorask-asset ") + VORASK_VERSION;
    bool profileGiven = false;
    if (const std::string error = ParseCompileSettings(arguments.settings, options, profileGiven);
        !error.empty()) {
        std::fprintf(stderr,
                     "vorask-asset compile: %s (\"vorask-asset compile --help\" shows how it is used)\n",
                     error.c_str());
        return 1;
    }
    const hlsl::CompileResult result = hlsl::Compile(arguments.input, options, hlsl::ReadSourceFile);
    // Printed before success is tested, so that the warnings of a successful compilation are shown
    // too.
    for (const std::string& message : result.messages) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    // Starts at 1 because the source itself is already known to the depfile as arguments.input.
    // With an empty list the loop does not run.
    for (std::size_t i = 1; i < result.filesRead.size(); ++i) {
        arguments.read.push_back(result.filesRead[i]);
    }
    // Failed is not used here: the compiler's messages have already given the reason, so only the
    // stale output is left to remove.
    if (!result.succeeded) {
        asset::RemoveStaleOutput(arguments.output);
        return 1;
    }
    Bytes bytes(result.bytecode.size() * 4);
    std::memcpy(bytes.data(), result.bytecode.data(), bytes.size());
    return Finish(arguments, bytes);
}

int RunDisassemble(Arguments& arguments, const Bytes& input) {
    // The empty file needs its own test, since 0 % 4 is 0. A file of 10 bytes is refused because
    // 10 % 4 is 2.
    if (input.empty() || input.size() % 4 != 0) {
        return Failed(
            arguments, arguments.input,
            Failure(std::to_string(input.size()) + " bytes is not a whole number of 4-byte tokens"));
    }
    std::vector<shader::Token> words(input.size() / 4);
    // Copied rather than read in place through a cast, so the tokens are properly aligned whatever
    // the byte buffer's alignment is.
    std::memcpy(words.data(), input.data(), input.size());
    const auto text = asset::Disassemble(words);
    if (!text) {
        return Failed(arguments, arguments.input, text.Error());
    }
    // Without -o there is no output to finish, so the text goes straight to standard output. "-o
    // -" takes the other way, through Finish.
    if (arguments.output.empty()) {
        std::fputs(text->c_str(), stdout);
        return 0;
    }
    return Finish(arguments, {reinterpret_cast<const std::uint8_t*>(text->data()), text->size()});
}

// The folder a file is in, "." for a bare name.
std::string FolderOf(const std::string& path) {
    // "models/ball.txt" gives "models". For "ball.txt" parent_path is empty, and "." makes it a
    // folder that other names can be appended to.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// What an import had to say: warnings, and the counts the texture detail changed.
void PrintNotes(const Arguments& arguments, const std::vector<std::string>& notes) {
    // The notes go to standard error so that with "-o -" standard output holds nothing but the
    // file's bytes.
    for (const std::string& note : notes) {
        std::fprintf(stderr, "%s: %s\n", arguments.input.c_str(), note.c_str());
    }
}

// The common end of RunMesh and RunImport. It takes the Result itself, failed or not, so that both
// can print their notes first and leave the reporting of a failed build to this function.
int WriteMesh(Arguments& arguments, const Result<mesh::Mesh>& built) {
    if (!built) {
        return Failed(arguments, arguments.input, built.Error());
    }
    const auto bytes = mesh::WriteMeshFile(*built);
    // Writing can fail as well as building, so a mesh that was built may still be refused here,
    // and an earlier output is then removed.
    return bytes ? Finish(arguments, *bytes) : Failed(arguments, arguments.input, bytes.Error());
}

int RunMesh(Arguments& arguments, const Bytes& input) {
    std::vector<std::string> notes;
    // The description's folder is passed along so that a model file can be named relative to the
    // description and not to where the tool was started. The files read on the way are added to
    // arguments.read for the depfile.
    auto built = asset::BuildMesh(asset::AsText(input), FolderOf(arguments.input), &arguments.read, &notes);
    PrintNotes(arguments, notes);
    return WriteMesh(arguments, built);
}

int RunImport(Arguments& arguments, const Bytes& /*input*/) {
    // The command line reads as a description line: "model FILE" and the settings without their dashes.
    std::vector<asset::DescriptionWord> words = {{"model", 0, 0}, {arguments.input, 0, 0}};
    for (const std::string& setting : arguments.settings) {
        // "--fit" "2" becomes "fit" "2". Only a double dash is removed, so the values "-x" for an
        // axis and "-0.5" for a number reach the parser whole. The words are views into
        // arguments.settings, which must not change while they are in use.
        words.push_back({std::string_view(setting).substr(setting.starts_with("--") ? 2 : 0), 0, 0});
    }
    // The parser of mesh descriptions reads the settings, so a setting means the same on the
    // command line and in a description.
    const auto description = asset::ParseMeshWords(words);
    if (!description) {
        std::fprintf(stderr, "vorask-asset import: %s\n", description.Error().message.c_str());
        return 1;
    }
    std::vector<std::string> notes;
    auto imported = asset::ImportModel(arguments.input, description->import, &arguments.read, &notes);
    PrintNotes(arguments, notes);
    // Only a successful import is reordered. A failed one goes on unchanged to WriteMesh, which
    // reports it.
    if (imported) {
        asset::OptimizeForDrawing(*imported);
    }
    return WriteMesh(arguments, imported);
}

// An effect from an effect file's technique: its two shaders beside OUTPUT (OUTPUT's name with .vs.binary and
// .ps.binary for .effect.binary), then the effect file naming them.
int RunEffectSource(Arguments& arguments) {
    // Runs in a fixed order: settings, build, shader files, pairing check, effect file. The effect
    // file is written last, so it is not made unless the shaders it names are in place and fit
    // together.
    std::string technique;
    int pass = 0;
    std::string named[2]; // --vertex-shader, --pixel-shader: a shader file an earlier build wrote
    hlsl::CompileOptions options;
    options.creator = std::string("vorask-asset ") + VORASK_VERSION;
    for (std::size_t i = 0; i < arguments.settings.size(); ++i) {
        const std::string& setting = arguments.settings[i];
        const bool last = i + 1 >= arguments.settings.size();
        std::string error;
        // Tested before the other branches, for each setting that takes a value, so that their
        // "++i" cannot run past the end.
        if ((setting == "--technique" || setting == "--pass" || setting == "-D" || setting == "-I" ||
             setting == "--vertex-shader" || setting == "--pixel-shader") &&
            last) {
            error = setting + " needs a value";
        } else if (setting == "--vertex-shader" || setting == "--pixel-shader") {
            std::string& name = named[setting == "--vertex-shader" ? 0 : 1];
            name = arguments.settings[++i];
            // The effect file stores the bare name and the shader is looked for beside OUTPUT, so
            // a name with a folder in it is refused.
            if (name.empty() || name.find('/') != std::string::npos) {
                error = setting + " names a file beside OUTPUT, not '" + name + "'";
            }
        } else if (setting == "--technique") {
            technique = arguments.settings[++i];
        } else if (setting == "--pass") {
            const std::string& number = arguments.settings[++i];
            // Only digits are let through, and at most four of them, so atoi cannot overflow:
            // "9999" is read, "12345" is refused. -1 can then stand for a mistake, as no accepted
            // text gives a negative number. Whether the technique has such a pass is decided in
            // BuildEffectSource.
            pass = number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
                           number.size() > 4
                       ? -1
                       : std::atoi(number.c_str());
            if (pass < 0) {
                error = "--pass takes a pass's number from 0, not '" + number + "'";
            }
        } else if (setting == "-D" || setting == "-I") {
            // Here -D and -I take their value as a word of its own; the attached form "-DNAME",
            // which compile accepts, ends as an unexpected argument.
            const std::string& word = arguments.settings[++i];
            if (setting == "-I") {
                options.includeFolders.push_back(word);
            } else {
                const std::size_t equals = word.find('=');
                options.defines.emplace_back(word.substr(0, equals),
                                             equals == std::string::npos ? "1" : word.substr(equals + 1));
            }
        } else {
            error = "unexpected argument '" + setting + "'";
        }
        if (!error.empty()) {
            std::fprintf(stderr,
                         "vorask-asset effect: %s (\"vorask-asset effect --help\" shows how it is used)\n",
                         error.c_str());
            return 1;
        }
    }
    if (technique.empty()) {
        std::fprintf(stderr,
                     "vorask-asset effect: an effect file needs --technique NAME (\"vorask-asset effect "
                     "--help\" shows how it is used)\n");
        return 1;
    }
    // The names and the folder of the shaders are derived from OUTPUT, and standard output has
    // neither.
    if (arguments.output == "-") {
        std::fprintf(stderr,
                     "vorask-asset effect: the shaders of an effect file go beside OUTPUT, which must be "
                     "a file, not -\n");
        return 1;
    }
    std::vector<std::string> messages;
    const auto built = asset::BuildEffectSource(arguments.input, technique, pass, options, messages);
    // The messages come first, whether or not the build succeeded, because on a failure they may
    // be the only explanation.
    for (const std::string& message : messages) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    if (!built) {
        // An empty message means that the compiler's lines above already gave the reason; printing
        // it would add a blank line.
        if (!built.Error().message.empty()) {
            std::fprintf(stderr, "%s\n", built.Error().message.c_str());
        }
        asset::RemoveStaleOutput(arguments.output);
        return 1;
    }
    // The first entry is the effect file itself, which the depfile gets as arguments.input.
    for (std::size_t k = 1; k < built->filesRead.size(); ++k) {
        arguments.read.push_back(built->filesRead[k]);
    }
    const std::filesystem::path output(arguments.output);
    std::string stem = output.filename().string();
    constexpr std::string_view kSuffix = ".effect.binary";
    // "scene.effect.binary" gives "scene". Any other name loses its last extension only:
    // "scene.v2.bin" gives "scene.v2".
    stem = stem.ends_with(kSuffix) ? stem.substr(0, stem.size() - kSuffix.size()) : output.stem().string();
    asset::Effect effect;
    // A shader named on the command line replaces the derived name, and the loop below then
    // compares that file instead of writing it.
    effect.vertexShader = named[0].empty() ? stem + ".vs.binary" : named[0];
    effect.fragmentShader = named[1].empty() ? stem + ".ps.binary" : named[1];
    effect.flags = built->flags;
    const std::string folder = FolderOf(arguments.output);
    for (int kind = 0; kind < 2; ++kind) {
        const std::string& name = kind == 0 ? effect.vertexShader : effect.fragmentShader;
        const Bytes& bytes = kind == 0 ? built->vertexShader : built->pixelShader;
        const std::string path = (std::filesystem::path(folder) / name).string();
        if (named[kind].empty()) {
            // If a shader cannot be written the message names the shader's path, while Failed
            // still removes an earlier effect file.
            if (const Status written = asset::WriteOutput(path, bytes); !written) {
                return Failed(arguments, path, written.Error());
            }
            // Recorded as made by this command, so the depfile can tell it from the files that
            // were read.
            arguments.written.push_back(path);
            continue;
        }
        // A shader another effect's build wrote, shared: it must be what this pass compiles.
        const auto existing = asset::ReadInput(path);
        // The comparison is byte for byte. A shared shader that differs is refused and not
        // overwritten, since another effect depends on it.
        if (!existing || *existing != bytes) {
            return Failed(arguments, arguments.input,
                          Failure(path + (existing ? " is not" : " does not exist, so it is not") +
                                  " what the pass's " + (kind == 0 ? "VertexShader" : "PixelShader") +
                                  " compiles to"));
        }
        // A shared shader is an input of this effect: the depfile lists it, so the effect can be
        // built again when that file changes.
        arguments.read.push_back(path);
    }
    const std::vector<std::string> folders = {folder};
    // Reads the shaders back from OUTPUT's folder, so it has to come after the loop. It refuses
    // pairs that each compile but do not go together, such as a vs_3_0 with a ps_2_0. No list is
    // passed for the files read: the shared shaders were recorded above and the others are this
    // command's own.
    if (Status paired = asset::CheckEffectShaders(effect, folders); !paired) {
        return Failed(arguments, arguments.input, paired.Error());
    }
    const auto bytes = effect::WriteEffectFile(effect.vertexShader, effect.fragmentShader, effect.flags);
    return bytes ? Finish(arguments, *bytes) : Failed(arguments, arguments.input, bytes.Error());
}

int RunEffect(Arguments& arguments, const Bytes& input) {
    // The choice rests on the name's ending alone, in lower case. main has read the input's bytes
    // by now, but for an effect file they go unused, since the compiler works from the path.
    if (arguments.input.ends_with(".fx")) {
        return RunEffectSource(arguments);
    }
    // main lets settings through for this command because an effect file needs them, so a
    // description has to refuse them itself.
    if (!arguments.settings.empty()) {
        std::fprintf(
            stderr,
            "vorask-asset effect: unexpected argument '%s' (--technique and --pass are for an effect "
            "file, .fx)\n",
            arguments.settings[0].c_str());
        return 1;
    }
    const auto parsed = asset::ParseEffectDescription(asset::AsText(input));
    if (!parsed) {
        return Failed(arguments, arguments.input, parsed.Error());
    }
    // The program looks for the shaders beside the effect file; the build makes them before it.
    std::vector<std::string> folders;
    // Standard output has no folder, so with "-o -" the shaders are looked for only beside the
    // description.
    if (arguments.output != "-") {
        folders.push_back(FolderOf(arguments.output));
    }
    // Comes second because the folders are searched in order and a shader beside OUTPUT is the one
    // the program will load.
    folders.push_back(FolderOf(arguments.input));
    // Runs before anything is written, and adds the shaders it read to arguments.read so that the
    // depfile names them.
    if (Status paired = asset::CheckEffectShaders(*parsed, folders, &arguments.read); !paired) {
        return Failed(arguments, arguments.input, paired.Error());
    }
    const auto bytes = effect::WriteEffectFile(parsed->vertexShader, parsed->fragmentShader, parsed->flags);
    return bytes ? Finish(arguments, *bytes) : Failed(arguments, arguments.input, bytes.Error());
}

int RunIcon(Arguments& arguments, const Bytes& /*input*/) {
    // Without settings the whole .ico file is written; --png is the only setting there is.
    if (arguments.settings.empty()) {
        return Finish(arguments, asset::WriteIconFile());
    }
    if (arguments.settings[0] != "--png") {
        std::fprintf(
            stderr,
            "vorask-asset icon: unexpected argument '%s' (\"vorask-asset icon --help\" shows how it is "
            "used)\n",
            arguments.settings[0].c_str());
        return 1;
    }
    int size = 0;
    // Any other number of words leaves size at 0, so a missing SIZE and a word too many end in the
    // same message below.
    if (arguments.settings.size() == 2) {
        size = std::atoi(arguments.settings[1].c_str());
    }
    // Turning the number back into text catches what atoi lets pass: "48px" and "048" both read as
    // 48, but neither equals "48".
    if (!asset::IconHasSize(size) || std::to_string(size) != arguments.settings.back()) {
        std::fprintf(stderr, "vorask-asset icon: expected --png SIZE, SIZE one of 16, 32, 48, 64, 256 (the "
                             "sizes of the icon's 32-bit images)\n");
        return 1;
    }
    return Finish(arguments, asset::WriteIconPng(size));
}

int RunInspect(Arguments& arguments, const Bytes& input) {
    // The report is the result here, so it goes to standard output, and Inspect's return value
    // becomes the exit status.
    return asset::Inspect(arguments.input, input, stdout);
}

// main finds a command by its name in this table, and PrintOverview lists the summaries in the
// table's order, so a new command needs only its function and a row. The two bools are needsOutput
// and takesSettings, in that order.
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
     Input::kBytes, true, false, RunAssemble},
    {"compile", "compile SOURCE --profile P -o OUTPUT  HLSL to Direct3D 9 shader bytecode (models 2 and 3)",
     R"(usage: vorask-asset compile SOURCE --profile vs_2_0|vs_3_0|ps_2_0|ps_3_0 -o OUTPUT
                              [--entry NAME] [-D NAME[=VALUE]]... [-I DIR]...
                              [--pack-matrix column|row] [--skip-optimization] [--prefer-flow-control]
                              [--optimization-level 0|1|2|3] [--depfile FILE]
       vorask-asset compile /T PROFILE [/E NAME] [/D NAME[=VALUE]]... [/I DIR]... [/Zpr|/Zpc] [/Od]
                              [/O0|/O1|/O2|/O3] [/Gfp] [/nologo] /Fo OUTPUT SOURCE

Compiles an HLSL source for a Direct3D 9 profile, as Microsoft's compiler does: the entry point (main
unless --entry) and the functions it calls inlined, constants placed in registers (register(cN) and
register(sN) honoured) and listed in the constant table D3DX reads, branches flattened and loops unrolled
where the model needs it. -D defines a macro (value 1 unless given), -I adds a folder #include looks in
after the source's own; --pack-matrix row makes matrices row-major unless declared otherwise;
--skip-optimization is Microsoft's /Od, --prefer-flow-control its /Gfp (loops kept and branches taken where
the model has the instructions, as [loop] and [branch] ask), --optimization-level its /O0 to /O3 (taken
for the build lines that name one; the code is the same at every level).
Microsoft's compiler's spellings mean the same, in /X and -X forms, a value attached or apart (/Tps_3_0,
-T ps_3_0): /T is --profile, /E --entry, /Fo -o, /D and /I as -D and -I, /Zpr and /Zpc --pack-matrix row
and column, /Od --skip-optimization, /O0 to /O3 --optimization-level, /Gfp --prefer-flow-control, and
/nologo is taken (nothing is printed but messages); our long options take --option=value too. The
result
passes the same validator Direct3D's runtime applies before it is written. Errors and warnings go to
standard error as SOURCE:LINE:COLUMN: error X####: message, with Microsoft's numbers; after an error the
exit status is 1 and nothing is written.
)",
     Input::kPath, true, true, RunCompile},
    {"disassemble",
     "disassemble SHADER [-o OUTPUT] shader bytecode back to assembly text (to standard output by default)",
     R"(usage: vorask-asset disassemble SHADER [-o OUTPUT]

Prints the shader as assembly that "assemble" turns back into the same bytes. Reads the bytecode of other
compilers too; a constant table the directives cannot express is kept as a .comment block.
)",
     Input::kBytes, false, false, RunDisassemble},
    {"mesh",
     "mesh DESCRIPTION -o OUTPUT     a mesh description (sphere, floor or model) to a mesh binary file",
     R"(usage: vorask-asset mesh DESCRIPTION -o OUTPUT

A description is one line ("#" starts a comment): a kind, then settings in any order, each once.
  sphere [radius R] [detail N] [color R G B]         lit by the built-in light from the viewer's upper
                                                     left; detail 3 to 500
  floor [size S] [tiles N] [color R G B [R2 G2 B2]]  in the xz plane, facing up; two colours: a
                                                     checkerboard; 1 to 500 tiles a side
  model FILE [color R G B] [fit SIZE] [up AXIS] [light X Y Z] [ambient A] [unlit]
             [texture-detail N] [no-textures]
                                                     a model file, as "vorask-asset import --help" says
                                                     ("obj FILE" is the same)
Colours and ambient run from 0 to 1; radius, size and fit above 0 and up to 10^6. Triangles run
counter-clockwise seen from outside, and are ordered for the vertex cache. A mesh file holds at most
{largest asset}, the largest the program loads. A mistake is reported as DESCRIPTION:LINE:COLUMN: what was expected.
)",
     Input::kBytes, true, false, RunMesh},
    {"import",
     "import MODEL -o OUTPUT [...]   a model file (OBJ, glTF, PLY, STL, FBX, Collada, 3DS...) to a mesh "
     "binary file",
     R"(usage: vorask-asset import MODEL -o OUTPUT [--color R G B] [--fit SIZE] [--up AXIS]
                                              [--light X Y Z] [--ambient A] [--unlit]
                                              [--texture-detail N] [--no-textures]

Imports the model through assimp: polygons triangulated, identical vertices joined, every node's transform
applied, smooth normals made where the file has none; points and lines are left out. Colours are the
file's vertex colours, else its material's diffuse colour, else --color (white by default), lit by a
directional light and an ambient term baked into them (the built-in spheres' light unless --light, a
direction towards the light, or --ambient, 0 to 1, say otherwise; --unlit keeps them as they are).
--fit SIZE scales the model so its largest extent is SIZE and centres it on the origin; --up AXIS names
the model's up axis (x, -x, y, -y, z or -z), which is turned to +y. A material's base-colour (diffuse)
texture, embedded in the model or a PNG, JPEG, TGA or BMP file beside it (at most 16384 pixels a side), is
sampled at each vertex and multiplies its colour; a texture that cannot be read is a warning, and the
material colour is used. --texture-detail N splits triangles until no edge spans more than N texels, so
the texture's pattern shows (the counts before and after are printed); --no-textures leaves textures out.
The same settings are words of a mesh description: model FILE fit 2 up z.
)",
     Input::kPath, true, true, RunImport},
    {"effect",
     "effect DESCRIPTION -o OUTPUT   an effect description (shader names and flags), or an effect file's "
     "(.fx) "
     "technique, to an effect binary file",
     R"(usage: vorask-asset effect DESCRIPTION -o OUTPUT
       vorask-asset effect SOURCE.fx --technique NAME [--pass N] [-D NAME[=VALUE]]... [-I DIR]...
                             [--vertex-shader FILE] [--pixel-shader FILE] -o OUTPUT

A description names the two compiled shaders (relative to the effect file's folder) and the flags:
  vertex default.vs.binary
  fragment default.ps.binary
  flags DepthTesting DepthWriting FaceCulling      (also: Transparency)
Each key is given once. The shaders are looked for beside OUTPUT, then beside DESCRIPTION: each must exist,
be a vertex shader in the vertex slot and a pixel shader in the fragment slot, and the two must pair (a
vs_3_0 only with a ps_3_0). A mistake is reported as DESCRIPTION:LINE:COLUMN: what was expected.

From an effect file, the technique's pass (the first unless --pass) makes the effect: its VertexShader and
PixelShader (compile expressions, shader objects or elements of shader arrays) are compiled and written
beside OUTPUT (scene.effect.binary: scene.vs.binary and scene.ps.binary; --vertex-shader or --pixel-shader
FILE names instead a file beside OUTPUT that another effect's build wrote, which must hold what this pass
compiles to, so that effects share a shader), and its states give the flags:
AlphaBlendEnable = true with SrcBlend = SrcColor and DestBlend = InvSrcColor is Transparency, ZEnable with
ZFunc = LessEqual DepthTesting, ZWriteEnable DepthWriting, CullMode = CCW FaceCulling; a state left out has
Direct3D's default (blending off; depth test, depth writes and CCW culling on). A state the game's effects
cannot express (another blend factor or depth function, CullMode = CW, any other state) is refused with its
name and place, as SOURCE:LINE:COLUMN; the compiler's errors are its own.
)",
     Input::kBytes, true, true, RunEffect},
    {"icon", "icon -o OUTPUT                 the program's icon, nine images, as an .ico file",
     R"(usage: vorask-asset icon -o OUTPUT
       vorask-asset icon --png SIZE -o OUTPUT

Writes the program's icon: 256 (PNG), 48, 32 and 16 pixels at 8 bits per pixel, and 256 (PNG), 64, 48,
32 and 16 pixels at 32 bits per pixel. With --png, one of its 32-bit images (16, 32, 48, 64 or 256) as a
PNG file, for an icon theme.
)",
     Input::kNone, true, true, RunIcon},
    {"inspect",
     "inspect FILE                   what a mesh, effect, shader or icon file holds, or what is wrong with "
     "it",
     R"(usage: vorask-asset inspect FILE

Prints what a .mesh.binary, .effect.binary, .ico or shader file holds (counts, flags, names, constants),
or says plainly what is wrong with it. The exit status is 1 for a malformed file.
)",
     Input::kBytes, false, false, RunInspect},
};

// A command's help, its "{largest asset}" the limit the program reads assets to.
void PrintHelp(std::string_view help) {
    // A copy, since the help is a view of a string literal and the limit has to be put into it.
    std::string text(help);
    constexpr std::string_view kLargest = "{largest asset}";
    if (const std::size_t at = text.find(kLargest); at != std::string::npos) {
        // Shifting right by 20 divides by 1048576, so 67108864 bytes would read as 64 MiB; a part
        // of a MiB is dropped. Only the first placeholder in a help text is replaced.
        text.replace(at, kLargest.size(), std::to_string(kMaxAssetFileBytes >> 20) + " MiB");
    }
    std::fputs(text.c_str(), stdout);
}

// out is standard output when the overview was asked for and standard error when it follows a
// mistake, so that it does not mix with a command's output.
void PrintOverview(std::FILE* out) {
    std::fputs("usage: vorask-asset COMMAND [ARGUMENTS]\n\nCommands:\n", out);
    for (const Command& command : kCommands) {
        // A string_view carries its length and promises no ending zero, so the length is given to
        // printf, which wants it as an int.
        std::fprintf(out, "  %.*s\n", static_cast<int>(command.summary.size()), command.summary.data());
    }
    std::fputs(
        "\n\"vorask-asset COMMAND --help\" describes one command; \"vorask-asset --version\" names the\n"
        "tool's version and the libraries it reads models with. \"-o -\" writes to standard output;\n"
        "\"--depfile FILE\" lists what the output was made from, for make and Ninja.\n"
        "Errors go to standard error as one line, FILE:LINE:COLUMN: MESSAGE for a text input (or\n"
        "FILE: MESSAGE); the exit status is then 1 and no output file is left behind.\n",
        out);
}

} // namespace

// Finds the command, sorts the words into Arguments, fetches the input in the form the command
// wants, and runs it. Mistakes in the arguments are reported before any input is read.
int main(int count, char** values) {
    // count is tested first, as values[1] is not an argument when there is none. Asking for help
    // succeeds; giving no command prints the same text but exits with 1.
    if (count < 2 || std::strcmp(values[1], "--help") == 0 || std::strcmp(values[1], "-h") == 0) {
        PrintOverview(count < 2 ? stderr : stdout);
        return count < 2 ? 1 : 0;
    }
    if (std::strcmp(values[1], "--version") == 0) {
        // meshoptimizer packs its version into one number, the major part times 1000 and the minor
        // part times 10: 230 is printed as 0.23.
        std::printf("vorask-asset %s (assimp %u.%u.%u, meshoptimizer %d.%d)\n", VORASK_VERSION,
                    aiGetVersionMajor(), aiGetVersionMinor(), aiGetVersionPatch(),
                    MESHOPTIMIZER_VERSION / 1000, MESHOPTIMIZER_VERSION % 1000 / 10);
        return 0;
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
    std::vector<std::string> words(values + 2, values + count);
    // Help is looked for before the words are checked, so "--help" works anywhere after the
    // command's name, even beside arguments that would be refused.
    for (const std::string& word : words) {
        if (word == "--help" || word == "-h") {
            PrintHelp(command->help);
            return 0;
        }
    }
    std::string error;
    // Has to come before the common loop: the spelling /Fo becomes the -o that the loop looks for.
    // A failure is kept in error, which stops the loop from starting and is reported with the
    // other mistakes below.
    if (name == "compile") {
        // fxc's spellings and --option=value, in ours.
        auto canonical = asset::CanonicalCompileArguments(words);
        if (canonical) {
            words = std::move(*canonical);
        } else {
            error = canonical.Error().message;
        }
    }
    Arguments arguments;
    // Stops at the first mistake, so that is the one reported.
    for (std::size_t i = 0; i < words.size() && error.empty(); ++i) {
        const std::string_view value = words[i];
        // Taken out wherever they stand, also between a command's settings, so the command's
        // function does not see them. Given twice, the last one counts.
        if (value == "-o" || value == "--depfile") {
            if (i + 1 >= words.size()) {
                error = std::string(value) + " needs a file name";
            } else {
                (value == "-o" ? arguments.output : arguments.depfile) = words[++i];
            }
        } else if (command->input != Input::kNone && arguments.input.empty() && !value.starts_with("-")) {
            // The first word that does not begin with a dash is the input; later ones are settings
            // or mistakes.
            arguments.input = value;
        } else if (command->takesSettings && (command->input == Input::kNone || !arguments.input.empty())) {
            // Settings must follow the input: "import --fit 2 ball.obj" fails at "--fit", while
            // "import ball.obj --fit 2" works. A command without an input, such as icon, takes
            // them from the start.
            arguments.settings.emplace_back(value);
        } else {
            error = "unexpected argument '" + std::string(value) + "'";
        }
    }
    // These checks keep quiet after an earlier mistake, so its message is not replaced by one that
    // may only be its consequence.
    if (error.empty() && command->input != Input::kNone && arguments.input.empty()) {
        error = "missing the input file";
    }
    if (error.empty() && command->needsOutput && arguments.output.empty()) {
        error = "missing -o OUTPUT";
    }
    if (!error.empty()) {
        std::fprintf(stderr, "vorask-asset %s: %s (\"vorask-asset %s --help\" shows how it is used)\n",
                     values[1], error.c_str(), values[1]);
        return 1;
    }
    Bytes input;
    if (command->input == Input::kPath) {
        // Only checked here, because the command opens the file itself. Checking first gives an
        // unreadable input the same kind of message for each command, and Failed clears an earlier
        // output.
        if (Status readable = asset::CheckInputFile(arguments.input); !readable) {
            return Failed(arguments, arguments.input, readable.Error());
        }
    } else if (command->input == Input::kBytes) {
        auto read = asset::ReadInput(arguments.input);
        if (!read) {
            return Failed(arguments, arguments.input, read.Error());
        }
        input = std::move(*read);
    }
    // The function's return value is the exit status: 0 for success, 1 for a failure already
    // reported.
    return command->run(arguments, input);
}
