// Random HLSL programs of shader models 2 and 3, for testing the compiler against itself: each is an entry
// point `main` of one of vs_2_0, vs_3_0, ps_2_0 and ps_3_0 over a few uniforms (float4 c0, c1 at a chosen
// register, float k0, and by chance a float4x4 m, a float4 arr[3], a bool flag, an int n and a sampler2D
// tex), with statements of every kind engines write: declarations, assignments to whole variables and to
// masks, if/else (with [branch] or [flatten]), for loops counted by literals or by n (with [unroll] or
// [loop]), while loops, break and continue, clip, and calls to a helper function; expressions of the
// arithmetic operators, the selection operator, the common intrinsics, tex2D, matrix products and indexed
// uniform arrays. A program is well formed HLSL, not always one a model fits or unrolls.
//
// The same seed makes the same program on every machine (the generator draws from its own engine, not from
// the standard library's distributions).
#pragma once

#include <string>

namespace vorask::testing_support {

struct RandomProgram {
    std::string profile; // vs_2_0, vs_3_0, ps_2_0 or ps_3_0
    std::string source;
};

RandomProgram MakeRandomProgram(unsigned seed);

} // namespace vorask::testing_support
