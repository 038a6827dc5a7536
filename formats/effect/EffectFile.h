// The effect binary file (.effect.binary): the vertex-shader file name and the fragment-shader file name,
// each ended by a zero byte, then the render-state flags as a little-endian uint32 right after the second
// zero, at any offset (nothing aligns it). Bytes after the flags are ignored. The names are relative to
// the effect file's folder and are used as they stand.
//
// Contract: ParseEffectFile is what the program's loader and the tools' inspect both read through; it never
// reads past the bytes given and refuses, with the byte offset, a file without two zero-terminated names
// and four flag bytes. It accepts empty names (the program resolves them as they are). WriteEffectFile
// refuses names the format cannot hold: empty, or with a zero byte inside.
#pragma once

#include "formats/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorask::effect {

enum RenderStateFlags : std::uint32_t {
    Transparency = 1,
    DepthTesting = 2,
    DepthWriting = 4,
    FaceCulling = 8,
};

// The flags by name, in bit order: what descriptions spell and what inspect prints.
struct FlagName {
    std::string_view name;
    RenderStateFlags flag;
};
inline constexpr FlagName kFlagNames[] = {{"Transparency", Transparency},
                                          {"DepthTesting", DepthTesting},
                                          {"DepthWriting", DepthWriting},
                                          {"FaceCulling", FaceCulling}};

// A file's parts, pointing into its bytes.
struct EffectFileView {
    std::string_view vertexShader;
    std::string_view fragmentShader;
    std::uint32_t flags = 0;
    std::size_t trailingBytes = 0;
};

Result<EffectFileView> ParseEffectFile(std::span<const std::uint8_t> bytes);

Result<std::vector<std::uint8_t>> WriteEffectFile(std::string_view vertexShader,
                                                  std::string_view fragmentShader, std::uint32_t flags);

// "Transparency DepthTesting" for flags 3; "none" for 0; unknown bits as a hexadecimal remainder.
std::string FlagNames(std::uint32_t flags);

} // namespace vorask::effect
