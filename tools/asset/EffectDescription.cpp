/*
 * Reads the text of an effect description into an Effect, then checks that the shaders it names
 * exist and fit together. Parsing opens no files: it keeps the two names, the places they were
 * written and the flags. CheckEffectShaders runs on that result, looks each name up in the given
 * folders through SlotShader and compares the versions found. The kept places let a mistake found
 * in a shader file be reported at the word in the description that named it.
 */
#include "tools/asset/EffectDescription.h"

#include "formats/effect/EffectFile.h"
#include "formats/shader/Bytecode.h"
#include "tools/asset/DescriptionText.h"
#include "tools/asset/ToolFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <vector>

namespace vorask::asset {

Result<Effect> ParseEffectDescription(std::string_view description) {
    Effect effect;
    const DescriptionWord* vertex = nullptr;
    const DescriptionWord* fragment = nullptr;
    // The vertex and fragment pointers point at words held in this list, so it must stay alive and
    // unchanged until the last test of them.
    const auto lines = SplitDescription(description);
    for (const std::vector<DescriptionWord>& words : lines) {
        // SplitDescription leaves out lines without words, so there is always a first one.
        const std::string_view key = words[0].text;
        if (key == "vertex" || key == "fragment") {
            if (words.size() != 2) {
                // With no name the key itself is marked; with too many words, the first surplus
                // one.
                const DescriptionWord& at = words.size() < 2 ? words[0] : words[2];
                return Failure(std::string(key) + " takes one shader file name", at.Where());
            }
            // A reference to the pointer, so one piece of code serves both keys. A slot that is no
            // longer null marks its key as already given.
            const DescriptionWord*& slot = key == "vertex" ? vertex : fragment;
            if (slot != nullptr) {
                return Failure(std::string(key) + " is given twice", words[0].Where());
            }
            // A word that still starts with a quote was never closed, as in: vertex "a.binary
            if (UnclosedQuote(words[1])) {
                return Failure("the quoted file name has no closing quote", words[1].Where());
            }
            slot = &words[1];
            (key == "vertex" ? effect.vertexShader : effect.fragmentShader) = words[1].text;
            (key == "vertex" ? effect.vertexWhere : effect.fragmentWhere) = words[1].Where();
        } else if (key == "flags") {
            // Flags are joined with OR, so they may be spread over several lines, and naming one
            // twice changes nothing. A line with the key alone adds none.
            for (std::size_t i = 1; i < words.size(); ++i) {
                bool known = false;
                for (const effect::FlagName& entry : effect::kFlagNames) {
                    if (entry.name == words[i].text) {
                        effect.flags |= entry.flag;
                        known = true;
                    }
                }
                if (!known) {
                    // The flags the format has, as "A, B, C or D".
                    std::string names;
                    for (std::size_t k = 0; k < std::size(effect::kFlagNames); ++k) {
                        // The test for the first name comes before the test for the last, so a
                        // list of one gets no " or " in front. Three names read "A, B or C".
                        names += (k == 0                                   ? ""
                                  : k + 1 == std::size(effect::kFlagNames) ? " or "
                                                                           : ", ") +
                                 std::string(effect::kFlagNames[k].name);
                    }
                    return Failure("unknown flag '" + std::string(words[i].text) + "': " + names,
                                   words[i].Where());
                }
            }
        } else {
            return Failure("unknown key '" + std::string(key) + "': vertex, fragment or flags",
                           words[0].Where());
        }
    }
    // A missing shader has no word to point at, so the place given is the line after the text.
    if (vertex == nullptr || fragment == nullptr) {
        return Failure("an effect names a vertex and a fragment shader",
                       Location::AtText(LineAfter(description), 1));
    }
    return effect;
}

namespace {

// The model of the shader a slot names, or why it cannot be the one the slot needs.
Result<shader::Version> SlotShader(std::string_view slot, const std::string& name, const Location& where,
                                   std::span<const std::string> folders, shader::ShaderType type,
                                   std::vector<std::string>* read) {
    std::string searched;
    std::vector<std::filesystem::path> seen; // a folder named twice (the description's is the output's) once
    for (const std::string& folder : folders) {
        std::error_code error;
        // Compared in resolved form, so that "out" and "./out" count as one folder and the message
        // does not list it twice.
        const std::filesystem::path absolute = std::filesystem::weakly_canonical(folder, error);
        if (std::find(seen.begin(), seen.end(), absolute) != seen.end()) {
            continue;
        }
        seen.push_back(absolute);
        const std::string path = (std::filesystem::path(folder) / name).string();
        // The error code overload returns false on a failure instead of throwing, so a folder that
        // cannot be looked into counts as one without the file.
        if (!std::filesystem::is_regular_file(path, error)) {
            // Builds the end of the final message: after folders a and b it reads "is not in a nor
            // in b".
            searched += (searched.empty() ? "" : " nor in ") + folder;
            continue;
        }
        // Noted before the file is opened, so the list also holds a file that turns out unreadable
        // or of the wrong kind.
        if (read != nullptr) {
            read->push_back(std::filesystem::absolute(path, error).lexically_normal().string());
        }
        // The first folder that has the file decides. If that file is refused below, later folders
        // are not tried.
        const auto bytes = ReadInput(path);
        if (!bytes) {
            return Failure(std::string(slot) + " shader " + path + ": " + bytes.Error().message, where);
        }
        std::optional<shader::Version> version;
        // The version is the first four bytes of the file. A shorter file leaves it empty and gets
        // the same refusal as an unknown version.
        if (bytes->size() >= 4) {
            shader::Token token = 0;
            std::memcpy(&token, bytes->data(), 4);
            version = shader::Version::FromToken(token);
        }
        if (!version) {
            return Failure(std::string(slot) + " shader " + path + " is not a shader of model 2 or 3", where);
        }
        if (version->type != type) {
            return Failure(std::string(slot) + " shader " + path + " is a " + version->Name() +
                               " shader, not a " + (type == shader::ShaderType::Vertex ? "vertex" : "pixel") +
                               " shader",
                           where);
        }
        return *version;
    }
    // A source named where the compiled file belongs is the likely mistake.
    const std::string extension = std::filesystem::path(name).extension().string();
    // Reached only when no folder had the file. The extension changes the wording of the message,
    // not the outcome.
    const bool source = extension == ".asm" || extension == ".hlsl";
    return Failure(std::string(slot) + " shader " + name + " is not in " + searched +
                       (source ? ": an effect names compiled shader files (.binary), which assemble and "
                                 "compile make from .asm and .hlsl"
                               : ""),
                   where);
}

} // namespace

// The vertex shader is checked first, and its failure ends the check before the pixel shader is
// looked for, so the list of files read may then lack the second one.
Status CheckEffectShaders(const Effect& effect, std::span<const std::string> folders,
                          std::vector<std::string>* read) {
    const auto vertex = SlotShader("vertex", effect.vertexShader, effect.vertexWhere, folders,
                                   shader::ShaderType::Vertex, read);
    if (!vertex) {
        return vertex.Error();
    }
    const auto pixel = SlotShader("fragment", effect.fragmentShader, effect.fragmentWhere, folders,
                                  shader::ShaderType::Pixel, read);
    if (!pixel) {
        return pixel.Error();
    }
    // True when exactly one of the two is model 3. The place reported is that of the other shader:
    // for a model 3 vertex shader with a model 2 pixel shader, the fragment line.
    if ((vertex->major == 3) != (pixel->major == 3)) {
        return Failure("a " + vertex->Name() + " vertex shader does not pair with a " + pixel->Name() +
                           " pixel shader: Direct3D pairs model 3 only with model 3",
                       vertex->major == 3 ? effect.fragmentWhere : effect.vertexWhere);
    }
    return {};
}

} // namespace vorask::asset
