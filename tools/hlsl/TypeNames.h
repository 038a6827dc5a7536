// The words of HLSL's declarations the parser knows by name: the scalar, vector and matrix types
// ("float4x3", "half2", "dword"), the object types (samplers, textures, strings), and the modifiers of a
// declaration with the storage and packing each gives.
#pragma once

#include "tools/hlsl/Types.h"

#include <optional>
#include <string_view>

namespace vorask::hlsl {

// "float4x3" into its base and sizes; false for another word.
bool SplitNumericName(std::string_view word, Base& base, int& rows, int& columns, bool& matrix);

// The base of an object type's name (sampler2D, texture, string); empty for another word.
std::optional<Base> ObjectBase(std::string_view word);

// A declaration's modifier: the storage it adds (Ast.h's Storage) and the packing it sets (1 row_major, -1
// column_major, 0 neither). Most modifiers HLSL has mean nothing to shader models 2 and 3.
struct ModifierWord {
    std::string_view word;
    unsigned storage;
    int packing;
};
// The modifier a word is; null for a word that is none.
const ModifierWord* FindModifier(std::string_view word);

} // namespace vorask::hlsl
