// Direct3D 9 shader bytecode (shader models 2 and 3): the token layout, the opcode table and a structured
// form of a shader that the decoder produces and the asset tools' encoder consumes.
//
// Contract: a token is one little-endian 32-bit word. A shader is its version token, then comments and
// instructions, then the end token. Parameter tokens carry bit 31. The register type is split over bits
// 30-28 (low three bits) and 12-11 (high two). Everything here is plain data: no allocation beyond the
// vectors of a Shader, no platform calls.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vorask::shader {

using Token = std::uint32_t;

inline constexpr Token kEndToken = 0x0000FFFF;
inline constexpr Token kCommentOpcode = 0xFFFE;
inline constexpr Token kVertexVersionPrefix = 0xFFFE0000;
inline constexpr Token kPixelVersionPrefix = 0xFFFF0000;
inline constexpr Token kCtabFourcc = 0x42415443; // 'C','T','A','B'

enum class ShaderType { Vertex, Pixel };

struct Version {
    ShaderType type = ShaderType::Vertex;
    int major = 2;
    int minor = 0;

    Token ToToken() const;
    static std::optional<Version> FromToken(Token token);
    bool IsVertex() const { return type == ShaderType::Vertex; }
    bool AtLeast(int wantedMajor) const { return major >= wantedMajor; }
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

// Result modifiers, bits 23-20 of a destination token.
inline constexpr unsigned kResultSaturate = 1;
inline constexpr unsigned kResultPartialPrecision = 2;
inline constexpr unsigned kResultCentroid = 4;

inline constexpr unsigned kIdentitySwizzle = 0xE4;
inline constexpr unsigned kFullMask = 0xF;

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

// Opcodes the tools and the translator know.
enum Opcode : unsigned {
    kNop = 0,
    kMov = 1,
    kAdd = 2,
    kSub = 3,
    kMad = 4,
    kMul = 5,
    kRcp = 6,
    kRsq = 7,
    kDp3 = 8,
    kDp4 = 9,
    kMin = 10,
    kMax = 11,
    kSlt = 12,
    kSge = 13,
    kExp = 14,
    kLog = 15,
    kLit = 16,
    kDst = 17,
    kLrp = 18,
    kFrc = 19,
    kM4x4 = 20,
    kM4x3 = 21,
    kM3x4 = 22,
    kM3x3 = 23,
    kM3x2 = 24,
    kCall = 25,
    kCallNz = 26,
    kLoop = 27,
    kRet = 28,
    kEndLoop = 29,
    kLabel = 30,
    kDcl = 31,
    kPow = 32,
    kCrs = 33,
    kSgn = 34,
    kAbs = 35,
    kNrm = 36,
    kSinCos = 37,
    kRep = 38,
    kEndRep = 39,
    kIf = 40,
    kIfC = 41,
    kElse = 42,
    kEndIf = 43,
    kBreak = 44,
    kBreakC = 45,
    kMova = 46,
    kDefB = 47,
    kDefI = 48,
    kTexKill = 65,
    kTex = 66,
    kExpP = 78,
    kLogP = 79,
    kDef = 81,
    kCmp = 88,
    kDp2Add = 90,
    kDsx = 91,
    kDsy = 92,
    kTexLdd = 93,
    kSetP = 94,
    kTexLdl = 95,
    kBreakP = 96,
};

// Control bits of comparisons (ifc, breakc, setp) and of tex.
enum Comparison : unsigned { kGt = 1, kEq = 2, kGe = 3, kLt = 4, kNe = 5, kLe = 6 };
inline constexpr unsigned kTexProject = 1;
inline constexpr unsigned kTexBias = 2;

struct OpcodeInfo {
    Opcode opcode;
    std::string_view name;
    bool hasDestination;
    int minSources; // parameter counts outside dcl/def, which have their own layout
    int maxSources;
};

// The entry of a known opcode, or null.
const OpcodeInfo* FindOpcode(unsigned opcode);
const OpcodeInfo* FindOpcode(std::string_view name);

// A dcl's declaration token fields.
struct Declaration {
    unsigned usage = 0; // D3DDECLUSAGE, for inputs and outputs
    unsigned usageIndex = 0;
    unsigned textureType = 0; // for samplers: 2 2D, 3 cube, 4 volume
    friend bool operator==(const Declaration&, const Declaration&) = default;
};

enum TextureType : unsigned { kTexture2D = 2, kTextureCube = 3, kTextureVolume = 4 };

// The name of a declaration usage (D3DDECLUSAGE) in lower case, "position" to "sample"; empty when unknown.
std::string_view UsageName(unsigned usage);
inline constexpr unsigned kUsageCount = 14;

struct Instruction {
    Opcode opcode = kNop;
    unsigned control = 0; // bits 23-16: comparison, tex variant
    std::optional<Destination> destination;
    std::optional<Source> predicate; // a predicated instruction's p0 operand
    std::vector<Source> sources;
    Declaration declaration;        // dcl only
    std::array<Token, 4> literal{}; // def (4 floats), defi (4 ints), defb (1 word)
    friend bool operator==(const Instruction&, const Instruction&) = default;
};

// A comment block's payload (the words after the comment token), and where it stood.
struct Comment {
    std::vector<Token> payload;
    friend bool operator==(const Comment&, const Comment&) = default;
};

// One element of a shader after its version: an instruction or a comment.
struct Element {
    std::optional<Instruction> instruction;
    std::optional<Comment> comment;
    friend bool operator==(const Element&, const Element&) = default;
};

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
