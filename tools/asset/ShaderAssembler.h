// The shader assembler: Direct3D 9 assembly text (vs_2_0, vs_2_x, vs_3_0, ps_2_0, ps_2_x, ps_3_0) to
// bytecode.
//
// The text is the usual assembly: a version line, then one instruction per line with comma-separated
// operands; "//" and ";" start comments. Three directives of ours:
//   .constant TYPE NAME REGISTER   a named constant for the constant table, e.g.
//                                  ".constant float4x4 g_transform_localToWorld c0" (types: float, floatN,
//                                  floatRxC, "row_major floatRxC", intN on i#, bool on b#, sampler2D,
//                                  samplerCUBE, sampler3D, sampler1D, sampler on s#)
//   .creator "TEXT"                the table's creator string (default "vorask-asset")
//   .comment WORD...               a raw comment block of hexadecimal words, where it stands
// A constant table is written, right after the version token, when the text names a constant or a creator.
// Mnemonics, operand counts and spellings come from the bytecode's own tables (formats/shader), so the
// assembler reads exactly what the disassembler writes.
#pragma once

#include "formats/Result.h"
#include "formats/shader/Bytecode.h"

#include <string_view>
#include <vector>

namespace vorask::asset {

// The words, or the first error at its line and column.
Result<std::vector<shader::Token>> Assemble(std::string_view text);

} // namespace vorask::asset
