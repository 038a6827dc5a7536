// The optimiser's passes over the intermediate form, each with one job. The lowering folded constants and
// shared common subexpressions already; these clean up what is left:
//   - RemoveDeadCode: drops instructions whose results nothing reads and narrows write masks to the lanes
//     that are read (so that scalars pack into the lanes of one register);
//   - FuseMultiplyAdd: a mul read only by an add becomes one mad;
//   - CoalesceCopies: a mov from a temporary read nowhere else has the instructions that wrote it write
//     its destination instead (an output, another temporary's lanes), taking its _sat along;
//   - FillUnreadLanes and MergeLanes: one-lane instructions of one kind over lanes of the same registers
//     become one instruction over several lanes;
//   - WriteInPlace: a value made of another's lanes with some recomputed has them written over the other's
//     where nothing reads the old ones again (colour.rgb += x), without a copy of the rest.
// Flow control is respected: nothing moves across a block's edge.
#pragma once

#include "formats/shader/Bytecode.h"
#include "tools/hlsl/Ir.h"

namespace vorask::hlsl {

void RemoveDeadCode(ir::Program& program);
void FuseMultiplyAdd(ir::Program& program);
// outputsOnly: only the copies into outputs, as Microsoft's compiler makes them without optimising too.
void CoalesceCopies(ir::Program& program, const shader::Version& version, bool outputsOnly = false);
// All of them, until nothing changes.
void Optimize(ir::Program& program, const shader::Version& version);

} // namespace vorask::hlsl
