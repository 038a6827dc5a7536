// What each shader model offers a shader: its register files, how many registers each has, and what an
// instruction may do with them. Direct3D's rules, shared by the validator (Validator.h) and by the Direct3D
// layer that sizes its constant storage.
#pragma once

#include "formats/shader/Bytecode.h"

namespace vorask::shader {

// How a register of a file may be used by an ordinary instruction. The special files (the address, loop,
// predicate, integer, boolean, sampler and label registers) are reached only through the instructions made
// for them, which the validator checks one by one.
enum class Access : std::uint8_t {
    kNone,      // the model has no such file, or this translation does not offer it
    kRead,      // a source: inputs, constants, textures, vPos and vFace
    kWrite,     // a destination: outputs
    kReadWrite, // temporaries
    kSpecial,
};

struct RegisterFile {
    unsigned count = 0; // 0: the model has no such registers
    Access access = Access::kNone;
    unsigned readPorts = 1; // how many different registers of the file one instruction may read
};

RegisterFile FileOf(const Version& version, RegisterType type);

// Float constant registers: 256 in every vertex model (Direct3D's guaranteed minimum), 224 in ps_3_0, 32 in
// ps_2_0 and ps_2_x.
unsigned FloatConstantCount(const Version& version);

// The largest float constant files a device holds for each stage, over every model.
inline constexpr unsigned kMaxVertexFloatConstants = 256;
inline constexpr unsigned kMaxPixelFloatConstants = 224;
// Integer and boolean constants: 16 of each wherever a model has them.
inline constexpr unsigned kIntConstants = 16;
inline constexpr unsigned kBoolConstants = 16;

// What a model allows a whole shader, and an instruction's results. Where a 2_x model's limit is a device
// capability, the largest any device may have.
struct ModelLimits {
    int slots;         // instruction slots (ps_2_0: its arithmetic ones)
    int textureSlots;  // ps_2_0: the texture instructions', counted apart; 0 elsewhere
    int loopNesting;   // rep and loop, one inside the other
    int ifNesting;     // if blocks, one inside the other
    int callNesting;   // subroutine calls, one inside another's subroutine
    int staticFlow;    // static flow-control instructions (if, call, callnz, rep, loop); 0: no limit
    bool saturate;     // results may be saturated (_sat)
    bool lowPrecision; // results may be of partial precision (_pp)
    bool anySwizzle;   // sources may be swizzled at will; ps_2_0 takes only the identity, a replicate,
                       // .yzxw, .zxyw and .wzyx
};

ModelLimits LimitsOf(const Version& version);

} // namespace vorask::shader
