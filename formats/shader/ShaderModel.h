// What each shader model offers a shader: the size of its register files. Direct3D's rules, shared by
// whoever checks a shader against its model and by the Direct3D layer that sizes its constant storage.
#pragma once

#include "formats/shader/Bytecode.h"

namespace vorask::shader {

// Float constant registers: 256 in every vertex model (Direct3D's guaranteed minimum), 224 in ps_3_0, 32 in
// ps_2_0 and ps_2_x.
unsigned FloatConstantCount(const Version& version);

// The largest float constant files a device holds for each stage, over every model.
inline constexpr unsigned kMaxVertexFloatConstants = 256;
inline constexpr unsigned kMaxPixelFloatConstants = 224;
// Integer and boolean constants: 16 of each wherever a model has them.
inline constexpr unsigned kIntConstants = 16;
inline constexpr unsigned kBoolConstants = 16;

} // namespace vorask::shader
