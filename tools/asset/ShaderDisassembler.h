// The shader disassembler: bytecode back to the assembler's text. Assembling its output gives the same words
// for anything our assembler wrote; bytecode from other compilers is read as well (a constant table that
// the .constant directive cannot express is kept as a raw .comment). A register the shader's model has no
// name for is refused rather than printed as something the assembler would read differently.
#pragma once

#include "formats/Result.h"
#include "formats/shader/Bytecode.h"

#include <span>
#include <string>

namespace vorask::asset {

Result<std::string> Disassemble(std::span<const shader::Token> words);

} // namespace vorask::asset
