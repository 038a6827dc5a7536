// The text syntax of our shader assembly, shared by the assembler and the disassembler so that one reads
// exactly what the other writes: register names per shader type, declaration usages, sampler types,
// comparisons and the constant-table directive's type names.
#pragma once

#include "formats/shader/Bytecode.h"
#include "formats/shader/ConstantTable.h"

#include <optional>
#include <string>
#include <string_view>

namespace vorask::asset {

// The default creator string of constant tables we write.
inline constexpr std::string_view kCreator = "vorask-asset";

struct RegisterName {
    shader::RegisterType type;
    unsigned number;
};

// "r3", "oPos", "vFace", "c2050" for a register of this shader's type; empty when it has no name here.
std::string FormatRegister(const shader::Version& version, shader::RegisterType type, unsigned number);

// The register a name stands for (letters and a number, or a fixed name); empty when unknown here.
std::optional<RegisterName> ParseRegister(const shader::Version& version, std::string_view name);

std::string_view UsageName(unsigned usage);
std::optional<unsigned> ParseUsage(std::string_view name);

std::string_view TextureTypeName(unsigned textureType); // "2d", "cube", "volume"
std::optional<unsigned> ParseTextureType(std::string_view name);

std::string_view ComparisonName(unsigned comparison); // "gt", "eq", ...
std::optional<unsigned> ParseComparison(std::string_view name);

// The directive's type of a constant ("float4x4", "row_major float3x4", "int4", "bool", "sampler2D"), or
// empty when a table entry has no such type (arrays, structures, defaults).
std::optional<std::string> ConstantTypeName(const shader::ConstantInfo& constant);

// Fills class, type, rows, columns, register set and register count from a directive's type name and the
// register letter; false when the type is unknown or does not fit the register.
bool ApplyConstantType(std::string_view typeName, shader::RegisterType registerType,
                       shader::ConstantInfo& constant);

} // namespace vorask::asset
