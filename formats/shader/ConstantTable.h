// The D3DX constant table (CTAB): a comment block that names a shader's constants and their registers.
//
// Layout (all offsets are bytes from the start of the table, the word after the 'CTAB' fourcc): a 28-byte
// header (size, creator, version, constant count, constant-info offset, flags, target), 20-byte constant
// infos (name, register set, index, count, type-info offset, default-value offset), 16-byte type infos
// (class, type, rows, columns, elements, struct members, member-info offset) and NUL-terminated strings.
// The reader checks every offset against the table's size and never reads outside it.
#pragma once

#include "formats/Result.h"
#include "formats/shader/Bytecode.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorask::shader {

enum RegisterSet : unsigned { kSetBool = 0, kSetInt4 = 1, kSetFloat4 = 2, kSetSampler = 3 };
enum ParameterClass : unsigned {
    kClassScalar = 0,
    kClassVector = 1,
    kClassMatrixRows = 2,
    kClassMatrixColumns = 3,
    kClassObject = 4,
    kClassStruct = 5,
};
enum ParameterType : unsigned {
    kTypeVoid = 0,
    kTypeBool = 1,
    kTypeInt = 2,
    kTypeFloat = 3,
    kTypeSampler = 10,
    kTypeSampler1D = 11,
    kTypeSampler2D = 12,
    kTypeSampler3D = 13,
    kTypeSamplerCube = 14,
};

// A member of a struct constant's type, its own type described the same way (members of members for
// nested structs).
struct ConstantMember {
    std::string name;
    unsigned parameterClass = kClassVector;
    unsigned parameterType = kTypeFloat;
    unsigned rows = 1;
    unsigned columns = 4;
    unsigned elements = 1;
    std::vector<ConstantMember> members;
    friend bool operator==(const ConstantMember&, const ConstantMember&) = default;
};

struct ConstantInfo {
    std::string name;
    unsigned registerSet = kSetFloat4;
    unsigned registerIndex = 0;
    unsigned registerCount = 1;
    unsigned parameterClass = kClassVector;
    unsigned parameterType = kTypeFloat;
    unsigned rows = 1;
    unsigned columns = 4;
    unsigned elements = 1;
    unsigned structMembers = 0;
    bool hasDefaultValue = false;
    // What the writer lays out: a struct's members (structMembers is then their count) and the default
    // value, four words a register. The reader leaves both empty.
    std::vector<ConstantMember> members;
    std::vector<Token> defaultValue;
    friend bool operator==(const ConstantInfo&, const ConstantInfo&) = default;
};

struct ConstantTable {
    std::string creator;
    std::string target; // "vs_2_0"
    Token version = 0;
    Token flags = 0;
    std::vector<ConstantInfo> constants;
    friend bool operator==(const ConstantTable&, const ConstantTable&) = default;
};

// Reads a table from a comment's payload (its first word the fourcc); byte offsets in errors count from
// the start of the table, the word after the fourcc.
Result<ConstantTable> ReadConstantTable(std::span<const Token> payload);

// The table of a shader: its first comment that starts with 'CTAB'.
Result<ConstantTable> FindConstantTable(const Shader& shader);

// The comment payload of a table, laid out as D3DX's compiler does: header, infos, then each name followed
// by its type info, then target and creator; strings padded to whole words.
Comment WriteConstantTable(const ConstantTable& table);

// The register set's name ("bool", "int4", "float4", "sampler") and the register type of its file.
std::string_view RegisterSetName(unsigned registerSet);
RegisterType RegisterSetType(unsigned registerSet);

// "scalar", "vector", "matrix_rows", "matrix_columns", "object", "struct"; empty when unknown.
std::string_view ParameterClassName(unsigned parameterClass);

} // namespace vorask::shader
