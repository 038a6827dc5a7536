#include "tools/asset/CompileArguments.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace vorask::asset {
namespace {

// One option of either spelling and what it is in ours: a value that follows (or is attached, or after
// =), or a flag standing for fixed words.
struct Option {
    std::string_view name;            // as written, with its / or dashes
    bool takesValue;                  // the next word (or the attached rest) is its value
    std::string_view canonical;       // our option for it; empty: dropped
    std::string_view fixedValue = {}; // a flag's value in ours (/Zpr: --pack-matrix row)
    bool attaches = false;            // its value may be attached (/Tps_3_0, -DNAME)
};

constexpr std::array kOwn{
    Option{"--profile", true, "--profile"},
    Option{"--entry", true, "--entry"},
    Option{"--pack-matrix", true, "--pack-matrix"},
    Option{"--optimization-level", true, "--optimization-level"},
    Option{"--depfile", true, "--depfile"},
    Option{"--skip-optimization", false, "--skip-optimization"},
    Option{"--prefer-flow-control", false, "--prefer-flow-control"},
    Option{"-o", true, "-o"},
};

// fxc's, after its / or -; those with a value by the longest name first (Fo before the rest).
constexpr std::array kFxc{
    Option{"Zpr", false, "--pack-matrix", "row"},
    Option{"Zpc", false, "--pack-matrix", "column"},
    Option{"Od", false, "--skip-optimization"},
    Option{"O0", false, "--optimization-level", "0"},
    Option{"O1", false, "--optimization-level", "1"},
    Option{"O2", false, "--optimization-level", "2"},
    Option{"O3", false, "--optimization-level", "3"},
    Option{"Gfp", false, "--prefer-flow-control"},
    Option{"nologo", false, ""},
    Option{"Fo", true, "-o", {}, true},
    Option{"T", true, "--profile", {}, true},
    Option{"E", true, "--entry", {}, true},
    Option{"D", true, "-D", {}, true},
    Option{"I", true, "-I", {}, true},
};

// Edits from a to b: insertions, deletions, substitutions and swaps of neighbours (-Gpf is one from -Gfp).
std::size_t Distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The known spelling nearest to what was written, in the same style (/X, -X or --long).
std::string Nearest(std::string_view written) {
    std::vector<std::string> known;
    for (const Option& o : kOwn) {
        known.emplace_back(o.name);
    }
    known.emplace_back("-D");
    known.emplace_back("-I");
    const char prefix = written.starts_with("--") ? '\0' : written[0];
    for (const Option& o : kFxc) {
        known.push_back(std::string(1, prefix == '\0' ? '/' : prefix) + std::string(o.name));
    }
    std::string best;
    std::size_t bestDistance = SIZE_MAX;
    for (const std::string& k : known) {
        const std::size_t d = Distance(written, k);
        if (d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace

Result<std::vector<std::string>> CanonicalCompileArguments(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    std::string source;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The option as ours: its value the one attached (after = or the fxc name), else the next word.
        const auto add = [&](const Option& option, const std::string& written,
                             std::optional<std::string> attached) -> Status {
            if (!option.takesValue) {
                if (attached) {
                    return Failure(written + " takes no value");
                }
                if (!option.canonical.empty()) {
                    out.emplace_back(option.canonical);
                }
                if (!option.fixedValue.empty()) {
                    out.emplace_back(option.fixedValue);
                }
                return {};
            }
            if (!attached && i + 1 >= words.size()) {
                return Failure(written + " needs a value");
            }
            out.emplace_back(option.canonical);
            out.push_back(attached ? *attached : words[++i]);
            return {};
        };
        const auto unknown = [&](const std::string& written) {
            return Failure("unknown option '" + written + "' (did you mean " + Nearest(written) + "?)");
        };
        Status added;
        if (word.starts_with("--") || word == "-o") {
            const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
            const std::string name = word.substr(0, equals);
            const auto own =
                std::find_if(kOwn.begin(), kOwn.end(), [&](const Option& o) { return o.name == name; });
            if (own == kOwn.end()) {
                return unknown(name);
            }
            added = add(*own, name,
                        equals == std::string::npos ? std::nullopt : std::optional(word.substr(equals + 1)));
        } else if (word.size() > 1 &&
                   (word[0] == '-' || (word[0] == '/' && word.find('/', 1) == std::string::npos))) {
            const std::string rest = word.substr(1);
            const auto fxc = std::find_if(kFxc.begin(), kFxc.end(), [&](const Option& o) {
                return rest == o.name || (o.attaches && rest.starts_with(o.name));
            });
            if (fxc == kFxc.end()) {
                return unknown(word);
            }
            added = add(*fxc, word,
                        rest.size() > fxc->name.size() ? std::optional(rest.substr(fxc->name.size()))
                                                       : std::nullopt);
        } else if (source.empty()) {
            source = word;
        } else {
            return Failure("unexpected argument '" + word + "' (the source is " + source + ")");
        }
        if (!added) {
            return added.Error();
        }
    }
    if (!source.empty()) {
        out.insert(out.begin(), source);
    }
    return out;
}

} // namespace vorask::asset
