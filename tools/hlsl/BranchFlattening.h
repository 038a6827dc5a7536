// An if evaluated: a known condition takes its branch alone; a branch the model keeps (KeptFlow) stays a
// branch; any other is flattened: both branches evaluated, each under its condition, and every variable,
// return and break they change selected by the condition where they meet.
#pragma once

#include "tools/hlsl/LoweringContext.h"

namespace vorask::hlsl {

class BranchFlattening {
public:
    explicit BranchFlattening(LoweringContext& context);

    void Execute(const Stmt& ifStatement);

private:
    void Merge(const Value& condition, const LoweringState& taken, const LoweringState& other);

    LoweringContext& cx_;
    Selector& select_;
    Conversions& convert_;
    LoweringState& state_;
};

} // namespace vorask::hlsl
