// A loop evaluated: unrolled while its condition is known, an unknown condition or a break making a
// condition on what follows; kept (KeptFlow) where [loop] asks, model 3 keeps a nest's outer loop, or it
// cannot be unrolled (its count is a uniform), as Microsoft's compiler chooses; refused (X3511) when it does
// not end within the limit. An iteration that would index outside an array where it is not certain to run
// is taken for one that never runs, as Microsoft's compiler bounds a loop by the arrays it reads.
#pragma once

#include "tools/hlsl/LoweringContext.h"

namespace vorask::hlsl {

class LoopUnrolling {
public:
    explicit LoopUnrolling(LoweringContext& context);

    void Execute(const Stmt& loop);
    // Whether an index outside its array ends the loop being unrolled rather than being an error.
    bool OutOfBoundsEndsLoop();

private:
    // Unrolls; true when the loop did not end within the limit, or ran more than patience iterations in a
    // row with its condition not known.
    bool Unroll(const Stmt& loop, int limit, int patience);

    LoweringContext& cx_;
    Builder& builder_;
    Selector& select_;
    TypeContext& types_;
    const shader::Version version_;
    LoweringState& state_;
    int lastIterations_ = 0;        // the iterations the last Unroll ran
    bool conditionUnknown_ = false; // whether its condition was unknown on some iteration
    bool outOfBounds_ = false;      // an iteration indexed outside an array (OutOfBoundsEndsLoop)
    int iterationBudget_ = 1 << 16; // loop iterations unrolled in the whole shader
};

} // namespace vorask::hlsl
