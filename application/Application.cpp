/*
 * Start-up takes the window class, the window and graphics in that order and gives back the
 * earlier ones when a later one fails. Each pass of the loop then handles one message or runs one
 * frame. Once it ends, teardown starts with the window.
 */
#include "application/Application.h"

#include "application/Scene.h"
#include "application/window/MainWindow.h"
#include "graphics/Device.h"
#include "graphics/Teardown.h"
#include "scene/Controller.h"

#include <cstdint>

namespace vorask {

bool InitializeApplication(HINSTANCE instance, int showCommand) {
    if (RegisterMainWindowClass(instance) == 0) {
        return false;
    }
    s_mainWindow = CreateMainWindow(instance, showCommand);
    if (s_mainWindow == nullptr) {
        UnregisterMainWindowClass(instance);
        return false;
    }
    if (!Graphics::Initialize(s_mainWindow)) {
        DestroyMainWindow();
        UnregisterMainWindowClass(instance);
        return false;
    }
    return true;
}

int RunGame(HINSTANCE instance) {
    BuildScene();
    int exitCode = 0;
    const bool loopOk = RunMessageLoop(exitCode);
    // The exit code is already taken, so the quit message with code 0 posted during destruction
    // cannot replace a 1 from Escape.
    DestroyMainWindow();
    UnregisterMainWindowClass(instance);
    Graphics::ReleaseScene();
    return loopOk ? exitCode : -1;
}

bool RunMessageLoop(int& exitCode) {
    // Zeroed so that the loop test reads a defined value when the queue is empty on the first
    // pass.
    MSG message{};
    do {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            UpdateControllers();
            Graphics::Render();
        }
    } while (message.message != WM_QUIT);
    exitCode = static_cast<int>(static_cast<std::uint32_t>(message.wParam));
    return true;
}

} // namespace vorask
