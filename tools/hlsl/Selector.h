// Instruction selection for booleans and selects. A comparison stays a comparison (Value::comparison) until
// its 0 or 1 is needed, so that a select on it becomes one cmp in a pixel shader (on the difference of its
// sides, or minus its square for == and !=) or slt/sge and lrp in a vertex shader, as Microsoft's compiler
// writes it; logic on known booleans folds, and on computed ones is mul (and) and max (or) of their 0 or 1.
#pragma once

#include "tools/hlsl/Builder.h"

namespace vorask::hlsl {

class Selector {
public:
    explicit Selector(Builder& builder);

    // a op b, component by component; op a comparison (IsComparison). Literal sides fold.
    Value Compare(Operator op, const Value& a, const Value& b);
    Value Not(const Value& b);
    Value And(const Value& a, const Value& b);
    Value Or(const Value& a, const Value& b);
    // 0 or 1 per component.
    Value Materialise(const Value& boolean);
    // condition ? a : b, component by component (a scalar condition for every component); arrays and
    // structs member by member.
    Value Select(const Value& condition, const Value& a, const Value& b);

private:
    Builder& b_;
    TypeContext& types_;
};

} // namespace vorask::hlsl
