/*
 * Turns comparisons, boolean logic and conditional selects into shader instructions through a
 * Builder, folding what is already known. Compare gives either literal 0 or 1 components or a
 * Value that only carries a Comparison; Not, And, Or and Select accept both forms, and Materialise
 * turns the second into numbers where an instruction needs them. The stage asked of the Builder
 * picks the instructions: cmp on a difference for pixel shaders, slt, sge and lrp otherwise.
 */
#include "tools/hlsl/Selector.h"

#include <optional>

namespace vorask::hlsl {

using namespace shader;

Selector::Selector(Builder& builder) : b_(builder), types_(builder.Types()) {}

// Tries three outcomes in order: folded literals, lanes decided by sign alone, then a deferred
// comparison. The deferred result has no components of its own, so code that reads components must
// go through Materialise first.
Value Selector::Compare(Operator op, const Value& a, const Value& b) {
    const int n = std::max(a.Size(), b.Size());
    Value out;
    out.type = types_.Vector(Base::kBool, n);
    if (AllLiteral(a) && AllLiteral(b)) {
        const auto x = Spread(a, n), y = Spread(b, n);
        for (int k = 0; k < n; ++k) {
            const float l = x[static_cast<std::size_t>(k)].value, r = y[static_cast<std::size_t>(k)].value;
            const bool v = op == Operator::kLess           ? l < r
                           : op == Operator::kLessEqual    ? l <= r
                           : op == Operator::kGreater      ? l > r
                           : op == Operator::kGreaterEqual ? l >= r
                           : op == Operator::kEqual        ? l == r
                                                           : l != r;
            out.components.push_back(Component::Literal(v ? 1.0f : 0.0f));
        }
        return out;
    }
    // A side never negative against a literal at or below zero: the comparison is known, lane by lane.
    {
        const auto x = Spread(a, n), y = Spread(b, n);
        // The result is all or nothing: one undecided lane ends the loop, known stays shorter than
        // n, and the whole comparison is deferred, since a Value here holds either literals or a
        // comparison for all its lanes.
        std::vector<Component> known;
        for (int k = 0; k < n; ++k) {
            const Component& l = x[static_cast<std::size_t>(k)];
            const Component& r = y[static_cast<std::size_t>(k)];
            const bool leftKnown = r.IsLiteral() && !l.IsLiteral() && b_.NonNegative(l);
            const bool rightKnown = l.IsLiteral() && !r.IsLiteral() && b_.NonNegative(r);
            if (!leftKnown && !rightKnown) {
                break;
            }
            // As "value op literal", the value at least 0.
            const float c = leftKnown ? r.value : l.value;
            // With the literal on the left the operator is mirrored, so 0 <= x is examined as x >=
            // 0 and found true.
            const Operator o = leftKnown ? op : Swapped(op);
            std::optional<bool> v;
            // The value may be exactly 0, so a literal of 0 decides only >= (true) and < (false);
            // x > 0 or x == 0 stays open. A literal of -1 decides all six operators.
            if ((o == Operator::kGreaterEqual && c <= 0) || (o == Operator::kGreater && c < 0) ||
                (o == Operator::kNotEqual && c < 0)) {
                v = true;
            } else if ((o == Operator::kLess && c <= 0) || (o == Operator::kLessEqual && c < 0) ||
                       (o == Operator::kEqual && c < 0)) {
                v = false;
            }
            if (!v) {
                break;
            }
            known.push_back(Component::Literal(*v ? 1.0f : 0.0f));
        }
        if (static_cast<int>(known.size()) == n) {
            out.components = std::move(known);
            return out;
        }
    }
    auto comparison = std::make_shared<Comparison>();
    comparison->op = op;
    // Both sides are stored already spread to n lanes, so Materialise and Select can subtract them
    // lane by lane even where one was a scalar.
    comparison->left = a;
    comparison->left.components = Spread(a, n);
    comparison->right = b;
    comparison->right.components = Spread(b, n);
    out.comparison = comparison;
    return out;
}

Value Selector::Not(const Value& b) {
    if (b.comparison) {
        // Inverting the operator costs no instruction: the negation of a < b is the deferred a >=
        // b.
        return Compare(Inverse(b.comparison->op), b.comparison->left, b.comparison->right);
    }
    if (b.Size() == 1 && b.components[0].file == ir::File::kConstBool &&
        b.components[0].kind == Component::Kind::kRegister) {
        // A boolean register is read only by if, which takes it negated: if !b0.
        Value out = b;
        out.components[0].negate = !out.components[0].negate;
        return out;
    }
    // 1 - m swaps 0 and 1. The arithmetic works on numbers, so the boolean's own type is put back
    // afterwards.
    const Value m = Materialise(b);
    Value out = b_.Add(b_.Literal(m.type, 1), b_.Negate(m));
    out.type = b.type;
    return out;
}

Value Selector::And(const Value& a, const Value& b) {
    // A known true yields the other operand as it stands, perhaps still a deferred comparison, so
    // a later Select can still make a single cmp of it. A known false is itself the answer.
    if (const auto known = KnownBoolean(a)) {
        return *known ? b : a;
    }
    if (const auto known = KnownBoolean(b)) {
        return *known ? a : b;
    }
    Value out = b_.Multiply(Materialise(a), Materialise(b));
    out.type = a.Size() >= b.Size() ? a.type : b.type;
    return out;
}

Value Selector::Or(const Value& a, const Value& b) {
    if (const auto known = KnownBoolean(a)) {
        return *known ? a : b;
    }
    if (const auto known = KnownBoolean(b)) {
        return *known ? b : a;
    }
    // A sum would give 2 where both are true; max keeps the result at 0 or 1, which Not and Select
    // depend on.
    Value out = b_.Map(kMax, {Materialise(a), Materialise(b)});
    out.type = a.Size() >= b.Size() ? a.type : b.type;
    return out;
}

// A value without a comparison passes through unchanged, so callers need not test for one first.
Value Selector::Materialise(const Value& boolean) {
    if (!boolean.comparison) {
        return boolean;
    }
    const Comparison& c = *boolean.comparison;
    const Value& x = c.left;
    const Value& y = c.right;
    const Type* type = types_.Vector(Base::kFloat, x.Size());
    const Value one = b_.Literal(type, 1), zero = b_.Literal(type, 0);
    Value out;
    // Slt and sge cover all six operators here: > and <= are the same instructions with the sides
    // exchanged.
    if (!b_.Pixel()) {
        if (c.op == Operator::kLess) {
            out = b_.Map(kSlt, {x, y});
        } else if (c.op == Operator::kGreater) {
            out = b_.Map(kSlt, {y, x});
        } else if (c.op == Operator::kGreaterEqual) {
            out = b_.Map(kSge, {x, y});
        } else if (c.op == Operator::kLessEqual) {
            out = b_.Map(kSge, {y, x});
        } else if (c.op == Operator::kEqual) {
            // Equal means x >= y and y >= x together: 3 and 3 give 1 * 1 = 1, while 2 and 3 give 0
            // * 1 = 0.
            out = b_.Multiply(b_.Map(kSge, {x, y}), b_.Map(kSge, {y, x}));
        } else {
            // At most one of the two strict tests can hold, so the sum never reaches 2.
            out = b_.Add(b_.Map(kSlt, {x, y}), b_.Map(kSlt, {y, x}));
        }
    } else {
        // cmp takes its second operand where the first is at least 0, else its third. For 3 > 1, d
        // is 2, -d is -2, and the third operand, one, is taken.
        const Value d = b_.Subtract(x, y);
        if (c.op == Operator::kLess) {
            out = b_.Map(kCmp, {d, zero, one});
        } else if (c.op == Operator::kGreaterEqual) {
            out = b_.Map(kCmp, {d, one, zero});
        } else if (c.op == Operator::kGreater) {
            out = b_.Map(kCmp, {b_.Negate(d), zero, one});
        } else if (c.op == Operator::kLessEqual) {
            out = b_.Map(kCmp, {b_.Negate(d), one, zero});
        } else {
            // -(d * d) is at least 0 only where d is 0, which tests equality with one cmp: d = -2
            // gives -4 and the third operand.
            const Value square = b_.Multiply(d, d);
            out = c.op == Operator::kEqual ? b_.Map(kCmp, {b_.Negate(square), one, zero})
                                           : b_.Map(kCmp, {b_.Negate(square), zero, one});
        }
    }
    out.type = boolean.type;
    return out;
}

Value Selector::Select(const Value& condition, const Value& aIn, const Value& bIn) {
    if (const auto known = KnownBoolean(condition)) {
        return *known ? aIn : bIn;
    }
    const Value a = aIn.comparison ? Materialise(aIn) : aIn;
    const Value b = bIn.comparison ? Materialise(bIn) : bIn;
    // A boolean already 0 or 1 selecting 1 or 0 is itself.
    if (!condition.comparison && condition.type != nullptr && condition.type->base == Base::kBool &&
        condition.Size() >= std::max(a.Size(), b.Size()) && IsLiteral(a, 1) && IsLiteral(b, 0)) {
        Value out = condition;
        out.type = a.type;
        return out;
    }
    // Each member is selected by the same condition through recursion, so members alike on both
    // sides still cost nothing.
    if (!a.elements.empty()) {
        Value out = a;
        for (std::size_t k = 0; k < a.elements.size() && k < b.elements.size(); ++k) {
            out.elements[k] = Select(condition, a.elements[k], b.elements[k]);
        }
        return out;
    }
    if (a.sampler >= 0 || a.components.empty()) {
        return a;
    }
    const int n = std::max(a.Size(), b.Size());
    std::vector<Component> x = Spread(a, n), y = Spread(b, n);
    // Lanes alike on both sides, or undefined on one, need no select.
    bool differ = false;
    // An undefined lane takes the other side's component. With a = (x, undefined) and b = (x, y)
    // both become (x, y), nothing differs, and no instruction is written.
    for (int k = 0; k < n; ++k) {
        Component& l = x[static_cast<std::size_t>(k)];
        Component& r = y[static_cast<std::size_t>(k)];
        if (l.IsUndefined()) {
            l = r;
        } else if (r.IsUndefined()) {
            r = l;
        }
        differ = differ || !(l == r);
    }
    Value out;
    out.type = a.Size() >= b.Size() ? a.type : b.type;
    if (!differ) {
        out.components = x;
        return out;
    }
    Value va = a, vb = b;
    va.components = x;
    vb.components = y;
    va.comparison.reset();
    vb.comparison.reset();
    if (b_.Pixel()) {
        if (condition.comparison) {
            const Comparison& c = *condition.comparison;
            const Operator op = c.op;
            Value d;
            // d is built to be at least 0 exactly where >=, <= or == holds. The operators <, > and
            // != use the d of their inverse, and the two choices trade places below: for 1 < 3, d
            // is -2 and cmp takes its third operand, va.
            if (op == Operator::kGreaterEqual || op == Operator::kLess) {
                d = b_.Subtract(c.left, c.right);
            } else if (op == Operator::kLessEqual || op == Operator::kGreater) {
                d = b_.Subtract(c.right, c.left);
            } else {
                const Value difference = b_.Subtract(c.left, c.right);
                d = b_.Negate(b_.Multiply(difference, difference));
            }
            const bool first =
                op == Operator::kGreaterEqual || op == Operator::kLessEqual || op == Operator::kEqual;
            out.components = b_.Map(kCmp, {d, first ? va : vb, first ? vb : va}).components;
            return out;
        }
        // A 0 or 1: -m >= 0 where m is 0.
        out.components = b_.Map(kCmp, {b_.Negate(condition), vb, va}).components;
        return out;
    }
    const Value m = Materialise(condition);
    // The materialised 0 or 1 is already the answer, spread to n lanes in case the condition was a
    // scalar.
    if (IsLiteral(va, 1) && IsLiteral(vb, 0)) {
        out.components = Spread(m, n);
        return out;
    }
    // lrp computes m * va + (1 - m) * vb, so m must be exactly 0 or 1 to pick one side whole.
    out.components = b_.Map(kLrp, {m, va, vb}).components;
    return out;
}

} // namespace vorask::hlsl
