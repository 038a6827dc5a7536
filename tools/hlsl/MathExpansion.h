// The instruction sequences HLSL's intrinsic functions expand to, as Microsoft's compiler writes them, so
// that what ours computes agrees with what Microsoft's does to the precision of the instructions: sin and
// cos reduced to one period before sincos (with model 2's two constant registers), acos and atan as their
// polynomials, pow as pow (or a product for the small literal exponents), mul as dot products or a sum of
// scaled rows by where the matrix's rows and columns lie, the determinant as a triple product or by
// cofactors, sqrt through rsq and rcp.
#pragma once

#include "tools/hlsl/Builder.h"
#include "tools/hlsl/Selector.h"

#include <vector>

namespace vorask::hlsl {

inline constexpr float kPi = 3.14159265f;
inline constexpr float kHalfPi = 1.57079637f;
inline constexpr float kLog2E = 1.44269502f;
inline constexpr float kLn2 = 0.693147182f;
inline constexpr float kLog10Of2 = 0.301029995f;

// Whether every component lies in one register, so that an instruction reads them with one swizzle.
bool OneRegister(const std::vector<Component>& components);

class MathExpansion {
public:
    MathExpansion(Builder& builder, Selector& selector);

    // A float value of the same shape (a comparison materialised, an integer's base made float).
    Value Float(const Value& v) const;
    Value Scalar(float value);
    // Component k of a value (its last, past its end), as a scalar.
    Value Component(const Value& v, int k) const;
    // condition ? a : b, with a's type where the select leaves none.
    Value Select(const Value& condition, const Value& a, const Value& b);

    Value Sqrt(const Value& x);
    Value Length(const Value& x);
    // The sine and cosine of x (out through sine and cosine when given); returns the one wanted.
    Value SinCos(const Value& x, bool wantSin, bool wantCos, Value* sine, Value* cosine);
    Value ArcCos(const Value& x);
    Value ArcTan(const Value& x);
    Value ArcTan2(const Value& y, const Value& x);
    Value Exp2(const Value& x);
    Value Log2(const Value& x);
    Value Pow(const Value& x, const Value& y);
    // a times b as mul(a, b) computes it, of the call's type.
    Value Mul(const Value& a, const Value& b, const Type* type);
    // The determinant of an n x n matrix.
    Value Determinant(const Value& m, int n);

private:
    Builder& b_;
    Selector& s_;
    TypeContext& types_;
};

} // namespace vorask::hlsl
