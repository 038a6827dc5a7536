// Writes a Shader as bytecode: the inverse of the decoder for everything the decoder reads.
#pragma once

#include "formats/shader/Bytecode.h"

#include <vector>

namespace vorask::shader {

std::vector<Token> Encode(const Shader& shader);

Token EncodeDestination(const Destination& destination);
Token EncodeSource(const Source& source);

} // namespace vorask::shader
