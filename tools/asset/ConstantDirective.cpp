/*
 * Turns a constant table entry into the type name a .constant directive uses, and back.
 * ApplyConstantType is the authority on what a name means: ConstantTypeName builds a candidate
 * name from an entry, runs it through ApplyConstantType on a copy and gives it up unless the copy
 * still equals the entry. DescribeConstant starts from that name and falls back to the raw numbers
 * when there is none. ConstantClash stands apart and compares a new entry with those already
 * entered. The functions share no state.
 */
#include "tools/asset/ConstantDirective.h"

#include "formats/shader/Syntax.h"

namespace vorask::asset {

using shader::RegisterType;

std::optional<std::string> ConstantTypeName(const shader::ConstantInfo& constant) {
    using namespace shader;
    // An array, a structure or a default value has no spelling in a directive, so such an entry
    // gets no name instead of one that would lose part of it.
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
        // The reader takes one digit from 1 to 4 for a size, so a size outside that range cannot
        // be written.
        if (base == nullptr || constant.rows < 1 || constant.rows > 4 || constant.columns < 1 ||
            constant.columns > 4) {
            return std::nullopt;
        }
        name = base;
        if (constant.parameterClass == kClassVector) {
            name += std::to_string(constant.columns);
        } else if (constant.parameterClass != kClassScalar) {
            // Rows come first in either packing. Three rows and four columns give "float3x4", or
            // "row_major float3x4" when the class is matrix rows.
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
    // The copy keeps its name and register index, while the shape, set and count are worked out
    // anew. A column-major float4x4 entry that covers three registers comes back with four,
    // differs from the original and gets no name.
    if (!ApplyConstantType(name, RegisterSetType(constant.registerSet), rebuilt) || !(rebuilt == constant)) {
        return std::nullopt;
    }
    return name;
}

// Writes into the constant as it goes, so after a false return some fields have already changed
// and the caller must not use them. The name and the register index are left alone.
bool ApplyConstantType(std::string_view typeName, RegisterType registerType, shader::ConstantInfo& constant) {
    using namespace shader;
    bool rowMajor = false;
    if (typeName.starts_with("row_major ")) {
        rowMajor = true;
        // Ten characters are "row_major" and its one space, which leaves the bare type name for
        // the tests below.
        typeName.remove_prefix(10);
    }
    // Starting values of a single scalar or sampler. The branches below change only what differs,
    // so a vector keeps its one row and one register.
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
    // Sampler names must match whole, so "sampler2" passes through this loop, fits no numeric
    // prefix either and is refused.
    for (const Sampler& sampler : kSamplers) {
        if (typeName == sampler.name) {
            constant.parameterClass = kClassObject;
            constant.parameterType = sampler.type;
            constant.registerSet = kSetSampler;
            // A sampler has no packing, so row_major before one is refused, as is any register
            // that is not a sampler's.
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
    const auto digit = [](char c) { return c >= '1' && c <= '4'; };
    // What follows the base name decides the class: nothing is a scalar, "4" a vector of four
    // columns, "3x4" a matrix. Lengths are tested before characters are read, and "float1" is a
    // vector of one column, distinct from "float".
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
        // A float3x4 therefore takes four registers as columns and three with row_major.
        constant.registerCount = rowMajor ? constant.rows : constant.columns;
    } else {
        return false;
    }
    // Only a matrix can be row_major, so "row_major float4" ends here.
    if (rowMajor && constant.parameterClass != kClassMatrixRows) {
        return false;
    }
    // The register picks the set, and the type must suit it: floats of any shape in the float
    // registers, integers that fill one register, and single bools.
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

std::optional<std::string> ConstantClash(std::span<const shader::ConstantInfo> earlier,
                                         const shader::ConstantInfo& constant) {
    // The sum is made in 64 bits so that a high index plus its count does not wrap to a small end.
    // Both ends are one past the last register: a float4x4 at 0 ends at 4, so a constant starting
    // at 4 does not overlap it.
    const std::uint64_t end = std::uint64_t{constant.registerIndex} + constant.registerCount;
    for (const shader::ConstantInfo& other : earlier) {
        // The name is compared before the register set, so one name cannot stand for constants in
        // two different sets.
        if (other.name == constant.name) {
            return "'" + constant.name + "' is entered twice";
        }
        const std::uint64_t otherEnd = std::uint64_t{other.registerIndex} + other.registerCount;
        // Equal numbers in different sets are different registers, so ranges are compared only
        // within one set.
        if (other.registerSet == constant.registerSet && constant.registerIndex < otherEnd &&
            other.registerIndex < end) {
            return "'" + constant.name + "' overlaps '" + other.name + "' (registers " +
                   std::to_string(other.registerIndex) + " to " + std::to_string(otherEnd - 1) + ")";
        }
    }
    return std::nullopt;
}

// Also has to describe entries that no directive could produce, so each lookup that can come back
// empty has a numeric fallback.
std::string DescribeConstant(const shader::Version& version, const shader::ConstantInfo& constant) {
    std::string type;
    if (const auto name = ConstantTypeName(constant)) {
        type = *name;
    } else {
        // An entry with a default value comes this way too, even if its shape is a plain float4,
        // because ConstantTypeName refuses it.
        const std::string_view className = shader::ParameterClassName(constant.parameterClass);
        type = (className.empty() ? "class " + std::to_string(constant.parameterClass)
                                  : std::string(className)) +
               " of type " + std::to_string(constant.parameterType) + ", " + std::to_string(constant.rows) +
               "x" + std::to_string(constant.columns);
        if (constant.elements > 1) {
            type += ", " + std::to_string(constant.elements) + " elements";
        }
        if (constant.structMembers > 0) {
            type += ", " + std::to_string(constant.structMembers) + " members";
        }
    }
    const shader::RegisterType file = shader::RegisterSetType(constant.registerSet);
    const std::string first = shader::FormatRegister(version, file, constant.registerIndex);
    // If the register has no spelling for this version, the set's name and the index are shown
    // instead.
    std::string registers = first.empty() ? std::string(shader::RegisterSetName(constant.registerSet)) +
                                                " register " + std::to_string(constant.registerIndex)
                                          : first;
    // The last register is index plus count less one: index 4 with count 3 ends at 6.
    if (constant.registerCount != 1) {
        const std::string last =
            shader::FormatRegister(version, file, constant.registerIndex + constant.registerCount - 1);
        registers +=
            ".." +
            (last.empty() ? std::to_string(constant.registerIndex + constant.registerCount - 1) : last);
    }
    return constant.name + ": " + type + " " + registers + " (" + std::to_string(constant.registerCount) +
           (constant.registerCount == 1 ? " register)" : " registers)") +
           (constant.hasDefaultValue ? ", with a default value" : "");
}

} // namespace vorask::asset
