/*
 * Builds and names the types of HLSL. The makers fill in a Type and pass it to Intern, which
 * returns the one stored copy for that description, so callers compare types by pointer. Array and
 * struct types point to an element type or a StructInfo, so those must exist first and outlive
 * them. The pointers handed out last as long as the TypeContext that made them.
 */
#include "tools/hlsl/Types.h"

namespace vorask::hlsl {

namespace {

const char* BaseName(Base base) {
    switch (base) {
    case Base::kVoid:
        return "void";
    case Base::kBool:
        return "bool";
    case Base::kInt:
        return "int";
    case Base::kUint:
        return "uint";
    case Base::kHalf:
        return "half";
    case Base::kFloat:
        return "float";
    case Base::kDouble:
        return "double";
    case Base::kSampler:
        return "sampler";
    case Base::kSampler1D:
        return "sampler1D";
    case Base::kSampler2D:
        return "sampler2D";
    case Base::kSampler3D:
        return "sampler3D";
    case Base::kSamplerCube:
        return "samplerCUBE";
    case Base::kTexture:
        return "texture";
    case Base::kString:
        return "string";
    case Base::kStruct:
        return "struct";
    case Base::kError:
        return "<error>";
    }
    // Reached only by a value outside the enumerators, since the switch handles each of them.
    return "?";
}

} // namespace

std::string TypeName(const Type* type) {
    if (type == nullptr) {
        return "<none>";
    }
    switch (type->shape) {
    case Type::Shape::kScalar:
    case Type::Shape::kObject:
    case Type::Shape::kVoid:
    case Type::Shape::kError:
        return BaseName(type->base);
    case Type::Shape::kVector:
        return std::string(BaseName(type->base)) + std::to_string(type->columns);
    case Type::Shape::kMatrix:
        // Rows come first: 4 rows and 3 columns give "float4x3".
        return std::string(BaseName(type->base)) + std::to_string(type->rows) + "x" +
               std::to_string(type->columns);
    case Type::Shape::kArray:
        return TypeName(type->element) + "[" + std::to_string(type->length) + "]";
    case Type::Shape::kStruct:
        return type->structure->name.empty() ? "struct" : type->structure->name;
    }
    return "?";
}

TypeContext::TypeContext() {
    void_ = Intern(Type{Type::Shape::kVoid, Base::kVoid});
    error_ = Intern(Type{Type::Shape::kError, Base::kError});
}

const Type* TypeContext::Intern(const Type& type) {
    // Element and structure share one slot of the key, and the shape keeps an array and a struct
    // apart there. A struct is known by its StructInfo's address, so two structs with equal names
    // and fields are still different types.
    const auto key =
        std::make_tuple(static_cast<int>(type.shape), static_cast<int>(type.base), type.rows, type.columns,
                        type.element != nullptr ? static_cast<const void*>(type.element)
                                                : static_cast<const void*>(type.structure),
                        type.length);
    if (auto found = index_.find(key); found != index_.end()) {
        return found->second;
    }
    // A deque keeps its elements in place as it grows at the end; a vector could move them and
    // leave index_ and every Type pointer already returned dangling.
    types_.push_back(type);
    index_[key] = &types_.back();
    return &types_.back();
}

const Type* TypeContext::Scalar(Base base) {
    return Intern(Type{Type::Shape::kScalar, base});
}

const Type* TypeContext::Vector(Base base, int size) {
    if (size == 1) {
        return Scalar(base);
    }
    Type t{Type::Shape::kVector, base};
    t.columns = size;
    return Intern(t);
}

// One row or column is kept as a matrix here: 1 x 3 gives float1x3, a different pointer from
// float3. Numeric is the call that reduces it.
const Type* TypeContext::Matrix(Base base, int rows, int columns) {
    Type t{Type::Shape::kMatrix, base};
    t.rows = rows;
    t.columns = columns;
    return Intern(t);
}

const Type* TypeContext::Numeric(Base base, int rows, int columns) {
    // 1 x 3 and 3 x 1 both give float3, and 1 x 1 passes through Vector to become the scalar.
    if (rows == 1) {
        return Vector(base, columns);
    }
    if (columns == 1) {
        return Vector(base, rows);
    }
    return Matrix(base, rows, columns);
}

const Type* TypeContext::Array(const Type* element, int length) {
    // The array takes its element's base, so IsSampler also holds for an array of samplers, while
    // IsNumeric stays false for any array.
    Type t{Type::Shape::kArray, element->base};
    t.element = element;
    t.length = length;
    return Intern(t);
}

const Type* TypeContext::Object(Base base) {
    return Intern(Type{Type::Shape::kObject, base});
}

const Type* TypeContext::Struct(const StructInfo* structure) {
    Type t{Type::Shape::kStruct, Base::kStruct};
    t.structure = structure;
    return Intern(t);
}

const Type* TypeContext::WithBase(const Type* type, Base base) {
    switch (type->shape) {
    case Type::Shape::kScalar:
        return Scalar(base);
    case Type::Shape::kVector:
        return Vector(base, type->columns);
    case Type::Shape::kMatrix:
        return Matrix(base, type->rows, type->columns);
    // Arrays, structs, objects, void and the error type come back unchanged, so the result need
    // not have the base asked for.
    default:
        return type;
    }
}

// The struct starts without fields. They can be added through the returned pointer even after
// Struct has made its type, because the key holds only the address.
StructInfo* TypeContext::NewStruct(std::string name) {
    structs_.push_back(StructInfo{std::move(name), {}});
    return &structs_.back();
}

} // namespace vorask::hlsl
