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

} // namespace

RegisterFile FileOf(const Version& version, RegisterType type) {
    // A pixel shader's register type 3 is the texture coordinates t#, not an address register.
    if (type == RegisterType::Address && !version.IsVertex()) {
        return version.major >= 3 ? RegisterFile{} : RegisterFile{8, Access::kRead};
    }
    for (const FileRow& row : kFiles) {
        if (row.type == type) {
            const unsigned count = row.counts[ModelIndex(version)];
            return count == 0 ? RegisterFile{} : RegisterFile{count, row.access};
        }
    }
    return {}; // the high constant files and half-precision temporaries: not offered
}

unsigned FloatConstantCount(const Version& version) {
    return FileOf(version, RegisterType::Const).count;
}

} // namespace vorask::shader
