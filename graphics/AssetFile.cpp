#include "graphics/AssetFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vorask::Graphics {

AssetBytes ReadAssetFile(const char* path) {
    AssetBytes result;
    // Only a regular file is read: a folder would report a nonsensical size when seeked to its end, and
    // opening a pipe or a device would wait for a writer that never comes.
    std::error_code error;
    if (path == nullptr || !std::filesystem::is_regular_file(path, error)) {
        return result;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return result;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    if (size > 0 && static_cast<unsigned long>(size) <= kMaxAssetFileBytes &&
        std::fseek(file, 0, SEEK_SET) == 0) {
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
