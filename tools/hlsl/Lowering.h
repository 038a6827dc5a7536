// The lowering: the checked tree of the entry point, evaluated into instructions by small passes that hand
// statements and expressions to each other through one context (LoweringContext.h). Functions are inlined
// (Inlining); variables are values, so copies, swizzles and constructors cost nothing (ExpressionLowering,
// Variables); an if whose condition is not known is flattened (BranchFlattening); loops are unrolled while
// their condition is known, and break, continue and return inside them become conditions on what follows
// (LoopUnrolling). Where the model has flow control and the source asks for it ([branch], [loop], a loop
// bounded by a uniform), the branch or loop is kept, its variables in fixed temporaries (KeptFlow). The
// shader's interface comes out with the code: the inputs and outputs with their semantics and registers
// (ShaderInterface), the constants with their registers and the samplers (ConstantPlacement).
#pragma once

#include "tools/hlsl/Ast.h"
#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/LoweredShader.h"
#include "tools/hlsl/LoweringContext.h"

#include <memory>

namespace vorask::hlsl {

class Lowering {
public:
    Lowering(Diagnostics& diagnostics, TypeContext& types, shader::Version version);
    ~Lowering();
    // The entry point's code and interface; false after an error. Uniforms stand in provisional registers
    // until PlaceConstants.
    bool Lower(TranslationUnit& unit, FunctionDecl& entry, LoweredShader& out);
    // The uniforms and samplers the optimised code reads, in their final registers, and the constant
    // table's entries: what the code no longer reads takes no register.
    void PlaceConstants(LoweredShader& out);
    // Microsoft's "prefer flow control" (/Gfp): every loop and if without an attribute as if [loop] and
    // [branch] asked, where the model has the instructions.
    void PreferFlowControl() { context_.preferFlowControl = true; }

private:
    LoweringContext context_;
    std::unique_ptr<ConstantPlacement> constants_;
    std::unique_ptr<ShaderInterface> interface_;
    std::unique_ptr<ExpressionLowering> expressions_;
    std::unique_ptr<Variables> variables_;
    std::unique_ptr<StatementLowering> statements_;
    std::unique_ptr<BranchFlattening> branches_;
    std::unique_ptr<LoopUnrolling> loops_;
    std::unique_ptr<KeptFlow> kept_;
    std::unique_ptr<Inlining> inlining_;
    std::unique_ptr<IntrinsicLowering> intrinsics_;
};

} // namespace vorask::hlsl
