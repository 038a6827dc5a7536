// HLSL's intrinsic functions as Direct3D 9 shaders use them: one row each. A function's row says how many
// arguments it takes, the rule that types its call (Signature) and the expansion that lowers it
// (IntrinsicLowering::Expand##LOWERING); a texture lookup's row says its texture's dimension and how it
// looks up (TextureLookup), from which its arguments follow. The semantic pass types calls by the row, the
// lowering expands them by it, and which arguments are out parameters follows from the signature.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorask::hlsl {

// How a call's type follows from its arguments'.
enum class Signature : unsigned char {
    kFloatMap,     // every argument converted to one float shape (scalar, vector or matrix); returns it
    kNumericMap,   // the same, keeping an integer base (abs, min, max, clamp)
    kSignOf,       // the argument's shape as int (sign)
    kDot,          // two vectors of one size: their base as a scalar
    kCross,        // two float3: a float3
    kLength,       // a vector (or scalar): a float scalar; distance takes two
    kTest,         // the argument's shape as bool (isnan, isinf, isfinite); all and any return one bool
    kMul,          // scalar, vector and matrix products in every order
    kLit,          // three scalars: a float4
    kDistance,     // two float4: a float4 (dst)
    kColorToBytes, // a float4: an int4 (D3DCOLORtoUBYTE4)
    kDeterminant,  // a square matrix: a scalar
    kTranspose,    // a matrix: its transpose
    kClip,         // a float shape: void
    kSinCos,       // x, then two out parameters of x's shape: void
    kWithOut,      // x, then one out parameter of x's shape: x's shape (modf, frexp)
    kTexture,      // a sampler and coordinates (and more): a float4
};

// A texture lookup's texture and what it adds to its coordinate.
enum class TextureDimension : unsigned char { kNone, k1D, k2D, k3D, kCube };
enum class TextureLookup : unsigned char {
    kPlain,     // (sampler, coordinate), or with the two gradients after it (texldd)
    kProjected, // a float4 coordinate divided by its w (texldp)
    kBias,      // a float4 coordinate, its w added to the level of detail (texldb)
    kLevel,     // a float4 coordinate, its w the level (texldl)
    kGradient,  // (sampler, coordinate, ddx, ddy) (texldd)
};

// VORASK_HLSL_INTRINSICS(X): X(NAME, SPELLING, LEAST, MOST, SIGNATURE, LOWERING) for each function, the
// enumerator Intrinsic::k##NAME; LEAST and MOST bound its arguments.
#define VORASK_HLSL_INTRINSICS(X)                                                                            \
    X(Abs, "abs", 1, 1, kNumericMap, Abs)                                                                    \
    X(Acos, "acos", 1, 1, kFloatMap, Acos)                                                                   \
    X(All, "all", 1, 1, kTest, AllOrAny)                                                                     \
    X(Any, "any", 1, 1, kTest, AllOrAny)                                                                     \
    X(Asin, "asin", 1, 1, kFloatMap, Asin)                                                                   \
    X(Atan, "atan", 1, 1, kFloatMap, Atan)                                                                   \
    X(Atan2, "atan2", 2, 2, kFloatMap, Atan2)                                                                \
    X(Ceil, "ceil", 1, 1, kFloatMap, Ceil)                                                                   \
    X(Clamp, "clamp", 3, 3, kNumericMap, Clamp)                                                              \
    X(Clip, "clip", 1, 1, kClip, Clip)                                                                       \
    X(Cos, "cos", 1, 1, kFloatMap, Cos)                                                                      \
    X(Cosh, "cosh", 1, 1, kFloatMap, Hyperbolic)                                                             \
    X(ColorToBytes, "D3DCOLORtoUBYTE4", 1, 1, kColorToBytes, ColorToBytes)                                   \
    X(Cross, "cross", 2, 2, kCross, Cross)                                                                   \
    X(Ddx, "ddx", 1, 1, kFloatMap, Ddx)                                                                      \
    X(Ddy, "ddy", 1, 1, kFloatMap, Ddy)                                                                      \
    X(Degrees, "degrees", 1, 1, kFloatMap, Degrees)                                                          \
    X(Determinant, "determinant", 1, 1, kDeterminant, Determinant)                                           \
    X(Distance, "distance", 2, 2, kLength, Distance)                                                         \
    X(DistanceVector, "dst", 2, 2, kDistance, DistanceVector)                                                \
    X(Dot, "dot", 2, 2, kDot, Dot)                                                                           \
    X(Exp, "exp", 1, 1, kFloatMap, Exp)                                                                      \
    X(Exp2, "exp2", 1, 1, kFloatMap, Exp2)                                                                   \
    X(FaceForward, "faceforward", 3, 3, kFloatMap, FaceForward)                                              \
    X(Floor, "floor", 1, 1, kFloatMap, Floor)                                                                \
    X(Fmod, "fmod", 2, 2, kFloatMap, Fmod)                                                                   \
    X(Fwidth, "fwidth", 1, 1, kFloatMap, Fwidth)                                                             \
    X(Frac, "frac", 1, 1, kFloatMap, Frac)                                                                   \
    X(Frexp, "frexp", 2, 2, kWithOut, Frexp)                                                                 \
    X(IsFinite, "isfinite", 1, 1, kTest, Classify)                                                           \
    X(IsInf, "isinf", 1, 1, kTest, Classify)                                                                 \
    X(IsNan, "isnan", 1, 1, kTest, Classify)                                                                 \
    X(Ldexp, "ldexp", 2, 2, kFloatMap, Ldexp)                                                                \
    X(Length, "length", 1, 1, kLength, Length)                                                               \
    X(Lerp, "lerp", 3, 3, kFloatMap, Lerp)                                                                   \
    X(Lit, "lit", 3, 3, kLit, Lit)                                                                           \
    X(Log, "log", 1, 1, kFloatMap, Log)                                                                      \
    X(Log10, "log10", 1, 1, kFloatMap, Log10)                                                                \
    X(Log2, "log2", 1, 1, kFloatMap, Log2)                                                                   \
    X(Max, "max", 2, 2, kNumericMap, Max)                                                                    \
    X(Min, "min", 2, 2, kNumericMap, Min)                                                                    \
    X(Modf, "modf", 2, 2, kWithOut, Modf)                                                                    \
    X(Mul, "mul", 2, 2, kMul, Mul)                                                                           \
    X(Noise, "noise", 1, 1, kLength, Noise)                                                                  \
    X(Normalize, "normalize", 1, 1, kFloatMap, Normalize)                                                    \
    X(Pow, "pow", 2, 2, kFloatMap, Pow)                                                                      \
    X(Radians, "radians", 1, 1, kFloatMap, Radians)                                                          \
    X(Rcp, "rcp", 1, 1, kFloatMap, Rcp)                                                                      \
    X(Reflect, "reflect", 2, 2, kFloatMap, Reflect)                                                          \
    X(Refract, "refract", 3, 3, kFloatMap, Refract)                                                          \
    X(Round, "round", 1, 1, kFloatMap, Round)                                                                \
    X(Rsqrt, "rsqrt", 1, 1, kFloatMap, Rsqrt)                                                                \
    X(Saturate, "saturate", 1, 1, kFloatMap, Saturate)                                                       \
    X(Sign, "sign", 1, 1, kSignOf, Sign)                                                                     \
    X(Sin, "sin", 1, 1, kFloatMap, Sin)                                                                      \
    X(SinCos, "sincos", 3, 3, kSinCos, SinCos)                                                               \
    X(Sinh, "sinh", 1, 1, kFloatMap, Hyperbolic)                                                             \
    X(SmoothStep, "smoothstep", 3, 3, kFloatMap, SmoothStep)                                                 \
    X(Sqrt, "sqrt", 1, 1, kFloatMap, Sqrt)                                                                   \
    X(Step, "step", 2, 2, kFloatMap, Step)                                                                   \
    X(Tan, "tan", 1, 1, kFloatMap, Tan)                                                                      \
    X(Tanh, "tanh", 1, 1, kFloatMap, Hyperbolic)                                                             \
    X(Transpose, "transpose", 1, 1, kTranspose, Transpose)                                                   \
    X(Trunc, "trunc", 1, 1, kFloatMap, Trunc)

// VORASK_HLSL_TEXTURE_LOOKUPS(T): T(NAME, SPELLING, DIMENSION, LOOKUP) for each texture lookup.
#define VORASK_HLSL_TEXTURE_LOOKUPS(T)                                                                       \
    T(Tex1D, "tex1D", k1D, kPlain)                                                                           \
    T(Tex1DBias, "tex1Dbias", k1D, kBias)                                                                    \
    T(Tex1DGrad, "tex1Dgrad", k1D, kGradient)                                                                \
    T(Tex1DLod, "tex1Dlod", k1D, kLevel)                                                                     \
    T(Tex1DProj, "tex1Dproj", k1D, kProjected)                                                               \
    T(Tex2D, "tex2D", k2D, kPlain)                                                                           \
    T(Tex2DBias, "tex2Dbias", k2D, kBias)                                                                    \
    T(Tex2DGrad, "tex2Dgrad", k2D, kGradient)                                                                \
    T(Tex2DLod, "tex2Dlod", k2D, kLevel)                                                                     \
    T(Tex2DProj, "tex2Dproj", k2D, kProjected)                                                               \
    T(Tex3D, "tex3D", k3D, kPlain)                                                                           \
    T(Tex3DBias, "tex3Dbias", k3D, kBias)                                                                    \
    T(Tex3DGrad, "tex3Dgrad", k3D, kGradient)                                                                \
    T(Tex3DLod, "tex3Dlod", k3D, kLevel)                                                                     \
    T(Tex3DProj, "tex3Dproj", k3D, kProjected)                                                               \
    T(TexCube, "texCUBE", kCube, kPlain)                                                                     \
    T(TexCubeBias, "texCUBEbias", kCube, kBias)                                                              \
    T(TexCubeGrad, "texCUBEgrad", kCube, kGradient)                                                          \
    T(TexCubeLod, "texCUBElod", kCube, kLevel)                                                               \
    T(TexCubeProj, "texCUBEproj", kCube, kProjected)

enum class Intrinsic : int {
#define VORASK_HLSL_INTRINSIC_ENUMERATOR(name, spelling, ...) k##name,
    VORASK_HLSL_INTRINSICS(VORASK_HLSL_INTRINSIC_ENUMERATOR)
        VORASK_HLSL_TEXTURE_LOOKUPS(VORASK_HLSL_INTRINSIC_ENUMERATOR)
#undef VORASK_HLSL_INTRINSIC_ENUMERATOR
};

struct IntrinsicInfo {
    Intrinsic id;
    std::string_view name;
    int leastArguments;
    int mostArguments;
    Signature signature;
    TextureDimension dimension = TextureDimension::kNone; // texture lookups
    TextureLookup lookup = TextureLookup::kPlain;

    bool IsTexture() const { return signature == Signature::kTexture; }
    // Whether argument k is an out parameter, which the call writes and does not read.
    bool IsOut(std::size_t k) const {
        return (signature == Signature::kSinCos && k > 0) || (signature == Signature::kWithOut && k == 1);
    }
    // The size of a texture lookup's coordinate: its texture's, or four where w takes part; and of a
    // gradient: the texture's.
    int CoordinateSize() const {
        return lookup == TextureLookup::kProjected || lookup == TextureLookup::kBias ||
                       lookup == TextureLookup::kLevel
                   ? 4
                   : GradientSize();
    }
    int GradientSize() const {
        return dimension == TextureDimension::k1D ? 1 : dimension == TextureDimension::k2D ? 2 : 3;
    }
};

// The arguments a texture lookup takes: the plain lookup with or without gradients, the gradient lookup with
// them, the others with their float4 coordinate.
constexpr int LeastTextureArguments(TextureLookup lookup) {
    return lookup == TextureLookup::kGradient ? 4 : 2;
}
constexpr int MostTextureArguments(TextureLookup lookup) {
    return lookup == TextureLookup::kGradient || lookup == TextureLookup::kPlain ? 4 : 2;
}

inline constexpr IntrinsicInfo kIntrinsics[] = {
#define VORASK_HLSL_INTRINSIC_ROW(name, spelling, least, most, signature, lowering)                          \
    {Intrinsic::k##name, spelling, least, most, Signature::signature},
    VORASK_HLSL_INTRINSICS(VORASK_HLSL_INTRINSIC_ROW)
#undef VORASK_HLSL_INTRINSIC_ROW
#define VORASK_HLSL_TEXTURE_ROW(name, spelling, dimension, lookup)                                           \
    {Intrinsic::k##name,                                                                                     \
     spelling,                                                                                               \
     LeastTextureArguments(TextureLookup::lookup),                                                           \
     MostTextureArguments(TextureLookup::lookup),                                                            \
     Signature::kTexture,                                                                                    \
     TextureDimension::dimension,                                                                            \
     TextureLookup::lookup},
        VORASK_HLSL_TEXTURE_LOOKUPS(VORASK_HLSL_TEXTURE_ROW)
#undef VORASK_HLSL_TEXTURE_ROW
};

// The row of a name, or null when it names no intrinsic.
const IntrinsicInfo* FindIntrinsic(std::string_view name);
// The row of an intrinsic.
const IntrinsicInfo& InfoOf(Intrinsic id);

} // namespace vorask::hlsl
