// The texture decoder the asset tool bakes base colours with: any bytes, the size bounded from the header
// before any pixel is decoded, a decoded image exactly its size, and sampling anywhere on it in range.
#include "FuzzSupport.h"
#include "tools/asset/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorask;
    const auto texture = asset::DecodeTexture(fuzz::Bytes(data, size));
    if (!texture) {
        return 0;
    }
    VORASK_FUZZ_CHECK(texture->width > 0 && texture->height > 0 && texture->width <= asset::kMaxTextureSide &&
                          texture->height <= asset::kMaxTextureSide,
                      std::to_string(texture->width) + " x " + std::to_string(texture->height));
    VORASK_FUZZ_CHECK(texture->rgba.size() == static_cast<std::size_t>(texture->width) * texture->height * 4,
                      "pixels of another size than the image's");
    for (const float u : {-1.5f, 0.0f, 0.3f, 1.0f, 7.25f}) {
        for (const asset::Wrap wrap : {asset::Wrap::kRepeat, asset::Wrap::kClamp, asset::Wrap::kMirror}) {
            const asset::Rgb c = asset::Sample(*texture, u, 1.0f - u, wrap, wrap);
            VORASK_FUZZ_CHECK(c.red >= 0.0f && c.red <= 1.0001f && c.green >= 0.0f && c.green <= 1.0001f &&
                                  c.blue >= 0.0f && c.blue <= 1.0001f,
                              "a sample outside 0..1");
        }
    }
    return 0;
}
