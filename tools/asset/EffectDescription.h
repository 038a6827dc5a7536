// The readable description of an effect, one "key value..." per line ("#" starts a comment):
//   vertex default.vs.binary
//   fragment default.ps.binary
//   flags DepthTesting DepthWriting FaceCulling
// The shader names are written into the effect file as they stand (formats/effect/EffectFile.h); each
// key is given once.
#pragma once

#include "formats/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorask::asset {

struct Effect {
    std::string vertexShader;
    std::string fragmentShader;
    std::uint32_t flags = 0;
    Location vertexWhere, fragmentWhere; // where the names are written
};

// The effect, or the first mistake with its line and column.
Result<Effect> ParseEffectDescription(std::string_view description);

// Checks the shaders an effect names, as the program will pair them: each is looked for in the folders
// given, in order (where the effect file goes, then beside its description), and must exist there, be a
// shader of its slot's type (a vertex shader for "vertex", a pixel shader for "fragment") and pair with the
// other as Direct3D requires (a vs_3_0 only with a ps_3_0, and the other way round).
// read, when given, gets the shader files it read.
Status CheckEffectShaders(const Effect& effect, std::span<const std::string> folders,
                          std::vector<std::string>* read = nullptr);

} // namespace vorask::asset
