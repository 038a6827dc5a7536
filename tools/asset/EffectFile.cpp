/*
 * Converts an effect three ways: text description to Effect, Effect to file bytes, and file bytes
 * back to Effect. The parser stops at the first mistake and returns its message in place of the
 * effect, while the reader fills a report that can hold both an effect and a problem. kFlags ties
 * the text to the bits: the parser looks names up in it and FlagNames walks it the other way, so
 * an entry added there is known to both. The parser's unknown-flag message spells the names out
 * separately.
 */
#include "tools/asset/EffectFile.h"

#include <cstdio>
#include <sstream>

namespace vorask::asset {

namespace {

struct FlagName {
    std::string_view name;
    std::uint32_t value;
};

constexpr FlagName kFlags[] = {{"Transparency", kTransparency},
                               {"DepthTesting", kDepthTesting},
                               {"DepthWriting", kDepthWriting},
                               {"FaceCulling", kFaceCulling}};

} // namespace

std::variant<Effect, std::string> ParseEffectDescription(std::string_view description) {
    Effect effect;
    bool haveVertex = false, haveFragment = false;
    std::istringstream lines{std::string(description)};
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // With no '#' in the line, find gives npos and substr keeps the whole line. The cut comes
        // before splitting into words, so a shader name cannot contain '#'.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string key;
        // Blank and comment-only lines are skipped after being counted, so the number in a message
        // still matches the text.
        if (!(words >> key)) {
            continue;
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        if (key == "vertex" || key == "fragment") {
            std::string name, extra;
            // Fails on a missing name and equally on a second word, so a shader name cannot
            // contain spaces.
            if (!(words >> name) || (words >> extra)) {
                return where + key + " takes one shader file name";
            }
            (key == "vertex" ? effect.vertexShader : effect.fragmentShader) = name;
            (key == "vertex" ? haveVertex : haveFragment) = true;
        } else if (key == "flags") {
            // Flags are OR-ed in, so repeating one changes nothing, and a bare "flags" line leaves
            // the value as it was.
            for (std::string flag; words >> flag;) {
                bool known = false;
                for (const FlagName& entry : kFlags) {
                    if (entry.name == flag) {
                        effect.flags |= entry.value;
                        known = true;
                    }
                }
                if (!known) {
                    return where + "unknown flag '" + flag +
                           "': Transparency, DepthTesting, DepthWriting or FaceCulling";
                }
            }
        } else {
            return where + "unknown key '" + key + "': vertex, fragment or flags";
        }
    }
    if (!haveVertex || !haveFragment) {
        return std::string("an effect names a vertex and a fragment shader");
    }
    return effect;
}

// Neither name may contain a zero byte, since ReadEffectFile would end the name there. Flags 6
// become the bytes 06 00 00 00, whatever the host's byte order.
std::vector<std::uint8_t> WriteEffectFile(const Effect& effect) {
    std::vector<std::uint8_t> bytes(effect.vertexShader.begin(), effect.vertexShader.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), effect.fragmentShader.begin(), effect.fragmentShader.end());
    bytes.push_back(0);
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(effect.flags >> (8 * i)));
    }
    return bytes;
}

EffectFileReport ReadEffectFile(std::span<const std::uint8_t> bytes) {
    EffectFileReport report;
    Effect effect;
    std::size_t at = 0;
    // The loop visits the names in file order and at carries on from one to the next. It ends just
    // past the second zero, at most at bytes.size(), so the subtraction below cannot wrap.
    for (std::string* name : {&effect.vertexShader, &effect.fragmentShader}) {
        while (at < bytes.size() && bytes[at] != 0) {
            *name += static_cast<char>(bytes[at++]);
        }
        if (at >= bytes.size()) {
            report.problems.push_back(name == &effect.vertexShader
                                          ? "the vertex-shader name has no zero byte"
                                          : "the fragment-shader name has no zero byte");
            return report;
        }
        ++at;
    }
    if (bytes.size() - at < 4) {
        report.problems.push_back("the flags word is cut short: " + std::to_string(bytes.size() - at) +
                                  " of its 4 bytes are there");
        return report;
    }
    for (int i = 0; i < 4; ++i) {
        effect.flags |= static_cast<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
    }
    report.trailingBytes = bytes.size() - at - 4;
    // An empty name is noted but does not stop the read: the effect is still handed back, so a
    // caller has to look at problems as well as effect.
    if (effect.vertexShader.empty() || effect.fragmentShader.empty()) {
        report.problems.push_back("a shader name is empty");
    }
    report.effect = std::move(effect);
    return report;
}

// Each known bit is cleared once named, so what is left over is exactly the unknown bits. For
// example, 0x12 gives "DepthTesting (ignored bits 0x10)", and 0 gives "none".
std::string FlagNames(std::uint32_t flags) {
    std::string text;
    for (const FlagName& entry : kFlags) {
        if (flags & entry.value) {
            text += (text.empty() ? "" : " ") + std::string(entry.name);
            flags &= ~entry.value;
        }
    }
    if (flags != 0) {
        char rest[24];
        std::snprintf(rest, sizeof rest, "0x%x", flags);
        text += (text.empty() ? "" : " ") + std::string("(ignored bits ") + rest + ")";
    }
    return text.empty() ? "none" : text;
}

} // namespace vorask::asset
