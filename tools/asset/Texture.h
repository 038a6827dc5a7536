// Base-colour textures for baking into vertex colours: decoding an image file (PNG, JPEG, TGA, BMP and the
// other formats stb_image reads) with its size bounded before any pixel is decoded, and bilinear sampling
// with the material's wrap modes.
//
// Contract: DecodeTexture refuses an image wider or taller than kMaxTextureSide or of more than
// kMaxTexturePixels pixels from its header alone, and any file stb_image cannot decode, with the reason.
// Sample takes texture coordinates as assimp gives them (v = 0 at the image's bottom row) and returns the
// colour at that point, each channel 0 to 1; texel centres are at (i + 0.5) / width.
#pragma once

#include "formats/Result.h"
#include "tools/asset/Lighting.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vorask::asset {

inline constexpr int kMaxTextureSide = 16384;
inline constexpr std::uint64_t kMaxTexturePixels = std::uint64_t{64} << 20; // 256 MiB of RGBA

// What a texture does outside 0..1 along one axis.
enum class Wrap { kRepeat, kClamp, kMirror };

struct Texture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // rows top-down
};

Result<Texture> DecodeTexture(std::span<const std::uint8_t> file);

// A texture given as texels already (assimp's uncompressed embedded textures: BGRA rows top-down).
Texture TextureFromBgra(const std::uint8_t* texels, int width, int height);

Rgb Sample(const Texture& texture, float u, float v, Wrap wrapU, Wrap wrapV);

} // namespace vorask::asset
