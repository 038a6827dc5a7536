/*
 * Recognises type and modifier words by linear search through three constant tables. Object types
 * and modifiers must match a whole word, while numeric types match a scalar name as prefix and
 * then a size suffix. The functions share no state, and a word they do not know is an ordinary
 * result rather than an error.
 */
#include "tools/hlsl/TypeNames.h"

#include "tools/hlsl/Ast.h"

namespace vorask::hlsl {

namespace {

struct ScalarName {
    std::string_view name;
    Base base;
};
// Matched as prefixes. No name here begins with another, so the order is free; a new name that
// breaks this would need care. Several spellings share a base, so dword and min16uint become uint.
constexpr ScalarName kScalarNames[] = {
    {"bool", Base::kBool},     {"int", Base::kInt},         {"uint", Base::kUint},
    {"dword", Base::kUint},    {"half", Base::kHalf},       {"float", Base::kFloat},
    {"double", Base::kDouble}, {"min16float", Base::kHalf}, {"min10float", Base::kHalf},
    {"min16int", Base::kInt},  {"min16uint", Base::kUint}};

struct ObjectName {
    std::string_view name;
    Base base;
};
// The texture names all give one base, so the dimension in the name is not kept.
constexpr ObjectName kObjectNames[] = {
    {"sampler", Base::kSampler},     {"sampler1D", Base::kSampler1D},     {"sampler2D", Base::kSampler2D},
    {"sampler3D", Base::kSampler3D}, {"samplerCUBE", Base::kSamplerCube}, {"texture", Base::kTexture},
    {"texture1D", Base::kTexture},   {"texture2D", Base::kTexture},       {"texture3D", Base::kTexture},
    {"textureCUBE", Base::kTexture}, {"Texture1D", Base::kTexture},       {"Texture2D", Base::kTexture},
    {"Texture3D", Base::kTexture},   {"TextureCube", Base::kTexture},     {"SamplerState", Base::kSampler},
    {"string", Base::kString}};

// An entry with 0, 0 is still a modifier: it is accepted and changes nothing, unlike a word
// missing from the table.
constexpr ModifierWord kModifiers[] = {
    {"static", kStatic, 0}, {"const", kConst, 0}, {"uniform", kUniform, 0},  {"extern", kExtern, 0},
    {"shared", kShared, 0}, {"volatile", 0, 0},   {"row_major", 0, 1},       {"column_major", 0, -1},
    {"in", kIn, 0},         {"out", kOut, 0},     {"inout", kIn | kOut, 0},  {"precise", 0, 0},
    {"linear", 0, 0},       {"centroid", 0, 0},   {"nointerpolation", 0, 0}, {"noperspective", 0, 0},
    {"sample", 0, 0},       {"inline", 0, 0},     {"groupshared", 0, 0},
};

} // namespace

// The outputs are written as soon as a prefix matches, even if the suffix then fails: "float5"
// returns false with base already set. Read them only after true.
bool SplitNumericName(std::string_view word, Base& base, int& rows, int& columns, bool& matrix) {
    for (const ScalarName& scalar : kScalarNames) {
        if (!word.starts_with(scalar.name)) {
            continue;
        }
        const std::string_view rest = word.substr(scalar.name.size());
        base = scalar.base;
        rows = 1;
        columns = 1;
        matrix = false;
        if (rest.empty()) {
            return true;
        }
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
            columns = rest[0] - '0';
            return true;
        }
        // "float4x3" leaves "4x3": 4 rows, 3 columns. "float1x1" is a matrix too, whereas "float1"
        // above comes out exactly as "float" does.
        if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' &&
            rest[2] <= '4') {
            rows = rest[0] - '0';
            columns = rest[2] - '0';
            matrix = true;
            return true;
        }
    }
    return false;
}

std::optional<Base> ObjectBase(std::string_view word) {
    for (const ObjectName& object : kObjectNames) {
        if (word == object.name) {
            return object.base;
        }
    }
    return std::nullopt;
}

// The pointer is into the constant table, so it stays valid and is not to be freed.
const ModifierWord* FindModifier(std::string_view word) {
    for (const ModifierWord& modifier : kModifiers) {
        if (word == modifier.word) {
            return &modifier;
        }
    }
    return nullptr;
}

} // namespace vorask::hlsl
