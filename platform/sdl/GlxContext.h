// An OpenGL 3.3 core context on an SDL window whose framebuffer has exactly the depth and stencil bits
// asked for. SDL asks GLX for at least those bits, and GLX ranks the deepest configuration first (Mesa gives
// 32 bits for 16), while a program that asks for 16 bits ties and quantises depth at 16. So on X11 through
// GLX the context is made here, for a configuration of exactly those bits (one of the window's own visual
// first), and SDL takes it as its own: on X11 an SDL_GLContext is the GLXContext, so making it current,
// swapping and deleting it go through SDL as for any of its contexts.
//
// Contract: the context returned is current on the window; null, with why (empty where the window is not
// an X11 window drawn through GLX), when there is none, and the caller may then ask SDL for its nearest.
#pragma once

#include <SDL.h>

#include <string>

namespace vorask::sdl {

SDL_GLContext CreateExactGlxContext(SDL_Window* window, int depthBits, int stencilBits, std::string& why);

} // namespace vorask::sdl
