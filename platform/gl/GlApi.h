// The OpenGL the Direct3D 9 layer is written against, chosen here and nowhere else: desktop OpenGL 3.3
// core through libepoxy (Linux), or OpenGL ES 3.0 as WebGL 2 offers it (emscripten). The layer's code is the
// same for both; the few places they differ ask kGlEs:
//   - WebGL 2 has clip control only where the browser offers EXT_clip_control: without it the translator
//     turns y over and maps depth to -w..w in the vertex epilogue instead (glsl::ClipSpace);
//   - ES has no base-vertex draws: the device offsets the attribute pointers for the draw;
//   - ES has no GL_BGRA vertex attributes: D3DCOLOR is read as RGBA bytes and the shader swaps red and
//     blue for the inputs the d3d_bgra uniform names;
//   - ES clears depth with glClearDepthf.
#pragma once

#include "platform/gl/glsl/GlslTranslator.h"

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace vorask::gl {

#if defined(__EMSCRIPTEN__)
inline constexpr bool kGlEs = true;
#else
inline constexpr bool kGlEs = false;
#endif

inline constexpr glsl::GlslDialect kGlslDialect =
    kGlEs ? glsl::GlslDialect::kEs300 : glsl::GlslDialect::kCore330;

// The size argument of glVertexAttribPointer for a D3DCOLOR: GL_BGRA reorders the bytes on desktop GL.
#if defined(__EMSCRIPTEN__)
inline constexpr GLint kColorAttributeSize = 4;
#else
inline constexpr GLint kColorAttributeSize = GL_BGRA;
#endif

inline void ClearDepth(float depth) {
#if defined(__EMSCRIPTEN__)
    glClearDepthf(depth);
#else
    glClearDepth(depth);
#endif
}

// Desktop only: GLES 3.0 has no base-vertex draws, and the device offsets the attributes instead.
inline void DrawElementsBaseVertex(GLsizei count, GLenum type, const void* first, GLint baseVertex) {
#if defined(__EMSCRIPTEN__)
    (void)count, (void)type, (void)first, (void)baseVertex;
#else
    glDrawElementsBaseVertex(GL_TRIANGLES, count, type, first, baseVertex);
#endif
}

} // namespace vorask::gl
