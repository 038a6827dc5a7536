// Direct3D 9 shader bytecode (shader models 2 and 3): the token layout and a structured form of a shader
// that the decoder produces and the encoder consumes. The instructions themselves are in Instructions.h,
// their assembly spellings in Syntax.h.
//
// Contract: a token is one little-endian 32-bit word. A shader is its version token, then comments and
// instructions, then the end token. Parameter tokens carry bit 31. The register type is split over bits
// 30-28 (low three bits) and 12-11 (high two). Everything here is plain data: no allocation beyond the
// vectors of a Shader, no platform calls.
#pragma once

#include "formats/shader/Instructions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorask::shader {

using Token = std::uint32_t;

// Whole tokens.
inline constexpr Token kEndToken = 0x0000FFFF;
inline constexpr Token kCommentOpcode = 0xFFFE;
inline constexpr Token kVertexVersionPrefix = 0xFFFE0000;
inline constexpr Token kPixelVersionPrefix = 0xFFFF0000;
inline constexpr Token kCtabFourcc = 0x42415443; // 'C','T','A','B'

// Bits of an instruction token.
inline constexpr Token kOpcodeMask = 0xFFFF;
inline constexpr int kControlShift = 16; // 8 bits
inline constexpr int kLengthShift = 24;  // 4 bits: the words after the token
inline constexpr Token kPredicatedBit = 1u << 28;
inline constexpr Token kReservedInstructionBit = 1u << 29;
inline constexpr Token kCoissueBit = 1u << 30; // shader model 1 only
// Bits of a comment token.
inline constexpr int kCommentLengthShift = 16;
inline constexpr Token kCommentLengthMask = 0x7FFF; // after the shift
// Bits of a parameter token.
inline constexpr Token kParameterBit = 0x80000000u;
inline constexpr Token kRelativeBit = 1u << 13;
inline constexpr Token kReservedParameterBits = 3u << 14;
inline constexpr Token kRegisterNumberMask = 0x7FF;
inline constexpr int kSwizzleShift = 16;        // 8 bits, sources
inline constexpr int kWriteMaskShift = 16;      // 4 bits, destinations
inline constexpr int kResultModifierShift = 20; // 4 bits, destinations
inline constexpr int kModifierShift = 24;       // 4 bits: source modifier, or model 1's shift scale
// Bits of a declaration's usage token.
inline constexpr Token kUsageMask = 0x1F;
inline constexpr int kUsageIndexShift = 16;             // 4 bits
inline constexpr int kTextureTypeShift = 27;            // 4 bits
inline constexpr Token kReservedUsageBits = 0x07F0FFE0; // bits 26-20 and 15-5 of a declaration token

enum class ShaderType { Vertex, Pixel };

struct Version {
    ShaderType type = ShaderType::Vertex;
    int major = 2;
    int minor = 0; // 1 is "x" in model 2

    Token ToToken() const;
    // Models 2_0, 2_x and 3_0 of either type; empty for anything else.
    static std::optional<Version> FromToken(Token token);
    // "vs_2_0", "ps_2_x", "vs_3_0".
    std::string Name() const;
    static std::optional<Version> FromName(std::string_view name);
    // The one bit of this model in a ModelSet.
    ModelSet Model() const;
    bool IsVertex() const { return type == ShaderType::Vertex; }
    friend bool operator==(const Version&, const Version&) = default;
};

enum class RegisterType : int {
    Temp = 0,
    Input = 1,
    Const = 2,
    Address = 3, // a0 in vertex shaders; the same number is the texture register t# in pixel shaders
    RastOut = 4,
    AttrOut = 5,
    Output = 6, // oT# before vs_3_0, o# in vs_3_0
    ConstInt = 7,
    ColorOut = 8,
    DepthOut = 9,
    Sampler = 10,
    Const2 = 11,
    Const3 = 12,
    Const4 = 13,
    ConstBool = 14,
    Loop = 15,
    TempFloat16 = 16,
    MiscType = 17,
    Label = 18,
    Predicate = 19,
};
inline constexpr int kRegisterTypeCount = 20;

// Source modifiers, bits 27-24 of a source token.
enum SourceModifier : unsigned {
    kModNone = 0,
    kModNegate = 1,
    kModBias = 2,
    kModBiasNegate = 3,
    kModSign = 4,
    kModSignNegate = 5,
    kModComplement = 6,
    kModX2 = 7,
    kModX2Negate = 8,
    kModDivideZ = 9,
    kModDivideW = 10,
    kModAbs = 11,
    kModAbsNegate = 12,
    kModNot = 13,
};
inline constexpr unsigned kSourceModifierCount = 14;

// Result modifiers, bits 23-20 of a destination token.
inline constexpr unsigned kResultSaturate = 1;
inline constexpr unsigned kResultPartialPrecision = 2;
inline constexpr unsigned kResultCentroid = 4;

inline constexpr unsigned kIdentitySwizzle = 0xE4;
inline constexpr unsigned kFullMask = 0xF;

// Control bits of comparisons (ifc, breakc, setp).
enum Comparison : unsigned { kGt = 1, kEq = 2, kGe = 3, kLt = 4, kNe = 5, kLe = 6 };

// A sampler declaration's texture type.
enum TextureType : unsigned { kTexture2D = 2, kTextureCube = 3, kTextureVolume = 4 };

// Declaration usages (D3DDECLUSAGE), position 0 to sample 13.
inline constexpr unsigned kUsagePosition = 0;
inline constexpr unsigned kUsageBlendIndices = 2;
inline constexpr unsigned kUsagePointSize = 4;
inline constexpr unsigned kUsageTexcoord = 5;
inline constexpr unsigned kUsageColor = 10;
inline constexpr unsigned kUsageFog = 11;
inline constexpr unsigned kUsageDepth = 12;
inline constexpr unsigned kUsageCount = 14;

// The index register of a relatively addressed operand (a0.c or aL) and the component it reads.
struct RelativeAddress {
    RegisterType type = RegisterType::Address;
    unsigned number = 0;
    unsigned component = 0; // 0 x, 1 y, 2 z, 3 w
    friend bool operator==(const RelativeAddress&, const RelativeAddress&) = default;
};

struct Destination {
    RegisterType type = RegisterType::Temp;
    unsigned number = 0;
    unsigned writeMask = kFullMask;
    unsigned resultModifiers = 0;
    std::optional<RelativeAddress> relative;
    friend bool operator==(const Destination&, const Destination&) = default;
};

struct Source {
    RegisterType type = RegisterType::Temp;
    unsigned number = 0;
    unsigned swizzle = kIdentitySwizzle;
    unsigned modifier = kModNone;
    std::optional<RelativeAddress> relative;
    friend bool operator==(const Source&, const Source&) = default;
};

// A dcl's declaration token fields.
struct Declaration {
    unsigned usage = 0; // D3DDECLUSAGE, for inputs and outputs
    unsigned usageIndex = 0;
    unsigned textureType = 0; // for samplers
    friend bool operator==(const Declaration&, const Declaration&) = default;
};

struct Instruction {
    Opcode opcode = kNop;
    unsigned control = 0; // bits 23-16: comparison, texture variant
    std::optional<Destination> destination;
    std::optional<Source> predicate; // a predicated instruction's p0 operand
    std::vector<Source> sources;
    Declaration declaration;        // dcl only
    std::array<Token, 4> literal{}; // def (4 floats), defi (4 ints), defb (1 word)
    friend bool operator==(const Instruction&, const Instruction&) = default;
};

// A comment block's payload: the words after the comment token.
struct Comment {
    std::vector<Token> payload;
    friend bool operator==(const Comment&, const Comment&) = default;
};

// One element of a shader after its version, in stream order.
using Element = std::variant<Instruction, Comment>;

struct Shader {
    Version version;
    std::vector<Element> elements;
};

// Register type of a token; bits 30-28 and 12-11.
constexpr RegisterType RegisterTypeOf(Token token) {
    return static_cast<RegisterType>(((token >> 28) & 0x7) | ((token >> 8) & 0x18));
}
constexpr Token RegisterTypeBits(RegisterType type) {
    const auto value = static_cast<Token>(type);
    return ((value & 0x7) << 28) | ((value & 0x18) << 8);
}

} // namespace vorask::shader
