// Reads shader bytecode into a Shader, checking everything: the version, each instruction's length against
// the words left, every parameter token, opcode and register type. Never reads past the words it is given.
#pragma once

#include "formats/shader/Bytecode.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace vorask::shader {

struct DecodeResult {
    std::optional<Shader> shader; // empty when the words are not a shader we read
    std::string error;            // why, with the word index
    std::size_t wordsUsed = 0;    // through the end token
};

DecodeResult Decode(std::span<const Token> words);

// The number of words of the token stream that starts at words, through its end token, following comment
// and instruction lengths; 0 when no end token is reached within the span.
std::size_t MeasureTokenStream(std::span<const Token> words);

// The words of a stream handed over without its length, as Direct3D takes shaders: through its end token as
// its own lengths lead, at most 2^20 words; empty when none is reached. The caller vouches that the stream
// ends inside its buffer (the program checks every shader file with MeasureTokenStream first).
std::span<const Token> TokenStreamAt(const Token* words);

} // namespace vorask::shader
