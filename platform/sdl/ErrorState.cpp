// The SDL layer's failures as last errors: SDL's own reason goes into the text FormatMessageA gives.
#include "platform/sdl/SdlPlatform.h"
#include "platform/subset/LastError.h"

namespace vorask::sdl {

void FailWithSdlError(const std::string& what) {
    FailWithLayerError(what + " (SDL: " + SDL_GetError() + ").\r\n");
}

} // namespace vorask::sdl
