// The .constant directive's type names ("float4x4", "row_major float3x4", "int4", "bool", "sampler2D"),
// shared by the assembler and the disassembler so that one reads exactly what the other writes. The
// spellings of registers, usages and modifiers are the bytecode's own (formats/shader/Syntax.h).
#pragma once

#include "formats/shader/Bytecode.h"
#include "formats/shader/ConstantTable.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorask::asset {

// The default creator string of constant tables we write.
inline constexpr std::string_view kCreator = "vorask-asset";

// The directive's type of a constant ("float4x4", "row_major float3x4", "int4", "bool", "sampler2D"), or
// empty when a table entry has no such type (arrays, structures, defaults).
std::optional<std::string> ConstantTypeName(const shader::ConstantInfo& constant);

// Fills class, type, rows, columns, register set and register count from a directive's type name and the
// register letter; false when the type is unknown or does not fit the register.
bool ApplyConstantType(std::string_view typeName, shader::RegisterType registerType,
                       shader::ConstantInfo& constant);

// Why a constant cannot join a table holding earlier ones: a name already entered, or registers of the same
// set that another constant already covers (two names for one register would let the program set one
// through the other). Empty when it can.
std::optional<std::string> ConstantClash(std::span<const shader::ConstantInfo> earlier,
                                         const shader::ConstantInfo& constant);

// One constant of a table as a person reads it, whatever compiler wrote it: "g_world: float4x4 c0..c3 (4
// registers)", or, for what a directive cannot name, its class, type, shape and element count.
std::string DescribeConstant(const shader::Version& version, const shader::ConstantInfo& constant);

} // namespace vorask::asset
