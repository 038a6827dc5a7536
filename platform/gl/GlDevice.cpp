#include "platform/gl/GlDevice.h"

#include "platform/sdl/SdlPlatform.h"

#include <epoxy/gl.h>

namespace vorask::gl {

namespace {

constexpr HRESULT kNotOffered = D3DERR_INVALIDCALL;

template <typename Interface>
HRESULT NothingCreated(Interface** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    return kNotOffered;
}

} // namespace

GlDevice* GlDevice::Create(const D3DDEVICE_CREATION_PARAMETERS& creation, D3DPRESENT_PARAMETERS& presentation,
                           std::string& error) {
    SDL_Window* window =
        sdl::WindowOf(presentation.hDeviceWindow ? presentation.hDeviceWindow : creation.hFocusWindow);
    if (window == nullptr) {
        error = "the device window does not exist";
        return nullptr;
    }
    if (!presentation.Windowed) {
        error = "only windowed devices are offered";
        return nullptr;
    }
    if (presentation.BackBufferFormat != D3DFMT_X8R8G8B8 &&
        presentation.BackBufferFormat != D3DFMT_A8R8G8B8 && presentation.BackBufferFormat != D3DFMT_UNKNOWN) {
        error = "the back-buffer format is not offered";
        return nullptr;
    }
    if (presentation.EnableAutoDepthStencil && presentation.AutoDepthStencilFormat != D3DFMT_D16 &&
        presentation.AutoDepthStencilFormat != D3DFMT_D24S8) {
        error = "the depth format is not offered";
        return nullptr;
    }
    if (presentation.MultiSampleType != D3DMULTISAMPLE_NONE) {
        error = "multisampling is not offered";
        return nullptr;
    }
    // A zero back-buffer size takes the client size of the device window; Direct3D writes it back.
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (presentation.BackBufferWidth == 0) {
        presentation.BackBufferWidth = static_cast<UINT>(width);
    }
    if (presentation.BackBufferHeight == 0) {
        presentation.BackBufferHeight = static_cast<UINT>(height);
    }
    if (presentation.BackBufferFormat == D3DFMT_UNKNOWN) {
        presentation.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (presentation.BackBufferCount == 0) {
        presentation.BackBufferCount = 1;
    }

    auto* device = new GlDevice(creation, presentation);
    if (!device->Open(error)) {
        device->Release();
        return nullptr;
    }
    return device;
}

GlDevice::GlDevice(const D3DDEVICE_CREATION_PARAMETERS& creation, const D3DPRESENT_PARAMETERS& presentation)
    : creation_(creation), presentation_(presentation) {}

GlDevice::~GlDevice() {
    // The context's objects go with it; they are deleted first only while the window can still host it.
    if (context_ != nullptr) {
        if (MakeCurrent()) {
            glDeleteFramebuffers(1, &framebuffer_);
            glDeleteRenderbuffers(1, &colorBuffer_);
            glDeleteRenderbuffers(1, &depthBuffer_);
        }
        SDL_GL_DeleteContext(context_);
    }
}

bool GlDevice::Open(std::string& error) {
    SDL_Window* window = sdl::WindowOf(presentation_.hDeviceWindow);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    context_ = SDL_GL_CreateContext(window);
    if (context_ == nullptr) {
        error = std::string("no OpenGL 3.3 core context (SDL: ") + SDL_GetError() + ")";
        return false;
    }
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is not available";
        return false;
    }
    // Direct3D's clip space runs from 0 to w in depth; without this GL would expect -w to w.
    if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control")) {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    } else {
        error = "glClipControl is not available";
        return false;
    }

    const auto width = static_cast<GLsizei>(presentation_.BackBufferWidth);
    const auto height = static_cast<GLsizei>(presentation_.BackBufferHeight);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &colorBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    if (presentation_.EnableAutoDepthStencil) {
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        const bool stencil = presentation_.AutoDepthStencilFormat == D3DFMT_D24S8;
        glRenderbufferStorage(GL_RENDERBUFFER, stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, width,
                              height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthBuffer_);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the back buffer could not be created";
        return false;
    }
    glViewport(0, 0, width, height);
    states_.Reset(presentation_.EnableAutoDepthStencil != FALSE);

    // Presentation waits for the retrace unless told not to; displays without one (Xvfb) do not wait.
    constexpr UINT kIntervalImmediate = 0x80000000u;
    SDL_GL_SetSwapInterval(presentation_.PresentationInterval == kIntervalImmediate ? 0 : 1);
    return glGetError() == GL_NO_ERROR ||
           (error = "OpenGL reported an error while the device was set up", false);
}

bool GlDevice::MakeCurrent() {
    SDL_Window* window = sdl::WindowOf(presentation_.hDeviceWindow);
    if (window == nullptr) {
        return false;
    }
    if (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != window) {
        return SDL_GL_MakeCurrent(window, context_) == 0;
    }
    return true;
}

ULONG GlDevice::AddRef() {
    return ++references_;
}

ULONG GlDevice::Release() {
    const ULONG remaining = --references_;
    if (remaining == 0) {
        delete this;
    }
    return remaining;
}

HRESULT GlDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    if (parameters == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *parameters = creation_;
    return S_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9** buffer, HANDLE*) {
    return NothingCreated(buffer);
}

HRESULT GlDevice::CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9** buffer,
                                    HANDLE*) {
    return NothingCreated(buffer);
}

HRESULT GlDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9*,
                                          IDirect3DVertexDeclaration9** declaration) {
    return NothingCreated(declaration);
}

HRESULT GlDevice::CreateVertexShader(const DWORD*, IDirect3DVertexShader9** shader) {
    return NothingCreated(shader);
}

HRESULT GlDevice::CreatePixelShader(const DWORD*, IDirect3DPixelShader9** shader) {
    return NothingCreated(shader);
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (!MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    return states_.Set(state, value) ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT GlDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    return declaration == nullptr ? S_OK : kNotOffered;
}

HRESULT GlDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    return shader == nullptr ? S_OK : kNotOffered;
}

HRESULT GlDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    return shader == nullptr ? S_OK : kNotOffered;
}

HRESULT GlDevice::SetVertexShaderConstantF(UINT, const float*, UINT) {
    return kNotOffered;
}

HRESULT GlDevice::SetPixelShaderConstantF(UINT, const float*, UINT) {
    return kNotOffered;
}

HRESULT GlDevice::SetStreamSource(UINT, IDirect3DVertexBuffer9* buffer, UINT, UINT) {
    return buffer == nullptr ? S_OK : kNotOffered;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    return buffer == nullptr ? S_OK : kNotOffered;
}

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rectangles, DWORD flags, D3DCOLOR color, float z,
                        DWORD /*stencil*/) {
    if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) == 0 || (count != 0 && rectangles == nullptr) ||
        ((flags & D3DCLEAR_ZBUFFER) && !presentation_.EnableAutoDepthStencil) || !MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                     ((color >> 24) & 0xFF) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        glDepthMask(GL_TRUE); // Direct3D clears depth whatever the write state; GL obeys the mask
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (count == 0) {
        glClear(mask);
    } else {
        // Direct3D rectangles count rows from the top; GL's scissor counts them from the bottom.
        glEnable(GL_SCISSOR_TEST);
        const auto height = static_cast<LONG>(presentation_.BackBufferHeight);
        for (DWORD i = 0; i < count; ++i) {
            const D3DRECT& r = rectangles[i];
            if (r.x2 > r.x1 && r.y2 > r.y1) {
                glScissor(r.x1, height - r.y2, r.x2 - r.x1, r.y2 - r.y1);
                glClear(mask);
            }
        }
        glDisable(GL_SCISSOR_TEST);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glDepthMask(states_.DepthWrites() ? GL_TRUE : GL_FALSE);
    }
    return S_OK;
}

HRESULT GlDevice::BeginScene() {
    if (inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = true;
    return S_OK;
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) {
    return kNotOffered;
}

HRESULT GlDevice::EndScene() {
    if (!inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = false;
    return S_OK;
}

HRESULT GlDevice::Present(const RECT* source, const RECT* destination, HWND windowOverride,
                          const RGNDATA* dirty) {
    if (source != nullptr || destination != nullptr || windowOverride != nullptr || dirty != nullptr) {
        return kNotOffered; // only the whole back buffer to the whole device window
    }
    SDL_Window* window = sdl::WindowOf(presentation_.hDeviceWindow);
    if (window == nullptr || !MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    // The back buffer keeps its size; like Direct3D, presenting stretches it over the client area.
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    const auto backWidth = static_cast<GLint>(presentation_.BackBufferWidth);
    const auto backHeight = static_cast<GLint>(presentation_.BackBufferHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, backWidth, backHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      width == backWidth && height == backHeight ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return S_OK;
}

} // namespace vorask::gl
