#include "tools/asset/Texture.h"

#define STBI_NO_STDIO // images come as bytes: the caller has read and bounded the file
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorask::asset {

namespace {

// The texel index along an axis of size texels for coordinate i (texel units, maybe outside).
int Wrapped(long long i, int size, Wrap wrap) {
    switch (wrap) {
    case Wrap::kClamp:
        return static_cast<int>(std::clamp<long long>(i, 0, size - 1));
    case Wrap::kMirror: {
        const long long period = 2LL * size;
        long long m = i % period;
        m = m < 0 ? m + period : m;
        return static_cast<int>(m < size ? m : period - 1 - m);
    }
    case Wrap::kRepeat:
        break;
    }
    const long long m = i % size;
    return static_cast<int>(m < 0 ? m + size : m);
}

// A PNG without its empty image-data chunks, or nothing when it has none (or is no PNG). stb_image copies
// each IDAT chunk into a buffer it allocates at the first non-empty one, so an empty first chunk is copied
// to a null pointer (zero bytes, but undefined); an empty chunk adds nothing to the image.
std::optional<std::vector<std::uint8_t>> WithoutEmptyImageData(std::span<const std::uint8_t> file) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < sizeof kSignature || !std::equal(kSignature, kSignature + 8, file.begin())) {
        return std::nullopt;
    }
    const auto emptyImageData = [&](std::size_t at) {
        return file[at] == 0 && file[at + 1] == 0 && file[at + 2] == 0 && file[at + 3] == 0 &&
               std::equal(file.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                          file.begin() + static_cast<std::ptrdiff_t>(at) + 8, "IDAT");
    };
    std::optional<std::vector<std::uint8_t>> kept;
    std::size_t at = sizeof kSignature;
    // Chunk by chunk: length (big-endian), type, data, CRC; a chunk running past the end stops the walk.
    while (file.size() - at >= 12) {
        const std::uint64_t length = (std::uint64_t{file[at]} << 24) | (std::uint64_t{file[at + 1]} << 16) |
                                     (std::uint64_t{file[at + 2]} << 8) | file[at + 3];
        if (length > file.size() - at - 12) {
            break;
        }
        const std::size_t end = at + 12 + static_cast<std::size_t>(length);
        const bool empty = emptyImageData(at);
        if (empty && !kept) {
            kept.emplace(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (!empty && kept) {
            kept->insert(kept->end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                         file.begin() + static_cast<std::ptrdiff_t>(end));
        }
        at = end;
    }
    if (kept) {
        kept->insert(kept->end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
    }
    return kept;
}

} // namespace

Result<Texture> DecodeTexture(std::span<const std::uint8_t> whole) {
    if (whole.size() > static_cast<std::size_t>(INT_MAX)) {
        return Failure("the image file is larger than 2 GiB");
    }
    const auto cleaned = WithoutEmptyImageData(whole);
    const std::span<const std::uint8_t> file = cleaned ? std::span<const std::uint8_t>(*cleaned) : whole;
    const auto* bytes = reinterpret_cast<const stbi_uc*>(file.data());
    const int length = static_cast<int>(file.size());
    int width = 0, height = 0, channels = 0;
    if (stbi_info_from_memory(bytes, length, &width, &height, &channels) == 0) {
        return Failure(std::string("not an image the decoder reads (") + stbi_failure_reason() + ")");
    }
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxTexturePixels) {
        return Failure("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels; a texture may have at most " + std::to_string(kMaxTextureSide) +
                       " a side and " + std::to_string(kMaxTexturePixels >> 20) + " M pixels");
    }
    stbi_uc* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
    if (pixels == nullptr) {
        return Failure(std::string("the image is damaged (") + stbi_failure_reason() + ")");
    }
    Texture texture{width, height, {}};
    texture.rgba.assign(pixels,
                        pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return texture;
}

Texture TextureFromBgra(const std::uint8_t* texels, int width, int height) {
    Texture texture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (std::size_t i = 0; i < texture.rgba.size(); i += 4) {
        texture.rgba[i] = texels[i + 2];
        texture.rgba[i + 1] = texels[i + 1];
        texture.rgba[i + 2] = texels[i];
        texture.rgba[i + 3] = texels[i + 3];
    }
    return texture;
}

Rgb Sample(const Texture& texture, float u, float v, Wrap wrapU, Wrap wrapV) {
    if (texture.width <= 0 || texture.height <= 0 || !std::isfinite(u) || !std::isfinite(v)) {
        return {1.0f, 1.0f, 1.0f};
    }
    // Far outside 0..1 only the fraction matters; kept within a range where the texel arithmetic is exact.
    const auto bounded = [](float c, Wrap wrap) {
        return wrap == Wrap::kClamp ? std::clamp(c, -1.0f, 2.0f) : c - 2.0f * std::floor(c / 2.0f);
    };
    const double x = static_cast<double>(bounded(u, wrapU)) * texture.width - 0.5;
    const double y = (1.0 - static_cast<double>(bounded(v, wrapV))) * texture.height - 0.5;
    const double x0 = std::floor(x), y0 = std::floor(y);
    const double fx = x - x0, fy = y - y0;
    Rgb sum{0.0f, 0.0f, 0.0f};
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            const int tx = Wrapped(static_cast<long long>(x0) + dx, texture.width, wrapU);
            const int ty = Wrapped(static_cast<long long>(y0) + dy, texture.height, wrapV);
            const double weight = (dx ? fx : 1.0 - fx) * (dy ? fy : 1.0 - fy);
            const std::uint8_t* texel =
                &texture
                     .rgba[(static_cast<std::size_t>(ty) * texture.width + static_cast<std::size_t>(tx)) * 4];
            sum.red += static_cast<float>(weight * texel[0] / 255.0);
            sum.green += static_cast<float>(weight * texel[1] / 255.0);
            sum.blue += static_cast<float>(weight * texel[2] / 255.0);
        }
    }
    return sum;
}

} // namespace vorask::asset
