// HLSL's conversions of the lowering's values: between shapes (a scalar spreads, a vector or matrix is
// truncated, a vector and a matrix of as many components become each other), between bases (a float to an
// integer truncates toward zero, a number to a boolean compares with zero), a comparison made its 0 or 1,
// and the zero of a type.
#pragma once

#include "tools/hlsl/Builder.h"
#include "tools/hlsl/Selector.h"

namespace vorask::hlsl {

class Conversions {
public:
    Conversions(Builder& builder, Selector& select);

    // The value as the type to; an aggregate's members converted alike.
    Value Convert(const Value& value, const Type* to);
    // The value with every comparison in it materialised.
    Value Concrete(const Value& value);
    // Zero in every component of the type (samplers have none).
    Value Zero(const Type* type);

private:
    // A cast between arrays, structs and numbers: the value's components in order, laid into the type's.
    Value Recompose(const Value& value, const Type* to);

    Builder& builder_;
    Selector& select_;
    TypeContext& types_;
};

} // namespace vorask::hlsl
