// The Direct3D 9 device and the frame.
//
// Contract: Initialize creates the Direct3D object and one windowed device on the given window (its focus
// and device window: a back buffer of its client size, 32-bit colour, 16-bit depth, hardware vertex
// processing, presentation at the display's retrace), sets the depth test to LESSEQUAL with writes, and
// hands the device to the mesh and effect modules. Render clears to opaque black and depth 1, draws every
// renderable in one scene and presents; no result is examined and a lost device is not reset. ShutDown
// empties the render registry and the last-drawn reference, then releases the device and Direct3D; it may
// be called any number of times. All on the thread that created the window.
#pragma once

#include "platform/Direct3D9.h"

namespace vorask::Graphics {

extern HWND s_renderingWindow;
extern IDirect3D9* s_direct3D;
extern IDirect3DDevice9* s_device;

// True when the device exists and the mesh and effect modules have it; false with nothing left allocated.
bool Initialize(HWND window);

// One frame. Only between a successful Initialize and ShutDown.
void Render();

// Always true. Also clears the mesh and effect modules' copies of the device, so nothing can reach the
// device once it has been released.
bool ShutDown();

} // namespace vorask::Graphics
