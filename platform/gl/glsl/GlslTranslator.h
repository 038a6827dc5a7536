// Direct3D 9 shader bytecode (vs_2_0, vs_2_x, vs_3_0, ps_2_0, ps_2_x, ps_3_0) to GLSL 330 core, or to
// GLSL ES 3.00 for WebGL 2.
//
// Contract: registers keep their Direct3D meaning under the names of GlslInterface.h; def constants are
// literals; model-2 colour outputs are clamped to [0, 1]; the vertex stage moves positions so that pixel
// centres fall where Direct3D 9 puts them and fits clip space to the target (GlslTarget), and the pixel
// stage derives vPos from the render target's size. The translation runs in three steps: the
// decoder reads the stream (formats/shader/Decoder.h), the analysis collects what the shader declares and
// touches (ShaderAnalysis.h), and the emitters write the body one instruction at a time (GlslEmitters.h),
// between the declarations and main() (GlslDeclarations.h).
// Relative addressing reaches what Direct3D lets it reach: vertex constants (and vs_3_0 inputs) through a0
// or aL, ps_3_0 inputs through aL, vs_3_0 outputs through a0, each clamped to its register file.
// Refused, with a reason: streams the decoder refuses and shaders Direct3D's runtime refuses (the validator,
// formats/shader/Validator.h); whatever is accepted compiles.
#pragma once

#include "formats/Result.h"
#include "formats/shader/Bytecode.h"
#include "platform/gl/glsl/ShaderAnalysis.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorask::gl::glsl {

struct TranslatedShader {
    shader::Version version;
    std::string glsl;
    std::vector<ShaderInput> inputs; // vertex shaders: the declared v# and their semantics
    std::vector<ShaderSampler> samplers;
    unsigned floatConstants = 0; // the size of the c[] array
    unsigned constantsRead = 0;  // one past the highest c# the shader can read: the registers to upload
};

// The GLSL the shader is written in: desktop OpenGL 3.3 core, or OpenGL ES 3.00 (WebGL 2), whose text
// differs only in its header (version and precision), in dropping centroid (WebGL 2 has no multisampled
// default framebuffer to need it, and ES requires the stages to agree on it) and in the depth mapping.
enum class GlslDialect { kCore330, kEs300 };

// How clip space reaches the framebuffer. Direct3D 9 reads interpolants at pixel centres on integer
// coordinates and gives a pixel centre on an edge to the triangle it is a top or left edge of; GL's centres
// lie half a pixel further, and which triangle a GL rasterizer gives such a pixel depends on which way up
// the picture lies in the framebuffer. So positions move by exactly half a pixel, and the picture lies the
// way whose ties fall as Direct3D's (tests/conformance/README.md). With clip control (desktop GL always,
// WebGL 2 where the browser offers EXT_clip_control) depth runs 0..w as in Direct3D and y = +1 lands on
// the framebuffer's first row; without it the vertex stage maps depth to -w..w.
enum class ClipSpace : std::uint8_t {
    kUpright, // clip control, y turned over: the picture upright (Mesa breaks ties as Direct3D so)
    kTopDown, // clip control, y as Direct3D has it: its row r in the framebuffer's row r, which Present
              // turns upright (ANGLE breaks ties as Direct3D only so)
    kTopDownWithoutClipControl, // the same picture from y turned over in the vertex stage instead
};

// Whether Direct3D's row r is the framebuffer's row r (Present turns the picture upright).
constexpr bool IsTopDown(ClipSpace space) {
    return space != ClipSpace::kUpright;
}
// Whether the vertex stage turns y over, which turns GL's sense of front faces over with it.
constexpr bool TurnsY(ClipSpace space) {
    return space != ClipSpace::kTopDown;
}

struct GlslTarget {
    GlslDialect dialect = GlslDialect::kCore330;
    ClipSpace clipSpace = ClipSpace::kUpright;
    // The bits of depth the pixel stage rounds its depth to, where the depth buffer stores it more finely
    // than the format asked for (WebGL 2's 24-bit depth formats, which the layer keeps in 32-bit float
    // buffers); 0 when the buffer has the format's own bits.
    unsigned depthBits = 0;
    // The render target's size in pixels. The half-pixel shift and vPos's rows are constants of the
    // shader, not a uniform: GL stages a program's uniforms together, so one more would go up again with
    // the matrices on every draw.
    unsigned width = 1;
    unsigned height = 1;
};

// Decodes and validates the stream, then translates it.
Result<TranslatedShader> TranslateToGlsl(std::span<const shader::Token> words, GlslTarget target = {});
// A shader already decoded, which the validator has accepted (Validate): translated without reading it again.
Result<TranslatedShader> TranslateToGlsl(const shader::Shader& decoded, GlslTarget target = {});

} // namespace vorask::gl::glsl
