// Whether a decoded shader obeys the rules Direct3D 9's runtime checks before it accepts one, so that
// whoever takes a shader (our Direct3D layer, our assembler, the inspection and disassembly of a file)
// refuses what Direct3D refuses, with the same reason for everyone:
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
//     every called label exists and no subroutine calls itself, directly or through others;
//   - the model's limits hold (ShaderModel.h): instruction slots (the instruction table's), loop, if and
//     call nesting, vs_2_0's count of static flow control, the result modifiers it has (_sat, _pp), and
//     ps_2_0's few swizzles;
//   - no instruction reads more different registers of a file than the file's read ports;
//   - each instruction's operands keep its rules (the table's Operands): replicate swizzles where it reads
//     one component, a matrix taken whole and not written over, crs's mask and registers;
//   - no component of a temporary is read before an instruction, or a subroutine called, writes it.
// A refusal names the element (instruction or comment) at fault, counted from 0 after the version, and the
// operand at fault in it (Location::operand: the kOperand values below).
#pragma once

#include "formats/Result.h"
#include "formats/shader/Bytecode.h"

namespace vorask::shader {

// The part of an instruction a refusal is about: the instruction as a whole, its predicate, its
// destination, or its source i (kSourceOperand + i).
inline constexpr std::size_t kWholeInstruction = 0;
inline constexpr std::size_t kPredicateOperand = 1;
inline constexpr std::size_t kDestinationOperand = 2;
inline constexpr std::size_t kSourceOperand = 3;

Status Validate(const Shader& shader);

} // namespace vorask::shader
