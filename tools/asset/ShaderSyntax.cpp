/*
 * Translates between the numbers in shader bytecode and their assembly spellings, for registers,
 * declaration usages, texture types, comparisons and constant types. Both register directions
 * search the same two tables with the same version rules, so a name is accepted only where it
 * would also be printed. Lookups that yield text as a view or string return it empty when there is
 * no name, and the optional ones return nullopt. ConstantTypeName checks its own answer by feeding
 * it to ApplyConstantType, so the two have to change together. There is no mutable state, and
 * calls may come in any order.
 */
#include "tools/asset/ShaderSyntax.h"

#include <array>
#include <cctype>
#include <charconv>

namespace vorask::asset {

using shader::RegisterType;
using shader::Version;

namespace {

struct FixedName {
    std::string_view name;
    RegisterType type;
    unsigned number;
    bool vertex;  // the shader type it exists in
    int maxMajor; // the last shader model it exists in
};

// An entry covers one shader type, so aL, which exists in both, is listed twice. The vertex
// outputs stop at model 2; from vs_3_0 on, outputs are spelled with the "o" prefix of the next
// table.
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

// A register type may appear twice as long as no version matches both entries. Address is "a" in
// vertex shaders and "t" in pixel shaders; Output is "oT" up to model 2 and "o" in model 3. An
// overlap would make the first entry win when formatting.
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
    // Both bounds are inclusive: for vs_2_0 "oT" fits and "o" does not, and for vs_3_0 it is the
    // other way round.
    return typeFits && version.major >= entry.minMajor && version.major <= entry.maxMajor;
}

// The position is the encoded comparison value. Slot 0 is a filler that both lookups skip.
constexpr std::array<std::string_view, 7> kComparisons = {"", "gt", "eq", "ge", "lt", "ne", "le"};

// Register numbers of the high constant files continue the low one's: c2048 is CONST2's register 0.
constexpr unsigned kConstFileSize = 2048;

} // namespace

// The number is not held to a limit, so the text need not read back as the same register: Const
// 3000 prints as "c3000", which ParseRegister takes as Const2 number 952. A caller that depends on
// the round trip has to parse the name again.
std::string FormatRegister(const Version& version, RegisterType type, unsigned number) {
    for (const FixedName& fixed : kFixedNames) {
        if (fixed.type == type && fixed.number == number && fixed.vertex == version.IsVertex() &&
            version.major <= fixed.maxMajor) {
            return std::string(fixed.name);
        }
    }
    // The high constant files have no entry in the numbered table, so they are handled before it.
    // Const2 number 10 becomes "c2058".
    switch (type) {
    case RegisterType::Const2:
        return "c" + std::to_string(number + kConstFileSize);
    case RegisterType::Const3:
        return "c" + std::to_string(number + 2 * kConstFileSize);
    case RegisterType::Const4:
        return "c" + std::to_string(number + 3 * kConstFileSize);
    default:
        break;
    }
    for (const NumberedName& entry : kNumberedNames) {
        if (entry.type == type && Exists(entry, version)) {
            return std::string(entry.prefix) + std::to_string(number);
        }
    }
    return {};
}

std::optional<RegisterName> ParseRegister(const Version& version, std::string_view name) {
    for (const FixedName& fixed : kFixedNames) {
        if (fixed.name == name && fixed.vertex == version.IsVertex() && version.major <= fixed.maxMajor) {
            return RegisterName{fixed.type, fixed.number};
        }
    }
    // Walks back over the trailing digits to split the name, so "oT3" becomes prefix "oT" and
    // number 3.
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) {
        --digits;
    }
    // Both parts are required: "r" has no number and "12" has no prefix.
    if (digits == name.size() || digits == 0) {
        return std::nullopt;
    }
    const std::string_view prefix = name.substr(0, digits);
    unsigned number = 0;
    const auto parsed = std::from_chars(name.data() + digits, name.data() + name.size(), number);
    // Too many digits for an unsigned also end up here, through parsed.ec. The limit of 8192 keeps
    // the index into kHigh below in range: c8191 is the last one, giving Const4 number 2047.
    if (parsed.ec != std::errc() || number >= 4 * kConstFileSize) {
        return std::nullopt;
    }
    for (const NumberedName& entry : kNumberedNames) {
        if (entry.prefix != prefix || !Exists(entry, version)) {
            continue;
        }
        if (entry.type == RegisterType::Const && number >= kConstFileSize) {
            static constexpr RegisterType kHigh[] = {RegisterType::Const2, RegisterType::Const3,
                                                     RegisterType::Const4};
            // For c5000 the quotient is 2, which picks Const3, and the remainder is 904.
            // Subtracting 1 accounts for the low file, which has no place in kHigh.
            return RegisterName{kHigh[number / kConstFileSize - 1], number % kConstFileSize};
        }
        // Only constants continue into further files; for other prefixes a number of 2048 or more
        // is no register.
        if (number >= kConstFileSize) {
            return std::nullopt;
        }
        return RegisterName{entry.type, number};
    }
    return std::nullopt;
}

std::string_view UsageName(unsigned usage) {
    return shader::UsageName(usage);
}

// The name is compared whole, so a usage index written after it must be split off by the caller.
std::optional<unsigned> ParseUsage(std::string_view name) {
    for (unsigned i = 0; i < shader::kUsageCount; ++i) {
        if (shader::UsageName(i) == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::string_view TextureTypeName(unsigned textureType) {
    switch (textureType) {
    case shader::kTexture2D:
        return "2d";
    case shader::kTextureCube:
        return "cube";
    case shader::kTextureVolume:
        return "volume";
    default:
        return {};
    }
}

std::optional<unsigned> ParseTextureType(std::string_view name) {
    // Going through TextureTypeName keeps each spelling in one place. The three types all have
    // names, so an empty string matches none of them.
    for (unsigned type : {shader::kTexture2D, shader::kTextureCube, shader::kTextureVolume}) {
        if (TextureTypeName(type) == name) {
            return type;
        }
    }
    return std::nullopt;
}

std::string_view ComparisonName(unsigned comparison) {
    // The range test has to come before the indexing, as the value may be any number found in
    // bytecode.
    return comparison > 0 && comparison < kComparisons.size() ? kComparisons[comparison] : std::string_view{};
}

std::optional<unsigned> ParseComparison(std::string_view name) {
    // Starting at 1 keeps an empty name from matching the filler in slot 0.
    for (unsigned i = 1; i < kComparisons.size(); ++i) {
        if (kComparisons[i] == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ConstantTypeName(const shader::ConstantInfo& constant) {
    using namespace shader;
    // A type name cannot express arrays, structures or default values, so such constants are
    // turned down before a name is built.
    if (constant.elements != 1 || constant.structMembers != 0 || constant.hasDefaultValue) {
        return std::nullopt;
    }
    std::string name;
    switch (constant.parameterClass) {
    case kClassObject:
        switch (constant.parameterType) {
        case kTypeSampler:
            name = "sampler";
            break;
        case kTypeSampler1D:
            name = "sampler1D";
            break;
        case kTypeSampler2D:
            name = "sampler2D";
            break;
        case kTypeSampler3D:
            name = "sampler3D";
            break;
        case kTypeSamplerCube:
            name = "samplerCUBE";
            break;
        default:
            return std::nullopt;
        }
        break;
    case kClassScalar:
    case kClassVector:
    case kClassMatrixRows:
    case kClassMatrixColumns: {
        const char* base = constant.parameterType == kTypeFloat  ? "float"
                           : constant.parameterType == kTypeInt  ? "int"
                           : constant.parameterType == kTypeBool ? "bool"
                                                                 : nullptr;
        // ApplyConstantType reads each dimension as one digit from 1 to 4, so other sizes have no
        // spelling.
        if (base == nullptr || constant.rows < 1 || constant.rows > 4 || constant.columns < 1 ||
            constant.columns > 4) {
            return std::nullopt;
        }
        name = base;
        // A vector shows only its columns: 3 columns give "float3". A matrix shows rows first, so
        // 4 rows and 3 columns give "float4x3".
        if (constant.parameterClass == kClassVector) {
            name += std::to_string(constant.columns);
        } else if (constant.parameterClass != kClassScalar) {
            name += std::to_string(constant.rows) + "x" + std::to_string(constant.columns);
            if (constant.parameterClass == kClassMatrixRows) {
                name = "row_major " + name;
            }
        }
        break;
    }
    default:
        return std::nullopt;
    }
    // Only what the directive would write again: the register count the type needs.
    ConstantInfo rebuilt = constant;
    // Indexed by the register set's number, so the order must follow that numbering, and the set
    // must be one of these four.
    static constexpr RegisterType kSetRegisters[] = {RegisterType::ConstBool, RegisterType::ConstInt,
                                                     RegisterType::Const, RegisterType::Sampler};
    // ApplyConstantType overwrites the type fields of the copy and leaves the rest, so any
    // difference is something the name does not say. A column-major float4x4 that occupies only
    // three registers is rebuilt with four and therefore gets no name.
    if (!ApplyConstantType(name, kSetRegisters[constant.registerSet], rebuilt) || !(rebuilt == constant)) {
        return std::nullopt;
    }
    return name;
}

// Fills in the type, shape, register set and register count from a type name, and returns whether
// the name is valid for that kind of register. Fields are written along the way, so after false
// the constant may be half changed and should not be used. Its name, register index and default
// value flag are not touched.
bool ApplyConstantType(std::string_view typeName, RegisterType registerType, shader::ConstantInfo& constant) {
    using namespace shader;
    bool rowMajor = false;
    if (typeName.starts_with("row_major ")) {
        rowMajor = true;
        // Ten characters are "row_major" and the space after it.
        typeName.remove_prefix(10);
    }
    // These values describe a scalar or a sampler in one register; the branches below change only
    // what differs.
    constant.elements = 1;
    constant.structMembers = 0;
    constant.rows = 1;
    constant.columns = 1;
    constant.registerCount = 1;

    struct Sampler {
        std::string_view name;
        unsigned type;
    };
    static constexpr Sampler kSamplers[] = {{"sampler", kTypeSampler},
                                            {"sampler1D", kTypeSampler1D},
                                            {"sampler2D", kTypeSampler2D},
                                            {"sampler3D", kTypeSampler3D},
                                            {"samplerCUBE", kTypeSamplerCube}};
    for (const Sampler& sampler : kSamplers) {
        if (typeName == sampler.name) {
            constant.parameterClass = kClassObject;
            constant.parameterType = sampler.type;
            constant.registerSet = kSetSampler;
            // A sampler has no rows to order, so "row_major" in front of one is an error.
            return !rowMajor && registerType == RegisterType::Sampler;
        }
    }

    std::string_view shape;
    if (typeName.starts_with("float")) {
        constant.parameterType = kTypeFloat;
        shape = typeName.substr(5);
    } else if (typeName.starts_with("int")) {
        constant.parameterType = kTypeInt;
        shape = typeName.substr(3);
    } else if (typeName.starts_with("bool")) {
        constant.parameterType = kTypeBool;
        shape = typeName.substr(4);
    } else {
        return false;
    }
    // What is left after the base type sets the class: nothing is a scalar, "3" a vector, "4x3" a
    // matrix. Anything else, such as "5" or "4x", is refused.
    const auto digit = [](char c) { return c >= '1' && c <= '4'; };
    if (shape.empty()) {
        constant.parameterClass = kClassScalar;
    } else if (shape.size() == 1 && digit(shape[0])) {
        constant.parameterClass = kClassVector;
        constant.columns = static_cast<unsigned>(shape[0] - '0');
    } else if (shape.size() == 3 && digit(shape[0]) && shape[1] == 'x' && digit(shape[2])) {
        constant.rows = static_cast<unsigned>(shape[0] - '0');
        constant.columns = static_cast<unsigned>(shape[2] - '0');
        // Column-major packing puts a column in each register, row-major a row.
        constant.parameterClass = rowMajor ? kClassMatrixRows : kClassMatrixColumns;
        // A float4x3 therefore takes 3 registers by default and 4 when it is row-major.
        constant.registerCount = rowMajor ? constant.rows : constant.columns;
    } else {
        return false;
    }
    // Only the matrix branch sets this class, so this refuses "row_major" before a scalar or
    // vector.
    if (rowMajor && constant.parameterClass != kClassMatrixRows) {
        return false;
    }
    // The base type has to match the register file. Float registers take any float shape, and the
    // high files count as the same set. An integer must fit one register, which admits int4 and
    // also int4x1 but not int4x4. A bool register holds a single scalar.
    switch (registerType) {
    case RegisterType::Const:
    case RegisterType::Const2:
    case RegisterType::Const3:
    case RegisterType::Const4:
        constant.registerSet = kSetFloat4;
        return constant.parameterType == kTypeFloat;
    case RegisterType::ConstInt:
        constant.registerSet = kSetInt4;
        return constant.parameterType == kTypeInt && constant.registerCount == 1;
    case RegisterType::ConstBool:
        constant.registerSet = kSetBool;
        return constant.parameterType == kTypeBool && constant.parameterClass == kClassScalar;
    default:
        return false;
    }
}

} // namespace vorask::asset
