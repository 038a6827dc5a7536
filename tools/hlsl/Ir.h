// The compiler's intermediate form: Direct3D 9 instructions over virtual temporaries. The lowering writes
// it, the optimiser rewrites it, the register allocator gives each virtual temporary a register and lanes,
// and the code writer turns it into bytecode. Literals stay values until the code writer packs them into
// def registers.
//
// A virtual temporary has up to four components. Most are written once (the lowering's values); a vector
// built from several results is written once per part, with masks. Operands read registers through a
// swizzle over the register's components; a literal operand carries its four values instead.
#pragma once

#include "formats/shader/Instructions.h"
#include "tools/hlsl/Diagnostics.h"

#include <array>
#include <string>
#include <vector>

namespace vorask::hlsl::ir {

enum class File : unsigned char {
    kTemp,      // a virtual temporary (index: its number)
    kInput,     // v#
    kTexture,   // t# (ps_2_0)
    kConst,     // c# of a uniform
    kLiteral,   // a literal: the operand's values
    kConstInt,  // i#
    kConstBool, // b#
    kPosition,  // vPos
    kFace,      // vFace
    kSampler,   // s#
    kLoop,      // aL
    kPredicate, // p0
    kOutput,    // a shader output (index into the compilation's outputs)
    kAddress,   // a0 (mova's destination)
    // An input the profile has no register for (a ps_2_0 position): an error where the final code reads it
    // (index into the compilation's unavailable inputs).
    kUnavailable,
    kNone,
};

struct Operand {
    File file = File::kNone;
    int index = 0;
    std::array<unsigned char, 4> swizzle{0, 1, 2, 3};
    bool negate = false;
    bool absolute = false;          // model 3's _abs
    std::array<float, 4> literal{}; // kLiteral: the value read in each lane
    int relative = -1;              // c[a0.x + index]: the virtual temporary holding the index, or -1
    unsigned char relativeLane = 0; // its component
    unsigned char addressLane = 0;  // the lane of a0 the legaliser loaded it into
    bool loopRelative = false;      // c[aL + index], v[aL + index]
    bool wholeRegister = false;     // a literal read as a whole register, without a swizzle (sincos)
};

struct Instruction {
    shader::Opcode opcode = shader::kNop;
    unsigned control = 0; // comparison, texture variant
    File destination = File::kNone;
    int index = 0;       // the destination's number
    unsigned mask = 0xF; // the components written, in the destination's own component space
    bool saturate = false;
    bool partialPrecision = false;
    std::vector<Operand> sources;
    SourceLocation where; // what the instruction was made for, for messages
};

struct Program {
    std::vector<Instruction> code;
    int temporaries = 0; // virtual temporaries numbered from 0
};

// The positions of source's swizzle an instruction reads (bit k: swizzle[k]), by its row's Operands; a
// texture coordinate's by the sampler's type (wide: a cube or volume, three coordinates).
unsigned PositionsRead(const Instruction& instruction, std::size_t source, bool wideTexture = true);
// The register components those positions read through the operand's swizzle.
unsigned LanesRead(const Operand& operand, unsigned positions);
// Whether the instruction's write mask may be narrowed to any part of it without changing the lanes it
// keeps (per-lane arithmetic, and the scalar results every lane of which is the same).
bool MaskNarrows(shader::Opcode opcode);
// Whether each written lane k reads its sources at swizzle position k (per-lane arithmetic).
bool PerLane(shader::Opcode opcode);
// The program as text, one instruction a line, for a developer's eyes.
std::string Dump(const Program& program);

// The flow-control instructions: blocks, loops and breaks.
inline bool IsFlow(shader::Opcode opcode) {
    using namespace shader;
    switch (opcode) {
    case kIf:
    case kIfC:
    case kElse:
    case kEndIf:
    case kRep:
    case kEndRep:
    case kLoop:
    case kEndLoop:
    case kBreak:
    case kBreakC:
    case kBreakP:
        return true;
    default:
        return false;
    }
}

} // namespace vorask::hlsl::ir
