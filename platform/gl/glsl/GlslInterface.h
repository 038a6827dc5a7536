// What the GLSL translator and the GL device agree on: the names of the uniforms the device sets, the
// varyings that link a vertex stage to a pixel stage, and the size of the constant files. Both sides
// include this header; neither spells these names anywhere else.
//
//   vs_c[256], ps_c[N]      float constants c#, N = 224 (ps_3_0) or 32 (model 2); a program's two stages
//                           must not share a uniform name, hence the stage prefix
//   vs_i[16], vs_b[16] ...  integer and boolean constants i#, b#
//   sN                      the sampler of s#, bound to texture unit N
//   d3d_fixup               (1/width, 1/height, width, height) of the render target, a constant of each
//                           shader (GlslTarget): the vertex stage's half-pixel shift and the pixel
//                           stage's vPos come from it
//   vN                      vertex input v# at attribute location N
//   d3d_<usage><index>      a value passed between the stages by its semantic ("d3d_color0",
//                           "d3d_texcoord3"; model 2's oDn/vn and oTn/tn are colorN and texcoordN)
//   oCN                     pixel output oC# at location N
#pragma once

#include "formats/shader/ShaderModel.h"

#include <string>
#include <string_view>

namespace vorask::gl::glsl {

struct StageUniforms {
    std::string_view floatConstants;
    std::string_view intConstants;
    std::string_view boolConstants;
};
inline constexpr StageUniforms kVertexUniforms{"vs_c", "vs_i", "vs_b"};
inline constexpr StageUniforms kPixelUniforms{"ps_c", "ps_i", "ps_b"};

inline constexpr std::string_view kFixup = "d3d_fixup";
// GLSL ES only: bit n set when vertex input v<n> is a D3DCOLOR, whose bytes arrive as blue, green, red,
// alpha (ES has no GL_BGRA attributes) and are swapped in the shader.
inline constexpr std::string_view kBgraUniform = "d3d_bgra";

// "s3" for sampler register 3.
inline std::string SamplerUniform(unsigned number) {
    return "s" + std::to_string(number);
}

// The name of a value passed between the stages by its semantic: "d3d_texcoord3".
std::string VaryingName(unsigned usage, unsigned usageIndex);

} // namespace vorask::gl::glsl
