// PeekMessageA, TranslateMessage, DispatchMessageA and PostQuitMessage for the real layers (SDL, web),
// defined once in MessageLoop.cpp over one Win32MessageQueue. What differs between the layers is asked of
// the layer through the three functions below, which each real layer defines.
#pragma once

#include "platform/subset/Win32MessageQueue.h"
#include "platform/subset/Win32Subset.h"

namespace vorask {

// Moves the input the window system has gathered (keys, close requests) into the queue as the messages
// Windows would post for them. Called only when nothing posted earlier waits, as Windows orders input.
void PumpLayerInput(Win32MessageQueue& queue);

bool LayerWindowExists(HWND window);

// Calls the window's procedure, as Windows does when it sends a message.
LRESULT LayerSendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace vorask
