// Direct3D 9 shader bytecode (vs_2_0, vs_2_x, vs_3_0, ps_2_0, ps_2_x, ps_3_0) to GLSL 330 core.
//
// Contract: registers keep their Direct3D names and meaning: float constants are "uniform vec4 vs_c[256]"
// (vertex) or "ps_c[N]" (pixel), integer and boolean constants "vs_i[16]", "vs_b[16]" and so on, samplers
// "sN"; vertex inputs are "vN" at attribute
// location N; values pass from the vertex to the pixel stage by semantic ("d3d_color0", "d3d_texcoord3",
// shader model 2's oDn, oTn and vn, tn included); pixel outputs oCn are at location n. def constants are
// literals. The uniform "d3d_fixup" holds (1/width, 1/height, width, height) of the render target: the
// vertex stage shifts positions by 63/64 of half a pixel so pixel centres fall where Direct3D 9 puts them
// (and depth already runs 0..w through glClipControl), the pixel stage derives vPos from it.
// Refused, with a reason: streams the decoder refuses, relative addressing of anything but constants,
// and instructions outside shader models 2 and 3.
#pragma once

#include "formats/shader/Bytecode.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorask::gl {

struct ShaderInput {
    unsigned registerNumber;
    unsigned usage;
    unsigned usageIndex;
};

struct ShaderSampler {
    unsigned registerNumber;
    unsigned textureType;
};

struct TranslatedShader {
    shader::Version version;
    std::string glsl;
    std::vector<ShaderInput> inputs; // vertex shaders: the declared v# and their semantics
    std::vector<ShaderSampler> samplers;
    unsigned floatConstants = 0; // the size of the c[] array
};

struct TranslationResult {
    std::optional<TranslatedShader> shader;
    std::string error;
};

TranslationResult TranslateToGlsl(std::span<const shader::Token> words);

} // namespace vorask::gl
