#include "tools/asset/EffectDescription.h"

#include "formats/effect/EffectFile.h"

#include <vector>

namespace vorask::asset {

namespace {

struct Word {
    std::string_view text;
    int column; // 1-based
};

// The words of a line before its comment.
std::vector<Word> Split(std::string_view line) {
    std::vector<Word> words;
    line = line.substr(0, line.find('#'));
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
            ++at;
        }
        if (at > start) {
            words.push_back({line.substr(start, at - start), static_cast<int>(start) + 1});
        }
    }
    return words;
}

} // namespace

Result<Effect> ParseEffectDescription(std::string_view description) {
    Effect effect;
    bool haveVertex = false, haveFragment = false;
    int number = 0;
    for (std::size_t start = 0; start <= description.size(); ++number) {
        const std::size_t end = std::min(description.find('\n', start), description.size());
        const std::vector<Word> words = Split(description.substr(start, end - start));
        start = end + 1;
        if (words.empty()) {
            continue;
        }
        const int line = number + 1;
        const std::string_view key = words[0].text;
        if (key == "vertex" || key == "fragment") {
            if (words.size() != 2) {
                const int column = words.size() < 2 ? words[0].column : words[2].column;
                return Failure(std::string(key) + " takes one shader file name",
                               Location::AtText(line, column));
            }
            (key == "vertex" ? effect.vertexShader : effect.fragmentShader) = words[1].text;
            (key == "vertex" ? haveVertex : haveFragment) = true;
        } else if (key == "flags") {
            for (std::size_t i = 1; i < words.size(); ++i) {
                bool known = false;
                for (const effect::FlagName& entry : effect::kFlagNames) {
                    if (entry.name == words[i].text) {
                        effect.flags |= entry.flag;
                        known = true;
                    }
                }
                if (!known) {
                    return Failure("unknown flag '" + std::string(words[i].text) +
                                       "': Transparency, DepthTesting, DepthWriting or FaceCulling",
                                   Location::AtText(line, words[i].column));
                }
            }
        } else {
            return Failure("unknown key '" + std::string(key) + "': vertex, fragment or flags",
                           Location::AtText(line, words[0].column));
        }
    }
    if (!haveVertex || !haveFragment) {
        return Failure("an effect names a vertex and a fragment shader", Location::AtText(number, 1));
    }
    return effect;
}

} // namespace vorask::asset
