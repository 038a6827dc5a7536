// The virtual temporaries given registers of the model's file: each live from the instruction that first
// writes it to the last that reads it (a whole loop when it lives across the loop's edge), a vector in
// the lanes it was computed in, a scalar in any free lane of any register, so that several share one
// register as Microsoft's compiler packs them. An instruction may write the register its sources die in,
// but for those that may not write over their sources (the macros: crs, the matrix products, sincos, lrp,
// nrm, pow). More live values than the file holds is Microsoft's X4505, at the instruction that needed one.
#pragma once

#include "formats/shader/Bytecode.h"
#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/Ir.h"

namespace vorask::hlsl {

// Rewrites the program's temporaries as registers; false (with the error) when they do not fit.
bool AllocateRegisters(ir::Program& program, const shader::Version& version, Diagnostics& diagnostics);

} // namespace vorask::hlsl
