// One emitter per row of the instruction table (formats/shader/Instructions.h), named after it, grouped by
// the table's family: GlslArithmetic.cpp, GlslMatrix.cpp, GlslFlow.cpp, GlslTexture.cpp, and the setup
// instructions (dcl, def, nop), whose effect is in the declarations, in GlslDeclarations.cpp. A row without
// its emitter does not link.
#pragma once

#include "formats/shader/Instructions.h"
#include "platform/gl/glsl/GlslWriter.h"

namespace vorask::gl::glsl {

using Emitter = void (*)(GlslWriter& out, const shader::Instruction& instruction);

#define VORASK_DECLARE_EMITTER(name, ...)                                                                    \
    void Emit##name(GlslWriter& out, const shader::Instruction& instruction);
VORASK_SHADER_INSTRUCTIONS(VORASK_DECLARE_EMITTER)
#undef VORASK_DECLARE_EMITTER

// The emitter of an opcode, or null when the table has no such row.
Emitter EmitterOf(unsigned opcode);

} // namespace vorask::gl::glsl
