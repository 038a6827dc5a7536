/*
 * Turns a value of one type into a value of another by rearranging and rebasing its components.
 * Convert is the centre: it returns equal types untouched, sends casts that change an aggregate's
 * layout to Recompose, and otherwise settles booleans first, then shape, then truncation.
 * Recompose comes back to Convert for one scalar at a time. A comparison may still be pending in a
 * value, so Concrete has to run before components are read as numbers.
 */
#include "tools/hlsl/Conversions.h"

namespace vorask::hlsl {

using namespace shader;

Conversions::Conversions(Builder& builder, Selector& select)
    : builder_(builder), select_(select), types_(builder.Types()) {}

Value Conversions::Zero(const Type* type) {
    return WalkType(
        type, false,
        [&](const Type* leaf, bool) {
            // A leaf that is not numeric keeps its type but gets no components, so code that
            // flattens the result finds nothing for it.
            Value v;
            v.type = leaf;
            return leaf->IsNumeric() ? builder_.Literal(leaf, 0) : v;
        },
        Aggregate);
}

Value Conversions::Concrete(const Value& value) {
    if (value.comparison) {
        return select_.Materialise(value);
    }
    if (!value.elements.empty()) {
        Value out = value;
        for (Value& e : out.elements) {
            e = Concrete(e);
        }
        return out;
    }
    return value;
}

namespace {

// The scalars of a value, elements and fields first, each with its own base.
void Scalars(const Value& value, TypeContext& types, std::vector<Value>& out) {
    for (const Value& e : value.elements) {
        Scalars(e, types, out);
    }
    for (const Component& c : value.components) {
        Value scalar;
        scalar.type = types.Scalar(value.type->base);
        scalar.components = {c};
        out.push_back(std::move(scalar));
    }
}

} // namespace

Value Conversions::Recompose(const Value& value, const Type* to) {
    std::vector<Value> scalars;
    Scalars(Concrete(value), types_, scalars);
    // The position runs on across all leaves of the target. Scalars left over at the end are
    // dropped, and a target with more components than the source gets literal zeros for the rest.
    std::size_t at = 0;
    return WalkType(
        to, false,
        [&](const Type* leaf, bool) {
            Value v;
            v.type = leaf;
            for (int k = 0; k < leaf->Components(); ++k, ++at) {
                v.components.push_back(at < scalars.size()
                                           ? Convert(scalars[at], types_.Scalar(leaf->base)).components[0]
                                           : Component::Literal(0));
            }
            return v;
        },
        Aggregate);
}

Value Conversions::Convert(const Value& value, const Type* to) {
    const Type* from = value.type;
    if (from == to || to == nullptr || from == nullptr) {
        return value;
    }
    if (!to->IsNumeric() || !from->IsNumeric()) {
        if (to->shape == Type::Shape::kStruct && from->IsScalar()) {
            // (S)0: every member the scalar.
            Value zero = Zero(to);
            // The zero value serves only to count the struct's components; each is then
            // overwritten with the scalar.
            std::vector<Component> components;
            Flatten(zero, components);
            components.assign(components.size(), Concrete(value).components[0]);
            std::size_t at = 0;
            return FromComponents(to, components, at);
        }
        // Samplers and arrays of equal length keep their structure: the type is replaced and array
        // elements are converted one by one. Other casts with an aggregate are laid out anew.
        if (!from->IsSampler() && !to->IsSampler() &&
            !(from->shape == Type::Shape::kArray && to->shape == Type::Shape::kArray &&
              from->length == to->length)) {
            return Recompose(value, to);
        }
        Value out = value;
        out.type = to;
        if (to->shape == Type::Shape::kArray && !value.elements.empty()) {
            for (Value& e : out.elements) {
                e = Convert(e, to->element);
            }
        }
        return out;
    }
    // Booleans to and from numbers.
    if (to->base == Base::kBool && from->base != Base::kBool) {
        // The shape changes first, in the source's own base, and the comparison comes last. So 0.5
        // becomes true, where truncating it to an integer first would give false.
        const Value v = Convert(value, types_.WithBase(to, from->base));
        return select_.Compare(Operator::kNotEqual, v, builder_.Literal(v.type, 0));
    }
    Value v = from->base == Base::kBool ? select_.Materialise(value) : value;
    v.comparison.reset();
    if (from->base == Base::kBool && to->base == Base::kBool && value.comparison) {
        // A shape change of a comparison: compare the parts.
        const Comparison& c = *value.comparison;
        // Both sides take the new shape and are compared again, as the old comparison still has
        // the old shape.
        const Value l = Convert(c.left, types_.WithBase(to, Base::kFloat));
        const Value r = Convert(c.right, types_.WithBase(to, Base::kFloat));
        return select_.Compare(c.op, l, r);
    }
    // The shape.
    std::vector<Component> components;
    const auto& in = v.components;
    if (from->IsScalar()) {
        components.assign(static_cast<std::size_t>(to->Components()), in[0]);
    } else if (to->IsScalar()) {
        components = {in[0]};
    } else if (from->IsMatrix() && to->IsMatrix()) {
        for (int r = 0; r < to->rows; ++r) {
            for (int c = 0; c < to->columns; ++c) {
                // Components lie row by row, so the source's column count sets the step. From 4x4
                // to 3x3, row 1 column 0 reads component 4 and becomes component 3 of the result.
                // The target may not have more rows or columns than the source.
                components.push_back(in[static_cast<std::size_t>(r * from->columns + c)]);
            }
        }
    } else {
        // Vectors, and vectors and matrices of as many components: the first components in order.
        components.assign(in.begin(), in.begin() + std::min<std::ptrdiff_t>(to->Components(), v.Size()));
    }
    Value out;
    out.type = to;
    out.components = std::move(components);
    // Floats to integers truncate toward zero.
    if (to->IsIntegral() && from->IsFloatLike()) {
        // Truncate gets the value already typed as the target, and that type is put back on what
        // it returns. 2.7 becomes 2 and -2.7 becomes -2.
        const Type* type = out.type;
        out = builder_.Truncate(out);
        out.type = type;
    }
    return out;
}

} // namespace vorask::hlsl
