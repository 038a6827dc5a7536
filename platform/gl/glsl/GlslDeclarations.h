// The parts of a translated shader around its body: the declarations before it (version, uniforms,
// literals, registers, inputs and outputs, in the names of GlslInterface.h) and main() after it, which
// sets up what Direct3D gives a shader, runs the body and hands its results to GL.
#pragma once

#include "platform/gl/glsl/GlslTranslator.h"
#include "platform/gl/glsl/ShaderAnalysis.h"

#include <string>

namespace vorask::gl::glsl {

std::string Declarations(const ShaderAnalysis& analysis, GlslTarget target);
std::string MainFunction(const ShaderAnalysis& analysis, GlslTarget target);

} // namespace vorask::gl::glsl
