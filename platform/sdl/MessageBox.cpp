// MessageBoxA on SDL's message box, placed as a window manager would (BoxPlacement); on standard error
// when no box can be shown.
#include "platform/sdl/SdlPlatform.h"

#include <cstdio>
#include <string>

using namespace vorask::sdl;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const char* title = caption ? caption : "Error"; // Windows' title for a box without a caption
    const char* message = text ? text : "";
    const bool yesNo = (type & 0xF) == MB_YESNO;

    // Enter chooses the first button, as Windows' default button; a Yes/No box has no Escape answer.
    const SDL_MessageBoxButtonData okButtons[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"}};
    const SDL_MessageBoxButtonData yesNoButtons[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                                                     {0, IDNO, "No"}};
    Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    flags |= (type & MB_ICONERROR) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    const SDL_MessageBoxData box{
        flags, WindowOf(owner), title, message, yesNo ? 2 : 1, yesNo ? yesNoButtons : okButtons, nullptr};
    int button = 0;
    int shown = -1;
    // Only on a display SDL's video runs on: elsewhere SDL would try a helper program (zenity), which
    // without a display ends as if the box had been closed, and the text would reach nobody.
    const DWORD lastError = GetLastError();
    if (EnsureVideo()) {
        const BoxPlacement placement(box.window);
        shown = SDL_ShowMessageBox(&box, &button);
    }
    SetLastError(lastError);
    if (shown == 0) {
        // A box closed without a button (by a window manager) answers as Escape would: No, or OK.
        return button > 0 ? button : (yesNo ? IDNO : IDOK);
    }

    // No display to show it on: the text still reaches the user. An OK box then counts as read; a
    // question cannot be answered, so it fails as MessageBoxA does when it cannot show a box.
    std::fprintf(stderr, "%s: %s%s", title, message,
                 message[0] != '\0' && message[std::char_traits<char>::length(message) - 1] == '\n' ? ""
                                                                                                    : "\n");
    std::fflush(stderr);
    if (yesNo) {
        FailWithSdlError("The question could not be shown");
        return 0;
    }
    return IDOK;
}
