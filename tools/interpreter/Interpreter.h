// Runs shader bytecode on the CPU, instruction by instruction as Direct3D 9's documentation defines each:
// a reference that goes through no GL and no compiler, for comparing two shaders (ours and Microsoft's) on
// the same inputs, and for the translator's behaviour.
//
// A vertex shader runs once; a pixel shader runs on a 2x2 quad of pixels in lockstep (lane 0 at (x, y),
// lane 1 at (x + 1, y), lane 2 at (x, y + 1), lane 3 at (x + 1, y + 1)), so that dsx and dsy take the
// differences of neighbouring lanes; flow control that differs between lanes runs each branch with the
// lanes that take it. Arithmetic is 32-bit float; def, defi and defb override the constants given;
// registers start at 0. A texture lookup asks the sampler function given, with the coordinate already
// divided by w for texldp.
//
// Contract: the shader has passed the validator (Validator.h); what the validator refuses is not
// interpreted. A run stops with a failure, not a hang, after a bounded number of instructions.
#pragma once

#include "formats/Result.h"
#include "formats/shader/Bytecode.h"

#include <array>
#include <functional>

namespace vorask::shader {

using Vec4 = std::array<float, 4>;

// How a lookup reaches the sampler: plainly, with a bias (texldb), at a level (texldl), or with gradients
// (texldd, whose gradients are not passed on).
enum class Lookup { kPlain, kBias, kLevel, kGradient };
using SamplerFunction = std::function<Vec4(unsigned sampler, const Vec4& coordinate, Lookup lookup)>;

struct InterpreterInputs {
    std::array<Vec4, 256> floats{}; // c#
    std::array<std::array<int, 4>, 16> ints{};
    std::array<bool, 16> bools{};
    // Per lane: v# (vertex inputs, ps_2_0 colours, ps_3_0 inputs), t# (ps_2_0 texture coordinates),
    // vPos and vFace. A vertex shader reads lane 0.
    std::array<std::array<Vec4, 16>, 4> inputs{};
    std::array<std::array<Vec4, 8>, 4> textures{};
    std::array<Vec4, 4> position{};
    std::array<float, 4> face{1, 1, 1, 1};
    SamplerFunction sample;
};

struct LaneOutputs {
    // Vertex shaders: oPos, oFog, oPts, oD#, oT# (models 2) and o# (model 3).
    Vec4 position{};
    Vec4 fog{};
    Vec4 pointSize{};
    std::array<Vec4, 2> colors{};
    std::array<Vec4, 8> texcoords{};
    std::array<Vec4, 12> outputs{};
    // Pixel shaders: oC#, oDepth, and whether texkill dropped the pixel.
    std::array<Vec4, 4> colorOuts{};
    Vec4 depth{};
    bool killed = false;
    // The components each register above had written: bit 4 k + c of register k, in the order above (oPos
    // 0, oFog 1, oPts 2, oD# 3-4, oT# 5-12, o# 13-24, oC# 25-28, oDepth 29).
    std::array<unsigned, 30> written{};
};

struct InterpreterOutputs {
    std::array<LaneOutputs, 4> lanes; // lane 0 only for a vertex shader
    std::size_t instructionsRun = 0;
};

Result<InterpreterOutputs> Interpret(const Shader& shader, const InterpreterInputs& inputs);

} // namespace vorask::shader
