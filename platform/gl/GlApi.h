// The OpenGL the Direct3D 9 layer is written against, chosen here and nowhere else: desktop OpenGL 3.3
// core through libepoxy (Linux), or OpenGL ES 3.0 as WebGL 2 offers it (emscripten). The layer's code is the
// same for both; the places they differ ask kGlEs, or call the helpers below:
//   - WebGL 2 has clip control only where the browser offers EXT_clip_control: without it the translator
//     turns y over and maps depth to -w..w in the vertex epilogue instead (glsl::ClipSpace, GlDevice::Open);
//   - ES has no base-vertex draws: DrawElementsBaseVertex offsets the attribute pointers for the draw;
//   - ES has no GL_BGRA vertex attributes: D3DCOLOR is read as RGBA bytes (kColorAttributeSize) and the
//     shader swaps red and blue for the inputs the d3d_bgra uniform names (GlProgramCache, GlDevice's draw);
//   - ES clears depth with glClearDepthf (ClearDepth);
//   - the page's canvas has no 16-bit depth and no 32-bit integer depth: the back buffer is always a
//     framebuffer of ours there (GlDevice::Open, GlBackBuffer), and D32 is refused;
//   - WebGL fixes a buffer's kind at its first binding: index buffers are filled through the element
//     target (GlResources);
//   - WebGL clears the page's drawing buffer lazily after it is shown: Present clears before its blit
//     (GlBackBuffer::Blit).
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

// Triangles drawn with a base vertex. GLES 3.0 has no such draw: there the attributes are pointed at the
// base vertex for the draw (offsetAttributes(baseVertex), then back with offsetAttributes(0)).
template <typename OffsetAttributes>
void DrawElementsBaseVertex(GLsizei count, GLenum type, const void* first, GLint baseVertex,
                            OffsetAttributes offsetAttributes) {
#if defined(__EMSCRIPTEN__)
    offsetAttributes(baseVertex);
    glDrawElements(GL_TRIANGLES, count, type, first);
    offsetAttributes(0);
#else
    (void)offsetAttributes;
    glDrawElementsBaseVertex(GL_TRIANGLES, count, type, first, baseVertex);
#endif
}

} // namespace vorask::gl
