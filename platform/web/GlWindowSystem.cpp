// The Direct3D 9 layer's window system in the program's worker: a WebGL 2 context on the canvas the page
// handed over (an OffscreenCanvas). After a swap the message loop hands the browser control until the
// worker's next animation frame (GiveThePageItsTurn), which shows what was drawn and paces the frames to the
// display, so the program never spins a core.
#include "platform/gl/GlWindowSystem.h"

#include "platform/gl/GlApi.h"
#include "platform/web/WebPlatform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>

namespace vorask::gl {

namespace {

bool s_presented = false; // a frame was presented since the page's last turn

// clang-format off
EM_JS(void, FramePresented, (), {
    Module.framesPresented = (Module.framesPresented || 0) + 1; // for whoever measures the frame rate
    // A page that asks keeps each presented frame's pixels (the drawing tests read them back); the
    // drawing buffer itself is cleared once the browser has shown it.
    if (Module.keepFrames) {
        const width = GLctx.drawingBufferWidth, height = GLctx.drawingBufferHeight;
        const pixels = new Uint8Array(width * height * 4);
        GLctx.bindFramebuffer(GLctx.READ_FRAMEBUFFER, null);
        GLctx.readPixels(0, 0, width, height, GLctx.RGBA, GLctx.UNSIGNED_BYTE, pixels);
        Module.lastFrame = {width: width, height: height, pixels: pixels};
    }
});
EM_ASYNC_JS(void, WaitForAnimationFrame, (), {
    await new Promise((resolve) => requestAnimationFrame(resolve));
});
// Direct3D's clip space on the current context, where the browser offers EXT_clip_control (emscripten's GL
// bindings predate it); 0 where it does not.
EM_JS(int, UseDirect3DClipSpace, (), {
    const clipControl = GLctx.getExtension('EXT_clip_control');
    if (!clipControl) {
        return 0;
    }
    clipControl.clipControlEXT(clipControl.UPPER_LEFT_EXT, clipControl.ZERO_TO_ONE_EXT);
    return 1;
});
// A WebGL 2 context on the program's canvas: its handle, or 0 where the browser gives none.
// (emscripten's own creation looks the canvas up in the page's document, which a worker has not.)
EM_JS(int, CreateCanvasContext, (int depth, int stencil), {
    if (!Module.canvas) {
        return 0;
    }
    const handle = GL.createContext(Module.canvas, {
        majorVersion: 2, minorVersion: 0,
        alpha: false, // the back buffer is X8R8G8B8: the page must not show through it
        depth: !!depth, stencil: !!stencil, antialias: false, premultipliedAlpha: true,
        preserveDrawingBuffer: false, powerPreference: 'default', failIfMajorPerformanceCaveat: false,
        enableExtensionsByDefault: true,
    });
    return handle || 0;
});
// clang-format on

} // namespace

GlContextHandle CreateGlContext(HWND window, DepthStencilBits wanted, bool& clipControl, GlMessage& refusal,
                                std::string& why) {
    refusal = GlMessage::kNoContext;
    clipControl = false;
    if (!web::IsWindow(window)) {
        why = "the window does not exist";
        return nullptr;
    }
    // The browser gives 24 depth bits or none, and 8 stencil bits or none.
    const auto context = static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(
        CreateCanvasContext(wanted.depth > 0, wanted.stencil > 0));
    if (context <= 0) {
        why = "the browser offers no WebGL 2";
        return nullptr;
    }
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        emscripten_webgl_destroy_context(context);
        why = "the WebGL 2 context could not be made current";
        return nullptr;
    }
    clipControl = UseDirect3DClipSpace();
    return reinterpret_cast<GlContextHandle>(static_cast<std::intptr_t>(context));
}

void DestroyGlContext(GlContextHandle context) {
    emscripten_webgl_destroy_context(
        static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<std::intptr_t>(context)));
}

bool MakeGlContextCurrent(HWND window, GlContextHandle context) {
    return web::IsWindow(window) &&
           emscripten_webgl_make_context_current(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(
               reinterpret_cast<std::intptr_t>(context))) == EMSCRIPTEN_RESULT_SUCCESS;
}

bool WindowExists(HWND window) {
    return web::IsWindow(window);
}

bool GetClientSize(HWND window, int& width, int& height) {
    return GetDrawableSize(window, width, height);
}

bool GetDrawableSize(HWND window, int& width, int& height) {
    if (!web::IsWindow(window)) {
        return false;
    }
    web::CanvasSize(width, height);
    return true;
}

void SwapGlBuffers(HWND /*window*/) {
    FramePresented();
    s_presented = true;
}

void SetSwapInterval(int /*interval*/) {}

int DisplayRefreshRate(HWND /*window*/) {
    return 0;
}

bool SwapWaitsForTheDisplay() {
    return true;
}

} // namespace vorask::gl

namespace vorask::web {

void GiveThePageItsTurn() {
    if (gl::s_presented) {
        gl::s_presented = false;
        gl::WaitForAnimationFrame();
    }
}

} // namespace vorask::web
