// The readable description of an effect, one "key value..." per line ("#" starts a comment):
//   vertex default.vs.binary
//   fragment default.ps.binary
//   flags DepthTesting DepthWriting FaceCulling
// The shader names are written into the effect file as they stand (formats/effect/EffectFile.h).
#pragma once

#include "formats/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vorask::asset {

struct Effect {
    std::string vertexShader;
    std::string fragmentShader;
    std::uint32_t flags = 0;
};

// The effect, or the first mistake with its line and column.
Result<Effect> ParseEffectDescription(std::string_view description);

} // namespace vorask::asset
