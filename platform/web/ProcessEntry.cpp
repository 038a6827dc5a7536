// The process entry point of the web build: hands control to the program's WinMain as the Windows loader
// does, then says on the page, and on the console, that the program ended and with which status.
#include "platform/Win32.h"

#include <emscripten.h>

namespace {

char s_module; // its address serves as the instance handle, which only has to be unique

// clang-format off
EM_JS(void, ReportExit, (int status), {
    const text = 'The program ended with exit status ' + status + '.';
    console.log(text);
    const line = document.getElementById('status');
    if (line) {
        line.textContent = text;
        line.dataset.exitStatus = String(status);
    }
});
// clang-format on

} // namespace

int main() {
    char commandLine[] = "";
    const int status = WinMain(reinterpret_cast<HINSTANCE>(&s_module), nullptr, commandLine, SW_SHOWDEFAULT);
    ReportExit(status);
    return status;
}
