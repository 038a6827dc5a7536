// What the models forbid an instruction, mended with extra movs before register allocation:
//   - a constant read through an index takes a0 (vertex shaders), set by mova from the index's temporary,
//     one mova loading a lane of a0 for each index the straight code after it reads from that temporary;
//   - no instruction reads more different registers of a file than the file has read ports (vs_2_0 reads
//     one constant register per instruction, every model one input register): a literal's def register
//     is copied rather than a uniform, its copy (an input's too) shared by the straight run of code it
//     is read in;
//   - ps_2_0's sources take only its few swizzles: a per-lane instruction is split into groups of lanes
//     its sources can be read at where that is fewer instructions, else the lanes it cannot reach are
//     gathered first, one replicate mov per component;
//   - an instruction that may not write over its own source (crs, the matrix products) gets a copy.
#pragma once

#include "formats/shader/Bytecode.h"
#include "tools/hlsl/Ir.h"

#include <set>

namespace vorask::hlsl {

// literals: the c registers the literal pool gave its def lines; shareCopies: a copy of a literal's or an
// input's register is made for the lanes the straight code after it reads so too (which keeps a
// temporary live longer).
void Legalize(ir::Program& program, const shader::Version& version, const std::set<int>& literals = {},
              bool shareCopies = false);

} // namespace vorask::hlsl
