/*
 * Builds, flattens and inspects the values of the lowering. Flatten and FromComponents are
 * counterparts: one lists the components in walk order, the other rebuilds a value from such a
 * list, with Aggregate joining the parts. The literal tests look at a value's own components and
 * not into its elements.
 */
#include "tools/hlsl/Value.h"

#include <algorithm>

namespace vorask::hlsl {

bool AllLiteral(const Value& v) {
    // The empty check matters because all_of holds for an empty list; samplers, arrays and structs
    // would otherwise pass as literals.
    return !v.comparison && !v.components.empty() &&
           std::all_of(v.components.begin(), v.components.end(),
                       [](const Component& c) { return c.IsLiteral(); });
}

bool IsLiteral(const Value& v, float value) {
    return AllLiteral(v) && std::all_of(v.components.begin(), v.components.end(),
                                        [&](const Component& c) { return c.value == value; });
}

std::vector<Component> Spread(const Value& v, int count) {
    std::vector<Component> out;
    for (int k = 0; k < count; ++k) {
        // A float2 (a, b) spread to 4 gives a, b, b, b. The value must have a component unless
        // count is 0.
        out.push_back(v.components.size() == 1
                          ? v.components[0]
                          : v.components[static_cast<std::size_t>(std::min(k, v.Size() - 1))]);
    }
    return out;
}

std::optional<bool> KnownBoolean(const Value& boolean) {
    if (!AllLiteral(boolean)) {
        return std::nullopt;
    }
    const bool first = boolean.components[0].value != 0;
    for (const Component& c : boolean.components) {
        // Any nonzero literal is true, so (1, 2) is known while (1, 0) is not.
        if ((c.value != 0) != first) {
            return std::nullopt;
        }
    }
    return first;
}

void Flatten(const Value& value, std::vector<Component>& out) {
    for (const Value& e : value.elements) {
        Flatten(e, out);
    }
    out.insert(out.end(), value.components.begin(), value.components.end());
}

Value Aggregate(const Type* type, std::vector<Value>&& parts) {
    Value v;
    v.type = type;
    v.elements = std::move(parts);
    return v;
}

Value FromComponents(const Type* type, const std::vector<Component>& components, std::size_t& at) {
    return WalkType(
        type, false,
        [&](const Type* leaf, bool) {
            Value v;
            v.type = leaf;
            for (int k = 0; k < leaf->Components(); ++k) {
                v.components.push_back(at < components.size() ? components[at] : Component::Literal(0));
                // Moves on even past the end, so one at shared by all leaves keeps the place, and
                // may finish beyond the list's size.
                ++at;
            }
            return v;
        },
        Aggregate);
}

Value Undefined(const Type* type) {
    return WalkType(
        type, false,
        [](const Type* leaf, bool) {
            Value v;
            v.type = leaf;
            // A default Component is of the undefined kind; a sampler leaf gets none.
            v.components.assign(static_cast<std::size_t>(leaf->Components()), Component{});
            return v;
        },
        Aggregate);
}

} // namespace vorask::hlsl
