#include "platform/gl/GlBackBuffer.h"

#include "platform/gl/GlApi.h"
#include "platform/gl/GlLog.h"

namespace vorask::gl {

namespace {

constexpr GlBackBuffer::DepthFormat kDepthFormats[] = {
    {D3DFMT_D16, {16, 0}, GL_DEPTH_COMPONENT16, GL_DEPTH_ATTACHMENT, 0},
#if defined(__EMSCRIPTEN__)
    // A browser may keep DEPTH_COMPONENT24 as a 32-bit float (ANGLE on SwiftShader does), which tells
    // apart depths that 24 bits tie: the layer takes the float itself and rounds in the shader. WebGL 2 has
    // no 32-bit integer depth, so no D32.
    {D3DFMT_D24X8, {24, 0}, GL_DEPTH_COMPONENT32F, GL_DEPTH_ATTACHMENT, 24},
    {D3DFMT_D24S8, {24, 8}, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT, 24},
#else
    {D3DFMT_D24X8, {24, 0}, GL_DEPTH_COMPONENT24, GL_DEPTH_ATTACHMENT, 0},
    {D3DFMT_D24S8, {24, 8}, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT, 0},
    {D3DFMT_D32, {32, 0}, GL_DEPTH_COMPONENT32, GL_DEPTH_ATTACHMENT, 0},
#endif
};

} // namespace

const GlBackBuffer::DepthFormat* GlBackBuffer::FindDepthFormat(D3DFORMAT format) {
    for (const DepthFormat& row : kDepthFormats) {
        if (row.format == format) {
            return &row;
        }
    }
    return nullptr;
}

bool GlBackBuffer::WindowMatches(const DepthFormat* depth) {
    if (depth == nullptr) {
        return true; // no depth buffer asked for: depth testing stays off, whatever the window has
    }
    // Bits of the window's depth and stencil buffers, 0 for one it does not have.
    const auto bits = [](GLenum attachment, GLenum size) {
        GLint type = GL_NONE, value = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_NONE) {
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, size, &value);
        }
        return value;
    };
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLint depthBits = bits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    const GLint stencilBits = bits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    // Exactly the format's depth bits: a deeper buffer would tell apart depths the format ties, and the
    // later of two tied draws passes LESSEQUAL in Direct3D. Stencil bits need only be there when asked for.
    return depthBits == depth->bits.depth && stencilBits >= depth->bits.stencil;
}

bool GlBackBuffer::Create(unsigned width, unsigned height, const DepthFormat* depth) {
    const auto w = static_cast<GLsizei>(width);
    const auto h = static_cast<GLsizei>(height);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &colorBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    if (depth != nullptr) {
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, depth->storage, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth->attachment, GL_RENDERBUFFER, depthBuffer_);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Refuse(GlMessage::kBackBufferIncomplete);
        return false;
    }
    return true;
}

void GlBackBuffer::Blit(unsigned backWidth, unsigned backHeight, int width, int height, bool turn) const {
    // The back buffer keeps its size; like Direct3D, presenting stretches it over the client area.
    const auto w = static_cast<GLint>(backWidth);
    const auto h = static_cast<GLint>(backHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (kGlEs) {
        // WebGL clears the page's drawing buffer lazily once the page has shown it, before the next
        // clear, draw or read reaches it, but not before a blit: the clear would then come after the
        // blit and wipe it. A clear of our own comes first instead.
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBlitFramebuffer(0, 0, w, h, 0, turn ? height : 0, width, turn ? 0 : height, GL_COLOR_BUFFER_BIT,
                      width == w && height == h ? GL_NEAREST : GL_LINEAR);
}

void GlBackBuffer::DeleteAll() {
    glDeleteFramebuffers(1, &framebuffer_); // names of 0 are ignored
    glDeleteRenderbuffers(1, &colorBuffer_);
    glDeleteRenderbuffers(1, &depthBuffer_);
    framebuffer_ = colorBuffer_ = depthBuffer_ = 0;
}

} // namespace vorask::gl
