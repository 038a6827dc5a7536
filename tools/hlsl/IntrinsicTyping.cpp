/*
 * Gives each intrinsic call its type and rewrites its arguments to the types the function takes.
 * Check is the way in: it records the intrinsic on the expression, checks argument count and
 * kinds, then hands the call to the method for the row's signature. Those methods work out a shape
 * from the argument types gathered beforehand, convert the operands in place through Semantics,
 * and return the result type. Failures come back as the error type, which callers must test for
 * before using the shape.
 */
#include "tools/hlsl/IntrinsicTyping.h"

#include "tools/hlsl/Semantics.h"
#include "tools/hlsl/TypeRules.h"

#include <algorithm>

namespace vorask::hlsl {

IntrinsicTyping::IntrinsicTyping(Semantics& semantics, Diagnostics& diagnostics, TypeContext& types)
    : semantics_(semantics), diagnostics_(diagnostics), types_(types) {}

const Type* IntrinsicTyping::Check(Expr& e, const IntrinsicInfo& info) {
    e.intrinsic = info.id;
    const int count = static_cast<int>(e.operands.size());
    // The methods below index operands without checking, so this test is their only guard: a row's
    // least count must cover each operand its signature reads, such as three for SinCos.
    if (count < info.leastArguments || count > info.mostArguments) {
        diagnostics_.Report(e.where, Diag::kNoMatchingIntrinsic, {e.name, count});
        return types_.Error();
    }
    Arguments types;
    for (auto& operand : e.operands) {
        types.push_back(operand->type);
        // The type has just been pushed, so a size of 1 means the first argument. That is the one
        // place where a texture lookup may have a non-numeric type; its coordinate and gradients
        // must be numeric like other arguments.
        if (!operand->type->IsNumeric() && !(info.signature == Signature::kTexture && types.size() == 1)) {
            diagnostics_.Report(operand->where, Diag::kIntrinsicArgumentType,
                                {e.name, TypeName(operand->type)});
            return types_.Error();
        }
    }
    switch (info.signature) {
    case Signature::kFloatMap:
        return Map(e, types, false);
    case Signature::kNumericMap:
        return Map(e, types, true);
    case Signature::kSignOf:
        return SignOf(e, types);
    case Signature::kDot:
        return Dot(e, types);
    case Signature::kCross:
        return Cross(e);
    case Signature::kLength:
        return Length(e, types);
    case Signature::kTest:
        return Test(e, types, info);
    case Signature::kMul:
        return Mul(e, types);
    case Signature::kLit:
        return Lit(e);
    case Signature::kDistance:
        for (auto& operand : e.operands) {
            semantics_.Convert(operand, types_.Vector(Base::kFloat, 4));
        }
        return types_.Vector(Base::kFloat, 4);
    case Signature::kColorToBytes:
        semantics_.Convert(e.operands[0], types_.Vector(Base::kFloat, 4));
        return types_.Vector(Base::kInt, 4);
    case Signature::kDeterminant:
        return Determinant(e, types);
    case Signature::kTranspose:
        return Transpose(types);
    case Signature::kClip:
        return Clip(e, types);
    case Signature::kSinCos:
        return SinCos(e, types);
    case Signature::kWithOut:
        return WithOut(e, types);
    case Signature::kTexture:
        return Texture(e, types, info);
    }
    return types_.Error();
}

// Folds the types from left to right, so the first argument's type is the start and a lone
// argument is its own shape. An error stops the fold at once and is returned for the caller to
// test. With keepBase, bool becomes int and other bases stay; without it, half stays half and
// everything else becomes float, so a lone int3 gives float3.
const Type* IntrinsicTyping::Common(Expr& e, const Arguments& types, bool keepBase) {
    const Type* shape = types[0];
    for (std::size_t k = 1; k < types.size(); ++k) {
        shape = semantics_.ArithmeticType(shape, types[k], e, true);
        if (shape->IsError()) {
            return shape;
        }
    }
    if (keepBase) {
        return shape->base == Base::kBool ? types_.WithBase(shape, Base::kInt) : shape;
    }
    return types_.WithBase(shape, shape->base == Base::kHalf ? Base::kHalf : Base::kFloat);
}

const Type* IntrinsicTyping::Map(Expr& e, const Arguments& types, bool keepBase) {
    const Type* shape = Common(e, types, keepBase);
    if (shape->IsError()) {
        return shape;
    }
    for (auto& operand : e.operands) {
        semantics_.Convert(operand, shape);
    }
    return shape;
}

// The argument keeps its base, except that bool is raised to int, while the result is int in the
// same shape: a float3 argument stays float3 and the call is int3.
const Type* IntrinsicTyping::SignOf(Expr& e, const Arguments& types) {
    semantics_.Convert(
        e.operands[0],
        types_.WithBase(types[0], types[0]->base == Base::kBool ? Base::kInt : types[0]->base));
    return types_.WithBase(types[0], Base::kInt);
}

const Type* IntrinsicTyping::Dot(Expr& e, const Arguments& types) {
    const Type* shape = Common(e, types, true);
    if (shape->IsError()) {
        return shape;
    }
    if (shape->IsMatrix()) {
        diagnostics_.Report(e.where, Diag::kNoMatchingIntrinsic, {"dot", 2});
        return types_.Error();
    }
    const Type* vector = types_.WithBase(shape, shape->base == Base::kBool ? Base::kInt : shape->base);
    semantics_.Convert(e.operands[0], vector);
    semantics_.Convert(e.operands[1], vector);
    return types_.Scalar(vector->base);
}

const Type* IntrinsicTyping::Cross(Expr& e) {
    const Type* float3 = types_.Vector(Base::kFloat, 3);
    semantics_.Convert(e.operands[0], float3);
    semantics_.Convert(e.operands[1], float3);
    return float3;
}

// The operands share one shape, so the same code serves one argument or several, and the result is
// a single component of that base: an int3 is converted to float3 and the call is a float.
const Type* IntrinsicTyping::Length(Expr& e, const Arguments& types) {
    const Type* shape = Common(e, types, false);
    if (shape->IsError() || shape->IsMatrix()) {
        diagnostics_.Report(e.where, Diag::kIntrinsicOfMatrix, {e.name});
        return types_.Error();
    }
    for (auto& operand : e.operands) {
        semantics_.Convert(operand, shape);
    }
    return types_.Scalar(shape->base);
}

const Type* IntrinsicTyping::Test(Expr& e, const Arguments& types, const IntrinsicInfo& info) {
    const Type* shape = types[0];
    // These two reduce the whole argument to one bool and leave it in its own type. The other
    // tests work by component, so a float4 argument gives bool4.
    if (info.id == Intrinsic::kAll || info.id == Intrinsic::kAny) {
        return types_.Scalar(Base::kBool);
    }
    semantics_.Convert(e.operands[0], types_.WithBase(shape, Base::kFloat));
    return types_.WithBase(shape, Base::kBool);
}

const Type* IntrinsicTyping::Mul(Expr& e, const Arguments& types) {
    const Type* a = types[0];
    const Type* b = types[1];
    const Base base = HigherBase(a->base, b->base) == Base::kBool ? Base::kInt : HigherBase(a->base, b->base);
    // Scalars are tested first because they pair with any shape. Only the bases change here: the
    // scalar operand stays scalar, and the result takes the other operand's shape.
    if (a->IsScalar() || b->IsScalar()) {
        const Type* shape = types_.WithBase(a->IsScalar() ? b : a, base);
        semantics_.Convert(e.operands[0], types_.WithBase(a, base));
        semantics_.Convert(e.operands[1], types_.WithBase(b, base));
        return shape;
    }
    if (a->IsVector() && b->IsVector()) {
        // Two vectors make a dot product over the shorter length: with 4 and 3 components, both
        // are converted to 3 and the result is a scalar.
        const int size = std::min(a->columns, b->columns);
        semantics_.Convert(e.operands[0], types_.Vector(base, size));
        semantics_.Convert(e.operands[1], types_.Vector(base, size));
        return types_.Scalar(base);
    }
    if (a->IsVector() && b->IsMatrix()) {
        // A row vector times a matrix: as many rows as the vector has components, at most.
        const int size = std::min(a->columns, b->rows);
        semantics_.Convert(e.operands[0], types_.Vector(base, size));
        semantics_.Convert(e.operands[1], types_.Matrix(base, size, b->columns));
        return types_.Vector(base, b->columns);
    }
    if (a->IsMatrix() && b->IsVector()) {
        // The vector stands as a column, so it meets the matrix's columns. A 3x4 matrix with a
        // 2-component vector is cut to 3x2, and the result still has 3 components, one for each
        // row.
        const int size = std::min(a->columns, b->columns);
        semantics_.Convert(e.operands[0], types_.Matrix(base, a->rows, size));
        semantics_.Convert(e.operands[1], types_.Vector(base, size));
        return types_.Vector(base, a->rows);
    }
    // Both operands are matrices by now. The inner dimension is the smaller of the two that meet:
    // 4x3 by 4x2 gives 3, so the second is cut to 3x2 and the result is 4x2.
    const int inner = std::min(a->columns, b->rows);
    semantics_.Convert(e.operands[0], types_.Matrix(base, a->rows, inner));
    semantics_.Convert(e.operands[1], types_.Matrix(base, inner, b->columns));
    return types_.Numeric(base, a->rows, b->columns);
}

const Type* IntrinsicTyping::Lit(Expr& e) {
    for (auto& operand : e.operands) {
        semantics_.Convert(operand, types_.Scalar(Base::kFloat));
    }
    return types_.Vector(Base::kFloat, 4);
}

const Type* IntrinsicTyping::Determinant(Expr& e, const Arguments& types) {
    if (!types[0]->IsMatrix() || types[0]->rows != types[0]->columns) {
        diagnostics_.Report(e.where, Diag::kDeterminantNotSquare);
        return types_.Error();
    }
    semantics_.Convert(e.operands[0], types_.WithBase(types[0], Base::kFloat));
    return types_.Scalar(Base::kFloat);
}

// Scalars and vectors keep their type; a 2x3 matrix becomes 3x2 with the same base. The operand is
// not converted.
const Type* IntrinsicTyping::Transpose(const Arguments& types) {
    if (!types[0]->IsMatrix()) {
        return types[0];
    }
    return types_.Matrix(types[0]->base, types[0]->columns, types[0]->rows);
}

const Type* IntrinsicTyping::Clip(Expr& e, const Arguments& types) {
    semantics_.Convert(e.operands[0], types_.WithBase(types[0], Base::kFloat));
    return types_.Void();
}

const Type* IntrinsicTyping::SinCos(Expr& e, const Arguments& types) {
    const Type* shape = types_.WithBase(types[0], Base::kFloat);
    semantics_.Convert(e.operands[0], shape);
    for (int k = 1; k < 3; ++k) {
        // The out arguments are only required to be l-values; they keep their own types here,
        // unlike the input.
        semantics_.RequireLvalue(*e.operands[static_cast<std::size_t>(k)]);
    }
    return types_.Void();
}

const Type* IntrinsicTyping::WithOut(Expr& e, const Arguments& types) {
    const Type* shape = types_.WithBase(types[0], Base::kFloat);
    semantics_.Convert(e.operands[0], shape);
    semantics_.RequireLvalue(*e.operands[1]);
    return shape;
}

const Type* IntrinsicTyping::Texture(Expr& e, const Arguments& types, const IntrinsicInfo& info) {
    // Check lets a numeric first argument through as well, so a float in the sampler's place is
    // caught here.
    if (!types[0]->IsSampler()) {
        diagnostics_.Report(e.operands[0]->where, Diag::kFirstArgumentSampler, {e.name});
        return types_.Error();
    }
    // The coordinate's size by the lookup: 1D 1, 2D 2, 3D and cube 3; projected, biased and level lookups
    // take four; gradients take the texture's size.
    semantics_.Convert(e.operands[1], types_.Vector(Base::kFloat, info.CoordinateSize()));
    // Runs only for lookups with arguments after the coordinate; with two operands there is
    // nothing to convert.
    for (std::size_t k = 2; k < e.operands.size(); ++k) {
        semantics_.Convert(e.operands[k], types_.Vector(Base::kFloat, info.GradientSize()));
    }
    return types_.Vector(Base::kFloat, 4);
}

} // namespace vorask::hlsl
