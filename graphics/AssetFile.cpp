#include "graphics/AssetFile.h"

#include <cstdio>

namespace vorask::Graphics {

AssetBytes ReadAssetFile(const char* path) {
    AssetBytes result;
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        return result;
    }
    result.opened = true;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    if (size > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        const auto length = static_cast<std::size_t>(size);
        // malloc's memory suits any type, so the caller may read the bytes as words.
        std::unique_ptr<std::uint8_t, AssetBytes::Free> buffer(
            static_cast<std::uint8_t*>(std::malloc(length)));
        if (buffer != nullptr && std::fread(buffer.get(), 1, length, file) == length) {
            result.bytes = std::move(buffer);
            result.size = length;
        }
    }
    std::fclose(file);
    return result;
}

} // namespace vorask::Graphics
