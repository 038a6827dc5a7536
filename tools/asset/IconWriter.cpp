/*
 * Draws the icon from formulas and encodes it without any source image. PictureAt layers two
 * Spheres with Over, DrawIcon averages many such points into each RGBA pixel, and the result goes
 * through RgbaPng, PalettePng or Dib before WriteIconFile joins the images under one directory.
 * Palette and PaletteIndex must agree on the order of the colour cube, since one writes the table
 * and the other computes positions in it. Alpha below 128 counts as transparent both in the
 * palette images and in the DIB mask.
 */
#include "tools/asset/IconWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace vorask::asset {

namespace {

// Shared by WriteIconFile, which writes the 32-bit images in this order, and IconHasSize, so the
// two cannot disagree about which sizes exist.
constexpr int kTrueColourSizes[] = {256, 64, 48, 32, 16};

// Colour is not multiplied by alpha, and the default value is fully transparent. Over and DrawIcon
// both weight by alpha themselves.
struct Pixel {
    float r = 0, g = 0, b = 0, a = 0;
};

// Porter-Duff "over" of a colour with coverage alpha onto what is below.
Pixel Over(const Pixel& top, const Pixel& below) {
    const float a = top.a + below.a * (1 - top.a);
    // Both layers are transparent here, and mix would divide by zero.
    if (a <= 0) {
        return {};
    }
    // With top alpha 0.7 over an opaque layer, a is 1 and the result is 0.7 of the top colour plus
    // 0.3 of the one below.
    const auto mix = [&](float t, float u) { return (t * top.a + u * below.a * (1 - top.a)) / a; };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), a};
}

// A lit sphere's colour at (x, y) in its own unit disc, or nothing outside it.
Pixel Sphere(float x, float y, float red, float green, float blue, float alpha) {
    const float distance = x * x + y * y;
    if (distance > 1) {
        return {};
    }
    // The height of the unit sphere above this point; distance is the squared distance, so no root
    // was needed before this one.
    const float z = std::sqrt(1 - distance);
    // y grows downwards in the picture but upwards in the lighting, hence the sign change.
    const float nx = x, ny = -y;
    // The dot product with a light direction of very nearly unit length, pointing to the upper
    // left and towards the viewer. Parts facing away get 0 rather than negative light.
    const float diffuse = std::max(0.0f, (-0.35f * nx + 0.55f * ny + 0.76f * z) / 1.0f);
    // The constant part keeps the unlit side from going black; together the two parts reach 1 in
    // full light.
    const float light = 0.22f + 0.78f * diffuse;
    // The high power keeps the highlight small: a diffuse of 0.9 adds only about 0.05, against 0.6
    // at full light. The sum can exceed 1, so each channel is capped below.
    const float highlight = std::pow(std::max(0.0f, diffuse), 24.0f) * 0.6f;
    return {std::min(1.0f, red * light + highlight), std::min(1.0f, green * light + highlight),
            std::min(1.0f, blue * light + highlight), alpha};
}

// The picture at a point of the unit square (0..1 across and down).
Pixel PictureAt(float u, float v) {
    Pixel pixel;
    // Subtracting the centre and dividing by the radius maps the sphere to its unit disc, so this
    // one spans u from 0.04 to 0.76. The order matters: the translucent sphere has to be laid over
    // the opaque one.
    pixel = Over(Sphere((u - 0.40f) / 0.36f, (v - 0.45f) / 0.36f, 0.2f, 0.35f, 1.0f, 1.0f), pixel);
    pixel = Over(Sphere((u - 0.70f) / 0.24f, (v - 0.66f) / 0.24f, 0.25f, 1.0f, 0.35f, 0.7f), pixel);
    return pixel;
}

std::uint8_t Byte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

// Low byte first, as the ICO and DIB fields need; bits above the sixteenth are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// PNG stores its integers high byte first, unlike the ICO and DIB fields.
void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The 8-bit palette: index 0 is transparent, then a 6 x 7 x 6 colour cube.
constexpr int kRedLevels = 6, kGreenLevels = 7, kBlueLevels = 6;

std::array<std::array<std::uint8_t, 3>, 256> Palette() {
    std::array<std::array<std::uint8_t, 3>, 256> palette{};
    // Starting at 1 keeps entry 0 for transparent pixels. The cube fills 1 to 252, and 253 to 255
    // stay black and unused. Blue varies fastest, which PaletteIndex relies on.
    int index = 1;
    for (int r = 0; r < kRedLevels; ++r) {
        for (int g = 0; g < kGreenLevels; ++g) {
            for (int b = 0; b < kBlueLevels; ++b) {
                palette[static_cast<std::size_t>(index++)] = {
                    static_cast<std::uint8_t>(r * 255 / (kRedLevels - 1)),
                    static_cast<std::uint8_t>(g * 255 / (kGreenLevels - 1)),
                    static_cast<std::uint8_t>(b * 255 / (kBlueLevels - 1))};
            }
        }
    }
    return palette;
}

// The palette colour of a pixel, ordered-dithered (4 x 4 Bayer) so gradients keep their shape in 8 bits.
std::uint8_t PaletteIndex(const std::uint8_t* rgba, int x, int y) {
    if (rgba[3] < 128) {
        return 0;
    }
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const int threshold = kBayer[y % 4][x % 4] * 16 + 8; // 8 .. 248 of 256
    // The threshold decides whether a value between two levels goes up. With 6 levels, 128 lies at
    // about 2.51: threshold 8 gives 2 and 248 gives 3. Values 0 and 255 give the lowest and
    // highest level at every threshold, so flat black and full colour are not dithered.
    const auto level = [threshold](std::uint8_t value, int levels) {
        return std::min(levels - 1, (value * (levels - 1) * 256 + threshold * 255) / (255 * 256));
    };
    // Mirrors the loop order in Palette: levels 1, 2, 3 give 1 + (1 * 7 + 2) * 6 + 3 = 58.
    return static_cast<std::uint8_t>(
        1 + (level(rgba[0], kRedLevels) * kGreenLevels + level(rgba[1], kGreenLevels)) * kBlueLevels +
        level(rgba[2], kBlueLevels));
}

// The CRC-32 that PNG uses, one bit at a time. The inversion at both ends lets a previous result
// be passed as crc to continue over more data.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction gives all ones when the low bit is set and 0 otherwise, so the
            // polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

void PngChunk(std::vector<std::uint8_t>& png, const char type[4], const std::vector<std::uint8_t>& data) {
    PutBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written: a chunk's CRC covers its type and data but not its
    // length, and the length counts the data alone.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBigEndian32(png, Crc32(png.data() + start, png.size() - start));
}

// A palette PNG (colour type 3) with index 0 transparent: stb writes only direct-colour PNGs.
std::vector<std::uint8_t> PalettePng(const std::vector<std::uint8_t>& rgba, int size) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    PutBigEndian32(header, static_cast<std::uint32_t>(size));
    PutBigEndian32(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 3, 0, 0, 0}); // 8 bits, palette, deflate, no filter choice, no interlace
    PngChunk(png, "IHDR", header);
    std::vector<std::uint8_t> palette;
    for (const auto& colour : Palette()) {
        palette.insert(palette.end(), colour.begin(), colour.end());
    }
    PngChunk(png, "PLTE", palette);
    // One entry is enough: it makes index 0 transparent, and palette entries without one are
    // opaque. PNG requires this chunk after PLTE and before IDAT.
    PngChunk(png, "tRNS", {0});
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < size; ++y) {
        rows.push_back(0); // filter: none
        for (int x = 0; x < size; ++x) {
            rows.push_back(PaletteIndex(&rgba[static_cast<std::size_t>(y * size + x) * 4], x, y));
        }
    }
    int length = 0;
    unsigned char* compressed = stbi_zlib_compress(rows.data(), static_cast<int>(rows.size()), &length, 9);
    PngChunk(png, "IDAT", std::vector<std::uint8_t>(compressed, compressed + length));
    // stb allocates with malloc unless told otherwise, so the buffer is released with free once
    // PngChunk has copied it. RgbaPng does the same.
    std::free(compressed);
    PngChunk(png, "IEND", {});
    return png;
}

std::vector<std::uint8_t> RgbaPng(const std::vector<std::uint8_t>& rgba, int size) {
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba.data(), size * 4, size, size, 4, &length);
    std::vector<std::uint8_t> bytes(png, png + length);
    std::free(png);
    return bytes;
}

// A DIB: header with the height doubled, palette at 8 bits, colour rows and AND mask bottom-up.
std::vector<std::uint8_t> Dib(const std::vector<std::uint8_t>& rgba, int size, int bits) {
    // Rows are padded to whole 32-bit units. A 48-pixel mask row needs 6 bytes and takes 8.
    const std::size_t stride = static_cast<std::size_t>((size * bits + 31) / 32 * 4);
    const std::size_t maskStride = static_cast<std::size_t>((size + 31) / 32 * 4);
    std::vector<std::uint8_t> dib;
    Put32(dib, 40);
    Put32(dib, static_cast<std::uint32_t>(size));
    // The height counts the colour rows and the mask rows together, which is why it is twice the
    // picture's.
    Put32(dib, static_cast<std::uint32_t>(2 * size));
    Put16(dib, 1);
    Put16(dib, static_cast<std::uint32_t>(bits));
    Put32(dib, 0); // BI_RGB
    Put32(dib, static_cast<std::uint32_t>((stride + maskStride) * static_cast<std::size_t>(size)));
    Put32(dib, 0);
    Put32(dib, 0);
    Put32(dib, bits == 8 ? 256 : 0);
    Put32(dib, 0);
    if (bits == 8) {
        for (const auto& colour : Palette()) {
            dib.insert(dib.end(), {colour[2], colour[1], colour[0], 0}); // RGBQUAD: blue, green, red, 0
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        const std::size_t rowStart = dib.size();
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &rgba[static_cast<std::size_t>(y * size + x) * 4];
            if (bits == 32) {
                dib.insert(dib.end(), {p[2], p[1], p[0], p[3]});
            } else {
                dib.push_back(PaletteIndex(p, x, y));
            }
        }
        dib.resize(rowStart + stride, 0);
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(maskStride, 0);
        for (int x = 0; x < size; ++x) {
            // A set mask bit means transparent, and the leftmost pixel is the highest bit: x = 10
            // sets 0x20 in byte 1.
            if (rgba[static_cast<std::size_t>(y * size + x) * 4 + 3] < 128) {
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
        dib.insert(dib.end(), row.begin(), row.end());
    }
    return dib;
}

} // namespace

std::vector<std::uint8_t> DrawIcon(int size) {
    constexpr int kSamples = 4; // per axis, for smooth edges at every size
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Pixel sum;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples lie at the centres of a 4 x 4 grid inside the pixel, at 1/8, 3/8,
                    // 5/8 and 7/8 of its width and height.
                    const Pixel p = PictureAt((x + (sx + 0.5f) / kSamples) / static_cast<float>(size),
                                              (y + (sy + 0.5f) / kSamples) / static_cast<float>(size));
                    // Colours are weighted by alpha so that transparent samples, which are black,
                    // do not darken the edges.
                    sum.r += p.r * p.a;
                    sum.g += p.g * p.a;
                    sum.b += p.b * p.a;
                    sum.a += p.a;
                }
            }
            std::uint8_t* out = &rgba[static_cast<std::size_t>(y * size + x) * 4];
            // Alpha is averaged over all 16 samples, but colour is divided by the alpha sum. With
            // 4 opaque samples of 16, alpha becomes 64 and the colour stays undimmed.
            const float coverage = sum.a / (kSamples * kSamples);
            out[0] = Byte(sum.a > 0 ? sum.r / sum.a : 0);
            out[1] = Byte(sum.a > 0 ? sum.g / sum.a : 0);
            out[2] = Byte(sum.a > 0 ? sum.b / sum.a : 0);
            out[3] = Byte(coverage);
        }
    }
    return rgba;
}

bool IconHasSize(int size) {
    return std::find(std::begin(kTrueColourSizes), std::end(kTrueColourSizes), size) !=
           std::end(kTrueColourSizes);
}

// Takes any positive size and does not consult IconHasSize. Below 256 the .ico stores the same
// pixels as a DIB, so only the picture matches there, not the bytes.
std::vector<std::uint8_t> WriteIconPng(int size) {
    return RgbaPng(DrawIcon(size), size);
}

std::vector<std::uint8_t> WriteIconFile() {
    struct Image {
        int size;
        int bits;
        std::vector<std::uint8_t> data;
    };
    std::vector<Image> images;
    for (int size : {256, 48, 32, 16}) {
        const auto picture = DrawIcon(size);
        images.push_back({size, 8, size == 256 ? PalettePng(picture, size) : Dib(picture, size, 8)});
    }
    for (int size : kTrueColourSizes) {
        const auto picture = DrawIcon(size);
        images.push_back({size, 32, size == 256 ? RgbaPng(picture, size) : Dib(picture, size, 32)});
    }
    std::vector<std::uint8_t> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, static_cast<std::uint32_t>(images.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image: 150 for nine
    // images. Each entry then moves the offset on by its own size, so the data loop below must
    // keep the same order.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const Image& image : images) {
        // The width and height fields are one byte each, and the format uses 0 for 256.
        file.push_back(static_cast<std::uint8_t>(image.size == 256 ? 0 : image.size));
        file.push_back(static_cast<std::uint8_t>(image.size == 256 ? 0 : image.size));
        file.push_back(0); // colour count: 0 for 256 colours or more
        file.push_back(0);
        Put16(file, 1);
        Put16(file, static_cast<std::uint32_t>(image.bits));
        Put32(file, static_cast<std::uint32_t>(image.data.size()));
        Put32(file, offset);
        offset += static_cast<std::uint32_t>(image.data.size());
    }
    for (const Image& image : images) {
        file.insert(file.end(), image.data.begin(), image.data.end());
    }
    return file;
}

} // namespace vorask::asset
