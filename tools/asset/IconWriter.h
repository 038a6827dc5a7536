// The program's icon: our picture (a lit blue sphere behind a translucent green one, as in the game) drawn
// at each size, and the .ico file that holds it in nine images: at 8 bits per pixel 256 (PNG), 48, 32 and
// 16, and at 32 bits per pixel 256 (PNG), 64, 48, 32 and 16.
#pragma once

#include <cstdint>
#include <vector>

namespace vorask::asset {

// The picture at size x size pixels, RGBA rows top-down.
std::vector<std::uint8_t> DrawIcon(int size);

std::vector<std::uint8_t> WriteIconFile();

// Whether the .ico holds a 32-bit image of this size (the sizes a desktop's icon theme is given).
bool IconHasSize(int size);
// The icon file's 32-bit image of that size alone, as a PNG file.
std::vector<std::uint8_t> WriteIconPng(int size);

} // namespace vorask::asset
