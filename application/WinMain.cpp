// The program's entry point, called by the Windows runtime or, on Linux, by the platform layer's main.
#include "application/Application.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previousInstance*/, LPSTR /*commandLine*/,
                   int showCommand) {
    if (!vorask::InitializeApplication(instance, showCommand)) {
        return -1;
    }
    return vorask::RunGame(instance);
}
