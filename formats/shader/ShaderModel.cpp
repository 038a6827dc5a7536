#include "formats/shader/ShaderModel.h"

namespace vorask::shader {

namespace {

// A file's size in each model: vs_2_0, vs_2_x, vs_3_0, ps_2_0, ps_2_x, ps_3_0.
struct FileRow {
    RegisterType type;
    Access access;
    unsigned counts[6];
};

// clang-format off
constexpr FileRow kFiles[] = {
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

int ModelIndex(const Version& version) {
    const int base = version.IsVertex() ? 0 : 3;
    return base + (version.major >= 3 ? 2 : version.minor);
}

// Different constant registers one instruction may read: two in the 2_0 and 2_x pixel models, one
// elsewhere; every other file but the temporaries (three) has one read port.
constexpr unsigned kConstantReadPorts[6] = {1, 1, 1, 2, 2, 1};

// clang-format off
constexpr ModelLimits kLimits[6] = {
    //  slots texture loops ifs calls static  _sat   _pp    swizzles
    {256,   0,      1,    16,  1,    16,     false, false, true},  // vs_2_0
    {256,   0,      4,    24,  4,    0,      false, false, true},  // vs_2_x
    {512,   0,      4,    24,  4,    0,      true,  false, true},  // vs_3_0
    {64,    32,     0,    0,   0,    0,      true,  true,  false}, // ps_2_0: no flow control at all
    {512,   0,      4,    24,  4,    0,      true,  true,  true},  // ps_2_x
    {512,   0,      4,    24,  4,    0,      true,  true,  true},  // ps_3_0
};
// clang-format on

} // namespace

ModelLimits LimitsOf(const Version& version) {
    return kLimits[ModelIndex(version)];
}

RegisterFile FileOf(const Version& version, RegisterType type) {
    // A pixel shader's register type 3 is the texture coordinates t#, not an address register.
    if (type == RegisterType::Address && !version.IsVertex()) {
        return version.major >= 3 ? RegisterFile{} : RegisterFile{8, Access::kRead, 1};
    }
    for (const FileRow& row : kFiles) {
        if (row.type == type) {
            const unsigned count = row.counts[ModelIndex(version)];
            const unsigned ports = type == RegisterType::Temp    ? 3
                                   : type == RegisterType::Const ? kConstantReadPorts[ModelIndex(version)]
                                                                 : 1;
            return count == 0 ? RegisterFile{} : RegisterFile{count, row.access, ports};
        }
    }
    return {}; // the high constant files and half-precision temporaries: not offered
}

unsigned FloatConstantCount(const Version& version) {
    return FileOf(version, RegisterType::Const).count;
}

} // namespace vorask::shader
