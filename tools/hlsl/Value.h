// The values the lowering computes with. A value is its type and, for a number, one component each (a
// matrix row after row); an array or struct holds its elements or fields as values; a sampler holds its
// register. A component is a literal, a lane of a register (with the source modifiers and relative
// addressing an operand may have), or undefined (a variable not yet written). A boolean made by a comparison
// stays a comparison until its 0 or 1 is needed (Selection.h).
#pragma once

#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/Ir.h"
#include "tools/hlsl/Operators.h"
#include "tools/hlsl/Types.h"

#include <memory>
#include <optional>
#include <vector>

namespace vorask::hlsl {

struct Component {
    enum class Kind : unsigned char { kUndefined, kLiteral, kRegister };
    Kind kind = Kind::kUndefined;
    float value = 0; // a literal's
    ir::File file = ir::File::kNone;
    int index = 0;
    unsigned char lane = 0;
    bool negate = false;
    bool absolute = false; // model 3's _abs source modifier (negate then applies to the magnitude)
    int relative = -1;     // a uniform read through an index: the temporary holding it
    unsigned char relativeLane = 0;
    bool loopRelative = false;

    static Component Literal(float v) {
        Component c;
        c.kind = Kind::kLiteral;
        c.value = v;
        return c;
    }
    static Component Register(ir::File file, int index, int lane) {
        Component c;
        c.kind = Kind::kRegister;
        c.file = file;
        c.index = index;
        c.lane = static_cast<unsigned char>(lane);
        return c;
    }
    bool IsLiteral() const { return kind == Kind::kLiteral; }
    bool IsUndefined() const { return kind == Kind::kUndefined; }
    bool SameRegister(const Component& o) const {
        return kind == Kind::kRegister && o.kind == Kind::kRegister && file == o.file && index == o.index &&
               relative == o.relative && relativeLane == o.relativeLane && loopRelative == o.loopRelative &&
               absolute == o.absolute;
    }
    friend bool operator==(const Component& a, const Component& b) {
        return a.kind == b.kind && (a.kind != Kind::kLiteral || a.value == b.value) &&
               (a.kind != Kind::kRegister || (a.SameRegister(b) && a.lane == b.lane && a.negate == b.negate));
    }
};

struct Comparison;

// A literal taken as a whole number (an index, a count): toward zero, NaN as -1, and kept within
// +-2^30 so that what is done with it cannot overflow.
inline int WholeNumber(float value) {
    if (!(value == value)) {
        return -1;
    }
    constexpr float kLimit = 1 << 30;
    return static_cast<int>(value > kLimit ? kLimit : value < -kLimit ? -kLimit : value);
}

struct Value {
    const Type* type = nullptr;
    std::vector<Component> components;            // numbers: row after row
    std::vector<Value> elements;                  // arrays and structs: element or field after element
    int sampler = -1;                             // a sampler's register
    std::shared_ptr<const Comparison> comparison; // a boolean not yet computed
    SourceLocation assigned;                      // where it was last assigned, for messages about outputs

    int Size() const { return static_cast<int>(components.size()); }
};

// "left op right", component by component, each side a float value of the boolean's shape.
struct Comparison {
    Operator op = Operator::kLess; // a comparison: < <= > >= == !=
    Value left, right;
};

// Whether every component is a literal (and the value is not a comparison still to compute).
bool AllLiteral(const Value& v);
// Whether every component is this literal.
bool IsLiteral(const Value& v, float value);
// The value's components as a vector of count, a scalar repeated (and the last component past the end).
std::vector<Component> Spread(const Value& v, int count);
// A literal boolean's value, when every component is the same literal.
std::optional<bool> KnownBoolean(const Value& boolean);

// Every component of a value, elements and fields first, in the order the type walk lays them out.
void Flatten(const Value& value, std::vector<Component>& out);
// An array or struct of these element or field values (WalkType's join).
Value Aggregate(const Type* type, std::vector<Value>&& parts);
// A value of the type from components in that order, starting at at (which moves past them); a
// component past the end is 0.
Value FromComponents(const Type* type, const std::vector<Component>& components, std::size_t& at);
// A value of the type whose every component is undefined: a variable declared without an initialiser.
Value Undefined(const Type* type);

} // namespace vorask::hlsl
