/*
 * Makes a GLX context by hand for a window SDL already created, and hands it back as an SDL
 * context. The window's X11 display and drawable are taken from SDL first; a configuration is then
 * picked and a context created on them, and last SDL makes it current. X reports a refused context
 * through an error handler rather than a return value, so a file-level variable carries the error
 * code from the handler to the creating code. Failures come back as null, with the reason in a
 * string the caller owns.
 */
#include "platform/sdl/GlxContext.h"

#include <SDL_syswm.h>
#include <epoxy/glx.h>

#include <cstring>

namespace vorask::sdl {

namespace {

// The X11 display and window under an SDL window, when SDL drives it through X11 and GLX.
bool GlxWindowOf(SDL_Window* window, Display*& display, ::Window& drawable) {
    // SDL reads the version to know which layout of the structure the caller was built with, so it
    // must be filled in before the query.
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

// An Xlib error handler gets no user pointer, so the code is left here; it must be zeroed before
// each use.
int s_xError = 0;
int RecordXError(Display*, XErrorEvent* event) {
    s_xError = event->error_code;
    return 0;
}

// A GLX 3.3 core context for a configuration with exactly the depth and stencil bits asked for (one of
// the window's own visual first), current on the window; null, with why, when GLX has none.
GLXContext CreateGlxContext(Display* display, ::Window drawable, int depthBits, int stencilBits,
                            std::string& why) {
    const int screen = DefaultScreen(display);
    // The extension supplies glXCreateContextAttribsARB, so this test has to come before that
    // call.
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
                              depthBits,
                              GLX_STENCIL_SIZE,
                              stencilBits,
                              None};
    int count = 0;
    // GLX treats the colour, depth and stencil sizes as minimums, so deeper configurations come
    // back too and the loop below compares for equality.
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    XWindowAttributes window{};
    XGetWindowAttributes(display, drawable, &window);
    const auto visual = static_cast<int>(XVisualIDFromVisual(window.visual));
    GLXFBConfig chosen = nullptr;
    bool sameVisual = false;
    for (int i = 0; i < count && !sameVisual; ++i) {
        // Starting at -1 keeps a failed query from matching a request for 0 bits.
        int depth = -1, stencil = -1, id = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &depth);
        glXGetFBConfigAttrib(display, configs[i], GLX_STENCIL_SIZE, &stencil);
        glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &id);
        // The first exact match is kept and only one with the window's visual replaces it, which
        // also ends the loop. Asked for 16 and 0, a list of 32/0, 16/0 on another visual and 16/0
        // on the window's visual skips the first, takes the second, then settles on the third.
        if (depth == depthBits && stencil == stencilBits && (chosen == nullptr || id == visual)) {
            chosen = configs[i];
            sameVisual = id == visual;
        }
    }
    if (chosen == nullptr) {
        if (configs != nullptr) {
            XFree(configs);
        }
        why = "GLX has no configuration with " + std::to_string(depthBits) + " depth and " +
              std::to_string(stencilBits) + " stencil bits";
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
    // Requests are buffered and errors arrive later; waiting for the server here brings them in
    // while RecordXError is still installed.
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

SDL_GLContext CreateExactGlxContext(SDL_Window* window, int depthBits, int stencilBits, std::string& why) {
    Display* display = nullptr;
    ::Window drawable = 0;
    // This path leaves why untouched, so it is empty only if the caller passed it empty.
    if (!GlxWindowOf(window, display, drawable)) {
        return nullptr;
    }
    GLXContext context = CreateGlxContext(display, drawable, depthBits, stencilBits, why);
    if (context != nullptr && SDL_GL_MakeCurrent(window, context) != 0) {
        glXDestroyContext(display, context);
        why = std::string("SDL: ") + SDL_GetError();
        return nullptr;
    }
    return context;
}

} // namespace vorask::sdl
