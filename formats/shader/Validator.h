// Whether a decoded shader obeys the rules Direct3D 9's runtime checks before it accepts one, so that
// whoever takes a shader (our Direct3D layer, our assembler) refuses what Direct3D refuses, with the same
// reason for everyone:
//   - the instruction exists in the shader's model (Instructions.h);
//   - every register lies within its model's file (ShaderModel.h), is read or written only as its file
//     allows, and inputs, samplers, vPos and vFace are declared before they are read; vs_3_0 outputs are
//     declared, one of them the position;
//   - declarations declare what the model lets them, once each, with the usage or texture type they need;
//   - the integer, boolean, loop, predicate, label and sampler registers appear only in the instructions
//     made for them; the address register is written only by mova and the predicate only by setp;
//   - source modifiers are those of shader models 2 and 3; relative addressing goes through a0 or, inside a
//     loop, aL, and only into the files the model lets it index;
//   - blocks nest properly and not too deeply, breaks stand in loops, subroutines follow the program's end,
//     every called label exists and no subroutine calls itself, directly or through others.
// A refusal names the element (instruction or comment) at fault, counted from 0 after the version.
#pragma once

#include "formats/Result.h"
#include "formats/shader/Bytecode.h"

namespace vorask::shader {

Status Validate(const Shader& shader);

} // namespace vorask::shader
