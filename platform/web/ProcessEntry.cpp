// The process entry point of the web build: hands control to the program's WinMain as the Windows loader
// does, then tells the page that the program ended and with which status (the page says it, and on the
// console).
#include "platform/Win32.h"

#include <emscripten.h>

namespace {

char s_module; // its address serves as the instance handle, which only has to be unique

// clang-format off
EM_JS(void, ReportExit, (int status), {
    Module.toPage({what: 'exit', status: status});
});
// clang-format on

} // namespace

int main() {
    char commandLine[] = "";
    const int status = WinMain(reinterpret_cast<HINSTANCE>(&s_module), nullptr, commandLine, SW_SHOWDEFAULT);
    ReportExit(status);
    return status;
}
