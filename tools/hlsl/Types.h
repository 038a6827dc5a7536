// HLSL's types, each made once by a TypeContext, so that two types are the same exactly when their
// pointers are: scalars (bool, int, uint, half, float, double), vectors and matrices of them, arrays,
// structs, samplers and textures. A matrix's packing (row_major, column_major) belongs to the variable
// that has it, not to its type.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace vorask::hlsl {

enum class Base : unsigned char {
    kVoid,
    kBool,
    kInt,
    kUint,
    kHalf,
    kFloat,
    kDouble,
    kSampler,
    kSampler1D,
    kSampler2D,
    kSampler3D,
    kSamplerCube,
    kTexture,
    kString,
    kStruct,
    kError, // the type of an expression that could not be typed: it takes part in no further message
};

struct Type;

struct Field {
    std::string name;
    const Type* type = nullptr;
    std::string semantic; // "TEXCOORD1"; empty when none
    bool rowMajor = false;
};

struct StructInfo {
    std::string name;
    std::vector<Field> fields;
};

struct Type {
    enum class Shape : unsigned char { kScalar, kVector, kMatrix, kArray, kStruct, kObject, kVoid, kError };
    Shape shape = Shape::kVoid;
    Base base = Base::kVoid;
    int rows = 1;                  // a matrix's rows
    int columns = 1;               // a vector's size, a matrix's columns
    const Type* element = nullptr; // an array's
    int length = 0;                // an array's
    const StructInfo* structure = nullptr;

    bool IsNumeric() const {
        return shape == Shape::kScalar || shape == Shape::kVector || shape == Shape::kMatrix;
    }
    bool IsScalar() const { return shape == Shape::kScalar; }
    bool IsVector() const { return shape == Shape::kVector; }
    bool IsMatrix() const { return shape == Shape::kMatrix; }
    bool IsSampler() const { return base >= Base::kSampler && base <= Base::kSamplerCube; }
    bool IsError() const { return shape == Shape::kError; }
    // The number of scalar components of a numeric type: 1, N, R x C.
    int Components() const { return IsNumeric() ? rows * columns : 0; }
    bool IsFloatLike() const { return base == Base::kFloat || base == Base::kHalf || base == Base::kDouble; }
    bool IsIntegral() const { return base == Base::kInt || base == Base::kUint; }
};

// "float", "int3", "float4x4", "float[3]", "VSOut", as messages name them.
std::string TypeName(const Type* type);

// The one walk over the parts of a type, which every pass that lays out, counts or builds values takes: an
// array's elements one after another, then a struct's fields in their order; a leaf is a part that is
// neither. Each part has a packing (row_major): a field its own, an element its array's. WalkType builds a
// result: leaf(type, rowMajor) for a leaf, join(type, parts) for an array or struct from its parts'.
template <typename Leaf, typename Join>
auto WalkType(const Type* type, bool rowMajor, Leaf&& leaf, Join&& join) -> decltype(leaf(type, rowMajor)) {
    using Result = decltype(leaf(type, rowMajor));
    if (type->shape == Type::Shape::kArray) {
        std::vector<Result> parts;
        for (int k = 0; k < type->length; ++k) {
            parts.push_back(WalkType(type->element, rowMajor, leaf, join));
        }
        return join(type, std::move(parts));
    }
    if (type->shape == Type::Shape::kStruct) {
        std::vector<Result> parts;
        for (const Field& field : type->structure->fields) {
            parts.push_back(WalkType(field.type, field.rowMajor, leaf, join));
        }
        return join(type, std::move(parts));
    }
    return leaf(type, rowMajor);
}

// visit(type, rowMajor) for each leaf of the walk, in its order.
template <typename Visit>
void ForEachLeaf(const Type* type, bool rowMajor, Visit&& visit) {
    WalkType(
        type, rowMajor,
        [&](const Type* leaf, bool packing) {
            visit(leaf, packing);
            return 0;
        },
        [](const Type*, std::vector<int>&&) { return 0; });
}

class TypeContext {
public:
    TypeContext();
    const Type* Void() const { return void_; }
    const Type* Error() const { return error_; }
    const Type* Scalar(Base base);
    const Type* Vector(Base base, int size); // size 1 is the scalar
    const Type* Matrix(Base base, int rows, int columns);
    const Type* Array(const Type* element, int length);
    const Type* Object(Base base); // samplers, textures, strings
    const Type* Struct(const StructInfo* structure);
    // The same shape with another base: float3 of int3.
    const Type* WithBase(const Type* type, Base base);
    // A numeric type of rows x columns, scalar or vector where one of them is 1.
    const Type* Numeric(Base base, int rows, int columns);
    StructInfo* NewStruct(std::string name);

private:
    const Type* Intern(const Type& type);
    std::deque<Type> types_;
    std::deque<StructInfo> structs_;
    std::map<std::tuple<int, int, int, int, const void*, int>, const Type*> index_;
    const Type* void_ = nullptr;
    const Type* error_ = nullptr;
};

} // namespace vorask::hlsl
