/*
 * Expands HLSL's mathematical functions and matrix products into the few instructions shader
 * models 2 and 3 have. The functions build on one another: Length needs Sqrt, the arc functions
 * share a polynomial on [0, 1], and Determinant calls itself on minors. Instructions go through
 * the builder and comparisons through the selector, so the order of calls is the order of the
 * code. Literal operands and the way matrix lines lie in registers decide which form is emitted.
 */
#include "tools/hlsl/MathExpansion.h"

#include <algorithm>
#include <cmath>

namespace vorask::hlsl {

using namespace shader;

namespace {

// The two constants model 2's sincos macro takes (D3DSINCOSCONST1 and 2).
constexpr std::array<float, 4> kSinCosConstant1{-1.55009923e-006f, -2.17013894e-005f, 0.00260416674f,
                                                0.00026041668f};
constexpr std::array<float, 4> kSinCosConstant2{-0.020833334f, -0.125f, 1.0f, 0.5f};

} // namespace

// Whether one source operand can read the whole list. The signs must agree because a source's
// negate applies to the whole register; an empty list or one that starts with a literal gives
// false.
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

MathExpansion::MathExpansion(Builder& builder, Selector& selector)
    : b_(builder), s_(selector), types_(builder.Types()) {}

// A comparison is first made into a number. An integer or boolean value is then only relabelled as
// float, with its components unchanged; half stays half.
Value MathExpansion::Float(const Value& v) const {
    Value out = v.comparison ? s_.Materialise(v) : v;
    if (out.type != nullptr && out.type->IsNumeric() && out.type->base != Base::kFloat &&
        out.type->base != Base::kHalf) {
        out.type = types_.WithBase(out.type, Base::kFloat);
    }
    return out;
}

Value MathExpansion::Scalar(float value) {
    return b_.Literal(types_.Scalar(Base::kFloat), value);
}

// An index past the end gives the last component, so a scalar serves for any k: Component(s, 3) is
// s itself. The value must have at least one component.
Value MathExpansion::Component(const Value& v, int k) const {
    Value out;
    out.type = types_.Scalar(v.type != nullptr && v.type->IsNumeric() ? v.type->base : Base::kFloat);
    out.components = {v.components[static_cast<std::size_t>(std::min(k, v.Size() - 1))]};
    return out;
}

Value MathExpansion::Select(const Value& condition, const Value& a, const Value& b) {
    Value out = s_.Select(condition, a, b);
    if (out.type == nullptr) {
        out.type = a.type;
    }
    return out;
}

// These models have a reciprocal and a reciprocal square root but no square root, so it takes
// both: for 4, rsq gives 0.5 and rcp gives 2.
Value MathExpansion::Sqrt(const Value& x) {
    return b_.MapScalar(kRcp, b_.MapScalar(kRsq, x));
}

Value MathExpansion::Length(const Value& x) {
    // A single component's length is its absolute value, which spares the dot product and the two
    // reciprocals.
    if (x.Size() == 1) {
        Value out = b_.Absolute(x);
        out.type = types_.Scalar(Base::kFloat);
        return out;
    }
    return Sqrt(b_.Dot(x, x));
}

Value MathExpansion::Exp2(const Value& x) {
    return b_.MapScalar(kExp, x);
}

Value MathExpansion::Log2(const Value& x) {
    return b_.MapScalar(kLog, x);
}

// Decides lane by lane, after spreading the shorter operand to the longer one's size: literal
// pairs are folded, the exponents 0, 1 and 2 avoid the pow instruction, and the lanes left over
// are gathered and emitted together at the end.
Value MathExpansion::Pow(const Value& x, const Value& y) {
    const int n = std::max(x.Size(), y.Size());
    const auto xs = Spread(x, n), ys = Spread(y, n);
    Value out;
    out.type = x.Size() >= y.Size() ? x.type : y.type;
    out.components.resize(static_cast<std::size_t>(n));
    std::vector<int> computed;
    for (int k = 0; k < n; ++k) {
        const auto& xk = xs[static_cast<std::size_t>(k)];
        const auto& yk = ys[static_cast<std::size_t>(k)];
        // The absolute value matches the pow instruction, which ignores the base's sign: a literal
        // pow(-2, 3) folds to 8, as the instruction would compute it.
        if (xk.IsLiteral() && yk.IsLiteral()) {
            out.components[static_cast<std::size_t>(k)] =
                Component::Literal(std::pow(std::fabs(xk.value), yk.value));
        } else if (yk.IsLiteral() && yk.value == 1) {
            out.components[static_cast<std::size_t>(k)] = xk;
        } else if (yk.IsLiteral() && yk.value == 0) {
            out.components[static_cast<std::size_t>(k)] = Component::Literal(1);
        } else if (yk.IsLiteral() && yk.value == 2) {
            // A square is one multiplication, where pow takes three instruction slots.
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
        // Each a lane of a temporary, four a temporary.
        int temporary = -1;
        // This n counts the computed lanes, not the result's width. The pow instruction writes one
        // scalar, so each goes to its own lane: were there five, the first four would fill one
        // temporary and the fifth would take lane 0 of a second.
        for (std::size_t n = 0; n < computed.size(); ++n) {
            const auto k = static_cast<std::size_t>(computed[n]);
            if (n % 4 == 0) {
                temporary = b_.NewTemporary();
            }
            b_.EmitInto(temporary, 1u << (n % 4), kPow, {b_.Use({xs[k]}), b_.Use({ys[k]})});
            // The result refers to the lane just written, while k keeps its place in the result:
            // if lanes 1 and 3 are computed, they are read from lanes 0 and 1 of the temporary.
            out.components[k] =
                hlsl::Component::Register(ir::File::kTemp, temporary, static_cast<int>(n % 4));
        }
    }
    return out;
}

// Returns the sine when it is wanted, otherwise the cosine; the pointers may be null. A caller
// must read only what it asked for: without literals, the output for a function not wanted holds
// either the wanted one's value or a lane that was not written.
Value MathExpansion::SinCos(const Value& xIn, bool wantSin, bool wantCos, Value* sine, Value* cosine) {
    const Value x = Float(xIn);
    // One period: frac(x / 2pi + 0.5) * 2pi - pi lies in [-pi, pi), where sincos is accurate.
    Value reduced;
    // Literal angles are folded with the host's functions, without reduction or instructions, and
    // both results are filled in.
    if (AllLiteral(x)) {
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
    // ps_2_0's sincos takes eight of its 64 arithmetic slots a lane: the sine or cosine of several lanes is
    // one polynomial over all of them instead, nine slots in all (degree 9 in [-pi, pi), within 6e-6), and
    // a cosine is the sine a quarter period on.
    std::vector<hlsl::Component> distinct;
    // Repeated lanes count once, so a.xxx is one distinct angle and does not by itself justify the
    // polynomial.
    for (const hlsl::Component& c : x.components) {
        if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) {
            distinct.push_back(c);
        }
    }
    // When both functions are wanted, one sincos yields the two for a lane, so the polynomial is
    // kept for a single function over at least two different angles.
    if (!b_.Model3() && b_.Pixel() && wantSin != wantCos && distinct.size() >= 2) {
        // The quarter period is added as 0.75 in place of 0.5, before the fraction is taken. For
        // the cosine of 0, frac(0.75) * 2pi - pi is pi/2, whose sine is 1.
        Value t = b_.Map(kFrc, {b_.MultiplyAdd(x, Scalar(0.159154937f), Scalar(wantSin ? 0.5f : 0.75f))});
        const Value r = b_.MultiplyAdd(t, Scalar(6.28318548f), Scalar(-3.14159274f));
        const Value u = b_.Multiply(r, r);
        // Horner's scheme in u = r * r, from the highest coefficient down. The last multiplication
        // by r makes the polynomial odd, as the sine is, with r^9 its highest power.
        Value p = b_.MultiplyAdd(u, Scalar(2.14790155e-06f), Scalar(-0.000192650636f));
        p = b_.MultiplyAdd(p, u, Scalar(0.00830899037f));
        p = b_.MultiplyAdd(p, u, Scalar(-0.166624402f));
        p = b_.MultiplyAdd(p, u, Scalar(0.999979404f));
        Value out = b_.Multiply(p, r);
        out.type = x.type;
        if (sine != nullptr) {
            *sine = out;
        }
        if (cosine != nullptr) {
            *cosine = out;
        }
        return out;
    }
    // For x = 7 this gives about 1.614, the fraction 0.614, and then 0.717, which is 7 - 2pi. The
    // half added here and the pi taken off below cancel, so the angle changes only by whole
    // periods.
    reduced = b_.MultiplyAdd(x, Scalar(0.159154937f), Scalar(0.5f));
    reduced = b_.Map(kFrc, {reduced});
    reduced = b_.MultiplyAdd(reduced, Scalar(6.28318548f), Scalar(-3.14159274f));
    Value s, c;
    s.type = c.type = x.type;
    // The sincos instruction writes the cosine to x and the sine to y, so bit 0 asks for the
    // cosine and bit 1 for the sine.
    unsigned mask = 0;
    mask |= wantCos ? 1u : 0u;
    mask |= wantSin ? 2u : 0u;
    for (int k = 0; k < reduced.Size(); ++k) {
        std::vector<ir::Operand> sources{b_.Use({reduced.components[static_cast<std::size_t>(k)]})};
        // Model 2's sincos has two more sources, which must be constant registers read whole and
        // in this order; model 3's takes the angle alone.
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
        // Both components are recorded whatever the mask, to keep s and c the size of x; the lane
        // left out of the mask holds nothing to read.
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

Value MathExpansion::ArcCos(const Value& x) {
    // Abramowitz and Stegun 4.4.45: acos |x| = sqrt(1 - |x|) (a0 + a1 |x| + a2 |x|^2 + a3 |x|^3), mirrored
    // for a negative x.
    const Value a = b_.Absolute(x);
    // Made into 0 or 1 because it is used as a factor below, which does without a select.
    const Value negative = s_.Materialise(s_.Compare(Operator::kLess, x, Scalar(0)));
    Value p = b_.MultiplyAdd(a, Scalar(-0.0187292993f), Scalar(0.0742610022f));
    p = b_.MultiplyAdd(p, a, Scalar(-0.212114394f));
    p = b_.MultiplyAdd(p, a, Scalar(1.57072878f));
    const Value r = b_.Multiply(Sqrt(b_.Subtract(Scalar(1), a)), p);
    // Adds negative * (pi - 2r) to r, so a positive x keeps r and a negative one gets pi - r. For
    // x = -0.5, r is about 1.047 and the result about 2.094. The formula holds for x in [-1, 1].
    Value out = b_.MultiplyAdd(b_.MultiplyAdd(r, Scalar(-2), Scalar(kPi)), negative, r);
    out.type = x.type;
    return out;
}

namespace {
// atan on [0, 1]: t times a polynomial in t^2.
Value ArcTanPolynomial(Builder& b, const Value& t, const Value& one) {
    // Only the type of one is used, to give the coefficients their type; its value is not read.
    const auto literal = [&](float v) { return b.Literal(one.type, v); };
    const Value t2 = b.Multiply(t, t);
    // Horner's scheme again, with t2 as the variable. At t = 1 the coefficients add up to about
    // 0.7854, which is pi/4, so the two sides of the folding in the callers meet there.
    Value p = b.MultiplyAdd(t2, literal(0.0208350997f), literal(-0.0851330012f));
    p = b.MultiplyAdd(t2, p, literal(0.180141002f));
    p = b.MultiplyAdd(t2, p, literal(-0.330299497f));
    p = b.MultiplyAdd(t2, p, literal(0.999866009f));
    return b.Multiply(t, p);
}
} // namespace

// Works on |x| and restores the sign last, since atan is odd. The polynomial holds only on [0, 1],
// so a larger argument is replaced by its reciprocal, using atan(a) = pi/2 - atan(1/a).
Value MathExpansion::ArcTan(const Value& x) {
    const Value a = b_.Absolute(x);
    // t = min(a, 1) / max(a, 1): the argument folded into [0, 1].
    const Value inverse = Select(s_.Compare(Operator::kGreaterEqual, a, Scalar(1)), b_.MapScalar(kRcp, a),
                                 b_.Literal(a.type, 1));
    // One of the two factors is 1: a = 4 gives 0.25 * 1, and a = 0.5 gives 1 * 0.5.
    const Value t = b_.Multiply(inverse, b_.Saturate(a));
    const Value q = ArcTanPolynomial(b_, t, Scalar(1));
    // Above 1: pi/2 - q.
    const Value above = Select(s_.Compare(Operator::kGreater, a, Scalar(1)),
                               b_.MultiplyAdd(q, Scalar(-2), Scalar(kHalfPi)), b_.Literal(q.type, 0));
    // The term added is pi/2 - 2q, which turns q into pi/2 - q. For a = 4, q is about 0.245 and r
    // about 1.326.
    const Value r = b_.Add(q, above);
    Value out = Select(s_.Compare(Operator::kGreaterEqual, x, Scalar(0)), r, b_.Negate(r));
    out.type = x.type;
    return out;
}

// Computes the angle for |x| and |y| in the first quadrant, then moves it to the right quadrant by
// the signs. Dividing the smaller by the larger keeps the quotient in the polynomial's range
// whichever of the two is larger.
Value MathExpansion::ArcTan2(const Value& y, const Value& x) {
    const Value ax = b_.Absolute(x), ay = b_.Absolute(y);
    const Value t = b_.Multiply(b_.MapScalar(kRcp, b_.Map(kMax, {ay, ax})), b_.Map(kMin, {ax, ay}));
    const Value q = ArcTanPolynomial(b_, t, Scalar(1));
    const Value swapped = s_.Materialise(s_.Compare(Operator::kLess, ax, ay));
    // Where |y| is the larger the quotient was turned over, so q becomes pi/2 - q; elsewhere
    // swapped is 0 and q stays.
    const Value r = b_.MultiplyAdd(b_.MultiplyAdd(q, Scalar(-2), Scalar(kHalfPi)), swapped, q);
    // A negative x turns r into r - pi, which is already the answer when y is negative too; the
    // flip below corrects the case where y is not.
    const Value left = b_.Add(r, Select(s_.Compare(Operator::kLess, x, Scalar(0)), b_.Literal(r.type, -kPi),
                                        b_.Literal(r.type, 0)));
    // True when one of x and y is negative and the other is not. For y = 1 and x = -1, r is pi/4
    // and left is -3pi/4, and the flip gives 3pi/4; for y = -1 and x = 1 it turns pi/4 into -pi/4.
    const Value flip = s_.And(s_.Compare(Operator::kLess, b_.Map(kMin, {x, y}), Scalar(0)),
                              s_.Compare(Operator::kGreaterEqual, b_.Map(kMax, {x, y}), Scalar(0)));
    Value out = Select(flip, b_.Negate(left), left);
    out.type = x.Size() >= y.Size() ? x.type : y.type;
    return out;
}

// The operands' types, which must be set, choose the form: a scalar multiplies every component,
// two vectors give a dot product, and the rest goes through product. A matrix value lists its
// components row by row, however its registers hold them, so row and column gather lines that may
// or may not be whole registers.
Value MathExpansion::Mul(const Value& a, const Value& b, const Type* type) {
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
        // For a three-component v times a matrix of 3 rows and 4 columns, the dot form takes 4
        // results of 3 terms over the columns; the sum form scales the 3 rows. The sum's lines are
        // therefore the ones the dots do not use.
        const auto line = [&](bool columns, int k) { return columns ? column(m, k) : row(m, k); };
        const bool dotColumns = vectorFirst;
        const int results = dotColumns ? m.type->columns : m.type->rows;
        const int terms = dotColumns ? m.type->rows : m.type->columns;
        // A line of literal zeros (a matrix filled in part) dots to zero, no instruction.
        const auto zeros = [](const std::vector<hlsl::Component>& l) {
            return std::all_of(l.begin(), l.end(),
                               [](const hlsl::Component& c) { return c.IsLiteral() && c.value == 0; });
        };
        bool dotLinesWhole = true;
        for (int k = 0; k < results; ++k) {
            // A zero line counts as whole here because it will be answered with a literal. The sum
            // form below has no such exception, so a zero line there rules the form out as whole.
            dotLinesWhole = dotLinesWhole && (OneRegister(line(dotColumns, k)) || zeros(line(dotColumns, k)));
        }
        bool sumLinesWhole = true;
        for (int k = 0; k < terms; ++k) {
            sumLinesWhole = sumLinesWhole && OneRegister(line(!dotColumns, k));
        }
        Value result;
        // With both forms whole, fewer than three terms favour the sum: a 2x2 matrix packed in one
        // register takes one multiplication and one multiply-add. The sum is also what remains
        // when neither form reads whole registers.
        if (dotLinesWhole && !(sumLinesWhole && terms < 3)) {
            result.type = types_.Vector(Base::kFloat, results);
            // Three or four products of whole lines: their results in the lanes of one register.
            bool lanes = results >= 2 && results <= 4 && (terms == 3 || terms == 4) && !AllLiteral(v);
            for (int k = 0; k < results && lanes; ++k) {
                lanes = !zeros(line(dotColumns, k));
            }
            if (lanes) {
                std::vector<std::pair<std::vector<hlsl::Component>, std::vector<hlsl::Component>>> pairs;
                for (int k = 0; k < results; ++k) {
                    const std::vector<hlsl::Component> l = line(dotColumns, k);
                    pairs.emplace_back(vectorFirst ? v.components : l, vectorFirst ? l : v.components);
                }
                result.components = b_.DotLanes(pairs);
                return result;
            }
            for (int k = 0; k < results; ++k) {
                const Value l = vector(line(dotColumns, k));
                result.components.push_back(zeros(l.components)
                                                ? hlsl::Component::Literal(0)
                                                : (vectorFirst ? b_.Dot(v, l) : b_.Dot(l, v)).components[0]);
            }
            return result;
        }
        // A scaled line with its factor, ordered so that the vector's component comes first for v
        // * m and second for m * v.
        const auto term = [&](int k) {
            const Value l = vector(line(!dotColumns, k));
            const Value scale = Component(v, k);
            return std::pair{vectorFirst ? scale : l, vectorFirst ? l : scale};
        };
        const auto [a, b] = term(0);
        result = b_.Multiply(a, b);
        // Each step adds one more scaled line to the running sum, so four terms take one
        // multiplication and three multiply-adds.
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
        // m times m: row by row (each of a's rows times b) where a's rows lie in registers; where its
        // columns do (column-major a), column by column (a times each of b's columns), the sum of a's
        // columns scaled, which reads them whole where the rows would first be gathered.
        bool rowsWhole = true;
        bool columnsWhole = true;
        for (int r = 0; r < ta->rows; ++r) {
            rowsWhole = rowsWhole && OneRegister(row(a, r));
        }
        for (int k = 0; k < ta->columns; ++k) {
            columnsWhole = columnsWhole && OneRegister(column(a, k));
        }
        // Rows remain the choice when both layouts are whole and when neither is.
        if (!rowsWhole && columnsWhole) {
            out.components.resize(static_cast<std::size_t>(ta->rows * tb->columns));
            for (int k = 0; k < tb->columns; ++k) {
                const Value aTimesColumn = product(vector(column(b, k)), a, false);
                for (int r = 0; r < ta->rows; ++r) {
                    // Each product yields a column of the result, which is scattered into row
                    // order: with four columns, row 2 of column 1 goes to index 9. The vector was
                    // sized beforehand because the components do not arrive in order.
                    out.components[static_cast<std::size_t>(r * tb->columns + k)] =
                        aTimesColumn.components[static_cast<std::size_t>(r)];
                }
            }
        } else {
            // The products arrive as rows, so appending them already gives the row order.
            for (int r = 0; r < ta->rows; ++r) {
                const Value rowTimesB = product(vector(row(a, r)), b, true);
                out.components.insert(out.components.end(), rowTimesB.components.begin(),
                                      rowTimesB.components.end());
            }
        }
    }
    out.type = type;
    return out;
}

// Takes the size from n and reads m as n * n components, row by row, without looking at its type.
// Sizes 1 to 3 have direct forms; a larger one is reduced to minors until it reaches size 3.
Value MathExpansion::Determinant(const Value& m, int n) {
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
        // Transposing a matrix leaves its determinant unchanged, so either set of lines will do.
        // Columns are taken only if all three can be read as registers; otherwise the rows are
        // used, whether or not they are whole.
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
        // The cross product as a.yzx * b.zxy - a.zxy * b.yzx, in one multiplication and one
        // multiply-add; the dot product with the first line then completes the determinant.
        const Value cross = b_.MultiplyAdd(swizzle(a, 1, 2, 0), swizzle(b, 2, 0, 1),
                                           b_.Negate(b_.Multiply(swizzle(a, 2, 0, 1), swizzle(b, 1, 2, 0))));
        return b_.Dot(lines[0], cross);
    }
    // Along the first row: each element times its cofactor.
    Value sum = Scalar(0);
    for (int c = 0; c < n; ++c) {
        Value minor;
        minor.type = types_.Matrix(Base::kFloat, n - 1, n - 1);
        // The minor leaves out row 0 and column c and stays in row order, as the recursive call
        // expects. For n = 4 and c = 1, its first row is components 4, 6 and 7.
        for (int r = 1; r < n; ++r) {
            for (int k = 0; k < n; ++k) {
                if (k != c) {
                    minor.components.push_back(m.components[static_cast<std::size_t>(r * n + k)]);
                }
            }
        }
        const Value term = b_.Multiply(at(0, c), Determinant(minor, n - 1));
        // The cofactors' signs alternate along the row, starting with plus: even columns are added
        // and odd ones subtracted.
        sum = c % 2 == 0 ? b_.Add(sum, term) : b_.Subtract(sum, term);
    }
    return sum;
}

} // namespace vorask::hlsl
