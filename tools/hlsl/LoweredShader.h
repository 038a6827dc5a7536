// What the lowering makes of the entry point: the code (ir::Program) and the shader's interface, its inputs
// and outputs with their semantics and registers, the constants with their registers as the constant table
// lists them, the samplers, and the literals integer registers must hold.
#pragma once

#include "formats/shader/Bytecode.h"
#include "formats/shader/ConstantTable.h"
#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/Ir.h"
#include "tools/hlsl/Types.h"

#include <array>
#include <string>
#include <vector>

namespace vorask::hlsl {

struct ShaderInput {
    unsigned usage = 0;
    unsigned usageIndex = 0;
    ir::File file = ir::File::kInput; // v#, t# (ps_2_0), vPos, vFace
    int index = 0;
    unsigned mask = 0; // the components the code reads, found once the code is final
    bool centroid = false;
};

// An input the profile has no register for, which Microsoft's compiler accepts as long as the code does not
// read it: the shared vertex-output struct's POSITION in a ps_2_0 shader.
struct UnavailableInput {
    std::string semantic;
    SourceLocation where;
    unsigned legalIndex = 0; // the message's "Legal indices are in [0,N]"
};

struct ShaderOutput {
    unsigned usage = 0;
    unsigned usageIndex = 0;
    shader::RegisterType type = shader::RegisterType::Output;
    int number = 0;
    unsigned mask = 0xF; // the components the type has
    SourceLocation where;
};

// One uniform as the constant table lists it; members for a struct, each with its own registers.
struct ShaderConstant {
    std::string name;
    const Type* type = nullptr;
    bool rowMajor = false;
    unsigned registerSet = shader::kSetFloat4;
    int index = 0;
    int count = 1;
    bool used = true;
    std::vector<float> defaults; // four floats per register, when the variable has an initialiser
};

struct ShaderSampler {
    int index = 0;
    unsigned textureType = shader::kTexture2D;
};

// A literal an integer or boolean register must hold: a loop's count, a defb.
struct IntegerLiteral {
    int index = 0;
    std::array<int, 4> values{};
};

struct LoweredShader {
    ir::Program program;
    std::vector<ShaderInput> inputs;
    std::vector<UnavailableInput> unavailable; // read as ir::File::kUnavailable
    std::vector<ShaderOutput> outputs;
    std::vector<ShaderConstant> constants;
    std::vector<ShaderSampler> samplers;
    std::vector<IntegerLiteral> integers; // defi
    int literalBase = 0;                  // the first c register free for literals
};

} // namespace vorask::hlsl
