// The effect binary file: the vertex-shader file name and the fragment-shader file name, each ended by a
// zero byte, then the render-state flags as a little-endian uint32 right after the second zero (at any
// offset, unaligned). Names are relative to the effect file's directory.
//
// A readable description, one "key value..." per line ("#" comments):
//   vertex default.vs.binary
//   fragment default.ps.binary
//   flags DepthTesting DepthWriting FaceCulling
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorask::asset {

enum RenderStateFlag : std::uint32_t {
    kTransparency = 1,
    kDepthTesting = 2,
    kDepthWriting = 4,
    kFaceCulling = 8,
};

struct Effect {
    std::string vertexShader;
    std::string fragmentShader;
    std::uint32_t flags = 0;
};

std::variant<Effect, std::string> ParseEffectDescription(std::string_view description);

std::vector<std::uint8_t> WriteEffectFile(const Effect& effect);

struct EffectFileReport {
    std::optional<Effect> effect;
    std::vector<std::string> problems;
    std::size_t trailingBytes = 0;
};

EffectFileReport ReadEffectFile(std::span<const std::uint8_t> bytes);

// "Transparency DepthTesting" for flags 3; unknown bits as a hexadecimal remainder.
std::string FlagNames(std::uint32_t flags);

} // namespace vorask::asset
