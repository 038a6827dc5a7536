// Direct3D 9 shader bytecode (vs_2_0, vs_2_x, vs_3_0, ps_2_0, ps_2_x, ps_3_0) to GLSL 330 core, or to
// GLSL ES 3.00 for WebGL 2.
//
// Contract: registers keep their Direct3D meaning under the names of GlslInterface.h; def constants are
// literals; model-2 colour outputs are clamped to [0, 1]; the vertex stage shifts positions by 63/64 of half
// a pixel so pixel centres fall where Direct3D 9 puts them (on desktop GL depth already runs 0..w through
// glClipControl; GLSL ES, which has no clip control, maps it to -w..w in the epilogue instead),
// and the pixel stage derives vPos from the render target's size. The translation runs in three steps: the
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

Result<TranslatedShader> TranslateToGlsl(std::span<const shader::Token> words,
                                         GlslDialect dialect = GlslDialect::kCore330);

} // namespace vorask::gl::glsl
