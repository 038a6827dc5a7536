// Calls of the shader's own functions, inlined: the arguments evaluated in the caller and converted to the
// parameters, which are the callee's variables while it runs; the body evaluated in a frame of its own,
// where a return ends what follows in the function (a condition on it, when not certain) and gives the
// call its value; out parameters written back to the caller's l-values. A recursive call was refused by
// the semantic pass, so each function is in use once at a time.
#pragma once

#include "tools/hlsl/LoweringContext.h"

namespace vorask::hlsl {

class Inlining {
public:
    explicit Inlining(LoweringContext& context);

    Value Call(const Expr& call);
    void Return(const Stmt& returnStatement);

private:
    LoweringContext& cx_;
    Builder& builder_;
    Selector& select_;
    Conversions& convert_;
    TypeContext& types_;
    LoweringState& state_;
    int inlinedCalls_ = 0; // calls inlined in the whole shader
};

} // namespace vorask::hlsl
