// Direct3D 9 and D3DX 9: the device, its state, buffers, shaders and the shader constant table.
//
// Contract: system code includes this header, never <d3d9.h> or <d3dx9.h> directly. On Windows it is the
// SDK (d3d9.dll, d3dx9_43.dll). Elsewhere it is our own declaration of the interfaces the program uses:
// abstract classes with only the methods the system calls plus AddRef/Release, and the constants with
// Direct3D 9's values. The implementation is chosen at link time, as for platform/Win32.h.
// A call fails when it returns a negative HRESULT. Every object is used from the thread that made the device.
#pragma once

#include "platform/Win32.h"

#if defined(_WIN32)
#include <d3d9.h>
#include <d3dx9.h>
#else
#include "platform/subset/Direct3D9Subset.h"
#endif
