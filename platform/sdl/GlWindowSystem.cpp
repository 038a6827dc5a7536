// The Direct3D 9 layer's window system on SDL2: OpenGL 3.3 core contexts on SDL windows, through libepoxy,
// with Direct3D's clip space (glClipControl). On X11 the context is made with GLX for a framebuffer
// configuration with exactly the depth and stencil bits of the Direct3D depth format, which ties and
// quantises at its own bits (GlxContext.h). Elsewhere (Wayland, or X11 through EGL) SDL makes the context,
// asked for the same bits, which EGL ranks smallest first.
#include "platform/gl/GlWindowSystem.h"

#include "platform/gl/GlApi.h"
#include "platform/sdl/GlxContext.h"
#include "platform/sdl/SdlPlatform.h"

namespace vorask::gl {

GlContextHandle CreateGlContext(HWND handle, DepthStencilBits wanted, bool& clipControl, GlMessage& refusal,
                                std::string& why) {
    refusal = GlMessage::kNoContext;
    clipControl = false;
    SDL_Window* window = sdl::WindowOf(handle);
    if (window == nullptr) {
        why = "the window does not exist";
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, wanted.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, wanted.stencil);
    std::string glxWhy;
    SDL_GLContext context = sdl::CreateExactGlxContext(window, wanted.depth, wanted.stencil, glxWhy);
    // Where GLX has no configuration of those bits, SDL's nearest does: the device then draws into a
    // depth buffer of its own.
    if (context == nullptr) {
        context = SDL_GL_CreateContext(window);
        if (context == nullptr) {
            why = (glxWhy.empty() ? "" : glxWhy + "; ") + "SDL: " + SDL_GetError();
            return nullptr;
        }
    }
    if (epoxy_gl_version() < 33) {
        refusal = GlMessage::kOldOpenGl;
        why = "version " + std::to_string(epoxy_gl_version());
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    // Direct3D's clip space runs from 0 to w in depth; without this GL would expect -w to w. The upper-left
    // origin is for the rasterizer's ties on edges (glsl::ClipSpace).
    if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
        refusal = GlMessage::kNoClipControl;
        why.clear();
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    clipControl = true;
    return context;
}

void DestroyGlContext(GlContextHandle context) {
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

bool MakeGlContextCurrent(HWND handle, GlContextHandle context) {
    SDL_Window* window = sdl::WindowOf(handle);
    return window != nullptr && SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context)) == 0;
}

bool WindowExists(HWND handle) {
    return sdl::WindowOf(handle) != nullptr;
}

bool GetClientSize(HWND handle, int& width, int& height) {
    SDL_Window* window = sdl::WindowOf(handle);
    if (window == nullptr) {
        return false;
    }
    SDL_GetWindowSize(window, &width, &height);
    return true;
}

bool GetDrawableSize(HWND handle, int& width, int& height) {
    SDL_Window* window = sdl::WindowOf(handle);
    if (window == nullptr) {
        return false;
    }
    SDL_GL_GetDrawableSize(window, &width, &height);
    return true;
}

void SwapGlBuffers(HWND handle) {
    if (SDL_Window* window = sdl::WindowOf(handle)) {
        SDL_GL_SwapWindow(window);
    }
}

void SetSwapInterval(int interval) {
    SDL_GL_SetSwapInterval(interval);
}

int DisplayRefreshRate(HWND handle) {
    SDL_Window* window = sdl::WindowOf(handle);
    SDL_DisplayMode mode{};
    return window != nullptr && SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;
}

// Xvfb has no retrace to wait for, and a compositor may not wait either: the device paces itself.
bool SwapWaitsForTheDisplay() {
    return false;
}

} // namespace vorask::gl
