// The device's back buffer when it is not the window's own framebuffer: a framebuffer of ours of the size
// fixed at creation, with a depth renderbuffer of the format asked for, which Present stretches over the
// window. Also the depth formats a back buffer may have, and whether the window's framebuffer has exactly
// a format's bits (only then may the back buffer be the window's).
//
// Contract: the GL context is current for every call but FindDepthFormat. Create may be called once; a
// back buffer that is not Ours() is the window's framebuffer, name 0.
#pragma once

#include "platform/gl/GlWindowSystem.h"
#include "platform/subset/Direct3D9Subset.h"

namespace vorask::gl {

class GlBackBuffer {
public:
    // A depth format: its bits, the renderbuffer of ours that keeps them where the window's framebuffer
    // does not, and the bits the pixel stage rounds depth to where that renderbuffer keeps it more finely.
    struct DepthFormat {
        D3DFORMAT format;
        DepthStencilBits bits;
        unsigned storage;    // GLenum
        unsigned attachment; // GLenum
        unsigned roundTo;
    };
    // The format's row, or null for a format a back buffer cannot have here.
    static const DepthFormat* FindDepthFormat(D3DFORMAT format);
    // Whether the window's framebuffer has exactly the depth bits (and the stencil bits) of depth; always
    // when there is no depth buffer to have.
    static bool WindowMatches(const DepthFormat* depth);

    // Makes the framebuffer of ours, with a depth buffer of depth unless null; false after saying why.
    bool Create(unsigned width, unsigned height, const DepthFormat* depth);
    bool Ours() const { return framebuffer_ != 0; }
    unsigned Framebuffer() const { return framebuffer_; }
    // Stretches ours over the window's framebuffer (width x height), turned upright when asked.
    void Blit(unsigned backWidth, unsigned backHeight, int width, int height, bool turn) const;
    void DeleteAll();

private:
    unsigned framebuffer_ = 0;
    unsigned colorBuffer_ = 0;
    unsigned depthBuffer_ = 0;
};

} // namespace vorask::gl
