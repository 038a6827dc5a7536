/*
 * Turns one pass of an effect file's technique into two compiled shaders and the game's flag bits.
 * The file is read into parts first, then the technique and pass are chosen and the pass's states
 * sorted into shader references and render states. The render states are judged next, and the
 * shaders come last, each from its own run of the compiler over the same path, so a state the game
 * cannot express is refused before anything is compiled. A failure with an empty text means that
 * the reason is already among the messages handed back.
 */
#include "tools/asset/EffectSource.h"

#include "formats/effect/EffectFile.h"
#include "tools/hlsl/EffectReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>

namespace vorask::asset {
namespace {

std::string Lower(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 0x7F can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A state's value as one word: its tokens joined, a D3D enumeration's prefix and the parentheses dropped.
std::string ValueWord(const std::vector<std::string>& words) {
    // The tokens "(", "D3DBLEND_SRCCOLOR", ")" become "srccolor". Lower has to run before the
    // prefix test, since the prefixes are listed in lower case.
    std::string joined;
    for (const std::string& w : words) {
        if (w != "(" && w != ")") {
            joined += w;
        }
    }
    joined = Lower(joined);
    for (const char* prefix : {"d3dblend_", "d3dcmp_", "d3dcull_", "d3dzb_"}) {
        if (joined.starts_with(prefix)) {
            joined = joined.substr(std::strlen(prefix));
        }
    }
    return joined;
}

// Anything but these four words gives nullopt, which the caller reports as a mistake and does not
// take for false. D3DZB_TRUE arrives here as "true", its prefix already dropped by ValueWord.
std::optional<bool> Boolean(const std::string& word) {
    if (word == "true" || word == "1") {
        return true;
    }
    if (word == "false" || word == "0") {
        return false;
    }
    return std::nullopt;
}

// Direct3D's numbers for the names the game's states take.
std::string Named(const std::string& word, const std::map<std::string, std::string>& numbers) {
    // A word without an entry is returned as it is. So "3" becomes "srccolor", "srccolor" stays,
    // and an unknown word reaches the comparison in BuildEffectSource and is refused there.
    const auto found = numbers.find(word);
    return found != numbers.end() ? found->second : word;
}

// The numbers are matched as text, so the key must be the plain decimal spelling that ValueWord
// produces.
const std::map<std::string, std::string> kBlendNumbers = {
    {"1", "zero"},      {"2", "one"},          {"3", "srccolor"},  {"4", "invsrccolor"},
    {"5", "srcalpha"},  {"6", "invsrcalpha"},  {"7", "destalpha"}, {"8", "invdestalpha"},
    {"9", "destcolor"}, {"10", "invdestcolor"}};
const std::map<std::string, std::string> kCompareNumbers = {
    {"1", "never"},   {"2", "less"},     {"3", "equal"},        {"4", "lessequal"},
    {"5", "greater"}, {"6", "notequal"}, {"7", "greaterequal"}, {"8", "always"}};
const std::map<std::string, std::string> kCullNumbers = {{"1", "none"}, {"2", "cw"}, {"3", "ccw"}};

} // namespace

Result<EffectSourceBuild> BuildEffectSource(const std::string& path, const std::string& techniqueName,
                                            int pass, const hlsl::CompileOptions& options,
                                            std::vector<std::string>& messages,
                                            const hlsl::FileReader& reader) {
    const hlsl::EffectParts parts = hlsl::ReadEffect(path, options, reader);
    // The messages are passed on before success is tested, so warnings reach the caller either
    // way.
    messages.insert(messages.end(), parts.messages.begin(), parts.messages.end());
    if (!parts.succeeded) {
        return Failure("");
    }
    EffectSourceBuild built;
    built.filesRead = parts.filesRead;
    // Captures parts by reference, because only parts can turn a location into the text that opens
    // the message.
    const auto refuse = [&](const hlsl::SourceLocation& where, const std::string& text) {
        return Failure(parts.Where(where) + ": " + text);
    };
    std::string names;
    for (const hlsl::EffectTechnique& t : parts.techniques) {
        names += (names.empty() ? "" : ", ") + (t.name.empty() ? std::string("(unnamed)") : t.name);
    }
    // The name is compared exactly, letter case included, unlike the state names below. Of two
    // techniques with the same name the first is taken.
    const auto technique =
        std::find_if(parts.techniques.begin(), parts.techniques.end(),
                     [&](const hlsl::EffectTechnique& t) { return t.name == techniqueName; });
    if (technique == parts.techniques.end()) {
        return Failure(
            path + ": no technique '" + techniqueName + "'" +
            (names.empty() ? std::string(" (the file has none)") : " (the file has " + names + ")"));
    }
    // Passes count from 0: pass 1 of a technique with one pass is refused, as 1 >= 1.
    if (pass < 0 || static_cast<std::size_t>(pass) >= technique->passes.size()) {
        return refuse(technique->where, "technique '" + techniqueName + "' has no pass " +
                                            std::to_string(pass) + " (it has " +
                                            std::to_string(technique->passes.size()) + ")");
    }
    // A reference into parts. The states map below keeps pointers to this pass's states, so parts
    // must stay alive and unchanged until the end of the function.
    const hlsl::EffectPass& chosen = technique->passes[static_cast<std::size_t>(pass)];
    // The states, by their names in lower case; the shaders resolved to the compile they name.
    std::map<std::string, const hlsl::EffectState*> states;
    // -1 stands for a shader the pass does not set, which is refused before compiling. If the pass
    // sets the same shader twice, the later one replaces the earlier.
    int shaders[2] = {-1, -1}; // vertex, pixel: an index into parts.compiles
    hlsl::SourceLocation shaderWhere[2];
    for (const hlsl::EffectState& state : chosen.states) {
        const std::string name = Lower(state.name);
        const int kind = name == "vertexshader" ? 0 : name == "pixelshader" ? 1 : -1;
        if (kind >= 0) {
            shaderWhere[kind] = state.where;
            if (state.compile >= 0) {
                shaders[kind] = state.compile;
                continue;
            }
            // A shader object, or an element of a shader array: NAME or NAME[index], perhaps in parentheses.
            std::vector<std::string> words;
            // With the parentheses gone only two shapes are left to recognise: one word for NAME,
            // and the four words NAME, "[", index, "]" for an array element.
            for (const std::string& w : state.words) {
                if (w != "(" && w != ")") {
                    words.push_back(w);
                }
            }
            // An empty list goes straight to end(), since the search reads words[0].
            const auto object =
                words.empty()
                    ? parts.shaderObjects.end()
                    : std::find_if(parts.shaderObjects.begin(), parts.shaderObjects.end(),
                                   [&](const hlsl::EffectShaderObject& o) { return o.name == words[0]; });
            // A bare NAME keeps element 0, the object's first compile.
            std::size_t element = 0;
            const bool indexed = words.size() == 4 && words[1] == "[" && words[3] == "]";
            if (indexed) {
                // Base 0 lets the index be written in hexadecimal or octal as well: "0x1" is
                // element 1.
                element = static_cast<std::size_t>(std::strtoul(words[2].c_str(), nullptr, 0));
            }
            // The order matters: object may be dereferenced only after the test against end(). An
            // index past the object's compiles, or an element holding a negative index, is refused
            // too, so what is stored in shaders can be used on parts.compiles.
            if (object == parts.shaderObjects.end() || (words.size() != 1 && !indexed) ||
                element >= object->compiles.size() || object->compiles[element] < 0) {
                return refuse(state.where, state.name + " names no compiled shader of the file");
            }
            shaders[kind] = object->compiles[element];
            continue;
        }
        static const char* const kTaken[] = {"alphablendenable", "srcblend", "destblend", "zenable",
                                             "zwriteenable",     "zfunc",    "cullmode"};
        // The list is in lower case because name went through Lower. States outside it are
        // refused, not skipped, since dropping one would silently change how the effect draws.
        if (std::find(std::begin(kTaken), std::end(kTaken), name) == std::end(kTaken)) {
            return refuse(state.where, "state '" + state.name +
                                           "' is none the game's effects set (they take AlphaBlendEnable, "
                                           "SrcBlend, DestBlend, ZEnable, ZWriteEnable, ZFunc and CullMode)");
        }
        // A state set twice keeps its last value.
        states[name] = &state;
    }
    // A state's value, or Direct3D's default where the pass leaves it out; and as it was written.
    const auto value = [&](const std::string& name, const std::string& byDefault) {
        const auto found = states.find(name);
        // The default skips ValueWord, so callers must pass it in lower case and without a prefix.
        return found == states.end() ? byDefault : ValueWord(found->second->words);
    };
    // For messages only: the value in the file's own spelling, its tokens joined without spaces,
    // or the default marked as such, so the reader sees why a state they did not write is named.
    const auto written = [&](const std::string& name, const std::string& byDefault) {
        const auto found = states.find(name);
        if (found == states.end()) {
            return byDefault + " (Direct3D's default)";
        }
        std::string text;
        for (const std::string& w : found->second->words) {
            text += w;
        }
        return text;
    };
    const auto where = [&](const std::string& name) {
        const auto found = states.find(name);
        // A state left out has no place of its own, so the message points at the pass.
        return found == states.end() ? chosen.where : found->second->where;
    };
    const auto flag = [&](const std::string& name, const std::string& byDefault) -> Result<bool> {
        const auto b = Boolean(value(name, byDefault));
        if (!b) {
            // states.at cannot throw here: the defaults passed in are "true" and "false", which
            // Boolean accepts, so a failure means that the pass wrote the state.
            return refuse(where(name), states.at(name)->name + " takes true or false");
        }
        return *b;
    };
    const auto blending = flag("alphablendenable", "false");
    const auto depth = flag("zenable", "true");
    const auto writing = flag("zwriteenable", "true");
    for (const auto* r : {&blending, &depth, &writing}) {
        // This tests whether the value could be read, not whether it is true; a state set to false
        // passes.
        if (!*r) {
            return r->Error();
        }
    }
    // The blend factors are looked at only when blending is on, so a pass with blending off may
    // hold any factors. A pass that turns blending on and names no factors is refused, because the
    // default source is "one" and not "srccolor".
    if (*blending) {
        const std::string source = Named(value("srcblend", "one"), kBlendNumbers);
        const std::string destination = Named(value("destblend", "zero"), kBlendNumbers);
        if (source != "srccolor") {
            return refuse(where("srcblend"),
                          "SrcBlend = " + written("srcblend", "One") +
                              " is a blend the game's effects cannot make: their "
                              "Transparency is SrcBlend = SrcColor, DestBlend = InvSrcColor");
        }
        if (destination != "invsrccolor") {
            return refuse(where("destblend"),
                          "DestBlend = " + written("destblend", "Zero") +
                              " is a blend the game's effects cannot make: their "
                              "Transparency is SrcBlend = SrcColor, DestBlend = InvSrcColor");
        }
        built.flags |= effect::Transparency;
    }
    // As with blending, ZFunc matters only while the depth test is on.
    if (*depth) {
        const std::string function = Named(value("zfunc", "lessequal"), kCompareNumbers);
        if (function != "lessequal") {
            return refuse(where("zfunc"), "ZFunc = " + written("zfunc", "LessEqual") +
                                              " is a depth test the game's effects cannot make: theirs is "
                                              "LessEqual");
        }
        built.flags |= effect::DepthTesting;
    }
    // Set from ZWriteEnable alone, whatever ZEnable says.
    if (*writing) {
        built.flags |= effect::DepthWriting;
    }
    // "2" becomes "cw" and is refused; "1" becomes "none" and simply leaves the flag unset.
    const std::string cull = Named(value("cullmode", "ccw"), kCullNumbers);
    if (cull == "ccw") {
        built.flags |= effect::FaceCulling;
    } else if (cull != "none") {
        return refuse(where("cullmode"), "CullMode = " + written("cullmode", "CCW") +
                                             " is a culling the game's effects cannot make: they cull CCW or "
                                             "None");
    }
    // The pass's two shaders, each compiled from the file.
    for (int kind = 0; kind < 2; ++kind) {
        const char* state = kind == 0 ? "VertexShader" : "PixelShader";
        if (shaders[kind] < 0) {
            return refuse(chosen.where,
                          std::string("the pass sets no ") + state + " (the game draws with both)");
        }
        const hlsl::EffectShader& compile = parts.compiles[static_cast<std::size_t>(shaders[kind])];
        if (compile.arguments > 0) {
            return refuse(compile.where, "a compile with arguments is not taken: give " + compile.function +
                                             " its values as uniforms or literals in the function");
        }
        // Catches a pixel shader put in the vertex slot and the reverse. The place reported is the
        // state that made the assignment, not the compile it leads to.
        if (!compile.profile.starts_with(kind == 0 ? "vs_" : "ps_")) {
            return refuse(shaderWhere[kind], std::string(state) + " is compiled for " + compile.profile +
                                                 ", a " + (kind == 0 ? "pixel" : "vertex") +
                                                 " shader profile");
        }
        // A fresh copy for each shader, so the caller's macros and include folders apply to both
        // while the profile and entry point of one do not carry over to the other.
        hlsl::CompileOptions shaderOptions = options;
        shaderOptions.profile = compile.profile;
        shaderOptions.entry = compile.function;
        const hlsl::CompileResult result = hlsl::Compile(path, shaderOptions, reader);
        messages.insert(messages.end(), result.messages.begin(), result.messages.end());
        if (!result.succeeded) {
            return Failure("");
        }
        auto& bytes = kind == 0 ? built.vertexShader : built.pixelShader;
        // The bytecode is counted in 4-byte tokens: 50 tokens make 200 bytes, copied in the order
        // they have in memory.
        bytes.resize(result.bytecode.size() * 4);
        std::memcpy(bytes.data(), result.bytecode.data(), bytes.size());
    }
    return built;
}

} // namespace vorask::asset
