// What the Direct3D 9 layer needs from the window system for a device window: a GL context on it, made
// current, the window's sizes, a swap, and the display's refresh rate. platform/sdl answers with SDL2 and
// desktop OpenGL 3.3 core (clip control required, as the layer's depth range needs it); platform/web with
// the page's canvas and WebGL 2. Everything runs on the thread that owns the windows.
//
// Contract: a window handle that does not name a live window makes every call fail (false, null, 0)
// without touching GL; a context is made current by CreateGlContext and by MakeGlContextCurrent only.
#pragma once

#include "platform/gl/GlLog.h"
#include "platform/subset/Win32Subset.h"

#include <string>

namespace vorask::gl {

using GlContextHandle = void*;

// The depth and stencil bits a device's back buffer asks of the window's framebuffer.
struct DepthStencilBits {
    int depth = 0;
    int stencil = 0;
};

// A context on the window, current on return; null when there can be none, with the layer's message for
// it (kNoContext, kOldOpenGl, kNoClipControl) and the details in why. The window's framebuffer gets
// exactly the bits wanted where the window system can give them, and the nearest it has otherwise.
// clipControl says whether the context has Direct3D's clip space, glClipControl(GL_UPPER_LEFT,
// GL_ZERO_TO_ONE) (glsl::GlslTarget): always on desktop GL, which refuses a context without it, and in
// the page where the browser offers EXT_clip_control.
GlContextHandle CreateGlContext(HWND window, DepthStencilBits wanted, bool& clipControl, GlMessage& refusal,
                                std::string& why);
void DestroyGlContext(GlContextHandle context);
bool MakeGlContextCurrent(HWND window, GlContextHandle context);

bool WindowExists(HWND window);
// Called by the window system, the other way round: the window is being destroyed. A device whose context
// is current on it makes it current again, through the checks above, before its next GL call.
void WindowGoing(HWND window);
// The client area in window units and the default framebuffer in pixels.
bool GetClientSize(HWND window, int& width, int& height);
bool GetDrawableSize(HWND window, int& width, int& height);

void SwapGlBuffers(HWND window);
// Swaps wait for the retrace (1) or not (0), where the window system can say.
void SetSwapInterval(int interval);
// The display's refresh rate in hertz; 0 when unknown.
int DisplayRefreshRate(HWND window);
// Whether a swap itself waits for the display (the page's animation frame), so the device needs no pacer.
bool SwapWaitsForTheDisplay();

} // namespace vorask::gl
