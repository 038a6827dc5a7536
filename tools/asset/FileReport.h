// The report of vorask-asset inspect: what a mesh, effect, shader or icon file holds, or plainly what is
// wrong with it.
// The kind is recognised from the bytes, whatever the file is called; only a file that is recognisably
// none of them is reported as broken according to its name (.mesh.binary, .effect.binary, .ico, shaders).
#pragma once

#include "tools/asset/ToolFiles.h"

#include <cstdio>
#include <string>

namespace vorask::asset {

// Prints the report on out; 0 when the file is well formed, 1 when it is malformed.
int Inspect(const std::string& path, const Bytes& bytes, std::FILE* out);

} // namespace vorask::asset
