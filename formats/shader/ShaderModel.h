// What each shader model offers a shader: its register files, how many registers each has, and what an
// instruction may do with them. Direct3D's rules, shared by the validator (Validator.h) and by the Direct3D
// layer that sizes its constant storage.
#pragma once

#include "formats/shader/Bytecode.h"

#include <array>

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

// A file's size in each model: vs_2_0, vs_2_x, vs_3_0, ps_2_0, ps_2_x, ps_3_0.
struct FileRow {
    RegisterType type;
    Access access;
    unsigned counts[6];
};

// clang-format off
inline constexpr FileRow kFiles[] = {
    //                                           vs_2_0 vs_2_x vs_3_0 ps_2_0 ps_2_x ps_3_0
    {RegisterType::Temp,       Access::kReadWrite, {12,    32,    32,    12,    32,    32}},
    {RegisterType::Input,      Access::kRead,      {16,    16,    16,    2,     2,     10}},
    {RegisterType::Const,      Access::kRead,      {256,   256,   256,   32,    32,    224}},
    {RegisterType::Address,    Access::kSpecial,   {1,     1,     1,     0,     0,     0}},   // a0
    {RegisterType::RastOut,    Access::kWrite,     {3,     3,     0,     0,     0,     0}},   // oPos, oFog, oPts
    {RegisterType::AttrOut,    Access::kWrite,     {2,     2,     0,     0,     0,     0}},   // oD#
    {RegisterType::Output,     Access::kWrite,     {8,     8,     12,    0,     0,     0}},   // oT#, o#
    {RegisterType::ConstInt,   Access::kSpecial,   {16,    16,    16,    0,     16,    16}},
    {RegisterType::ColorOut,   Access::kWrite,     {0,     0,     0,     4,     4,     4}},
    {RegisterType::DepthOut,   Access::kWrite,     {0,     0,     0,     1,     1,     1}},
    {RegisterType::Sampler,    Access::kSpecial,   {0,     0,     4,     16,    16,    16}},
    {RegisterType::ConstBool,  Access::kSpecial,   {16,    16,    16,    0,     16,    16}},
    {RegisterType::Loop,       Access::kSpecial,   {1,     1,     1,     0,     0,     1}},
    {RegisterType::MiscType,   Access::kRead,      {0,     0,     0,     0,     0,     2}},   // vPos, vFace
    {RegisterType::Label,      Access::kSpecial,   {2048,  2048,  2048,  0,     2048,  2048}},
    {RegisterType::Predicate,  Access::kSpecial,   {0,     1,     1,     0,     1,     1}},
};
// clang-format on

// The most registers of a file any vertex (or pixel) model has.
constexpr unsigned LargestFile(RegisterType type, bool vertex) {
    unsigned largest = 0;
    for (const FileRow& row : kFiles) {
        if (row.type == type) {
            for (int model = vertex ? 0 : 3; model < (vertex ? 3 : 6); ++model) {
                largest = row.counts[model] > largest ? row.counts[model] : largest;
            }
        }
    }
    return largest;
}

// Float constant registers: 256 in every vertex model (Direct3D's guaranteed minimum), 224 in ps_3_0, 32 in
// ps_2_0 and ps_2_x.
unsigned FloatConstantCount(const Version& version);

// The largest float constant files a device holds for each stage, over every model.
inline constexpr unsigned kMaxVertexFloatConstants = LargestFile(RegisterType::Const, true);
inline constexpr unsigned kMaxPixelFloatConstants = LargestFile(RegisterType::Const, false);
// Integer and boolean constants: as many in every model that has them.
inline constexpr unsigned kIntConstants = LargestFile(RegisterType::ConstInt, true);
inline constexpr unsigned kBoolConstants = LargestFile(RegisterType::ConstBool, true);
static_assert(kIntConstants == LargestFile(RegisterType::ConstInt, false) &&
              kBoolConstants == LargestFile(RegisterType::ConstBool, false));

// rep and loop run their body at most this many times: the count an integer register gives them.
inline constexpr int kMaxLoopCount = 255;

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

// The swizzles ps_2_0 takes besides the replicates, the lane each position reads: .xyzw, .yzxw, .zxyw,
// .wzyx.
inline constexpr std::array<std::array<unsigned char, 4>, 4> kFewSwizzles{
    {{0, 1, 2, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {3, 2, 1, 0}}};

// A shader's instruction slots as its model counts them, instruction by instruction (the table's slots):
// ps_2_0 counts its texture instructions apart from its arithmetic ones, every other model all together.
class SlotCount {
public:
    explicit SlotCount(const Version& version);
    // Counts one instruction; returns whether it went to the texture count.
    bool Add(const InstructionInfo& info);
    int Arithmetic() const { return arithmetic_; } // every slot, where texture slots are not apart
    int Texture() const { return texture_; }
    int Total() const { return arithmetic_ + texture_; }
    // Whether a count is past the model's limit.
    bool OverArithmetic() const { return arithmetic_ > limits_.slots; }
    bool OverTexture() const { return limits_.textureSlots > 0 && texture_ > limits_.textureSlots; }
    const ModelLimits& Limits() const { return limits_; }

private:
    ModelLimits limits_;
    bool vertex_;
    int arithmetic_ = 0;
    int texture_ = 0;
};

} // namespace vorask::shader
