// The last pass: a lowered program whose temporaries have registers and whose literals are def registers,
// written as a Direct3D 9 shader in the order Microsoft's compiler writes one: the version, the constant
// table (D3DX's layout: names, classes, types, registers, struct members, default values), the def, defi
// and defb, the declarations (inputs by the lanes the code reads, samplers, vs_3_0's outputs) and the code.
#pragma once

#include "formats/shader/Bytecode.h"
#include "tools/hlsl/LiteralPool.h"
#include "tools/hlsl/LoweredShader.h"

#include <string>
#include <vector>

namespace vorask::hlsl {

struct CodeWriterOptions {
    std::string creator;
    bool rowMajorDefault = false; // the constant table's flags record the packing asked for
};

shader::Shader WriteShader(const LoweredShader& lowered, const std::vector<Definition>& definitions,
                           const shader::Version& version, const CodeWriterOptions& options);

} // namespace vorask::hlsl
