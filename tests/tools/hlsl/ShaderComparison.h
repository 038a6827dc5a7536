// Whether two shaders compute the same: both run on the interpreter over the same random inputs,
// constants (matched by their names in the constant tables), integer and boolean registers and textures,
// and every output the reference writes compared. Inputs are matched by their declared usage (vs, ps_3_0)
// or by register (ps_2_0's fixed t# and v#); vs_3_0's outputs likewise by usage.
#pragma once

#include "formats/shader/Bytecode.h"

#include <string>

namespace vorask::testing_support {

struct Comparison {
    bool same = true;
    std::string difference; // the first output that differs, with both values and the inputs' seed
};

// Tolerance: 2e-3, relative to the larger magnitude and absolute below 1; NaN equals only NaN. A pixel
// shader's colour inputs lie in [0, 1] and depth is compared clamped to it, as the hardware gives them.
Comparison CompareShaders(const shader::Shader& ours, const shader::Shader& reference, int trials,
                          unsigned seed);

// Where two constant tables differ as D3DX reads them: a constant one has and the other lacks, or one of
// another register set, index or count, class, type, shape, member count or default; empty when they agree
// (and when neither shader has a table).
std::string ConstantTableDifference(const shader::Shader& ours, const shader::Shader& reference);

} // namespace vorask::testing_support
