/*
 * Answers questions about types without changing them or keeping state. Counts and numeric checks
 * go through ForEachLeaf, so nested arrays and structs are covered by the same walk that lays
 * values out. Convertible decides pairs of numeric types first and completely, then tries structs,
 * arrays, casts by component count and samplers. The two swizzle parsers turn text into component
 * indices and check them against the operand's size.
 */
#include "tools/hlsl/TypeRules.h"

#include <cctype>

namespace vorask::hlsl {

namespace {

// Promotion order of the bases in arithmetic: the result takes the higher.
int Rank(Base base) {
    switch (base) {
    case Base::kBool:
        return 0;
    case Base::kInt:
        return 1;
    case Base::kUint:
        return 2;
    case Base::kHalf:
        return 3;
    case Base::kFloat:
        return 4;
    case Base::kDouble:
        return 5;
    default:
        // Below every number, so that a number wins against any other base.
        return -1;
    }
}

} // namespace

Base HigherBase(Base a, Base b) {
    return Rank(a) >= Rank(b) ? a : b;
}

// float3[2] counts 6. A sampler or texture leaf counts 0.
int ComponentCount(const Type* type) {
    int count = 0;
    ForEachLeaf(type, false, [&](const Type* leaf, bool) { count += leaf->Components(); });
    return count;
}

namespace {

// Needed beside the count: a sampler adds 0 components, so comparing counts alone would let a
// struct holding one through.
bool AllNumeric(const Type* type) {
    bool numeric = true;
    ForEachLeaf(type, false, [&](const Type* leaf, bool) { numeric = numeric && leaf->IsNumeric(); });
    return numeric;
}

} // namespace

bool Convertible(const Type* from, const Type* to, bool explicitly) {
    // Types are interned, so equal pointers mean the same type. The error type converts both ways
    // to keep one mistake from causing further messages.
    if (from == to || from->IsError() || to->IsError()) {
        return true;
    }
    if (from->IsNumeric() && to->IsNumeric()) {
        if (from->IsScalar()) {
            return true; // a scalar fills every component
        }
        if (to->IsScalar()) {
            return true; // the first component, with a truncation warning
        }
        if (from->IsVector() && to->IsVector()) {
            // float4 to float3 drops a component; float2 to float3 is refused, even as a cast.
            return to->columns <= from->columns;
        }
        if (from->IsMatrix() && to->IsMatrix()) {
            return to->rows <= from->rows && to->columns <= from->columns;
        }
        // A vector and a matrix of as many components convert into each other; a 1xN or Nx1 matrix is
        // its vector.
        if (from->Components() == to->Components()) {
            return true;
        }
        if (from->IsMatrix() && to->IsVector()) {
            // A float1x4 becomes a float3 implicitly, but a float3x3 needs a cast to become a
            // float4.
            return (from->rows == 1 || from->columns == 1 || explicitly) && to->columns <= from->Components();
        }
        // What is left here is a vector to a matrix of another component count.
        return explicitly && to->Components() <= from->Components();
    }
    if (explicitly && from->IsScalar() && to->shape == Type::Shape::kStruct) {
        return true; // (S)0
    }
    if (from->shape == Type::Shape::kArray && to->shape == Type::Shape::kArray &&
        from->length == to->length && Convertible(from->element, to->element, explicitly)) {
        return true;
    }
    // A cast between numbers, arrays and structs of numbers: the components in order, as many as the target
    // holds.
    if (explicitly && AllNumeric(from) && AllNumeric(to)) {
        return ComponentCount(to) <= ComponentCount(from);
    }
    if (from->IsSampler() && to->IsSampler()) {
        // The plain sampler base matches each of the others; sampler2D and samplerCUBE do not
        // match.
        return from->base == to->base || from->base == Base::kSampler || to->base == Base::kSampler;
    }
    return false;
}

bool ParseSwizzle(const std::string& text, int size, std::array<int, 4>& components, int& count) {
    if (text.empty() || text.size() > 4) {
        return false;
    }
    const std::string_view sets[] = {"xyzw", "rgba"};
    // Each set starts again from the first letter with count at 0, so "xg" fails in both. "bgr" on
    // size 3 fails in the first and gives 2, 1, 0 in the second. Repeated letters are allowed.
    for (std::string_view set : sets) {
        count = 0;
        bool ok = true;
        for (char c : text) {
            const auto at = set.find(c);
            if (at == std::string_view::npos || static_cast<int>(at) >= size) {
                ok = false;
                break;
            }
            components[static_cast<std::size_t>(count++)] = static_cast<int>(at);
        }
        if (ok) {
            return true;
        }
    }
    return false;
}

bool ParseMatrixSwizzle(const std::string& text, int rows, int columns, std::array<int, 4>& elements,
                        int& count) {
    count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '_' || count == 4) {
            return false;
        }
        ++at;
        // Chosen anew for each element, so both notations may be mixed in one swizzle.
        int base = 1;
        if (at < text.size() && text[at] == 'm') {
            base = 0;
            ++at;
        }
        if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
            !std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
            return false;
        }
        const int row = text[at] - '0' - base;
        const int column = text[at + 1] - '0' - base;
        at += 2;
        // Also rejects a 0 in the notation that counts from 1: "_01" gives row -1.
        if (row < 0 || row >= rows || column < 0 || column >= columns) {
            return false;
        }
        // On a 3x4 matrix "_23" is row 1, column 2, so 1 * 4 + 2 = 6.
        elements[static_cast<std::size_t>(count++)] = row * columns + column;
    }
    return count > 0;
}

} // namespace vorask::hlsl
