/*
 * Turns a call of a built-in function into builder operations and a result value. Call evaluates
 * the arguments, finds the intrinsic's expansion in a table generated from the intrinsic lists,
 * and hands over the prepared arguments together with the call expression. Expansions with further
 * results store them through the variables, using the operand expressions that Call left
 * unevaluated. One that the shader's stage or version cannot express reports a failure and still
 * returns a value, so the lowering can go on. All texture lookups share one expansion, which picks
 * the instruction and arranges its operands.
 */
#include "tools/hlsl/IntrinsicLowering.h"

#include "tools/hlsl/ConstantPlacement.h"
#include "tools/hlsl/Intrinsics.h"
#include "tools/hlsl/StatementLowering.h"
#include "tools/hlsl/Variables.h"

#include <algorithm>

namespace vorask::hlsl {

using namespace shader;

IntrinsicLowering::IntrinsicLowering(LoweringContext& context)
    : cx_(context), b_(context.builder), s_(context.select), types_(context.types),
      math_(context.builder, context.select) {}

IntrinsicLowering::Expansion IntrinsicLowering::ExpansionOf(Intrinsic id) {
    // The rows are generated from the two intrinsic lists, so an entry added to a list needs a
    // matching Expand method, while a texture lookup needs none of its own.
    static constexpr struct {
        Intrinsic id;
        Expansion expand;
    } kExpansions[] = {
#define VORASK_HLSL_EXPANSION_ROW(name, spelling, least, most, signature, lowering)                          \
    {Intrinsic::k##name, &IntrinsicLowering::Expand##lowering},
        VORASK_HLSL_INTRINSICS(VORASK_HLSL_EXPANSION_ROW)
#undef VORASK_HLSL_EXPANSION_ROW
#define VORASK_HLSL_LOOKUP_ROW(name, spelling, dimension, lookup)                                            \
    {Intrinsic::k##name, &IntrinsicLowering::ExpandTexture},
            VORASK_HLSL_TEXTURE_LOOKUPS(VORASK_HLSL_LOOKUP_ROW)
#undef VORASK_HLSL_LOOKUP_ROW
    };
    for (const auto& row : kExpansions) {
        if (row.id == id) {
            return row.expand;
        }
    }
    // Call uses the result without a check, so every intrinsic that reaches it must have a row in
    // one of the lists.
    return nullptr;
}

Value IntrinsicLowering::Call(const Expr& expr) {
    const Intrinsic id = *expr.intrinsic;
    const IntrinsicInfo& info = InfoOf(id);
    IntrinsicCall call{expr, id, expr.type, {}};
    // The arguments, but for out parameters. A comparison becomes its 0 or 1, but where all and any count
    // its components.
    for (std::size_t k = 0; k < expr.operands.size(); ++k) {
        // An empty value holds the place of an out parameter, so argument numbers still match
        // operand numbers. The expansion writes to the operand itself.
        if (info.IsOut(k)) {
            call.arguments.emplace_back();
            continue;
        }
        Value v = cx_.Evaluate(*expr.operands[k]);
        call.arguments.push_back(
            v.sampler >= 0
                ? v
                : (v.comparison && id != Intrinsic::kAll && id != Intrinsic::kAny ? math_.Float(v) : v));
    }
    // After a failure the arguments may not have the shape an expansion indexes into, so nothing
    // is expanded.
    if (cx_.failed) {
        return math_.Scalar(0);
    }
    // Set after the arguments, whose evaluation can move the builder's position to their own
    // places in the source.
    b_.At(expr.where);
    return (this->*ExpansionOf(id))(call);
}

Value IntrinsicLowering::ExpandAbs(const IntrinsicCall& call) {
    return call.Typed(b_.Absolute(call.X()));
}

Value IntrinsicLowering::ExpandAcos(const IntrinsicCall& call) {
    return call.Typed(math_.ArcCos(call.X()));
}

// Conditions and numbers take different routes. Conditions are counted as 0 or 1 values; for
// numbers, all tests the product of the components and any tests the sum of their squares, so (-3,
// 0) gives 9 and any holds.
Value IntrinsicLowering::ExpandAllOrAny(const IntrinsicCall& call) {
    const Value& x = call.X();
    const bool all = call.id == Intrinsic::kAll;
    if (x.comparison || x.type->base == Base::kBool) {
        // Count the components that fail (all) or hold (any).
        const Value m = s_.Materialise(all ? s_.Not(x) : x);
        // For all, m holds the negated conditions, so the result is true when each literal is 0.
        if (AllLiteral(m)) {
            bool result = all;
            for (const auto& c : m.components) {
                result = all ? result && c.value == 0 : result || c.value != 0;
            }
            return b_.Literal(types_.Scalar(Base::kBool), result ? 1 : 0);
        }
        // As each component is 0 or 1, the dot product with itself is the count. For all(true,
        // false, true) m is (0, 1, 0) and the count 1, so the comparison with 0 fails.
        const Value count = m.Size() == 1 ? m : b_.Dot(m, m);
        return call.Typed(s_.Compare(all ? Operator::kEqual : Operator::kNotEqual, count, math_.Scalar(0)));
    }
    const Value f = math_.Float(x);
    if (all) {
        Value product = math_.Component(f, 0);
        for (int k = 1; k < f.Size(); ++k) {
            product = b_.Multiply(product, math_.Component(f, k));
        }
        return call.Typed(s_.Compare(Operator::kNotEqual, product, math_.Scalar(0)));
    }
    return call.Typed(s_.Compare(Operator::kNotEqual, f.Size() == 1 ? f : b_.Dot(f, f), math_.Scalar(0)));
}

// Uses asin x = pi/2 - acos x, so both functions share one approximation.
Value IntrinsicLowering::ExpandAsin(const IntrinsicCall& call) {
    const Value& x = call.X();
    return call.Typed(b_.Subtract(b_.Literal(x.type, kHalfPi), math_.ArcCos(x)));
}

Value IntrinsicLowering::ExpandAtan(const IntrinsicCall& call) {
    return call.Typed(math_.ArcTan(call.X()));
}

Value IntrinsicLowering::ExpandAtan2(const IntrinsicCall& call) {
    return call.Typed(math_.ArcTan2(call.X(), call.arguments[1]));
}

Value IntrinsicLowering::ExpandCeil(const IntrinsicCall& call) {
    const Value& x = call.X();
    // The fraction of -x is the distance up to the next whole number: for 1.25 it is 0.75, giving
    // 2, and for -1.25 it is 0.25, giving -1.
    return call.Typed(b_.Add(x, b_.Map(kFrc, {b_.Negate(x)})));
}

Value IntrinsicLowering::ExpandClamp(const IntrinsicCall& call) {
    // The upper bound is applied last and wins when the bounds cross: clamp(5, 8, 3) is min(max(5,
    // 8), 3) = 3.
    return call.Typed(b_.Map(kMin, {b_.Map(kMax, {call.X(), call.arguments[1]}), call.arguments[2]}));
}

Value IntrinsicLowering::ExpandClip(const IntrinsicCall& call) {
    // The work of clip is the kill; the zero only gives the call expression a value.
    cx_.statements->Kill(math_.Float(call.X()));
    return math_.Scalar(0);
}

Value IntrinsicLowering::ExpandCos(const IntrinsicCall& call) {
    return call.Typed(math_.SinCos(call.X(), false, true, nullptr, nullptr));
}

// Builds e^x and e^-x as powers of two. cosh and sinh are half the sum and half the difference; in
// tanh the halves cancel, so it divides directly. For x = 0 both powers are 1, which gives cosh 1,
// sinh 0 and tanh 0.
Value IntrinsicLowering::ExpandHyperbolic(const IntrinsicCall& call) {
    const Value& x = call.X();
    const Value scaled = b_.Multiply(x, b_.Literal(x.type, kLog2E));
    const Value up = math_.Exp2(scaled), down = math_.Exp2(b_.Negate(scaled));
    const Value sum = b_.Add(down, up), difference = b_.Subtract(up, down);
    if (call.id == Intrinsic::kTanh) {
        return call.Typed(b_.Divide(difference, sum));
    }
    return call.Typed(b_.Multiply(call.id == Intrinsic::kCosh ? sum : difference, b_.Literal(x.type, 0.5f)));
}

Value IntrinsicLowering::ExpandCross(const IntrinsicCall& call) {
    // Reorders component references only and emits no instruction.
    const auto swizzle = [&](const Value& v, int i, int j, int k) {
        Value out;
        out.type = v.type;
        out.components = {v.components[static_cast<std::size_t>(i)],
                          v.components[static_cast<std::size_t>(j)],
                          v.components[static_cast<std::size_t>(k)]};
        return out;
    };
    const Value& a = call.X();
    const Value& b = call.arguments[1];
    // This is a.yzx * b.zxy - a.zxy * b.yzx. For a = (1, 0, 0) and b = (0, 1, 0) the first product
    // is (0, 0, 1) and the second is zero.
    return call.Typed(b_.MultiplyAdd(swizzle(a, 1, 2, 0), swizzle(b, 2, 0, 1),
                                     b_.Negate(b_.Multiply(swizzle(a, 2, 0, 1), swizzle(b, 1, 2, 0)))));
}

Value IntrinsicLowering::ExpandDdx(const IntrinsicCall& call) {
    return call.Typed(Gradient(kDsx, call.X(), call.expr.where));
}

Value IntrinsicLowering::ExpandDdy(const IntrinsicCall& call) {
    return call.Typed(Gradient(kDsy, call.X(), call.expr.where));
}

Value IntrinsicLowering::ExpandDegrees(const IntrinsicCall& call) {
    const Value& x = call.X();
    return call.Typed(b_.Multiply(x, b_.Literal(x.type, 57.2957795f)));
}

Value IntrinsicLowering::ExpandDeterminant(const IntrinsicCall& call) {
    const Value& x = call.X();
    return call.Typed(math_.Determinant(math_.Float(x), x.type->rows));
}

Value IntrinsicLowering::ExpandDistance(const IntrinsicCall& call) {
    return call.Typed(math_.Length(b_.Subtract(call.X(), call.arguments[1])));
}

Value IntrinsicLowering::ExpandDot(const IntrinsicCall& call) {
    return call.Typed(b_.Dot(call.X(), call.arguments[1]));
}

Value IntrinsicLowering::ExpandExp(const IntrinsicCall& call) {
    const Value& x = call.X();
    return call.Typed(math_.Exp2(b_.Multiply(x, b_.Literal(x.type, kLog2E))));
}

Value IntrinsicLowering::ExpandExp2(const IntrinsicCall& call) {
    return call.Typed(math_.Exp2(call.X()));
}

// The vector is kept only when the dot product is strictly negative; a dot product of 0 returns it
// negated.
Value IntrinsicLowering::ExpandFaceForward(const IntrinsicCall& call) {
    const Value& x = call.X();
    return call.Typed(math_.Select(
        s_.Compare(Operator::kLess, b_.Dot(call.arguments[1], call.arguments[2]), math_.Scalar(0)), x,
        b_.Negate(x)));
}

Value IntrinsicLowering::ExpandFloor(const IntrinsicCall& call) {
    return call.Typed(b_.Floor(call.X()));
}

// The fraction is taken of the absolute quotient and given the quotient's sign back, because frc
// rounds towards minus infinity. For fmod(-5.5, 2) the quotient is -2.75, the signed fraction
// -0.75 and the result -1.5; frc of -2.75 itself would be 0.25.
Value IntrinsicLowering::ExpandFmod(const IntrinsicCall& call) {
    const Value& y = call.arguments[1];
    const Value quotient = b_.Divide(call.X(), y);
    const Value fraction = b_.Map(kFrc, {b_.Absolute(quotient)});
    const Value signed_ = math_.Select(s_.Compare(Operator::kGreaterEqual, quotient, math_.Scalar(0)),
                                       fraction, b_.Negate(fraction));
    return call.Typed(b_.Multiply(signed_, y));
}

Value IntrinsicLowering::ExpandFwidth(const IntrinsicCall& call) {
    const Value dx = Gradient(kDsx, call.X(), call.expr.where);
    const Value dy = Gradient(kDsy, call.X(), call.expr.where);
    return call.Typed(b_.Add(b_.Absolute(dx), b_.Absolute(dy)));
}

Value IntrinsicLowering::ExpandFrac(const IntrinsicCall& call) {
    return call.Typed(b_.Map(kFrc, {call.X()}));
}

Value IntrinsicLowering::ExpandFrexp(const IntrinsicCall& call) {
    // The exponent is ceil(log2 |x|) (log of 1 where x is 0); the mantissa x / 2^e.
    const Value& x = call.X();
    const Value a = b_.Absolute(x);
    // This is 1 in the components where x is 0, which lifts the logarithm's argument from 0 to 1.
    // The exponent is then 0 and the mantissa 0.
    const Value zero = s_.Materialise(s_.Compare(Operator::kEqual, a, math_.Scalar(0)));
    const Value l = math_.Log2(b_.Add(a, zero));
    // Adding the fraction of -l to l rounds it up. For x = 5, l is about 2.32, the exponent 3 and
    // the mantissa 5 / 8 = 0.625; for x = 8 they are 3 and 1.
    const Value e = b_.Add(b_.Map(kFrc, {b_.Negate(l)}), l);
    Value exponent = e;
    exponent.type = x.type;
    cx_.variables->Store(*call.expr.operands[1], exponent);
    return call.Typed(b_.Multiply(b_.MapScalar(kRcp, math_.Exp2(e)), x));
}

Value IntrinsicLowering::ExpandClassify(const IntrinsicCall& call) {
    // The instructions have no NaN to test for; an infinity is what has a reciprocal of zero.
    if (call.id == Intrinsic::kIsNan) {
        return b_.Literal(call.type, 0);
    }
    // The reciprocal is taken component by component, as rcp works on a single one. For 4 it is
    // 0.25, so isinf is false and isfinite true.
    const Value inverse = b_.Absolute(b_.MapScalar(kRcp, call.X()));
    return call.Typed(s_.Compare(call.id == Intrinsic::kIsInf ? Operator::kEqual : Operator::kNotEqual,
                                 inverse, b_.Literal(inverse.type, 0)));
}

Value IntrinsicLowering::ExpandLdexp(const IntrinsicCall& call) {
    return call.Typed(b_.Multiply(call.X(), math_.Exp2(call.arguments[1])));
}

Value IntrinsicLowering::ExpandLength(const IntrinsicCall& call) {
    return call.Typed(math_.Length(call.X()));
}

Value IntrinsicLowering::ExpandLerp(const IntrinsicCall& call) {
    const Value& x = call.X();
    const Value& t = call.arguments[2];
    // A literal weight: x + t * (y - x), which folds where x or y is a literal too; between two computed
    // values one lrp, as Microsoft's compiler takes it, where a difference and a mad would be two.
    if (AllLiteral(t) && (AllLiteral(x) || AllLiteral(call.arguments[1]))) {
        return call.Typed(b_.MultiplyAdd(b_.Subtract(call.arguments[1], x), t, x));
    }
    // lrp takes the weight first and then the value reached at weight 1, so y comes before x.
    return call.Typed(b_.Map(kLrp, {t, call.arguments[1], x}));
}

Value IntrinsicLowering::ExpandLit(const IntrinsicCall& call) {
    const Value nl = math_.Float(call.X()), nh = math_.Float(call.arguments[1]),
                m = math_.Float(call.arguments[2]);
    if (b_.Version().IsVertex()) {
        Value out;
        // The lit instruction reads its exponent from w and ignores z, so m in the third place is
        // only a filler.
        out.type = types_.Vector(Base::kFloat, 4);
        out.components = b_.Emit(
            kLit, 4, {b_.Use({nl.components[0], nh.components[0], m.components[0], m.components[0]})});
        return out;
    }
    const Value diffuse = b_.Map(kMax, {nl, math_.Scalar(0)});
    // The smaller of the two is at least 0 only when both are, so one comparison tests both. With
    // nl = -0.5 and nh = 0.8 the minimum is -0.5 and the specular term 0.
    const Value specular =
        math_.Select(s_.Compare(Operator::kGreaterEqual, b_.Map(kMin, {nl, nh}), math_.Scalar(0)),
                     math_.Pow(nh, m), math_.Scalar(0));
    Value out;
    out.type = types_.Vector(Base::kFloat, 4);
    out.components = {hlsl::Component::Literal(1), diffuse.components[0], specular.components[0],
                      hlsl::Component::Literal(1)};
    return out;
}

// D3DCOLORtoUBYTE4: a colour's bytes in the order Direct3D stores them (blue first), scaled a little past
// 255 so that an index read from them by mova or a conversion lands on the byte.
Value IntrinsicLowering::ExpandColorToBytes(const IntrinsicCall& call) {
    const Value& x = call.X();
    Value bgra = x;
    // Only red and blue change places; green and alpha stay.
    bgra.components = {x.components[2], x.components[1], x.components[0], x.components[3]};
    return call.Typed(b_.Multiply(bgra, b_.Literal(x.type, 255.001953f)));
}

// dst: (1, a.y * b.y, a.z, b.w), the vertex stage's instruction where it has one.
Value IntrinsicLowering::ExpandDistanceVector(const IntrinsicCall& call) {
    const Value &a = call.X(), &b = call.arguments[1];
    Value out;
    out.type = call.type;
    // Two literal arguments take the component form in a vertex shader as well, where a single
    // multiplication of literals remains.
    if (b_.Version().IsVertex() && !(AllLiteral(a) && AllLiteral(b))) {
        out.components = b_.Emit(kDst, 4, {b_.Use(a.components), b_.Use(b.components)});
        return out;
    }
    out.components = {hlsl::Component::Literal(1),
                      b_.Multiply(math_.Component(a, 1), math_.Component(b, 1)).components[0],
                      a.components[2], b.components[3]};
    return out;
}

// A change of base: the logarithm to base 2 times ln 2.
Value IntrinsicLowering::ExpandLog(const IntrinsicCall& call) {
    const Value& x = call.X();
    return call.Typed(b_.Multiply(math_.Log2(x), b_.Literal(x.type, kLn2)));
}

Value IntrinsicLowering::ExpandLog10(const IntrinsicCall& call) {
    const Value& x = call.X();
    return call.Typed(b_.Multiply(math_.Log2(x), b_.Literal(x.type, kLog10Of2)));
}

Value IntrinsicLowering::ExpandLog2(const IntrinsicCall& call) {
    return call.Typed(math_.Log2(call.X()));
}

Value IntrinsicLowering::ExpandMax(const IntrinsicCall& call) {
    return call.Typed(b_.Map(kMax, {call.X(), call.arguments[1]}));
}

Value IntrinsicLowering::ExpandMin(const IntrinsicCall& call) {
    return call.Typed(b_.Map(kMin, {call.X(), call.arguments[1]}));
}

// Truncation goes towards zero, so both parts keep the sign of x: -1.25 gives a whole part of -1
// and a fraction of -0.25.
Value IntrinsicLowering::ExpandModf(const IntrinsicCall& call) {
    const Value& x = call.X();
    Value whole = b_.Truncate(x);
    whole.type = x.type;
    cx_.variables->Store(*call.expr.operands[1], whole);
    return call.Typed(b_.Subtract(x, whole));
}

Value IntrinsicLowering::ExpandMul(const IntrinsicCall& call) {
    return math_.Mul(math_.Float(call.X()), math_.Float(call.arguments[1]), call.type);
}

// There is no expansion for noise in either stage, so each call is reported as an error.
Value IntrinsicLowering::ExpandNoise(const IntrinsicCall& call) {
    cx_.Fail(call.expr.where, Diag::kCannotMapExpression, {b_.Version().IsVertex() ? "vertex" : "pixel"});
    return math_.Scalar(0);
}

Value IntrinsicLowering::ExpandNormalize(const IntrinsicCall& call) {
    const Value& x = call.X();
    // nrm works on three components, so other sizes and literals are multiplied by the reciprocal
    // square root of their squared length. For (3, 4) that is 25, then 0.2, giving (0.6, 0.8).
    if (x.Size() == 3 && !AllLiteral(x)) {
        Value out;
        out.type = x.type;
        out.components = b_.Emit(kNrm, 3, {b_.Use(x.components)});
        return out;
    }
    return call.Typed(b_.Multiply(x, b_.MapScalar(kRsq, b_.Dot(x, x))));
}

Value IntrinsicLowering::ExpandPow(const IntrinsicCall& call) {
    return call.Typed(math_.Pow(call.X(), call.arguments[1]));
}

Value IntrinsicLowering::ExpandRadians(const IntrinsicCall& call) {
    const Value& x = call.X();
    return call.Typed(b_.Multiply(x, b_.Literal(x.type, 0.0174532925f)));
}

Value IntrinsicLowering::ExpandRcp(const IntrinsicCall& call) {
    return call.Typed(b_.MapScalar(kRcp, call.X()));
}

Value IntrinsicLowering::ExpandReflect(const IntrinsicCall& call) {
    const Value& x = call.X();
    const Value d = b_.Dot(x, call.arguments[1]);
    // Computes x - 2d * n as one multiply-add, doubling d by an addition. For x = (1, -1) and n =
    // (0, 1), d is -1, the factor 2 and the result (1, 1).
    return call.Typed(b_.MultiplyAdd(call.arguments[1], b_.Negate(b_.Add(d, d)), x));
}

Value IntrinsicLowering::ExpandRefract(const IntrinsicCall& call) {
    const Value& x = call.X();
    const Value& n = call.arguments[1];
    const Value& eta = call.arguments[2];
    const Value d = b_.Dot(x, n);
    // k is 1 - eta^2 * (1 - d^2). It is negative when no refracted ray exists: d = -0.6 and eta =
    // 1.5 give 1 - 2.25 * 0.64 = -0.44.
    const Value k = b_.MultiplyAdd(b_.MultiplyAdd(d, b_.Negate(d), math_.Scalar(1)),
                                   b_.Negate(b_.Multiply(eta, eta)), math_.Scalar(1));
    const Value scale = b_.MultiplyAdd(eta, d, math_.Sqrt(k));
    const Value t = b_.MultiplyAdd(x, eta, b_.Negate(b_.Multiply(n, scale)));
    // The root of k is computed whatever its sign, and this selection replaces the result by zero
    // where k is negative.
    return call.Typed(
        math_.Select(s_.Compare(Operator::kGreaterEqual, k, math_.Scalar(0)), t, b_.Literal(x.type, 0)));
}

Value IntrinsicLowering::ExpandRound(const IntrinsicCall& call) {
    const Value& x = call.X();
    // Halves go up, whatever the sign: 2.5 becomes 3 and -2.5 becomes -2.
    return call.Typed(b_.Floor(b_.Add(x, b_.Literal(x.type, 0.5f))));
}

Value IntrinsicLowering::ExpandRsqrt(const IntrinsicCall& call) {
    return call.Typed(b_.MapScalar(kRsq, call.X()));
}

Value IntrinsicLowering::ExpandSaturate(const IntrinsicCall& call) {
    return call.Typed(b_.Saturate(call.X()));
}

// Each comparison yields 0 or 1, so their difference is 1, 0 or -1; for -3 it is 0 - 1, and for 0
// both are 0.
Value IntrinsicLowering::ExpandSign(const IntrinsicCall& call) {
    const Value f = math_.Float(call.X());
    const Value positive = s_.Materialise(s_.Compare(Operator::kGreater, f, b_.Literal(f.type, 0)));
    const Value negative = s_.Materialise(s_.Compare(Operator::kLess, f, b_.Literal(f.type, 0)));
    return call.Typed(b_.Subtract(positive, negative));
}

Value IntrinsicLowering::ExpandSin(const IntrinsicCall& call) {
    return call.Typed(math_.SinCos(call.X(), true, false, nullptr, nullptr));
}

Value IntrinsicLowering::ExpandSinCos(const IntrinsicCall& call) {
    const Value& x = call.X();
    Value s, c;
    // One evaluation yields both results through the pointers. ExpandSin and ExpandCos pass null
    // there and use the returned value instead.
    math_.SinCos(x, true, true, &s, &c);
    s.type = c.type = x.type;
    cx_.variables->Store(*call.expr.operands[1], s);
    cx_.variables->Store(*call.expr.operands[2], c);
    return math_.Scalar(0);
}

Value IntrinsicLowering::ExpandSmoothStep(const IntrinsicCall& call) {
    const Value& x = call.X();
    // The first two arguments are the edges and the third is the position between them. Edges 0
    // and 10 with position 2.5 give t = 0.25.
    const Value t =
        b_.Saturate(b_.Divide(b_.Subtract(call.arguments[2], x), b_.Subtract(call.arguments[1], x)));
    // This is t^2 * (3 - 2t): for t = 0.25, 0.0625 * 2.5 = 0.15625.
    return call.Typed(
        b_.Multiply(b_.Multiply(t, t), b_.MultiplyAdd(t, b_.Literal(t.type, -2), b_.Literal(t.type, 3))));
}

Value IntrinsicLowering::ExpandSqrt(const IntrinsicCall& call) {
    return call.Typed(math_.Sqrt(call.X()));
}

Value IntrinsicLowering::ExpandStep(const IntrinsicCall& call) {
    // The threshold is the first argument, and reaching it is enough: step(2, 2) is 1.
    return call.Typed(s_.Materialise(s_.Compare(Operator::kGreaterEqual, call.arguments[1], call.X())));
}

Value IntrinsicLowering::ExpandTan(const IntrinsicCall& call) {
    Value s, c;
    // Sine and cosine come from one evaluation rather than two.
    math_.SinCos(call.X(), true, true, &s, &c);
    return call.Typed(b_.Divide(s, c));
}

Value IntrinsicLowering::ExpandTranspose(const IntrinsicCall& call) {
    const Value& x = call.X();
    Value out;
    out.type = call.type;
    if (!x.type->IsMatrix()) {
        return x;
    }
    for (int r = 0; r < x.type->columns; ++r) {
        for (int c = 0; c < x.type->rows; ++c) {
            // Components are stored row by row, so element (c, r) of x lies at c * columns + r. A
            // matrix of 2 rows and 3 columns is read in the order 0, 3, 1, 4, 2, 5. Only
            // references are moved, so no instruction is emitted.
            out.components.push_back(x.components[static_cast<std::size_t>(c * x.type->columns + r)]);
        }
    }
    return out;
}

Value IntrinsicLowering::ExpandTrunc(const IntrinsicCall& call) {
    return call.Typed(b_.Truncate(call.X()));
}

// Derivatives exist only in pixel shaders, and below model 3 only where the minor version is not
// 0. After a failure x itself is returned, which has the shape the caller expects.
Value IntrinsicLowering::Gradient(Opcode opcode, const Value& x, SourceLocation where) {
    if (b_.Version().IsVertex() || (!b_.Model3() && b_.Version().minor == 0)) {
        cx_.Fail(where, Diag::kCannotMapExpression, {b_.Version().IsVertex() ? "vertex" : "pixel"});
        return x;
    }
    return b_.Map(opcode, {x});
}

// Checks what the stage and version allow, then builds the coordinate and sampler operands, and
// last chooses the instruction. The checks come first so that a refused lookup emits nothing and
// records no sampler use.
Value IntrinsicLowering::ExpandTexture(const IntrinsicCall& lookup) {
    const Expr& call = lookup.expr;
    const std::vector<Value>& arguments = lookup.arguments;
    const IntrinsicInfo& info = InfoOf(lookup.id);
    const bool vertex = b_.Version().IsVertex();
    const bool lod = info.lookup == TextureLookup::kLevel;
    // A plain lookup with four arguments (sampler, coordinate and two derivatives) is a gradient
    // lookup too.
    const bool grad = info.lookup == TextureLookup::kGradient || arguments.size() == 4;
    const bool proj = info.lookup == TextureLookup::kProjected;
    const bool bias = info.lookup == TextureLookup::kBias;
    if (vertex && !b_.Model3()) {
        cx_.Fail({}, Diag::kNoTextureLookups, {b_.Version().Name()});
        return math_.Scalar(0);
    }
    // A vertex shader has no screen derivatives to choose a mip level by, so only lookups that
    // give the level are accepted.
    if (vertex && !lod) {
        cx_.Fail(call.where, Diag::kCannotMapExpression, {"vertex"});
        return math_.Scalar(0);
    }
    if ((lod || grad) && !b_.Model3() && b_.Version().minor == 0) {
        cx_.Fail(call.where, Diag::kCannotMapExpression, {"pixel"});
        return math_.Scalar(0);
    }
    const Value& sampler = arguments[0];
    ir::Operand samplerOperand;
    samplerOperand.file = ir::File::kSampler;
    // A negative sampler number, meaning none, becomes 0 so that the operand's index stays valid.
    samplerOperand.index = std::max(0, sampler.sampler);
    // A sampler declared without a dimension gets its texture kind from the lookups made through
    // it. One-dimensional lookups are recorded as 2D.
    if (sampler.type != nullptr && sampler.type->base == Base::kSampler && cx_.constants != nullptr) {
        cx_.constants->NoteLookup(samplerOperand.index,
                                  info.dimension == TextureDimension::kCube ? kTextureCube
                                  : info.dimension == TextureDimension::k3D ? kTextureVolume
                                                                            : kTexture2D);
    }
    // The coordinate: model 2 reads a whole register without a swizzle.
    const Value coordinate = math_.Float(arguments[1]);
    std::vector<hlsl::Component> lanes = coordinate.components;
    // The lanes the sampler's declaration makes the lookup read: a lookup of fewer dimensions than its
    // sampler's (tex1D of a sampler2D, tex2D of a sampler3D) reads the rest as 0.
    const Base declared = sampler.type != nullptr ? sampler.type->base : Base::kSampler;
    // A typed sampler decides by its declaration, an untyped one by the lookup.
    const bool solid = declared == Base::kSampler3D || declared == Base::kSamplerCube ||
                       (declared == Base::kSampler && (info.dimension == TextureDimension::k3D ||
                                                       info.dimension == TextureDimension::kCube));
    // Lanes are only added, never dropped: tex1D of a sampler2D reads (x, 0), while the four lanes
    // of a projected coordinate stay as they are.
    while (lanes.size() < (solid ? 3u : 2u)) {
        lanes.push_back(hlsl::Component::Literal(0));
    }
    ir::Operand coordinateOperand;
    // True when the lanes are a register's own first components in order and unmodified, so the
    // register can be named directly. t0.xy qualifies; t0.yx, t0.zw and -t0.xy do not.
    const bool identity = [&] {
        if (!OneRegister(lanes) || lanes[0].negate || lanes[0].absolute || lanes[0].relative >= 0) {
            return false;
        }
        for (std::size_t k = 0; k < lanes.size(); ++k) {
            if (lanes[k].lane != k) {
                return false;
            }
        }
        return lanes[0].file == ir::File::kTemp || lanes[0].file == ir::File::kTexture ||
               (b_.Model3() && lanes[0].file == ir::File::kInput);
    }();
    if (b_.Model3()) {
        coordinateOperand = b_.Use(lanes);
    } else if (identity) {
        coordinateOperand.file = lanes[0].file;
        coordinateOperand.index = lanes[0].index;
    } else {
        // Any other coordinate is first collected in one temporary, whose index alone is then
        // enough for the operand.
        const auto gathered = b_.Gather(lanes);
        coordinateOperand.file = ir::File::kTemp;
        coordinateOperand.index = gathered[0].index;
    }
    // The instructions expect the coordinate first and the sampler second; a gradient lookup adds
    // its x and y derivatives after them, in that order.
    std::vector<ir::Operand> sources{coordinateOperand, samplerOperand};
    Opcode opcode = kTex;
    unsigned control = 0;
    // Level and gradient lookups have opcodes of their own, while projected and biased ones stay
    // kTex and differ only in control. The level, the bias and the projection's divisor travel in
    // the coordinate's fourth lane, so they need no further operand.
    if (lod) {
        opcode = kTexLdl;
    } else if (grad) {
        opcode = kTexLdd;
        sources.push_back(b_.Use(math_.Float(arguments[2]).components));
        sources.push_back(b_.Use(math_.Float(arguments[3]).components));
    } else if (proj) {
        control = 1;
    } else if (bias) {
        control = 2;
    }
    Value out;
    // A lookup yields four floats whatever the texture's dimension.
    out.type = types_.Vector(Base::kFloat, 4);
    out.components = b_.Emit(opcode, 4, std::move(sources), control);
    return out;
}

} // namespace vorask::hlsl
