/*
 * Reads an effect file into a view of its two shader names and flags, writes such a file from its
 * parts, and spells the flags as text. Parsing goes forward only: the end of each name fixes where
 * the next part starts, so each check has to pass before the following offset is worked out. The
 * view borrows the caller's bytes, which must outlive it; the writer returns a buffer of its own.
 */
#include "formats/effect/EffectFile.h"

#include "formats/LittleEndian.h"

#include <cstdio>
#include <cstring>

namespace vorask::effect {

Result<EffectFileView> ParseEffectFile(std::span<const std::uint8_t> bytes) {
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    const std::size_t size = bytes.size();
    // An empty span may hold a null pointer, which memchr must not be given even for a length of
    // 0.
    const void* firstZero = size > 0 ? std::memchr(begin, 0, size) : nullptr;
    if (firstZero == nullptr) {
        return Failure("the vertex-shader name has no zero byte", Location::AtByte(size));
    }
    const std::size_t vertexLength = static_cast<const char*>(firstZero) - begin;
    const std::size_t fragmentStart = vertexLength + 1;
    // When the first zero is the last byte, fragmentStart equals size and nothing is left to
    // search.
    const void* secondZero =
        fragmentStart < size ? std::memchr(begin + fragmentStart, 0, size - fragmentStart) : nullptr;
    if (secondZero == nullptr) {
        return Failure("the fragment-shader name has no zero byte", Location::AtByte(size));
    }
    const std::size_t fragmentLength = static_cast<const char*>(secondZero) - begin - fragmentStart;
    const std::size_t flagsAt = fragmentStart + fragmentLength + 1;
    // The second zero lies inside the bytes, so flagsAt is at most size and the subtraction cannot
    // wrap. With names of 1 byte each, flagsAt is 4 and a file of 8 bytes just passes.
    if (size - flagsAt < 4) {
        return Failure("the flags word is cut short: " + std::to_string(size - flagsAt) +
                           " of its 4 bytes are there",
                       Location::AtByte(flagsAt));
    }
    EffectFileView view;
    view.vertexShader = std::string_view(begin, vertexLength);
    view.fragmentShader = std::string_view(begin + fragmentStart, fragmentLength);
    view.flags = Load32(bytes.data() + flagsAt); // unaligned: read byte by byte
    view.trailingBytes = size - flagsAt - 4;
    return view;
}

Result<std::vector<std::uint8_t>> WriteEffectFile(std::string_view vertexShader,
                                                  std::string_view fragmentShader, std::uint32_t flags) {
    for (const std::string_view name : {vertexShader, fragmentShader}) {
        if (name.empty()) {
            return Failure("a shader name is empty");
        }
        if (name.find('\0') != std::string_view::npos) {
            return Failure("the shader name \"" + std::string(name.substr(0, name.find('\0'))) +
                           "\" holds a zero byte, which would end it early in the file");
        }
    }
    std::vector<std::uint8_t> bytes(vertexShader.begin(), vertexShader.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), fragmentShader.begin(), fragmentShader.end());
    bytes.push_back(0);
    Append32(bytes, flags);
    return bytes;
}

std::string FlagNames(std::uint32_t flags) {
    std::string text;
    for (const FlagName& entry : kFlagNames) {
        if (flags & entry.flag) {
            text += (text.empty() ? "" : " ") + std::string(entry.name);
            // Clearing each named bit leaves only the unknown ones for the remainder: 0x13 gives
            // "Transparency DepthTesting (ignored bits 0x10)".
            flags &= ~static_cast<std::uint32_t>(entry.flag);
        }
    }
    if (flags != 0) {
        char rest[24];
        std::snprintf(rest, sizeof rest, "0x%x", flags);
        text += (text.empty() ? "" : " ") + std::string("(ignored bits ") + rest + ")";
    }
    return text.empty() ? "none" : text;
}

} // namespace vorask::effect
