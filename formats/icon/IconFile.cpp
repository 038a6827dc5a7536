/*
 * Lists the images of an icon file and turns its uncompressed DIB images into RGBA pixels. The
 * directory reader comes first: it proves that each entry's range lies inside the file and marks
 * PNG images by their signature. The decoder relies on that range, so it must get an entry
 * together with the same file bytes, and it refuses entries marked as PNG.
 */
#include "formats/icon/IconFile.h"

#include "formats/LittleEndian.h"

#include <algorithm>

namespace vorask::icon {

namespace {

std::uint32_t Get16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return Load16(bytes.data() + at);
}

std::uint32_t Get32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return Load32(bytes.data() + at);
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

} // namespace

Result<IconDirectory> ReadIconDirectory(std::span<const std::uint8_t> file) {
    if (file.size() < 6 || Get16(file, 0) != 0 || Get16(file, 2) != 1) {
        return Failure("not an icon file (no icon directory)", Location::AtByte(0));
    }
    const std::size_t count = Get16(file, 4);
    // The count comes from 16 bits, so this sum is at most 1048566 and cannot overflow.
    if (file.size() < 6 + 16 * count) {
        return Failure("the icon directory lists more entries than the file holds", Location::AtByte(4));
    }
    IconDirectory directory;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        IconEntry entry;
        entry.width = file[at] == 0 ? 256 : file[at];
        entry.height = file[at + 1] == 0 ? 256 : file[at + 1];
        // Kept only as the entry states it; DecodeDibImage goes by the bit count in the DIB's own
        // header.
        entry.bitCount = static_cast<int>(Get16(file, at + 6));
        entry.size = Get32(file, at + 8);
        entry.offset = Get32(file, at + 12);
        // The offset is tested first so that the subtraction cannot wrap: in a file of 100 bytes,
        // offset 90 with size 20 fails because 20 is more than 10. The minimum of 8 bytes keeps
        // the signature comparison below inside the file.
        if (entry.offset > file.size() || entry.size > file.size() - entry.offset || entry.size < 8) {
            return Failure("image " + std::to_string(i) + " lies outside the file", Location::AtByte(at + 8));
        }
        entry.png =
            std::equal(std::begin(kPngSignature), std::end(kPngSignature), file.begin() + entry.offset);
        directory.entries.push_back(entry);
    }
    return directory;
}

Result<std::vector<std::uint8_t>> DecodeDibImage(std::span<const std::uint8_t> file, const IconEntry& entry) {
    const std::span<const std::uint8_t> image = file.subspan(entry.offset, entry.size);
    if (entry.png || image.size() < 40 || Get32(image, 0) != 40) {
        return Failure("not a DIB image", Location::AtByte(entry.offset));
    }
    const auto width = static_cast<int>(Get32(image, 4));
    const auto doubledHeight = static_cast<int>(Get32(image, 8));
    const auto bits = static_cast<int>(Get16(image, 14));
    // Agreement with an entry from the directory also holds both sides to 1..256, so the int
    // arithmetic below cannot overflow. A 32 by 32 entry needs a header height of 64, colour rows
    // and mask rows together.
    if (width != entry.width || doubledHeight != 2 * entry.height || (bits != 8 && bits != 32) ||
        Get32(image, 16) != 0) {
        return Failure("a DIB whose header disagrees with its entry, or is not 8 or 32 bits uncompressed",
                       Location::AtByte(entry.offset));
    }
    const int height = entry.height;
    // At 8 bits, a colour count of 0 in the header means the full 256; at 32 bits there is no
    // palette to skip.
    const std::size_t paletteEntries = bits == 8 ? (Get32(image, 32) == 0 ? 256 : Get32(image, 32)) : 0;
    // Colour and mask rows are each padded to a multiple of 4 bytes: a width of 17 at 8 bits takes
    // 20 bytes of colour and 4 of mask.
    const std::size_t stride = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
    const std::size_t maskStride = static_cast<std::size_t>((width + 31) / 32 * 4);
    const std::size_t palette = 40;
    const std::size_t pixels = palette + 4 * paletteEntries;
    const std::size_t mask = pixels + stride * static_cast<std::size_t>(height);
    // The palette limit is tested first because a huge count could wrap the offsets where size_t
    // has 32 bits.
    if (paletteEntries > 256 || mask + maskStride * static_cast<std::size_t>(height) > image.size()) {
        return Failure("a DIB shorter than its pixels and mask", Location::AtByte(entry.offset));
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height) * 4);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(height - 1 - y); // rows are stored bottom-up
        for (int x = 0; x < width; ++x) {
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y * width + x)) * 4];
            // The leftmost pixel is the highest bit of its mask byte: x = 10 reads bit 5 of byte
            // 1.
            const bool transparent =
                (image[mask + row * maskStride + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
            if (bits == 32) {
                const std::size_t at = pixels + row * stride + static_cast<std::size_t>(x) * 4;
                // Stored order is blue, green, red, alpha. Alpha comes from the pixel here; the
                // mask bit decides it only at 8 bits.
                out[0] = image[at + 2];
                out[1] = image[at + 1];
                out[2] = image[at];
                out[3] = image[at + 3];
            } else {
                const std::size_t index = image[pixels + row * stride + static_cast<std::size_t>(x)];
                // A palette may have fewer than 256 colours; a larger index would take pixel bytes
                // for a colour.
                if (index >= paletteEntries) {
                    return Failure(
                        "a pixel names a colour beyond the palette",
                        Location::AtByte(entry.offset + pixels + row * stride + static_cast<std::size_t>(x)));
                }
                out[0] = image[palette + 4 * index + 2];
                out[1] = image[palette + 4 * index + 1];
                out[2] = image[palette + 4 * index];
                out[3] = transparent ? 0 : 255;
            }
        }
    }
    return rgba;
}

} // namespace vorask::icon
