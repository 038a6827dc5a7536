// What an instruction of the table (Instructions.h) does with its operands, once for every reader: which
// components of each source it reads, and the value of a result component for the instructions that are
// a function of their sources' components. The validator, the HLSL compiler's passes, its constant
// folding and the reference interpreter all ask here.
//
// Contract: pure functions of their arguments, defined by Direct3D 9's documentation of each instruction
// in 32-bit float (no fused multiply-add: the build turns contraction off).
#pragma once

#include "formats/shader/Instructions.h"

#include <cstddef>
#include <optional>

namespace vorask::shader {

// The positions of source `source`'s swizzle an instruction reads (bit k: the k-th selector), by its row's
// Operands: the written lanes of per-lane arithmetic, one position of a scalar read, .xyz of dp3, ... For
// a texture load's coordinate, `wideTexture` says whether the sampler's texture takes three coordinates
// (a cube or volume) rather than two. A matrix macro's second source reads these positions of each of its
// consecutive registers (MatrixRegisters). 0 for a source read as no value (a sampler); model 2's sincos
// constants and texkill's operand are read whole.
unsigned PositionsRead(Opcode opcode, unsigned control, unsigned writeMask, std::size_t source,
                       bool wideTexture);

// The register components a swizzle (Direct3D's eight bits, two a selector) reads at those positions.
unsigned ComponentsAt(unsigned swizzle, unsigned positions);

// One component of the result of a per-lane instruction (mov add sub mad mul min max slt sge frc abs lrp
// cmp sgn) from that component of its sources a, b, c, or of a scalar one (rcp rsq exp log expp logp
// pow) from the component each source names; empty for any other instruction.
std::optional<float> LaneResult(Opcode opcode, float a, float b = 0, float c = 0);

} // namespace vorask::shader
