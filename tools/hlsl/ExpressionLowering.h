// Expressions evaluated into values: literals, names (Variables), operators (arithmetic by the builder, the
// integer / and % as Microsoft's compiler computes them; comparisons and logic by the selector), swizzles,
// fields and indices (a literal index picks its element, a uniform array in a vertex shader is read
// through a0, any other is selected element by element), constructors, casts and conversions,
// initialiser lists, and calls (Inlining, IntrinsicLowering).
#pragma once

#include "tools/hlsl/LoweringContext.h"

namespace vorask::hlsl {

class ExpressionLowering {
public:
    explicit ExpressionLowering(LoweringContext& context);

    Value Evaluate(const Expr& expression);
    // A variable's initialiser as the variable's type; an initialiser list fills its components in order.
    Value Initializer(const VarDecl& variable);
    Value InitializerList(const Type* type, const Expr& list);
    // a op b of a binary arithmetic operator, in the expression's type.
    Value Arithmetic(Operator op, const Value& a, const Value& b, const Type* type);
    // Element index of an array, a matrix (its row) or a vector (its component).
    Value Element(const Value& aggregate, const Type* type, const Value& index, const Type* elementType,
                  SourceLocation where);

private:
    Value Construct(const Expr& construct);
    Value Binary(const Expr& binary);
    Value Assign(const Expr& assignment);

    LoweringContext& cx_;
    Builder& builder_;
    Selector& select_;
    Conversions& convert_;
    TypeContext& types_;
    const shader::Version version_;
};

} // namespace vorask::hlsl
