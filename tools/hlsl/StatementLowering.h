// Statements evaluated in order: blocks, declarations, expressions, discard (texkill where the code is
// reached), break and continue (conditions on what follows, or a kept loop's break); if (BranchFlattening),
// loops (LoopUnrolling) and return (Inlining) by their passes. Code after a return, break or continue that
// is certain is not evaluated.
#pragma once

#include "tools/hlsl/LoweringContext.h"

namespace vorask::hlsl {

class StatementLowering {
public:
    explicit StatementLowering(LoweringContext& context);

    void Execute(const Stmt& statement);
    // A local variable's value from its declaration: its initialiser, zero for a static, else undefined.
    void Declare(const VarDecl& variable);
    // texkill of x where the code is reached: the pixel goes when a component is below zero.
    void Kill(const Value& x);

private:
    LoweringContext& cx_;
    Builder& builder_;
    Selector& select_;
    Conversions& convert_;
    TypeContext& types_;
    const shader::Version version_;
    LoweringState& state_;
};

} // namespace vorask::hlsl
