// Writes a Shader as bytecode: the inverse of the decoder for everything the decoder reads. Refuses, with
// the element's index, what the token fields cannot hold: a comment of more than 32,767 words, an
// instruction of more than 15 parameter words, a register number beyond 2,047.
#pragma once

#include "formats/Result.h"
#include "formats/shader/Bytecode.h"

#include <vector>

namespace vorask::shader {

Result<std::vector<Token>> Encode(const Shader& shader);

} // namespace vorask::shader
