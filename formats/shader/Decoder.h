// Reads shader bytecode into a Shader, checking its structure: the version, each instruction's length
// against the words left, every parameter token, the opcode, register types and the operand count the
// instruction table gives the model. Never reads past the words it is given. Whether the shader obeys its
// model's rules (register files, declarations, which instructions the model has) is the validator's
// business, not the decoder's: the disassembler shows any well-formed stream.
#pragma once

#include "formats/Result.h"
#include "formats/shader/Bytecode.h"

#include <cstddef>
#include <span>

namespace vorask::shader {

// The shader, or what is wrong with the words and at which word.
Result<Shader> Decode(std::span<const Token> words);

// The number of words of the token stream that starts at words, through its end token, following comment
// and instruction lengths; 0 when no end token is reached within the span.
std::size_t MeasureTokenStream(std::span<const Token> words);

// The longest stream taken without a length: Direct3D's entry points take a token stream as a bare pointer.
inline constexpr std::size_t kMaxStreamWords = std::size_t{1} << 20;

// The words of a stream handed over without its length, as Direct3D takes shaders: through its end token as
// its own lengths lead. Refused when none is reached within kMaxStreamWords. The caller vouches that the
// stream ends inside its buffer (the program checks every shader file with MeasureTokenStream first).
Result<std::span<const Token>> TokenStreamAt(const Token* words);

} // namespace vorask::shader
