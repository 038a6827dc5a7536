// HLSL's intrinsic functions as instructions: each call expanded the way Microsoft's compiler expands it
// (sin and cos reduced to one period before sincos, the inverse trigonometry as its polynomials, pow as
// pow, mul as dot products or a sum of scaled rows by where the matrix's rows and columns lie), so that
// what ours computes agrees with what Microsoft's does to the precision of the instructions. The texture
// lookups take their sampler's register; what a profile lacks (gradients in ps_2_0, lookups in vs_2_0,
// noise anywhere) is refused with Microsoft's error.
#pragma once

#include "tools/hlsl/Ast.h"
#include "tools/hlsl/Builder.h"

#include <map>
#include <string>
#include <vector>

namespace vorask::hlsl {

class Lowering;

class IntrinsicLowering {
public:
    explicit IntrinsicLowering(Lowering& lowering);
    Value Call(const Expr& call);

private:
    Value Float(const Value& v) const;
    Value Scalar(float value);
    Value Component(const Value& v, int k) const;
    Value Sqrt(const Value& x);
    Value Length(const Value& x);
    Value SinCos(const Value& x, bool wantSin, bool wantCos, Value* sine, Value* cosine);
    Value ArcCos(const Value& x);
    Value ArcTan(const Value& x);
    Value ArcTan2(const Value& y, const Value& x);
    Value Exp2(const Value& x);
    Value Log2(const Value& x);
    Value Pow(const Value& x, const Value& y);
    Value Mul(const Value& a, const Value& b, const Type* type);
    Value Determinant(const Value& m, int n);
    Value Texture(const Expr& call, const std::vector<Value>& arguments);
    Value Gradient(shader::Opcode opcode, const Value& x, SourceLocation where);
    Value Select(const Value& condition, const Value& a, const Value& b);

    Lowering& lowering_;
    Builder& b_;
    TypeContext& types_;
};

} // namespace vorask::hlsl
