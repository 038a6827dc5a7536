// Windows .ico files: a 6-byte directory, 16-byte entries, then each image as a PNG file or as a DIB
// (BITMAPINFOHEADER with the height doubled, a palette at 8 bits or fewer, the colour rows bottom-up, then
// a 1-bit AND mask where 1 is transparent). The reader checks every size and offset against the file.
#pragma once

#include "formats/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorask::icon {

struct IconEntry {
    int width = 0; // 256 where the entry says 0
    int height = 0;
    int bitCount = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    bool png = false; // the image is a PNG file rather than a DIB
};

struct IconDirectory {
    std::vector<IconEntry> entries;
};

// The directory; refused when the file is not an icon or an entry lies outside it.
Result<IconDirectory> ReadIconDirectory(std::span<const std::uint8_t> file);

// A DIB entry (8 or 32 bits per pixel) as RGBA rows top-down; refused for anything else.
Result<std::vector<std::uint8_t>> DecodeDibImage(std::span<const std::uint8_t> file, const IconEntry& entry);

} // namespace vorask::icon
