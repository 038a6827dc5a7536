#include "tools/hlsl/IntrinsicLowering.h"

#include "tools/hlsl/Intrinsics.h"
#include "tools/hlsl/Lowering.h"

#include <algorithm>
#include <cmath>

namespace vorask::hlsl {

using namespace shader;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079637f;
constexpr float kLog2E = 1.44269502f;
constexpr float kLn2 = 0.693147182f;
constexpr float kLog10Of2 = 0.301029995f;

// The two constants model 2's sincos macro takes (D3DSINCOSCONST1 and 2).
constexpr std::array<float, 4> kSinCosConstant1{-1.55009923e-006f, -2.17013894e-005f, 0.00260416674f,
                                                0.00026041668f};
constexpr std::array<float, 4> kSinCosConstant2{-0.020833334f, -0.125f, 1.0f, 0.5f};

// Whether every component lies in one register, so that an instruction reads them with one swizzle.
bool OneRegister(const std::vector<Component>& components) {
    if (components.empty() || components[0].kind != Component::Kind::kRegister) {
        return false;
    }
    for (const Component& c : components) {
        if (!c.SameRegister(components[0]) || c.negate != components[0].negate) {
            return false;
        }
    }
    return true;
}

} // namespace

IntrinsicLowering::IntrinsicLowering(Lowering& lowering)
    : lowering_(lowering), b_(lowering.Build()), types_(lowering.Build().Types()) {}

Value IntrinsicLowering::Float(const Value& v) const {
    Value out = v.comparison ? b_.Materialise(v) : v;
    if (out.type != nullptr && out.type->IsNumeric() && out.type->base != Base::kFloat &&
        out.type->base != Base::kHalf) {
        out.type = types_.WithBase(out.type, Base::kFloat);
    }
    return out;
}

Value IntrinsicLowering::Scalar(float value) {
    return b_.Literal(types_.Scalar(Base::kFloat), value);
}

Value IntrinsicLowering::Component(const Value& v, int k) const {
    Value out;
    out.type = types_.Scalar(v.type != nullptr && v.type->IsNumeric() ? v.type->base : Base::kFloat);
    out.components = {v.components[static_cast<std::size_t>(std::min(k, v.Size() - 1))]};
    return out;
}

Value IntrinsicLowering::Select(const Value& condition, const Value& a, const Value& b) {
    Value out = b_.Select(condition, a, b);
    if (out.type == nullptr) {
        out.type = a.type;
    }
    return out;
}

Value IntrinsicLowering::Sqrt(const Value& x) {
    return b_.MapScalar(kRcp, b_.MapScalar(kRsq, x));
}

Value IntrinsicLowering::Length(const Value& x) {
    if (x.Size() == 1) {
        Value out = b_.Absolute(x);
        out.type = types_.Scalar(Base::kFloat);
        return out;
    }
    return Sqrt(b_.Dot(x, x));
}

Value IntrinsicLowering::Exp2(const Value& x) {
    return b_.MapScalar(kExp, x);
}

Value IntrinsicLowering::Log2(const Value& x) {
    return b_.MapScalar(kLog, x);
}

Value IntrinsicLowering::Pow(const Value& x, const Value& y) {
    const int n = std::max(x.Size(), y.Size());
    const auto xs = Builder::Spread(x, n), ys = Builder::Spread(y, n);
    Value out;
    out.type = x.Size() >= y.Size() ? x.type : y.type;
    out.components.resize(static_cast<std::size_t>(n));
    std::vector<int> computed;
    for (int k = 0; k < n; ++k) {
        const auto& xk = xs[static_cast<std::size_t>(k)];
        const auto& yk = ys[static_cast<std::size_t>(k)];
        if (xk.IsLiteral() && yk.IsLiteral()) {
            out.components[static_cast<std::size_t>(k)] =
                Component::Literal(std::pow(std::fabs(xk.value), yk.value));
        } else if (yk.IsLiteral() && yk.value == 1) {
            out.components[static_cast<std::size_t>(k)] = xk;
        } else if (yk.IsLiteral() && yk.value == 0) {
            out.components[static_cast<std::size_t>(k)] = Component::Literal(1);
        } else if (yk.IsLiteral() && yk.value == 2) {
            Value v;
            v.type = types_.Scalar(Base::kFloat);
            v.components = {xk};
            out.components[static_cast<std::size_t>(k)] = b_.Multiply(v, v).components[0];
        } else {
            computed.push_back(k);
        }
    }
    if (computed.size() == 1) {
        const auto k = static_cast<std::size_t>(computed[0]);
        out.components[k] = b_.Emit(kPow, 1, {b_.Use({xs[k]}), b_.Use({ys[k]})})[0];
    } else if (!computed.empty()) {
        const int temporary = b_.NewTemporary();
        for (std::size_t n2 = 0; n2 < computed.size(); ++n2) {
            const auto k = static_cast<std::size_t>(computed[n2]);
            b_.EmitInto(temporary, 1u << n2, kPow, {b_.Use({xs[k]}), b_.Use({ys[k]})});
            out.components[k] = Component::Register(ir::File::kTemp, temporary, static_cast<int>(n2));
        }
    }
    return out;
}

Value IntrinsicLowering::SinCos(const Value& xIn, bool wantSin, bool wantCos, Value* sine, Value* cosine) {
    const Value x = Float(xIn);
    // One period: frac(x / 2pi + 0.5) * 2pi - pi lies in [-pi, pi), where sincos is accurate.
    Value reduced;
    if (Builder::AllLiteral(x)) {
        Value s = x, c = x;
        for (std::size_t k = 0; k < x.components.size(); ++k) {
            s.components[k].value = std::sin(x.components[k].value);
            c.components[k].value = std::cos(x.components[k].value);
        }
        if (sine != nullptr) {
            *sine = s;
        }
        if (cosine != nullptr) {
            *cosine = c;
        }
        return wantSin ? s : c;
    }
    reduced = b_.MultiplyAdd(x, Scalar(0.159154937f), Scalar(0.5f));
    reduced = b_.Map(kFrc, {reduced});
    reduced = b_.MultiplyAdd(reduced, Scalar(6.28318548f), Scalar(-3.14159274f));
    Value s, c;
    s.type = c.type = x.type;
    unsigned mask = 0;
    mask |= wantCos ? 1u : 0u;
    mask |= wantSin ? 2u : 0u;
    for (int k = 0; k < reduced.Size(); ++k) {
        std::vector<ir::Operand> sources{b_.Use({reduced.components[static_cast<std::size_t>(k)]})};
        if (!b_.Model3()) {
            ir::Operand one, two;
            one.file = two.file = ir::File::kLiteral;
            one.literal = kSinCosConstant1;
            two.literal = kSinCosConstant2;
            one.wholeRegister = two.wholeRegister = true;
            sources.push_back(one);
            sources.push_back(two);
        }
        const int temporary = b_.SinCos(std::move(sources), mask);
        c.components.push_back(Component::Register(ir::File::kTemp, temporary, 0));
        s.components.push_back(Component::Register(ir::File::kTemp, temporary, 1));
    }
    if (sine != nullptr) {
        *sine = s;
    }
    if (cosine != nullptr) {
        *cosine = c;
    }
    return wantSin ? s : c;
}

Value IntrinsicLowering::ArcCos(const Value& x) {
    // Abramowitz and Stegun 4.4.45: acos |x| = sqrt(1 - |x|) (a0 + a1 |x| + a2 |x|^2 + a3 |x|^3), mirrored
    // for a negative x.
    const Value a = b_.Absolute(x);
    const Value negative = b_.Materialise(b_.Compare(Operator::kLess, x, Scalar(0)));
    Value p = b_.MultiplyAdd(a, Scalar(-0.0187292993f), Scalar(0.0742610022f));
    p = b_.MultiplyAdd(p, a, Scalar(-0.212114394f));
    p = b_.MultiplyAdd(p, a, Scalar(1.57072878f));
    const Value r = b_.Multiply(Sqrt(b_.Subtract(Scalar(1), a)), p);
    Value out = b_.MultiplyAdd(b_.MultiplyAdd(r, Scalar(-2), Scalar(kPi)), negative, r);
    out.type = x.type;
    return out;
}

namespace {
// atan on [0, 1]: t times a polynomial in t^2.
Value ArcTanPolynomial(Builder& b, const Value& t, const Value& one) {
    const auto literal = [&](float v) { return b.Literal(one.type, v); };
    const Value t2 = b.Multiply(t, t);
    Value p = b.MultiplyAdd(t2, literal(0.0208350997f), literal(-0.0851330012f));
    p = b.MultiplyAdd(t2, p, literal(0.180141002f));
    p = b.MultiplyAdd(t2, p, literal(-0.330299497f));
    p = b.MultiplyAdd(t2, p, literal(0.999866009f));
    return b.Multiply(t, p);
}
} // namespace

Value IntrinsicLowering::ArcTan(const Value& x) {
    const Value a = b_.Absolute(x);
    // t = min(a, 1) / max(a, 1): the argument folded into [0, 1].
    const Value inverse = Select(b_.Compare(Operator::kGreaterEqual, a, Scalar(1)), b_.MapScalar(kRcp, a),
                                 b_.Literal(a.type, 1));
    const Value t = b_.Multiply(inverse, b_.Saturate(a));
    const Value q = ArcTanPolynomial(b_, t, Scalar(1));
    // Above 1: pi/2 - q.
    const Value above = Select(b_.Compare(Operator::kGreater, a, Scalar(1)),
                               b_.MultiplyAdd(q, Scalar(-2), Scalar(kHalfPi)), b_.Literal(q.type, 0));
    const Value r = b_.Add(q, above);
    Value out = Select(b_.Compare(Operator::kGreaterEqual, x, Scalar(0)), r, b_.Negate(r));
    out.type = x.type;
    return out;
}

Value IntrinsicLowering::ArcTan2(const Value& y, const Value& x) {
    const Value ax = b_.Absolute(x), ay = b_.Absolute(y);
    const Value t = b_.Multiply(b_.MapScalar(kRcp, b_.Map(kMax, {ay, ax})), b_.Map(kMin, {ax, ay}));
    const Value q = ArcTanPolynomial(b_, t, Scalar(1));
    const Value swapped = b_.Materialise(b_.Compare(Operator::kLess, ax, ay));
    const Value r = b_.MultiplyAdd(b_.MultiplyAdd(q, Scalar(-2), Scalar(kHalfPi)), swapped, q);
    const Value left = b_.Add(r, Select(b_.Compare(Operator::kLess, x, Scalar(0)), b_.Literal(r.type, -kPi),
                                        b_.Literal(r.type, 0)));
    const Value flip = b_.And(b_.Compare(Operator::kLess, b_.Map(kMin, {x, y}), Scalar(0)),
                              b_.Compare(Operator::kGreaterEqual, b_.Map(kMax, {x, y}), Scalar(0)));
    Value out = Select(flip, b_.Negate(left), left);
    out.type = x.Size() >= y.Size() ? x.type : y.type;
    return out;
}

Value IntrinsicLowering::Mul(const Value& a, const Value& b, const Type* type) {
    const Type* ta = a.type;
    const Type* tb = b.type;
    Value out;
    out.type = type;
    if (ta->IsScalar() || tb->IsScalar()) {
        out = b_.Multiply(a, b);
        out.type = type;
        return out;
    }
    const auto row = [](const Value& m, int r) {
        std::vector<hlsl::Component> c;
        for (int k = 0; k < m.type->columns; ++k) {
            c.push_back(m.components[static_cast<std::size_t>(r * m.type->columns + k)]);
        }
        return c;
    };
    const auto column = [](const Value& m, int k) {
        std::vector<hlsl::Component> c;
        for (int r = 0; r < m.type->rows; ++r) {
            c.push_back(m.components[static_cast<std::size_t>(r * m.type->columns + k)]);
        }
        return c;
    };
    const auto vector = [&](std::vector<hlsl::Component> c) {
        Value v;
        v.type = types_.Vector(Base::kFloat, static_cast<int>(c.size()));
        v.components = std::move(c);
        return v;
    };
    // v times m (vectorFirst) or m times v: each result a dot product with one of m's lines (its columns
    // for v * m, its rows for m * v), or the sum of the other lines scaled by v's components, whichever
    // reads m's registers whole. The vector keeps its side of each instruction.
    const auto product = [&](const Value& v, const Value& m, bool vectorFirst) {
        const auto line = [&](bool columns, int k) { return columns ? column(m, k) : row(m, k); };
        const bool dotColumns = vectorFirst;
        const int results = dotColumns ? m.type->columns : m.type->rows;
        const int terms = dotColumns ? m.type->rows : m.type->columns;
        bool dotLinesWhole = true;
        for (int k = 0; k < results; ++k) {
            dotLinesWhole = dotLinesWhole && OneRegister(line(dotColumns, k));
        }
        bool sumLinesWhole = true;
        for (int k = 0; k < terms; ++k) {
            sumLinesWhole = sumLinesWhole && OneRegister(line(!dotColumns, k));
        }
        Value result;
        if (dotLinesWhole && !(sumLinesWhole && terms < 3)) {
            result.type = types_.Vector(Base::kFloat, results);
            for (int k = 0; k < results; ++k) {
                const Value l = vector(line(dotColumns, k));
                result.components.push_back((vectorFirst ? b_.Dot(v, l) : b_.Dot(l, v)).components[0]);
            }
            return result;
        }
        const auto term = [&](int k) {
            const Value l = vector(line(!dotColumns, k));
            const Value scale = Component(v, k);
            return std::pair{vectorFirst ? scale : l, vectorFirst ? l : scale};
        };
        const auto [a, b] = term(0);
        result = b_.Multiply(a, b);
        for (int k = 1; k < terms; ++k) {
            const auto [x, y] = term(k);
            result = b_.MultiplyAdd(x, y, result);
        }
        result.type = types_.Vector(Base::kFloat, results);
        return result;
    };
    if (ta->IsVector() && tb->IsVector()) {
        out = b_.Dot(a, b);
    } else if (ta->IsVector() && tb->IsMatrix()) {
        out = product(a, b, true);
    } else if (ta->IsMatrix() && tb->IsVector()) {
        out = product(b, a, false);
    } else {
        for (int r = 0; r < ta->rows; ++r) {
            const Value rowTimesB = product(vector(row(a, r)), b, true);
            out.components.insert(out.components.end(), rowTimesB.components.begin(),
                                  rowTimesB.components.end());
        }
    }
    out.type = type;
    return out;
}

Value IntrinsicLowering::Determinant(const Value& m, int n) {
    const auto at = [&](int r, int c) {
        Value v;
        v.type = types_.Scalar(Base::kFloat);
        v.components = {m.components[static_cast<std::size_t>(r * n + c)]};
        return v;
    };
    if (n == 1) {
        return at(0, 0);
    }
    if (n == 2) {
        return b_.Subtract(b_.Multiply(at(0, 0), at(1, 1)), b_.Multiply(at(0, 1), at(1, 0)));
    }
    if (n == 3) {
        // The determinant is the triple product of the rows, or of the columns: whichever lie in registers.
        std::vector<Value> lines(3);
        bool columns = true;
        for (int k = 0; k < 3; ++k) {
            std::vector<hlsl::Component> c;
            for (int r = 0; r < 3; ++r) {
                c.push_back(m.components[static_cast<std::size_t>(r * 3 + k)]);
            }
            columns = columns && OneRegister(c);
        }
        for (int k = 0; k < 3; ++k) {
            lines[static_cast<std::size_t>(k)].type = types_.Vector(Base::kFloat, 3);
            for (int j = 0; j < 3; ++j) {
                lines[static_cast<std::size_t>(k)].components.push_back(
                    m.components[static_cast<std::size_t>(columns ? j * 3 + k : k * 3 + j)]);
            }
        }
        const auto swizzle = [&](const Value& v, int i, int j, int k) {
            Value out;
            out.type = v.type;
            out.components = {v.components[static_cast<std::size_t>(i)],
                              v.components[static_cast<std::size_t>(j)],
                              v.components[static_cast<std::size_t>(k)]};
            return out;
        };
        const Value& a = lines[1];
        const Value& b = lines[2];
        const Value cross = b_.MultiplyAdd(swizzle(a, 1, 2, 0), swizzle(b, 2, 0, 1),
                                           b_.Negate(b_.Multiply(swizzle(a, 2, 0, 1), swizzle(b, 1, 2, 0))));
        return b_.Dot(lines[0], cross);
    }
    // Along the first row: each element times its cofactor.
    Value sum = Scalar(0);
    for (int c = 0; c < n; ++c) {
        Value minor;
        minor.type = types_.Matrix(Base::kFloat, n - 1, n - 1);
        for (int r = 1; r < n; ++r) {
            for (int k = 0; k < n; ++k) {
                if (k != c) {
                    minor.components.push_back(m.components[static_cast<std::size_t>(r * n + k)]);
                }
            }
        }
        const Value term = b_.Multiply(at(0, c), Determinant(minor, n - 1));
        sum = c % 2 == 0 ? b_.Add(sum, term) : b_.Subtract(sum, term);
    }
    return sum;
}

Value IntrinsicLowering::Gradient(Opcode opcode, const Value& x, SourceLocation where) {
    if (b_.Version().IsVertex() || (!b_.Model3() && b_.Version().minor == 0)) {
        lowering_.Fail(where, Diag::kCannotMapExpression, {b_.Version().IsVertex() ? "vertex" : "pixel"});
        return x;
    }
    return b_.Map(opcode, {x});
}

Value IntrinsicLowering::Texture(const Expr& call, const std::vector<Value>& arguments) {
    const Intrinsic id = *call.intrinsic;
    const std::string& name = call.name;
    const bool vertex = b_.Version().IsVertex();
    const bool lod = name.ends_with("lod");
    const bool grad = name.ends_with("grad") || arguments.size() == 4;
    const bool proj = name.ends_with("proj");
    const bool bias = name.ends_with("bias");
    (void)id;
    if (vertex && !b_.Model3()) {
        lowering_.Fail({}, Diag::kNoTextureLookups, {b_.Version().Name()});
        return Scalar(0);
    }
    if (vertex && !lod) {
        lowering_.Fail(call.where, Diag::kCannotMapExpression, {"vertex"});
        return Scalar(0);
    }
    if ((lod || grad) && !b_.Model3() && b_.Version().minor == 0) {
        lowering_.Fail(call.where, Diag::kCannotMapExpression, {"pixel"});
        return Scalar(0);
    }
    const Value& sampler = arguments[0];
    ir::Operand samplerOperand;
    samplerOperand.file = ir::File::kSampler;
    samplerOperand.index = std::max(0, sampler.sampler);
    // The coordinate: model 2 reads a whole register without a swizzle.
    const Value coordinate = Float(arguments[1]);
    std::vector<hlsl::Component> lanes = coordinate.components;
    ir::Operand coordinateOperand;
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
        const auto gathered = b_.Gather(lanes);
        coordinateOperand.file = ir::File::kTemp;
        coordinateOperand.index = gathered[0].index;
    }
    std::vector<ir::Operand> sources{coordinateOperand, samplerOperand};
    Opcode opcode = kTex;
    unsigned control = 0;
    if (lod) {
        opcode = kTexLdl;
    } else if (grad) {
        opcode = kTexLdd;
        sources.push_back(b_.Use(Float(arguments[2]).components));
        sources.push_back(b_.Use(Float(arguments[3]).components));
    } else if (proj) {
        control = 1;
    } else if (bias) {
        control = 2;
    }
    Value out;
    out.type = types_.Vector(Base::kFloat, 4);
    out.components = b_.Emit(opcode, 4, std::move(sources), control);
    return out;
}

Value IntrinsicLowering::Call(const Expr& call) {
    const Intrinsic id = *call.intrinsic;
    const Type* type = call.type;
    // The arguments, but for out parameters.
    std::vector<Value> args;
    for (std::size_t k = 0; k < call.operands.size(); ++k) {
        const bool out = (id == Intrinsic::kSinCos && k > 0) ||
                         ((id == Intrinsic::kModf || id == Intrinsic::kFrexp) && k == 1);
        if (out) {
            args.emplace_back();
            continue;
        }
        Value v = lowering_.Evaluate(*call.operands[k]);
        args.push_back(v.sampler >= 0
                           ? v
                           : (v.comparison && id != Intrinsic::kAll && id != Intrinsic::kAny ? Float(v) : v));
    }
    if (lowering_.Failed()) {
        return Scalar(0);
    }
    b_.At(call.where);
    const auto typed = [&](Value v) {
        v.type = type;
        return v;
    };
    const Value& x = args[0];
    switch (id) {
    case Intrinsic::kAbs:
        return typed(b_.Absolute(x));
    case Intrinsic::kAcos:
        return typed(ArcCos(x));
    case Intrinsic::kAsin:
        return typed(b_.Subtract(b_.Literal(x.type, kHalfPi), ArcCos(x)));
    case Intrinsic::kAtan:
        return typed(ArcTan(x));
    case Intrinsic::kAtan2:
        return typed(ArcTan2(x, args[1]));
    case Intrinsic::kAll:
    case Intrinsic::kAny: {
        const bool all = id == Intrinsic::kAll;
        if (x.comparison || x.type->base == Base::kBool) {
            // Count the components that fail (all) or hold (any).
            const Value m = b_.Materialise(all ? b_.Not(x) : x);
            if (Builder::AllLiteral(m)) {
                bool result = all;
                for (const auto& c : m.components) {
                    result = all ? result && c.value == 0 : result || c.value != 0;
                }
                return b_.Literal(types_.Scalar(Base::kBool), result ? 1 : 0);
            }
            const Value count = m.Size() == 1 ? m : b_.Dot(m, m);
            return typed(b_.Compare(all ? Operator::kEqual : Operator::kNotEqual, count, Scalar(0)));
        }
        const Value f = Float(x);
        if (all) {
            Value product = Component(f, 0);
            for (int k = 1; k < f.Size(); ++k) {
                product = b_.Multiply(product, Component(f, k));
            }
            return typed(b_.Compare(Operator::kNotEqual, product, Scalar(0)));
        }
        return typed(b_.Compare(Operator::kNotEqual, f.Size() == 1 ? f : b_.Dot(f, f), Scalar(0)));
    }
    case Intrinsic::kCeil:
        return typed(b_.Add(x, b_.Map(kFrc, {b_.Negate(x)})));
    case Intrinsic::kClamp:
        return typed(b_.Map(kMin, {b_.Map(kMax, {x, args[1]}), args[2]}));
    case Intrinsic::kClip:
        lowering_.Kill(Float(x));
        return Scalar(0);
    case Intrinsic::kCos:
        return typed(SinCos(x, false, true, nullptr, nullptr));
    case Intrinsic::kSin:
        return typed(SinCos(x, true, false, nullptr, nullptr));
    case Intrinsic::kTan: {
        Value s, c;
        SinCos(x, true, true, &s, &c);
        return typed(b_.Divide(s, c));
    }
    case Intrinsic::kSinCos: {
        Value s, c;
        SinCos(x, true, true, &s, &c);
        s.type = c.type = x.type;
        lowering_.Store(*call.operands[1], s);
        lowering_.Store(*call.operands[2], c);
        return Scalar(0);
    }
    case Intrinsic::kCosh:
    case Intrinsic::kSinh:
    case Intrinsic::kTanh: {
        const Value scaled = b_.Multiply(x, b_.Literal(x.type, kLog2E));
        const Value up = Exp2(scaled), down = Exp2(b_.Negate(scaled));
        const Value sum = b_.Add(down, up), difference = b_.Subtract(up, down);
        if (id == Intrinsic::kTanh) {
            return typed(b_.Divide(difference, sum));
        }
        return typed(b_.Multiply(id == Intrinsic::kCosh ? sum : difference, b_.Literal(x.type, 0.5f)));
    }
    case Intrinsic::kCross: {
        const auto swizzle = [&](const Value& v, int i, int j, int k) {
            Value out;
            out.type = v.type;
            out.components = {v.components[static_cast<std::size_t>(i)],
                              v.components[static_cast<std::size_t>(j)],
                              v.components[static_cast<std::size_t>(k)]};
            return out;
        };
        const Value& a = x;
        const Value& b = args[1];
        return typed(b_.MultiplyAdd(swizzle(a, 1, 2, 0), swizzle(b, 2, 0, 1),
                                    b_.Negate(b_.Multiply(swizzle(a, 2, 0, 1), swizzle(b, 1, 2, 0)))));
    }
    case Intrinsic::kDdx:
        return typed(Gradient(kDsx, x, call.where));
    case Intrinsic::kDdy:
        return typed(Gradient(kDsy, x, call.where));
    case Intrinsic::kFwidth: {
        const Value dx = Gradient(kDsx, x, call.where);
        const Value dy = Gradient(kDsy, x, call.where);
        return typed(b_.Add(b_.Absolute(dx), b_.Absolute(dy)));
    }
    case Intrinsic::kDegrees:
        return typed(b_.Multiply(x, b_.Literal(x.type, 57.2957795f)));
    case Intrinsic::kRadians:
        return typed(b_.Multiply(x, b_.Literal(x.type, 0.0174532925f)));
    case Intrinsic::kDeterminant:
        return typed(Determinant(Float(x), x.type->rows));
    case Intrinsic::kDistance:
        return typed(Length(b_.Subtract(x, args[1])));
    case Intrinsic::kDot:
        return typed(b_.Dot(x, args[1]));
    case Intrinsic::kExp:
        return typed(Exp2(b_.Multiply(x, b_.Literal(x.type, kLog2E))));
    case Intrinsic::kExp2:
        return typed(Exp2(x));
    case Intrinsic::kFaceForward:
        return typed(
            Select(b_.Compare(Operator::kLess, b_.Dot(args[1], args[2]), Scalar(0)), x, b_.Negate(x)));
    case Intrinsic::kFloor:
        return typed(b_.Floor(x));
    case Intrinsic::kFmod: {
        const Value quotient = b_.Divide(x, args[1]);
        const Value fraction = b_.Map(kFrc, {b_.Absolute(quotient)});
        const Value signed_ =
            Select(b_.Compare(Operator::kGreaterEqual, quotient, Scalar(0)), fraction, b_.Negate(fraction));
        return typed(b_.Multiply(signed_, args[1]));
    }
    case Intrinsic::kFrac:
        return typed(b_.Map(kFrc, {x}));
    case Intrinsic::kFrexp: {
        // The exponent is ceil(log2 |x|) (log of 1 where x is 0); the mantissa x / 2^e.
        const Value a = b_.Absolute(x);
        const Value zero = b_.Materialise(b_.Compare(Operator::kEqual, a, Scalar(0)));
        const Value l = Log2(b_.Add(a, zero));
        const Value e = b_.Add(b_.Map(kFrc, {b_.Negate(l)}), l);
        Value exponent = e;
        exponent.type = x.type;
        lowering_.Store(*call.operands[1], exponent);
        return typed(b_.Multiply(b_.MapScalar(kRcp, Exp2(e)), x));
    }
    case Intrinsic::kIsFinite:
    case Intrinsic::kIsInf:
    case Intrinsic::kIsNan: {
        // The instructions have no NaN to test for; an infinity is what has a reciprocal of zero.
        if (id == Intrinsic::kIsNan) {
            return b_.Literal(type, 0);
        }
        const Value inverse = b_.Absolute(b_.MapScalar(kRcp, x));
        return typed(b_.Compare(id == Intrinsic::kIsInf ? Operator::kEqual : Operator::kNotEqual, inverse,
                                b_.Literal(inverse.type, 0)));
    }
    case Intrinsic::kLdexp:
        return typed(b_.Multiply(x, Exp2(args[1])));
    case Intrinsic::kLength:
        return typed(Length(x));
    case Intrinsic::kLerp: {
        const Value& t = args[2];
        if (Builder::AllLiteral(t)) {
            return typed(b_.MultiplyAdd(b_.Subtract(args[1], x), t, x));
        }
        return typed(b_.Map(kLrp, {t, args[1], x}));
    }
    case Intrinsic::kLit: {
        const Value nl = Float(x), nh = Float(args[1]), m = Float(args[2]);
        if (b_.Version().IsVertex()) {
            Value out;
            out.type = types_.Vector(Base::kFloat, 4);
            out.components = b_.Emit(
                kLit, 4, {b_.Use({nl.components[0], nh.components[0], m.components[0], m.components[0]})});
            return out;
        }
        const Value diffuse = b_.Map(kMax, {nl, Scalar(0)});
        const Value specular = Select(b_.Compare(Operator::kGreaterEqual, b_.Map(kMin, {nl, nh}), Scalar(0)),
                                      Pow(nh, m), Scalar(0));
        Value out;
        out.type = types_.Vector(Base::kFloat, 4);
        out.components = {Component::Literal(1), diffuse.components[0], specular.components[0],
                          Component::Literal(1)};
        return out;
    }
    case Intrinsic::kLog:
        return typed(b_.Multiply(Log2(x), b_.Literal(x.type, kLn2)));
    case Intrinsic::kLog10:
        return typed(b_.Multiply(Log2(x), b_.Literal(x.type, kLog10Of2)));
    case Intrinsic::kLog2:
        return typed(Log2(x));
    case Intrinsic::kMax:
        return typed(b_.Map(kMax, {x, args[1]}));
    case Intrinsic::kMin:
        return typed(b_.Map(kMin, {x, args[1]}));
    case Intrinsic::kModf: {
        Value whole = b_.Truncate(x);
        whole.type = x.type;
        lowering_.Store(*call.operands[1], whole);
        return typed(b_.Subtract(x, whole));
    }
    case Intrinsic::kMul:
        return Mul(Float(x), Float(args[1]), type);
    case Intrinsic::kNoise:
        lowering_.Fail(call.where, Diag::kCannotMapExpression,
                       {b_.Version().IsVertex() ? "vertex" : "pixel"});
        return Scalar(0);
    case Intrinsic::kNormalize: {
        if (x.Size() == 3 && !Builder::AllLiteral(x)) {
            Value out;
            out.type = x.type;
            out.components = b_.Emit(kNrm, 3, {b_.Use(x.components)});
            return out;
        }
        return typed(b_.Multiply(x, b_.MapScalar(kRsq, b_.Dot(x, x))));
    }
    case Intrinsic::kPow:
        return typed(Pow(x, args[1]));
    case Intrinsic::kReflect: {
        const Value d = b_.Dot(x, args[1]);
        return typed(b_.MultiplyAdd(args[1], b_.Negate(b_.Add(d, d)), x));
    }
    case Intrinsic::kRefract: {
        const Value& n = args[1];
        const Value& eta = args[2];
        const Value d = b_.Dot(x, n);
        const Value k = b_.MultiplyAdd(b_.MultiplyAdd(d, b_.Negate(d), Scalar(1)),
                                       b_.Negate(b_.Multiply(eta, eta)), Scalar(1));
        const Value scale = b_.MultiplyAdd(eta, d, Sqrt(k));
        const Value t = b_.MultiplyAdd(x, eta, b_.Negate(b_.Multiply(n, scale)));
        return typed(Select(b_.Compare(Operator::kGreaterEqual, k, Scalar(0)), t, b_.Literal(x.type, 0)));
    }
    case Intrinsic::kRound:
        return typed(b_.Floor(b_.Add(x, b_.Literal(x.type, 0.5f))));
    case Intrinsic::kRsqrt:
        return typed(b_.MapScalar(kRsq, x));
    case Intrinsic::kRcp:
        return typed(b_.MapScalar(kRcp, x));
    case Intrinsic::kSaturate:
        return typed(b_.Saturate(x));
    case Intrinsic::kSign: {
        const Value f = Float(x);
        const Value positive = b_.Materialise(b_.Compare(Operator::kGreater, f, b_.Literal(f.type, 0)));
        const Value negative = b_.Materialise(b_.Compare(Operator::kLess, f, b_.Literal(f.type, 0)));
        return typed(b_.Subtract(positive, negative));
    }
    case Intrinsic::kSmoothStep: {
        const Value t = b_.Saturate(b_.Divide(b_.Subtract(args[2], x), b_.Subtract(args[1], x)));
        return typed(
            b_.Multiply(b_.Multiply(t, t), b_.MultiplyAdd(t, b_.Literal(t.type, -2), b_.Literal(t.type, 3))));
    }
    case Intrinsic::kSqrt:
        return typed(Sqrt(x));
    case Intrinsic::kStep:
        return typed(b_.Materialise(b_.Compare(Operator::kGreaterEqual, args[1], x)));
    case Intrinsic::kTranspose: {
        Value out;
        out.type = type;
        if (!x.type->IsMatrix()) {
            return x;
        }
        for (int r = 0; r < x.type->columns; ++r) {
            for (int c = 0; c < x.type->rows; ++c) {
                out.components.push_back(x.components[static_cast<std::size_t>(c * x.type->columns + r)]);
            }
        }
        return out;
    }
    case Intrinsic::kTrunc:
        return typed(b_.Truncate(x));
    default:
        break;
    }
    if (FindIntrinsic(call.name) != nullptr && call.name.starts_with("tex")) {
        return Texture(call, args);
    }
    lowering_.Fail(call.where, Diag::kUndeclaredIdentifier, {call.name});
    return Scalar(0);
}

} // namespace vorask::hlsl
