// Little-endian numbers in byte buffers, at any alignment: how every file format of ours stores them.
// The caller vouches that the bytes are there; the readers of each format check sizes first.
#pragma once

#include <cstdint>
#include <vector>

namespace vorask {

inline std::uint32_t Load16(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}

inline std::uint32_t Load32(const std::uint8_t* bytes) {
    return Load16(bytes) | Load16(bytes + 2) << 16;
}

inline void Append16(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Append32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    Append16(bytes, value & 0xFFFF);
    Append16(bytes, value >> 16);
}

} // namespace vorask
