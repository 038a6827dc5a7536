// HLSL's intrinsic functions as instructions: each call expanded the way Microsoft's compiler expands it,
// by its row of Intrinsics.h (its expansion, IntrinsicLowering::Expand##LOWERING; which arguments are out
// parameters; which calls are texture lookups), with the sequences of MathExpansion. The texture lookups take
// their sampler's register; what a profile lacks (gradients in ps_2_0, lookups in vs_2_0, noise anywhere) is
// refused with Microsoft's error.
#pragma once

#include "tools/hlsl/Ast.h"
#include "tools/hlsl/Builder.h"
#include "tools/hlsl/LoweringContext.h"
#include "tools/hlsl/MathExpansion.h"
#include "tools/hlsl/Selector.h"

#include <vector>

namespace vorask::hlsl {

class IntrinsicLowering {
public:
    explicit IntrinsicLowering(LoweringContext& context);
    // The value of an intrinsic call (the semantic pass has typed it by its row).
    Value Call(const Expr& call);

private:
    // A call being expanded: its arguments evaluated, but for the out parameters (empty values).
    struct IntrinsicCall {
        const Expr& expr;
        Intrinsic id;
        const Type* type; // the call's
        std::vector<Value> arguments;

        const Value& X() const { return arguments[0]; }
        // v as the call's type.
        Value Typed(Value v) const {
            v.type = type;
            return v;
        }
    };
    using Expansion = Value (IntrinsicLowering::*)(const IntrinsicCall&);
    static Expansion ExpansionOf(Intrinsic id);

    // The expansions the rows name, and the texture lookups'.
    Value ExpandAbs(const IntrinsicCall& call);
    Value ExpandAcos(const IntrinsicCall& call);
    Value ExpandAllOrAny(const IntrinsicCall& call);
    Value ExpandAsin(const IntrinsicCall& call);
    Value ExpandAtan(const IntrinsicCall& call);
    Value ExpandAtan2(const IntrinsicCall& call);
    Value ExpandCeil(const IntrinsicCall& call);
    Value ExpandClamp(const IntrinsicCall& call);
    Value ExpandClip(const IntrinsicCall& call);
    Value ExpandCos(const IntrinsicCall& call);
    Value ExpandHyperbolic(const IntrinsicCall& call);
    Value ExpandColorToBytes(const IntrinsicCall& call);
    Value ExpandCross(const IntrinsicCall& call);
    Value ExpandDdx(const IntrinsicCall& call);
    Value ExpandDdy(const IntrinsicCall& call);
    Value ExpandDegrees(const IntrinsicCall& call);
    Value ExpandDeterminant(const IntrinsicCall& call);
    Value ExpandDistance(const IntrinsicCall& call);
    Value ExpandDistanceVector(const IntrinsicCall& call);
    Value ExpandDot(const IntrinsicCall& call);
    Value ExpandExp(const IntrinsicCall& call);
    Value ExpandExp2(const IntrinsicCall& call);
    Value ExpandFaceForward(const IntrinsicCall& call);
    Value ExpandFloor(const IntrinsicCall& call);
    Value ExpandFmod(const IntrinsicCall& call);
    Value ExpandFwidth(const IntrinsicCall& call);
    Value ExpandFrac(const IntrinsicCall& call);
    Value ExpandFrexp(const IntrinsicCall& call);
    Value ExpandClassify(const IntrinsicCall& call);
    Value ExpandLdexp(const IntrinsicCall& call);
    Value ExpandLength(const IntrinsicCall& call);
    Value ExpandLerp(const IntrinsicCall& call);
    Value ExpandLit(const IntrinsicCall& call);
    Value ExpandLog(const IntrinsicCall& call);
    Value ExpandLog10(const IntrinsicCall& call);
    Value ExpandLog2(const IntrinsicCall& call);
    Value ExpandMax(const IntrinsicCall& call);
    Value ExpandMin(const IntrinsicCall& call);
    Value ExpandModf(const IntrinsicCall& call);
    Value ExpandMul(const IntrinsicCall& call);
    Value ExpandNoise(const IntrinsicCall& call);
    Value ExpandNormalize(const IntrinsicCall& call);
    Value ExpandPow(const IntrinsicCall& call);
    Value ExpandRadians(const IntrinsicCall& call);
    Value ExpandRcp(const IntrinsicCall& call);
    Value ExpandReflect(const IntrinsicCall& call);
    Value ExpandRefract(const IntrinsicCall& call);
    Value ExpandRound(const IntrinsicCall& call);
    Value ExpandRsqrt(const IntrinsicCall& call);
    Value ExpandSaturate(const IntrinsicCall& call);
    Value ExpandSign(const IntrinsicCall& call);
    Value ExpandSin(const IntrinsicCall& call);
    Value ExpandSinCos(const IntrinsicCall& call);
    Value ExpandSmoothStep(const IntrinsicCall& call);
    Value ExpandSqrt(const IntrinsicCall& call);
    Value ExpandStep(const IntrinsicCall& call);
    Value ExpandTan(const IntrinsicCall& call);
    Value ExpandTranspose(const IntrinsicCall& call);
    Value ExpandTrunc(const IntrinsicCall& call);
    Value ExpandTexture(const IntrinsicCall& call);

    // ddx, ddy: dsx and dsy where the model has them.
    Value Gradient(shader::Opcode opcode, const Value& x, SourceLocation where);

    LoweringContext& cx_;
    Builder& b_;
    Selector& s_;
    TypeContext& types_;
    MathExpansion math_;
};

} // namespace vorask::hlsl
