/*
 * Lowers expression trees to shader code through the builder and returns each result as a value of
 * literals or registers. Evaluate dispatches on the kind of node and recurses into the operands,
 * so the order of these calls is also the order of emitted code and of writes to variables. Binary
 * and compound Assign share Arithmetic, and indexing goes to Element. Comparisons may stay pending
 * in a value until Concrete turns them into numbers. A failure is recorded in the context, and
 * callers still get a value to go on with.
 */
#include "tools/hlsl/ExpressionLowering.h"

#include "tools/hlsl/Inlining.h"
#include "tools/hlsl/IntrinsicLowering.h"
#include "tools/hlsl/LoopUnrolling.h"
#include "tools/hlsl/Variables.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vorask::hlsl {

using namespace shader;

ExpressionLowering::ExpressionLowering(LoweringContext& context)
    : cx_(context), builder_(context.builder), select_(context.select), convert_(context.convert),
      types_(context.types), version_(context.version) {}

Value ExpressionLowering::Evaluate(const Expr& e) {
    // After a failure nothing more is lowered. A zero of the expression's type keeps the shape
    // callers expect, with float standing in where there is no type.
    if (cx_.failed) {
        return convert_.Zero(e.type != nullptr ? e.type : types_.Scalar(Base::kFloat));
    }
    builder_.At(e.where);
    switch (e.kind) {
    case ExprKind::kLiteral:
        return builder_.Literal(e.type, static_cast<float>(e.value));
    case ExprKind::kName: {
        Value v = cx_.variables->Read(*e.variable);
        std::vector<Component> components;
        // Flattening reaches undefined components inside arrays and structs too. One is enough for
        // a note, so a read is noted at most once.
        Flatten(v, components);
        for (const Component& c : components) {
            if (c.IsUndefined()) {
                builder_.NoteUndefined(e.variable->name);
                break;
            }
        }
        return v;
    }
    case ExprKind::kUnary: {
        const Value v = Evaluate(*e.operands[0]);
        if (e.op == Operator::kMinus) {
            Value out = builder_.Negate(convert_.Concrete(v));
            out.type = e.type;
            return out;
        }
        if (e.op == Operator::kLogicalNot) {
            // The operand is passed on without Concrete, so Not can still see a pending
            // comparison; minus needs actual numbers.
            return select_.Not(v);
        }
        Value out = convert_.Concrete(v);
        out.type = e.type;
        return out;
    }
    case ExprKind::kIncDec: {
        // The old value is held before the write so that the postfix form can return it: with x at
        // 3, x++ stores 4 and yields 3, while ++x yields 4.
        const Value old = convert_.Concrete(Evaluate(*e.operands[0]));
        Value updated = e.op == Operator::kIncrement ? builder_.Add(old, builder_.Literal(old.type, 1))
                                                     : builder_.Subtract(old, builder_.Literal(old.type, 1));
        updated.type = old.type;
        cx_.variables->Write(*e.operands[0], updated);
        return e.prefix ? updated : old;
    }
    case ExprKind::kBinary:
        return Binary(e);
    case ExprKind::kAssign:
        return Assign(e);
    case ExprKind::kConditional: {
        const Value condition = Evaluate(*e.operands[0]);
        // Both branches are evaluated whatever the condition, and the result is selected
        // afterwards. Writes made inside either branch therefore take place.
        const Value a = Evaluate(*e.operands[1]);
        const Value b = Evaluate(*e.operands[2]);
        // Evaluating the operands moved the builder's position to theirs, so it is set back before
        // this node's own code is emitted.
        builder_.At(e.where);
        Value out = select_.Select(condition, convert_.Concrete(a), convert_.Concrete(b));
        out.type = e.type;
        return out;
    }
    case ExprKind::kCall:
        return cx_.inlining->Call(e);
    case ExprKind::kConstruct:
        return Construct(e);
    case ExprKind::kCast:
        return convert_.Convert(Evaluate(*e.operands[0]), e.type);
    case ExprKind::kConvert:
        return convert_.Convert(Evaluate(*e.operands[0]), e.type);
    case ExprKind::kMember: {
        const Value v = convert_.Concrete(Evaluate(*e.operands[0]));
        // A swizzle size of zero marks access to a struct's field; anything else picks components.
        if (e.swizzleSize == 0) {
            return v.elements[static_cast<std::size_t>(e.field)];
        }
        Value out;
        out.type = e.type;
        for (int k = 0; k < e.swizzleSize; ++k) {
            // An index past the last component is held to the last one, so on a one-component
            // value every index of the swizzle reads component 0.
            out.components.push_back(v.components[static_cast<std::size_t>(
                std::min(e.swizzle[static_cast<std::size_t>(k)], v.Size() - 1))]);
        }
        return out;
    }
    case ExprKind::kIndex: {
        const Value aggregate = convert_.Concrete(Evaluate(*e.operands[0]));
        const Value index = Evaluate(*e.operands[1]);
        builder_.At(e.where);
        // The index goes in as a float because Element may scale it or compare it with values
        // halfway between whole numbers.
        return Element(aggregate, e.operands[0]->type, convert_.Convert(index, types_.Scalar(Base::kFloat)),
                       e.type, e.where);
    }
    case ExprKind::kComma:
        // The left side is evaluated for its effects alone; its value is dropped.
        Evaluate(*e.operands[0]);
        return Evaluate(*e.operands[1]);
    case ExprKind::kInitList:
        return InitializerList(e.type, e);
    }
    return convert_.Zero(e.type);
}

Value ExpressionLowering::Binary(const Expr& e) {
    const Operator op = e.op;
    // Both sides are evaluated before the operator is looked at, so && and || do not
    // short-circuit: writes on the right side happen whatever the left side is.
    const Value a = Evaluate(*e.operands[0]);
    const Value b = Evaluate(*e.operands[1]);
    builder_.At(e.where);
    if (op == Operator::kLogicalAnd) {
        return select_.And(a, b);
    }
    if (op == Operator::kLogicalOr) {
        return select_.Or(a, b);
    }
    if (IsComparison(op)) {
        Value out = select_.Compare(op, convert_.Concrete(a), convert_.Concrete(b));
        out.type = e.type;
        return out;
    }
    return Arithmetic(op, a, b, e.type);
}

Value ExpressionLowering::Assign(const Expr& e) {
    // The right side comes first, and a compound assignment reads its target only afterwards, so
    // it sees writes the right side made. With a at 1, a += a++ takes 1 from the right, reads a as
    // 2 and stores 3.
    Value value = Evaluate(*e.operands[1]);
    builder_.At(e.where);
    if (e.op != Operator::kAssign) {
        const Value current = Evaluate(*e.operands[0]);
        // The table gives the plain operator behind the compound one, such as + for +=.
        const Operator op = InfoOf(e.op).binary;
        value = convert_.Convert(
            Arithmetic(op, current,
                       convert_.Convert(value, current.type->IsScalar() ? value.type : current.type),
                       current.type),
            e.operands[0]->type);
    }
    cx_.variables->Write(*e.operands[0], value);
    return value;
}

Value ExpressionLowering::Construct(const Expr& e) {
    std::vector<Component> components;
    const Type* scalar = types_.Scalar(e.target->base);
    for (const auto& operand : e.operands) {
        const Value v = convert_.Concrete(Evaluate(*operand));
        for (const Component& c : v.components) {
            Value one;
            one.type = types_.Scalar(v.type->base);
            one.components = {c};
            // Components are converted one at a time because operands may differ in base. Concrete
            // follows since a conversion to bool yields a comparison.
            components.push_back(convert_.Concrete(convert_.Convert(one, scalar)).components[0]);
        }
    }
    // A single component spreads over the whole target, so float3(1) holds three ones.
    if (components.size() == 1 && e.target->Components() > 1) {
        components.assign(static_cast<std::size_t>(e.target->Components()), components[0]);
    }
    Value out;
    out.type = e.target;
    out.components = std::move(components);
    return out;
}

Value ExpressionLowering::Initializer(const VarDecl& variable) {
    const Expr& e = *variable.initializer;
    if (e.kind == ExprKind::kInitList) {
        return InitializerList(variable.type, e);
    }
    return convert_.Convert(Evaluate(e), variable.type);
}

Value ExpressionLowering::InitializerList(const Type* type, const Expr& list) {
    std::vector<Component> components;
    std::vector<const Expr*> leaves;
    // Nested braces are flattened and only the order of the leaves counts: { {1, 2}, {3, 4} } and
    // { 1, 2, 3, 4 } fill a float2x2 alike.
    std::function<void(const Expr&)> gather = [&](const Expr& e) {
        if (e.kind == ExprKind::kInitList) {
            for (const auto& operand : e.operands) {
                gather(*operand);
            }
        } else {
            leaves.push_back(&e);
        }
    };
    gather(list);
    // Each leaf converts to the base of the component it fills.
    std::vector<const Type*> slots;
    ForEachLeaf(type, false, [&](const Type* leaf, bool) {
        for (int k = 0; k < leaf->Components(); ++k) {
            slots.push_back(types_.Scalar(leaf->base));
        }
    });
    for (const Expr* leaf : leaves) {
        const Value v = convert_.Concrete(Evaluate(*leaf));
        std::vector<Component> parts;
        Flatten(v, parts);
        for (const Component& c : parts) {
            // The number of components gathered so far is the slot the next one fills. A float2
            // leaf thus fills two slots, and a struct's int and float members each get their own
            // conversion. Components beyond the last slot are added unconverted.
            const std::size_t k = components.size();
            Value scalar;
            scalar.type =
                types_.Scalar(v.type != nullptr && v.type->IsNumeric() ? v.type->base : Base::kFloat);
            scalar.components = {c};
            if (k < slots.size()) {
                scalar = convert_.Concrete(convert_.Convert(scalar, slots[k]));
            }
            components.push_back(scalar.components[0]);
        }
    }
    std::size_t at = 0;
    return FromComponents(type, components, at);
}

Value ExpressionLowering::Arithmetic(Operator op, const Value& a, const Value& b, const Type* type) {
    Value x = convert_.Concrete(a), y = convert_.Concrete(b);
    Value result;
    // One literal zero in any lane of an integer divisor is an error, so dividing by int2(2, 0)
    // fails as a whole. Float divisors are not tested here.
    if (type->IsIntegral() && (op == Operator::kDivide || op == Operator::kRemainder) &&
        std::any_of(y.components.begin(), y.components.end(),
                    [](const Component& c) { return c.IsLiteral() && c.value == 0; })) {
        cx_.Fail(builder_.Where(), Diag::kIntegerDivideByZero);
        return convert_.Zero(type);
    }
    if (op == Operator::kAdd) {
        result = builder_.Add(x, y);
    } else if (op == Operator::kSubtract) {
        result = builder_.Subtract(x, y);
    } else if (op == Operator::kMultiply) {
        result = builder_.Multiply(x, y);
    } else if (op == Operator::kDivide) {
        result = builder_.Divide(x, y);
        if (type->IsIntegral()) {
            // Integer division is done as a float division whose fraction is cut off: 7 / 2 gives
            // 3.5 and then 3, and -7 / 2 gives -3.
            result = builder_.Truncate(result);
        }
    } else if (op == Operator::kRemainder) {
        // The remainder takes the sign of the dividend: x - y * trunc(x / y).
        const Value quotient = builder_.Divide(x, y);
        if (AllLiteral(x) && AllLiteral(y)) {
            result = x;
            // A scalar divisor is spread to the dividend's size so both can be walked lane by
            // lane. fmod keeps the dividend's sign, as the emitted forms do: -7 % 3 is -1.
            const auto ys = Spread(y, x.Size());
            for (std::size_t k = 0; k < result.components.size(); ++k) {
                result.components[k].value = std::fmod(x.components[k].value, ys[k].value);
            }
        } else if (type->IsIntegral()) {
            // As Microsoft's compiler: the divisor given the dividend's sign, the fraction of the
            // quotient by it times it, truncated to the integer it stands for.
            const Value product = builder_.Multiply(x, y);
            // A divisor with the dividend's sign makes the quotient non-negative, so frc cuts it
            // as truncation would. For -7 % 3 the product is -21, the divisor becomes -3, the
            // quotient is about 2.333, and its fraction times -3 gives -1.
            const Value divisor = select_.Select(
                select_.Compare(Operator::kGreaterEqual, product, builder_.Literal(product.type, 0)), y,
                builder_.Negate(y));
            const Value fraction =
                builder_.Map(kFrc, {builder_.Multiply(x, builder_.MapScalar(kRcp, divisor))});
            result = builder_.Truncate(builder_.Multiply(fraction, divisor));
        } else {
            // frac of |x / y| with the sign of x / y, times y.
            const Value magnitude = builder_.Absolute(quotient);
            const Value fraction = builder_.Map(kFrc, {magnitude});
            // A quotient is at least its own negation exactly when it is not negative, which gives
            // its sign in one comparison. For -5.5 % 2 the quotient is -2.75, the fraction 0.75 is
            // negated, and times 2 the result is -1.5.
            const Value sign = select_.Compare(Operator::kGreaterEqual, quotient, builder_.Negate(quotient));
            result = builder_.Multiply(select_.Select(sign, fraction, builder_.Negate(fraction)), y);
        }
    }
    result.type = type;
    return result;
}

// Reads one element of an array, row of a matrix or component of a vector. A literal index picks
// it directly, a uniform array in a vertex shader is addressed relatively, and otherwise the
// candidates are chosen between by comparisons.
Value ExpressionLowering::Element(const Value& aggregate, const Type* type, const Value& indexValue,
                                  const Type* elementType, SourceLocation where) {
    const Value index = convert_.Concrete(indexValue);
    const int count = type->shape == Type::Shape::kArray ? type->length
                      : type->IsMatrix()                 ? type->rows
                                                         : type->columns;
    const auto part = [&](int k) -> Value {
        if (type->shape == Type::Shape::kArray) {
            return aggregate.elements[static_cast<std::size_t>(k)];
        }
        Value v;
        v.type = elementType;
        if (type->IsMatrix()) {
            for (int c = 0; c < type->columns; ++c) {
                // Rows are stored one after another, so with 4 columns row 2 starts at component
                // 8.
                v.components.push_back(aggregate.components[static_cast<std::size_t>(k * type->columns + c)]);
            }
        } else {
            v.components.push_back(
                aggregate.components[static_cast<std::size_t>(std::min(k, aggregate.Size() - 1))]);
        }
        return v;
    };
    if (AllLiteral(index)) {
        const int k = WholeNumber(index.components[0].value);
        if (k < 0 || k >= count) {
            // The loop lowering is asked first: if an index out of bounds ends a loop, a zero is
            // returned without an error.
            if (cx_.loops->OutOfBoundsEndsLoop()) {
                return convert_.Zero(elementType);
            }
            cx_.Fail(where, Diag::kIndexOutOfBounds);
            return convert_.Zero(elementType);
        }
        return part(k);
    }
    if (elementType->IsSampler()) {
        cx_.Fail(where, Diag::kSamplerIndexNotLiteral); // no instruction picks a sampler register
        return aggregate.elements[0];
    }
    // A uniform array read in a vertex shader: the address register selects the element.
    std::vector<Component> first;
    if (type->shape == Type::Shape::kArray) {
        Flatten(aggregate.elements[0], first);
    }
    // Only constant registers without relative addressing qualify. An element already reached
    // through a variable index carries one, so a second variable index into it falls through to
    // the comparisons below.
    const bool uniform = !first.empty() && std::all_of(first.begin(), first.end(), [](const Component& c) {
        return c.kind == Component::Kind::kRegister && c.file == ir::File::kConst && c.relative < 0;
    });
    // Element 1 is read to find the stride, so an array of one element must not come in here.
    if (uniform && version_.IsVertex() && count > 1) {
        std::vector<Component> second;
        Flatten(aggregate.elements[1], second);
        // The stride is the distance in registers between neighbouring elements. If element 0
        // starts at c10 and element 1 at c14 it is 4, so index 2 gives the offset 8 and reads from
        // c18.
        const int stride = second[0].index - first[0].index;
        Value offset = index;
        offset.type = types_.Scalar(Base::kFloat);
        if (stride != 1) {
            offset = builder_.Multiply(offset, builder_.Literal(offset.type, static_cast<float>(stride)));
        }
        const auto gathered = builder_.Gather({offset.components[0]});
        // The components keep element 0's registers as their base, and the gathered register and
        // lane supply the offset.
        std::vector<Component> components = first;
        for (Component& c : components) {
            c.relative = gathered[0].index;
            c.relativeLane = gathered[0].lane;
        }
        std::size_t at = 0;
        return FromComponents(elementType, components, at);
    }
    // Anything else: every element, selected by comparing the index; where it is a kept loop's counter,
    // only the elements it reaches.
    int lowest = 0;
    int highest = count - 1;
    // The counter must be read plainly: negated, made absolute or itself addressed relatively, it
    // would no longer lie in the range recorded for its register and lane.
    if (const Component& c = index.components[0]; c.kind == Component::Kind::kRegister &&
                                                  c.file == ir::File::kTemp && c.relative < 0 && !c.negate &&
                                                  !c.absolute) {
        if (const auto range = cx_.counterRanges.find({c.index, c.lane}); range != cx_.counterRanges.end()) {
            const auto [from, to] = range->second;
            // The range is cut to the elements that exist: a counter from 2 to 9 over 6 elements
            // leaves 2 to 5. Where the two do not meet, all elements stay candidates.
            if (std::max(from, 0) <= std::min(to, count - 1)) {
                lowest = std::max(from, 0);
                highest = std::min(to, count - 1);
            }
        }
    }
    Value result = part(lowest);
    for (int k = lowest + 1; k <= highest; ++k) {
        // Thresholds lie half a step below each whole number, so a slightly inexact index still
        // finds its element. Index 2 of four elements passes 0.5 and 1.5 but not 2.5, leaving
        // element 2. The loop must ascend, as the last comparison that holds wins; an index
        // outside the range ends at its nearest end.
        const Value is = select_.Compare(Operator::kGreaterEqual, index,
                                         builder_.Literal(index.type, static_cast<float>(k) - 0.5f));
        result = select_.Select(is, part(k), result);
    }
    return result;
}

} // namespace vorask::hlsl
