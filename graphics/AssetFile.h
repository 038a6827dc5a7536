// Reading an asset file whole: opened in binary mode, its size found by seeking to the end, then one read
// into one heap buffer of exactly that size. Nothing is allocated from a failed size and nothing is read
// past what the file gave. Only regular files are opened (not folders, pipes or devices), and none larger
// than kMaxAssetFileBytes (formats/AssetLimits.h).
// The buffer is aligned for any type, so shader files can be read as tokens.
#pragma once

#include "formats/AssetLimits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace vorask::Graphics {

struct AssetBytes {
    struct Free {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };

    std::unique_ptr<std::uint8_t, Free> bytes; // null when the file could not be read whole
    std::size_t size = 0;

    bool Complete() const { return bytes != nullptr; }
    const std::uint8_t* Data() const { return bytes.get(); }
};

AssetBytes ReadAssetFile(const char* path);

} // namespace vorask::Graphics
