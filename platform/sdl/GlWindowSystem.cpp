// The Direct3D 9 layer's window system on SDL2: OpenGL 3.3 core contexts on SDL windows, through libepoxy,
// with Direct3D's clip space (glClipControl). On X11 the context is made with GLX for a framebuffer
// configuration with exactly the depth and stencil bits asked for: SDL asks GLX for at least those bits,
// and GLX ranks the deepest configuration first (Mesa gives 32 bits for 16), while a Direct3D depth format
// ties and quantises at its own bits. SDL then takes it as its own (on X11 an SDL_GLContext is the
// GLXContext), so making it current, swapping and deleting it go through SDL as for any of its contexts.
// Elsewhere (Wayland, or X11 through EGL) SDL makes the context, asked for the same bits, which EGL ranks
// smallest first.
#include "platform/gl/GlWindowSystem.h"

#include "platform/gl/GlApi.h"
#include "platform/sdl/SdlPlatform.h"

#include <SDL_syswm.h>
#include <epoxy/glx.h>

#include <cstring>

namespace vorask::gl {

namespace {

// The X11 display and window under an SDL window, when SDL drives it through X11 and GLX.
bool GlxWindowOf(SDL_Window* window, Display*& display, ::Window& drawable) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    if (const char* egl = SDL_GetHint(SDL_HINT_VIDEO_X11_FORCE_EGL);
        egl != nullptr && std::strcmp(egl, "1") == 0) {
        return false; // SDL gave the window an EGL surface of its own
    }
    display = info.info.x11.display;
    drawable = info.info.x11.window;
    return display != nullptr && drawable != 0;
}

int s_xError = 0;
int RecordXError(Display*, XErrorEvent* event) {
    s_xError = event->error_code;
    return 0;
}

// A GLX 3.3 core context for a configuration with exactly the depth and stencil bits asked for (one of
// the window's own visual first), current on the window; null, with why, when GLX has none.
GLXContext CreateGlxContext(Display* display, ::Window drawable, DepthStencilBits wanted, std::string& why) {
    const int screen = DefaultScreen(display);
    if (!epoxy_has_glx_extension(display, screen, "GLX_ARB_create_context_profile")) {
        why = "GLX cannot make core-profile contexts";
        return nullptr;
    }
    const int attributes[] = {GLX_X_RENDERABLE,
                              True,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_DOUBLEBUFFER,
                              True,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_DEPTH_SIZE,
                              wanted.depth,
                              GLX_STENCIL_SIZE,
                              wanted.stencil,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    XWindowAttributes window{};
    XGetWindowAttributes(display, drawable, &window);
    const auto visual = static_cast<int>(XVisualIDFromVisual(window.visual));
    GLXFBConfig chosen = nullptr;
    bool sameVisual = false;
    for (int i = 0; i < count && !sameVisual; ++i) {
        int depth = -1, stencil = -1, id = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &depth);
        glXGetFBConfigAttrib(display, configs[i], GLX_STENCIL_SIZE, &stencil);
        glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &id);
        if (depth == wanted.depth && stencil == wanted.stencil && (chosen == nullptr || id == visual)) {
            chosen = configs[i];
            sameVisual = id == visual;
        }
    }
    if (chosen == nullptr) {
        if (configs != nullptr) {
            XFree(configs);
        }
        why = "GLX has no configuration with " + std::to_string(wanted.depth) + " depth and " +
              std::to_string(wanted.stencil) + " stencil bits";
        return nullptr;
    }
    const int version[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB,    3,   GLX_CONTEXT_MINOR_VERSION_ARB, 3, GLX_CONTEXT_PROFILE_MASK_ARB,
        GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
    // A refusal arrives as an X error, which would end the process through Xlib's default handler.
    XSync(display, False);
    s_xError = 0;
    auto* previous = XSetErrorHandler(RecordXError);
    GLXContext context = glXCreateContextAttribsARB(display, chosen, nullptr, True, version);
    XSync(display, False);
    XSetErrorHandler(previous);
    XFree(configs);
    if (context == nullptr || s_xError != 0) {
        why = "GLX refused the context (X error " + std::to_string(s_xError) + ")";
        return nullptr;
    }
    return context;
}

} // namespace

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
    SDL_GLContext context = nullptr;
    Display* display = nullptr;
    ::Window drawable = 0;
    std::string glxWhy;
    if (GlxWindowOf(window, display, drawable)) {
        context = CreateGlxContext(display, drawable, wanted, glxWhy);
        if (context != nullptr && SDL_GL_MakeCurrent(window, context) != 0) {
            glXDestroyContext(display, static_cast<GLXContext>(context));
            context = nullptr;
            glxWhy = std::string("SDL: ") + SDL_GetError();
        }
    }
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
