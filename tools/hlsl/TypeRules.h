// HLSL's rules on types that the semantic pass applies and reports on: the base arithmetic promotes to,
// which conversions exist (implicitly or by a cast), how many components a type holds, and the swizzles a
// vector (xyzw or rgba) and a matrix (_m00 from 0, _11 from 1) take.
#pragma once

#include "tools/hlsl/Types.h"

#include <array>
#include <string>

namespace vorask::hlsl {

// The base arithmetic on the two takes: the higher of bool, int, uint, half, float, double.
Base HigherBase(Base a, Base b);

// How many scalar components a type holds in all: an array's elements' and a struct's members' together.
int ComponentCount(const Type* type);

// Whether a value of type from converts to type to, implicitly or (explicitly) by a cast.
bool Convertible(const Type* from, const Type* to, bool explicitly);

// A vector's swizzle of size components: the components it names, one letter set only; false when the
// text is none.
bool ParseSwizzle(const std::string& text, int size, std::array<int, 4>& components, int& count);
// A matrix's swizzle: the elements it names, each as its index in the matrix's components row after row
// (row * columns + column); false when the text is none.
bool ParseMatrixSwizzle(const std::string& text, int rows, int columns, std::array<int, 4>& elements,
                        int& count);

} // namespace vorask::hlsl
