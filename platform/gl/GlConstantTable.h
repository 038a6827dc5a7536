// The D3DX constant table of our Direct3D 9 layer. SetMatrix and SetMatrixTranspose write a float
// constant's registers through the device's SetVertexShaderConstantF (SetPixelShaderConstantF for a pixel
// shader's table): column-major packing puts column i of the matrix in register i for SetMatrix and row i
// for SetMatrixTranspose, row-major packing the other way round; lanes beyond the type's size are 0, and
// only the registers the table allocated are written. A whole matrix set on the device that lent the tables
// its registers (GlRegisterFile.h) goes straight into them, with the same values the call would store.
#pragma once

#include "formats/shader/ConstantTable.h"
#include "platform/subset/Direct3D9Subset.h"

namespace vorask::gl {

// A table object with one reference, for the caller to release.
ID3DXConstantTable* CreateConstantTable(shader::ConstantTable table);

} // namespace vorask::gl
