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
// assembler reads exactly what the disassembler writes. The shader is then checked as Direct3D's runtime
// checks it (formats/shader/Validator.h), so what assembles is what the program can draw; a check of the
// encoding alone serves tools that must reproduce any stream the format holds.
#pragma once

#include "formats/Result.h"
#include "formats/shader/Bytecode.h"

#include <string_view>
#include <vector>

namespace vorask::asset {

enum class AssemblyChecks {
    kDirect3D,     // what Direct3D accepts: the shader model's rules besides the encoding
    kEncodingOnly, // only what the bytecode format can hold
};

// The words, or the first error at its line and column.
Result<std::vector<shader::Token>> Assemble(std::string_view text,
                                            AssemblyChecks checks = AssemblyChecks::kDirect3D);

} // namespace vorask::asset
