// The program's entry point. The window, the device and the scene are not built yet: the program starts
// and ends at once with exit code 0.
#include "platform/Win32.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previousInstance*/, LPSTR /*commandLine*/,
                   int /*showCommand*/) {
    return 0;
}
