// What each variable holds where the code being evaluated stands: reading one (a local's value, a
// uniform's registers, a sampler's register), and writing an l-value, a path of fields, indices and
// swizzles into a variable, guarded by the conditions under which the code runs (a write in a flattened
// branch or after a break selects between the new value and the old). In a loop being unrolled a write
// needs no guard by the loop's own break, so that counters stay known and the loop unrolls.
#pragma once

#include "tools/hlsl/LoweringContext.h"

#include <array>
#include <vector>

namespace vorask::hlsl {

class Variables {
public:
    explicit Variables(LoweringContext& context);

    Value Read(const VarDecl& variable);
    void Write(const Expr& target, const Value& value);
    // For the intrinsics' out parameters (sincos, modf, frexp).
    void Store(const Expr& target, const Value& value);
    // A variable a block (a loop, a kept branch) changed from old to updated, as the loop being unrolled
    // around it sees it when it is left.
    void Observe(const VarDecl* root, const Value& old, const Value& updated);

private:
    // One step from a variable to the part an l-value names.
    struct Step {
        enum class Kind { kField, kIndex, kSwizzle } kind = Kind::kField;
        int field = 0;
        Value index;
        std::array<int, 4> swizzle{};
        int size = 0;
        const Type* type = nullptr; // the part's type after the step
    };
    const VarDecl* Path(const Expr& target, std::vector<Step>& steps);
    Value ReadPath(const Value& value, const std::vector<Step>& steps, std::size_t at);
    Value WritePath(const Value& whole, const std::vector<Step>& steps, std::size_t at, const Value& part);

    LoweringContext& cx_;
    Builder& builder_;
    Selector& select_;
    Conversions& convert_;
    LoweringState& state_;
};

} // namespace vorask::hlsl
