// Win32: the window, message, keyboard, timer and error-text services the system calls.
//
// Contract: system code includes this header, never <windows.h> directly, and calls the services by their
// Win32 names (narrow "A" forms, zero-terminated byte strings). On Windows the names come from the SDK.
// Elsewhere they are our own declarations of exactly the subset the program uses, with Windows' values;
// which implementation answers them is chosen when the executable or test is linked:
//   - vorask_platform      the real program (on Linux: the SDL2 layer),
//   - vorask_platform_fake a recorder with scripted answers, for unit tests (platform/fake/FakePlatform.h).
// All services are called from the one thread that owns the main window.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "platform/subset/Win32Subset.h"
#endif
