// The presented frames of a page that keeps them (the web layer stores each one's pixels in
// Module.lastFrame when Module.keepFrames is set), for the drawing tests that run in the browser.
#include <emscripten.h>

// clang-format off
EM_JS(void, KeepFrames, (), {
    Module.keepFrames = true;
});

EM_JS(int, KeptPixel, (int x, int y), {
    const frame = Module.lastFrame;
    if (!frame || x < 0 || y < 0 || x >= frame.width || y >= frame.height) return -1;
    const at = ((frame.height - 1 - y) * frame.width + x) * 4; // GL's rows run bottom up
    return (frame.pixels[at] << 16) | (frame.pixels[at + 1] << 8) | frame.pixels[at + 2];
});
// clang-format on
