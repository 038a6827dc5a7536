/*
 * Turns the numbers in shader tokens into assembly words and back. Both directions read the same
 * constant tables, so a usage, texture type, comparison or source modifier printed here parses
 * back to the same number. How a register is spelled depends on the shader version too:
 * FormatRegister and ParseRegister try the fixed names before the prefixes that exist in that
 * version. Nothing keeps state; an unknown value prints as empty text and an unknown name parses
 * to an empty optional.
 */
#include "formats/shader/Syntax.h"

#include <cctype>
#include <charconv>

namespace vorask::shader {

namespace {

// Indexed by the usage number, so the order carries the meaning: texcoord stands at index 5.
// Moving an entry changes both what is printed and what is parsed.
constexpr std::string_view kUsageNames[kUsageCount] = {
    "position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
    "binormal", "tessfactor",  "positiont",    "color",  "fog",   "depth",    "sample"};

struct TextureTypeName_ {
    unsigned type;
    std::string_view name;
};
constexpr TextureTypeName_ kTextureTypes[] = {
    {kTexture2D, "2d"}, {kTextureCube, "cube"}, {kTextureVolume, "volume"}};

// Entry 0 stands for no comparison. Both lookups leave it out, so an empty name does not parse as
// comparison 0.
constexpr std::string_view kComparisons[] = {"", "gt", "eq", "ge", "lt", "ne", "le"};

// Indexed by SourceModifier.
constexpr ModifierSpelling kModifiers[kSourceModifierCount] = {
    {"", ""},   {"-", ""},   {"", "bias"}, {"-", "bias"}, {"", "bx2"}, {"-", "bx2"}, {"1-", ""},
    {"", "x2"}, {"-", "x2"}, {"", "dz"},   {"", "dw"},    {"", "abs"}, {"-", "abs"}, {"!", ""},
};

struct FixedName {
    std::string_view name;
    RegisterType type;
    unsigned number;
    bool vertex;  // the shader type it exists in
    int maxMajor; // the last shader model it exists in
};

// A row holds one stage only, so aL, which both stages have, needs two rows.
constexpr FixedName kFixedNames[] = {
    {"oPos", RegisterType::RastOut, 0, true, 2},   {"oFog", RegisterType::RastOut, 1, true, 2},
    {"oPts", RegisterType::RastOut, 2, true, 2},   {"oDepth", RegisterType::DepthOut, 0, false, 3},
    {"vPos", RegisterType::MiscType, 0, false, 3}, {"vFace", RegisterType::MiscType, 1, false, 3},
    {"aL", RegisterType::Loop, 0, true, 3},        {"aL", RegisterType::Loop, 0, false, 3},
};

// Registers named by a prefix and a number, and where each exists.
struct NumberedName {
    std::string_view prefix;
    RegisterType type;
    bool inVertex;
    bool inPixel;
    int minMajor; // 0: any
    int maxMajor;
};

// a and t share the type Address, and oT and o share Output. Stage and version range leave one row
// of each pair valid for a given version; NumberedNameOf takes the first that fits, so those
// ranges must not overlap.
constexpr NumberedName kNumberedNames[] = {
    {"r", RegisterType::Temp, true, true, 0, 3},     {"v", RegisterType::Input, true, true, 0, 3},
    {"c", RegisterType::Const, true, true, 0, 3},    {"a", RegisterType::Address, true, false, 0, 3},
    {"t", RegisterType::Address, false, true, 0, 2}, {"oD", RegisterType::AttrOut, true, false, 0, 2},
    {"oT", RegisterType::Output, true, false, 0, 2}, {"o", RegisterType::Output, true, false, 3, 3},
    {"i", RegisterType::ConstInt, true, true, 0, 3}, {"oC", RegisterType::ColorOut, false, true, 0, 3},
    {"s", RegisterType::Sampler, true, true, 0, 3},  {"b", RegisterType::ConstBool, true, true, 0, 3},
    {"l", RegisterType::Label, true, true, 0, 3},    {"p", RegisterType::Predicate, true, true, 0, 3},
};

bool Exists(const NumberedName& entry, const Version& version) {
    const bool typeFits = version.IsVertex() ? entry.inVertex : entry.inPixel;
    return typeFits && version.major >= entry.minMajor && version.major <= entry.maxMajor;
}

// Register numbers of the high constant files continue the low one's: c2048 is CONST2's register 0.
constexpr unsigned kConstFileSize = 2048;
// The order is part of the arithmetic: the file at index n holds the constants from (n + 1) * 2048
// on.
constexpr RegisterType kHighConstantFiles[] = {RegisterType::Const2, RegisterType::Const3,
                                               RegisterType::Const4};

const NumberedName* NumberedNameOf(const Version& version, RegisterType type) {
    for (const NumberedName& entry : kNumberedNames) {
        if (entry.type == type && Exists(entry, version)) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

std::string_view UsageName(unsigned usage) {
    return usage < kUsageCount ? kUsageNames[usage] : std::string_view{};
}

std::optional<unsigned> ParseUsage(std::string_view name) {
    for (unsigned i = 0; i < kUsageCount; ++i) {
        if (kUsageNames[i] == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::string_view TextureTypeName(unsigned textureType) {
    for (const auto& entry : kTextureTypes) {
        if (entry.type == textureType) {
            return entry.name;
        }
    }
    return {};
}

std::optional<unsigned> ParseTextureType(std::string_view name) {
    for (const auto& entry : kTextureTypes) {
        if (entry.name == name) {
            return entry.type;
        }
    }
    return std::nullopt;
}

std::string_view ComparisonName(unsigned comparison) {
    return comparison > 0 && comparison < std::size(kComparisons) ? kComparisons[comparison]
                                                                  : std::string_view{};
}

std::optional<unsigned> ParseComparison(std::string_view name) {
    for (unsigned i = 1; i < std::size(kComparisons); ++i) {
        if (kComparisons[i] == name) {
            return i;
        }
    }
    return std::nullopt;
}

// A modifier out of range gives the same empty spelling as index 0, so the result does not tell
// the two apart.
ModifierSpelling SpellModifier(unsigned modifier) {
    return modifier < kSourceModifierCount ? kModifiers[modifier] : ModifierSpelling{};
}

// Prefix and suffix must match in the same row, as many modifiers share one of them: "-" with
// "bx2" gives 5, and two empty strings give 0.
std::optional<unsigned> ParseModifier(std::string_view prefix, std::string_view suffix) {
    for (unsigned i = 0; i < kSourceModifierCount; ++i) {
        if (kModifiers[i].prefix == prefix && kModifiers[i].suffix == suffix) {
            return i;
        }
    }
    return std::nullopt;
}

std::string ResultModifierSuffix(unsigned modifiers) {
    std::string text;
    for (const ResultModifierName& entry : kResultModifierNames) {
        if (modifiers & entry.bit) {
            text += "_" + std::string(entry.name);
        }
    }
    return text;
}

std::string FormatRegister(const Version& version, RegisterType type, unsigned number) {
    for (const FixedName& fixed : kFixedNames) {
        if (fixed.type == type && fixed.number == number && fixed.vertex == version.IsVertex() &&
            version.major <= fixed.maxMajor) {
            return std::string(fixed.name);
        }
    }
    for (unsigned file = 0; file < std::size(kHighConstantFiles); ++file) {
        if (type == kHighConstantFiles[file]) {
            // Undoes the split ParseRegister makes: register 2 of CONST2 is 2 + 1 * 2048, printed
            // as c2050.
            return "c" + std::to_string(number + (file + 1) * kConstFileSize);
        }
    }
    const NumberedName* entry = NumberedNameOf(version, type);
    return entry ? std::string(entry->prefix) + std::to_string(number) : std::string();
}

std::string RegisterFileName(const Version& version, RegisterType type) {
    if (version.IsVertex() && version.major < 3 && type == RegisterType::RastOut) {
        return {}; // oPos, oFog and oPts are names, not a file
    }
    const NumberedName* entry = NumberedNameOf(version, type);
    return entry ? std::string(entry->prefix) : std::string();
}

std::optional<RegisterName> ParseRegister(const Version& version, std::string_view name) {
    // Fixed names go first because they end in a letter, and the split into prefix and digits
    // below refuses such a name.
    for (const FixedName& fixed : kFixedNames) {
        if (fixed.name == name && fixed.vertex == version.IsVertex() && version.major <= fixed.maxMajor) {
            return RegisterName{fixed.type, fixed.number};
        }
    }
    std::size_t digits = name.size();
    // Walks back over the trailing digits: "oT7" stops at 2, leaving the prefix oT and the number
    // 7. The cast is needed because isdigit is undefined for negative char values.
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) {
        --digits;
    }
    // Refuses a name without a number (the empty name included) and a number without letters.
    if (digits == name.size() || digits == 0) {
        return std::nullopt;
    }
    const std::string_view prefix = name.substr(0, digits);
    unsigned number = 0;
    const auto parsed = std::from_chars(name.data() + digits, name.data() + name.size(), number);
    // from_chars reports a number too large for unsigned as an error. The bound of 8192 keeps the
    // index into kHighConstantFiles within its three entries: 8191 / 2048 - 1 is 2.
    if (parsed.ec != std::errc() || number >= 4 * kConstFileSize) {
        return std::nullopt;
    }
    for (const NumberedName& entry : kNumberedNames) {
        if (entry.prefix != prefix || !Exists(entry, version)) {
            continue;
        }
        if (entry.type == RegisterType::Const && number >= kConstFileSize) {
            // For c5000, 5000 / 2048 - 1 is 1, so the file is CONST3, and 5000 % 2048 leaves
            // register 904.
            return RegisterName{kHighConstantFiles[number / kConstFileSize - 1], number % kConstFileSize};
        }
        if (number >= kConstFileSize) {
            return std::nullopt;
        }
        return RegisterName{entry.type, number};
    }
    return std::nullopt;
}

} // namespace vorask::shader
