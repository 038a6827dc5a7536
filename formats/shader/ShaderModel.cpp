#include "formats/shader/ShaderModel.h"

namespace vorask::shader {

namespace {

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

SlotCount::SlotCount(const Version& version) : limits_(LimitsOf(version)), vertex_(version.IsVertex()) {}

bool SlotCount::Add(const InstructionInfo& info) {
    const bool texture = limits_.textureSlots > 0 && info.family == Family::kTexture;
    (texture ? texture_ : arithmetic_) += info.Slots(vertex_);
    return texture;
}

unsigned FloatConstantCount(const Version& version) {
    return FileOf(version, RegisterType::Const).count;
}

} // namespace vorask::shader
