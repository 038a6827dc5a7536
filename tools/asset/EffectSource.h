// An effect of the game built from an effect file (.fx): one technique's pass, its VertexShader and
// PixelShader compiled by the HLSL compiler (a compile expression, a shader object, or an element of a
// shader array), its render states turned into the game's flags:
//   AlphaBlendEnable = true with SrcBlend = SrcColor and DestBlend = InvSrcColor   Transparency
//   ZEnable = true with ZFunc = LessEqual                                          DepthTesting
//   ZWriteEnable = true                                                            DepthWriting
//   CullMode = CCW                                                                 FaceCulling
// A state left out has Direct3D's default (AlphaBlendEnable false, SrcBlend One, DestBlend Zero, ZEnable,
// ZWriteEnable true, ZFunc LessEqual, CullMode CCW). Names and values are read in any letter case, values
// also as numbers (D3DBLEND_SRCCOLOR is 3).
//
// Contract: BuildEffectSource never throws; a state the game's effects cannot express (another blend
// factor or depth function, CullMode CW, any other state) is refused as FILE:LINE:COLUMN naming it, as
// are a missing technique or pass, a shader of the wrong kind and a compile with arguments; the
// compiler's own messages are passed on in its words.
#pragma once

#include "formats/Result.h"
#include "tools/hlsl/Compiler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorask::asset {

struct EffectSourceBuild {
    std::vector<std::uint8_t> vertexShader; // bytecode
    std::vector<std::uint8_t> pixelShader;
    std::uint32_t flags = 0;
    std::vector<std::string> filesRead; // the source and what it included
};

// pass: the technique's pass by its number from 0. messages gets every line the compiler had to say
// (warnings too); a failure's Diagnostic holds the whole line.
Result<EffectSourceBuild> BuildEffectSource(const std::string& path, const std::string& technique, int pass,
                                            const hlsl::CompileOptions& options,
                                            std::vector<std::string>& messages,
                                            const hlsl::FileReader& reader = hlsl::ReadSourceFile);

} // namespace vorask::asset
