// The shader disassembler: bytecode back to the assembler's text. Assembling its output gives the same words
// for anything our assembler wrote; bytecode from other compilers is read as well (a constant table that
// the .constant directive cannot express is kept as a raw .comment).
#pragma once

#include "formats/shader/Bytecode.h"

#include <optional>
#include <span>
#include <string>

namespace vorask::asset {

struct DisassembleResult {
    std::optional<std::string> text;
    std::string error; // why the words are not a shader, when text is empty
};

DisassembleResult Disassemble(std::span<const shader::Token> words);

} // namespace vorask::asset
