// HLSL's intrinsic functions as Direct3D 9 shaders use them: one row each, with how many arguments it
// takes and the rule that types its call (Signature). The semantic pass types calls by the row; the lowering
// expands each into instructions by its enumerator.
#pragma once

#include <string_view>

namespace vorask::hlsl {

// How a call's type follows from its arguments'.
enum class Signature : unsigned char {
    // One shape serves all the arguments, so in lerp(a, b, 0.5) with float3 a and b the 0.5
    // becomes a float3 too, and the call is a float3. This fixes the type only. It does not mean
    // the components are computed separately: normalize and reflect have this signature, yet each
    // of their components depends on the whole vector.
    kFloatMap,    // every argument converted to one float shape (scalar, vector or matrix); returns it
    // Kept apart from kFloatMap so that integer code stays integer: max of two int2 values is an
    // int2, where kFloatMap would make it a float2.
    kNumericMap,  // the same, keeping an integer base (abs, min, max, clamp)
    // Shape and base come from different places: sign of a float3 is an int3, so the argument's
    // type cannot be passed through as the result.
    kSignOf,      // the argument's shape as int (sign)
    // The base survives and the size does not: two float3 give a float, two int3 an int.
    kDot,         // two vectors of one size: their base as a scalar
    kCross,       // two float3: a float3
    // Unlike kDot, the result is float whatever the argument's base. length and distance share
    // this signature, and the argument counts in their rows tell them apart.
    kLength,      // a vector (or scalar): a float scalar; distance takes two
    // The signature alone does not settle the result here: isnan of a float3 is a bool3, while all
    // of the same float3 is a single bool. Code that types such a call has to look at the row's id
    // as well.
    kTest,        // the argument's shape as bool (isnan, isinf, isfinite); all and any return one bool
    // The result depends on which operands are vectors. A float2x3 times a float3x4 is a float2x4,
    // a float4 times a float4x4 is a float4, two vectors give their dot product as a scalar, and a
    // scalar operand scales the other and keeps its shape.
    kMul,         // scalar, vector and matrix products in every order
    kLit,         // three scalars: a float4
    kDeterminant, // a square matrix: a scalar
    // Rows and columns change places, so a float2x3 becomes a float3x2; only a square matrix keeps
    // its type.
    kTranspose,   // a matrix: its transpose
    kClip,        // a float shape: void
    // The call has no value, so both results leave through the second and third arguments, which
    // must therefore be assignable and not mere expressions.
    kSinCos,      // x, then two out parameters of x's shape: void
    // Differs from kSinCos in giving two results by two routes: modf returns the fraction and
    // writes the whole part to its second argument, so the call still has a value when used inside
    // an expression.
    kWithOut,     // x, then one out parameter of x's shape: x's shape (modf, frexp)
    // The float4 is the same for every lookup, but the coordinates are not: tex2D reads two
    // components, while tex2Dlod takes four and finds the level in the last. The enumerator, not
    // the signature, tells these apart.
    kTexture,     // a sampler and coordinates (and more): a float4
};

// The single list from which both the enumeration and the table are made, so a new intrinsic is
// one new row here. X receives the enumerator without its k, the HLSL spelling, the least and most
// arguments, and a bare Signature enumerator. Each row but the last must end in a backslash, and a
// // comment inside the list would swallow the rows after it, since lines are joined before
// comments are removed. The names are not in strict order (fwidth stands before frac), so a search
// may not assume sorted rows.
#define VORASK_HLSL_INTRINSICS(X)                                                                            \
    X(Abs, "abs", 1, 1, kNumericMap)                                                                         \
    X(Acos, "acos", 1, 1, kFloatMap)                                                                         \
    X(All, "all", 1, 1, kTest)                                                                               \
    X(Any, "any", 1, 1, kTest)                                                                               \
    X(Asin, "asin", 1, 1, kFloatMap)                                                                         \
    X(Atan, "atan", 1, 1, kFloatMap)                                                                         \
    X(Atan2, "atan2", 2, 2, kFloatMap)                                                                       \
    X(Ceil, "ceil", 1, 1, kFloatMap)                                                                         \
    X(Clamp, "clamp", 3, 3, kNumericMap)                                                                     \
    X(Clip, "clip", 1, 1, kClip)                                                                             \
    X(Cos, "cos", 1, 1, kFloatMap)                                                                           \
    X(Cosh, "cosh", 1, 1, kFloatMap)                                                                         \
    X(Cross, "cross", 2, 2, kCross)                                                                          \
    X(Ddx, "ddx", 1, 1, kFloatMap)                                                                           \
    X(Ddy, "ddy", 1, 1, kFloatMap)                                                                           \
    X(Degrees, "degrees", 1, 1, kFloatMap)                                                                   \
    X(Determinant, "determinant", 1, 1, kDeterminant)                                                        \
    X(Distance, "distance", 2, 2, kLength)                                                                   \
    X(Dot, "dot", 2, 2, kDot)                                                                                \
    X(Exp, "exp", 1, 1, kFloatMap)                                                                           \
    X(Exp2, "exp2", 1, 1, kFloatMap)                                                                         \
    X(FaceForward, "faceforward", 3, 3, kFloatMap)                                                           \
    X(Floor, "floor", 1, 1, kFloatMap)                                                                       \
    X(Fmod, "fmod", 2, 2, kFloatMap)                                                                         \
    X(Fwidth, "fwidth", 1, 1, kFloatMap)                                                                     \
    X(Frac, "frac", 1, 1, kFloatMap)                                                                         \
    X(Frexp, "frexp", 2, 2, kWithOut)                                                                        \
    X(IsFinite, "isfinite", 1, 1, kTest)                                                                     \
    X(IsInf, "isinf", 1, 1, kTest)                                                                           \
    X(IsNan, "isnan", 1, 1, kTest)                                                                           \
    X(Ldexp, "ldexp", 2, 2, kFloatMap)                                                                       \
    X(Length, "length", 1, 1, kLength)                                                                       \
    X(Lerp, "lerp", 3, 3, kFloatMap)                                                                         \
    X(Lit, "lit", 3, 3, kLit)                                                                                \
    X(Log, "log", 1, 1, kFloatMap)                                                                           \
    X(Log10, "log10", 1, 1, kFloatMap)                                                                       \
    X(Log2, "log2", 1, 1, kFloatMap)                                                                         \
    X(Max, "max", 2, 2, kNumericMap)                                                                         \
    X(Min, "min", 2, 2, kNumericMap)                                                                         \
    X(Modf, "modf", 2, 2, kWithOut)                                                                          \
    X(Mul, "mul", 2, 2, kMul)                                                                                \
    X(Noise, "noise", 1, 1, kFloatMap)                                                                       \
    X(Normalize, "normalize", 1, 1, kFloatMap)                                                               \
    X(Pow, "pow", 2, 2, kFloatMap)                                                                           \
    X(Radians, "radians", 1, 1, kFloatMap)                                                                   \
    X(Rcp, "rcp", 1, 1, kFloatMap)                                                                           \
    X(Reflect, "reflect", 2, 2, kFloatMap)                                                                   \
    X(Refract, "refract", 3, 3, kFloatMap)                                                                   \
    X(Round, "round", 1, 1, kFloatMap)                                                                       \
    X(Rsqrt, "rsqrt", 1, 1, kFloatMap)                                                                       \
    X(Saturate, "saturate", 1, 1, kFloatMap)                                                                 \
    X(Sign, "sign", 1, 1, kSignOf)                                                                           \
    X(Sin, "sin", 1, 1, kFloatMap)                                                                           \
    X(SinCos, "sincos", 3, 3, kSinCos)                                                                       \
    X(Sinh, "sinh", 1, 1, kFloatMap)                                                                         \
    X(SmoothStep, "smoothstep", 3, 3, kFloatMap)                                                             \
    X(Sqrt, "sqrt", 1, 1, kFloatMap)                                                                         \
    X(Step, "step", 2, 2, kFloatMap)                                                                         \
    X(Tan, "tan", 1, 1, kFloatMap)                                                                           \
    X(Tanh, "tanh", 1, 1, kFloatMap)                                                                         \
    X(Tex1D, "tex1D", 2, 4, kTexture)                                                                        \
    X(Tex1DBias, "tex1Dbias", 2, 2, kTexture)                                                                \
    X(Tex1DGrad, "tex1Dgrad", 4, 4, kTexture)                                                                \
    X(Tex1DLod, "tex1Dlod", 2, 2, kTexture)                                                                  \
    X(Tex1DProj, "tex1Dproj", 2, 2, kTexture)                                                                \
    X(Tex2D, "tex2D", 2, 4, kTexture)                                                                        \
    X(Tex2DBias, "tex2Dbias", 2, 2, kTexture)                                                                \
    X(Tex2DGrad, "tex2Dgrad", 4, 4, kTexture)                                                                \
    X(Tex2DLod, "tex2Dlod", 2, 2, kTexture)                                                                  \
    X(Tex2DProj, "tex2Dproj", 2, 2, kTexture)                                                                \
    X(Tex3D, "tex3D", 2, 4, kTexture)                                                                        \
    X(Tex3DBias, "tex3Dbias", 2, 2, kTexture)                                                                \
    X(Tex3DGrad, "tex3Dgrad", 4, 4, kTexture)                                                                \
    X(Tex3DLod, "tex3Dlod", 2, 2, kTexture)                                                                  \
    X(Tex3DProj, "tex3Dproj", 2, 2, kTexture)                                                                \
    X(TexCube, "texCUBE", 2, 4, kTexture)                                                                    \
    X(TexCubeBias, "texCUBEbias", 2, 2, kTexture)                                                            \
    X(TexCubeGrad, "texCUBEgrad", 4, 4, kTexture)                                                            \
    X(TexCubeLod, "texCUBElod", 2, 2, kTexture)                                                              \
    X(TexCubeProj, "texCUBEproj", 2, 2, kTexture)                                                            \
    X(Transpose, "transpose", 1, 1, kTranspose)                                                              \
    X(Trunc, "trunc", 1, 1, kFloatMap)

// Values follow the order of the list from zero: kAbs is 0, kAcos 1, kAll 2. Inserting a row
// renumbers those after it, so the numbers must not be stored or written out as constants. Some
// names, such as kDot and kLength, are also in Signature; both being scoped enums keeps them
// apart.
enum class Intrinsic : int {
// Uses the first column alone and pastes k before it, so the Tex2D row yields kTex2D; the name
// column must therefore hold a plain identifier, while the spelling can be any string.
#define VORASK_HLSL_INTRINSIC_ENUMERATOR(name, spelling, least, most, signature) k##name,
    VORASK_HLSL_INTRINSICS(VORASK_HLSL_INTRINSIC_ENUMERATOR)
#undef VORASK_HLSL_INTRINSIC_ENUMERATOR
};

// An aggregate filled by position from the row macro below, so the order of the fields is part of
// the contract: exchanging the two argument counts here would still compile and would silently
// reverse the ranges.
struct IntrinsicInfo {
    // Equals the row's own index in kIntrinsics, and lets code holding only a row choose the
    // expansion.
    Intrinsic id;
    // Views a string literal, which lives as long as the program, so the row owns nothing and
    // copies of it stay valid.
    std::string_view name;
    // Out parameters count as arguments: sincos has 3 here, for x and its two results.
    int leastArguments;
    // Inclusive, and equal to the least except for tex1D, tex2D, tex3D and texCUBE, which run from
    // 2 to 4: sampler and coordinates, or those and two gradients. A count of 3 also lies in that
    // range, so the range by itself does not separate the two forms.
    int mostArguments;
    Signature signature;
};

// Expanded from the same list as Intrinsic, so the row of an enumerator is found by using its
// value as the index. The clamp row, for example, becomes {Intrinsic::kClamp, "clamp", 3, 3,
// Signature::kNumericMap}. Being inline, the table is one object across the whole program, so a
// pointer to a row means the same in every source that includes this header.
inline constexpr IntrinsicInfo kIntrinsics[] = {
#define VORASK_HLSL_INTRINSIC_ROW(name, spelling, least, most, signature)                                    \
    {Intrinsic::k##name, spelling, least, most, Signature::signature},
    VORASK_HLSL_INTRINSICS(VORASK_HLSL_INTRINSIC_ROW)
#undef VORASK_HLSL_INTRINSIC_ROW
};

// The row of a name, or null when it names no intrinsic.
const IntrinsicInfo* FindIntrinsic(std::string_view name);

} // namespace vorask::hlsl
