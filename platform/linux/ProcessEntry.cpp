// The process entry point of the Linux build: hands control to the program's WinMain the way the Windows
// loader does, with an instance handle, no previous instance, the command line and SW_SHOWDEFAULT.
#include "platform/Win32.h"

#include <string>

namespace {

// The one module of the process; its address serves as the instance handle, which only has to be unique.
char s_module;

} // namespace

int main(int argumentCount, char** arguments) {
    std::string commandLine;
    for (int i = 1; i < argumentCount; ++i) {
        commandLine += (i > 1 ? " " : "") + std::string(arguments[i]);
    }
    auto* instance = reinterpret_cast<HINSTANCE>(&s_module);
    // WinMain's int result becomes the exit status; the shell sees its low 8 bits (-1 arrives as 255).
    return WinMain(instance, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
