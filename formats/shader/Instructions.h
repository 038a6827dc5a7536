// The one instruction table of shader models 2 and 3. Every reader of shader code is driven by it: the
// decoder checks operand counts against it, the assembler and disassembler take mnemonics and variants from
// it, the validator takes each instruction's models, slots and operand rules from it, and the translator
// dispatches one emitter per row.
//
// VORASK_SHADER_INSTRUCTIONS(X) calls X once per opcode with:
//   NAME     the row's name: the opcode enumerator is k##NAME, the translator's emitter Emit##NAME
//   OPCODE   bits 15-0 of the instruction token
//   MNEMONIC the assembly name (the comparison and texture variants add to it, see kTextureForms)
//   SHAPE    the operand layout: kDestination (a destination, then the sources), kSources (sources only),
//            kDeclaration (a usage token, then a destination), kDefinition (a destination, then four raw
//            words), kBoolDefinition (a destination, then one raw word)
//   SOURCES2 the number of source operands in shader model 2 (2_0 and 2_x)
//   SOURCES3 the number of source operands in shader model 3
//   CONTROL  what bits 23-16 select: kPlain (nothing), kComparison (gt..le), kTextureVariant (kTextureForms)
//   MODELS   the shader models that have the instruction (a ModelSet)
//   FAMILY   the translator's grouping: kSetup, kArithmetic, kMatrix, kFlow or kTexture (ps_2_0 counts the
//            texture family's slots apart from the others)
//   SLOTS_VS the instruction slots it takes in a vertex shader, SLOTS_PS in a pixel shader (0 where the
//            stage has no such instruction): Direct3D 9's instruction tables, as Microsoft's compiler counts
//            them in its listings (lrp, exp, log and vs frc and lit take one slot there)
//   OPERANDS which components of its sources it reads, and what it asks of their swizzles (Operands)
#pragma once

#include <cstdint>
#include <string_view>

namespace vorask::shader {

enum class Shape : std::uint8_t { kDestination, kSources, kDeclaration, kDefinition, kBoolDefinition };
enum class Control : std::uint8_t { kPlain, kComparison, kTextureVariant };
enum class Family : std::uint8_t { kSetup, kArithmetic, kMatrix, kFlow, kTexture };

// How an instruction reads its float sources.
enum class Operands : std::uint8_t {
    kNone,     // no float sources, or only the special registers of flow control
    kLanes,    // each source at the lanes the write mask selects, through its swizzle
    kScalars,  // one component of each source, named by a replicate swizzle (.x, .y, .z or .w)
    kDot2Add,  // .xy of the first two sources; one component of the third, by a replicate swizzle
    kDot3,     // .xyz of each source
    kDot4,     // all four components of each source
    kVector3,  // .xyz of its source (nrm)
    kCross,    // .xyz of both sources, written to a register other than either, without .w (crs)
    kMatrix,   // a vector times the consecutive registers of the second source, which takes no swizzle or
               // modifier; the destination is not the vector's register
    kSinCos,   // one component of the first source by a replicate swizzle; model 2's two constants apart
    kLit,      // .x, .y and .w of its source (lit)
    kDistance, // .y and .z of the first source, .y and .w of the second (dst)
    kSign,     // its first source at the written lanes; model 2's two other sources are scratch (sgn)
    kTexture,  // the coordinate's components of the sampler's texture type, and .w for texldp, texldb, texldl
    kKill,     // the components its operand names (texkill)
};

// A set of shader models, one bit each.
using ModelSet = std::uint8_t;
inline constexpr ModelSet kVs20 = 1, kVs2x = 2, kVs30 = 4, kPs20 = 8, kPs2x = 16, kPs30 = 32;
inline constexpr ModelSet kVertexModels = kVs20 | kVs2x | kVs30;
inline constexpr ModelSet kPixelModels = kPs20 | kPs2x | kPs30;
inline constexpr ModelSet kAllModels = kVertexModels | kPixelModels;
// Flow control: every vertex model; pixel shaders from 2_x on (ps_2_0 has none).
inline constexpr ModelSet kFlowModels = kVertexModels | kPs2x | kPs30;
// What the 2_x models added: dynamic comparisons, the predicate and breaks.
inline constexpr ModelSet kExtendedModels = kVs2x | kVs30 | kPs2x | kPs30;

// clang-format off
#define VORASK_SHADER_INSTRUCTIONS(X)                                                                                      \
    X(Nop,     0,  "nop",     kSources,        0, 0, kPlain,          kAllModels,          kSetup,        1, 1, kNone)     \
    X(Mov,     1,  "mov",     kDestination,    1, 1, kPlain,          kAllModels,          kArithmetic,   1, 1, kLanes)    \
    X(Add,     2,  "add",     kDestination,    2, 2, kPlain,          kAllModels,          kArithmetic,   1, 1, kLanes)    \
    X(Sub,     3,  "sub",     kDestination,    2, 2, kPlain,          kAllModels,          kArithmetic,   1, 1, kLanes)    \
    X(Mad,     4,  "mad",     kDestination,    3, 3, kPlain,          kAllModels,          kArithmetic,   1, 1, kLanes)    \
    X(Mul,     5,  "mul",     kDestination,    2, 2, kPlain,          kAllModels,          kArithmetic,   1, 1, kLanes)    \
    X(Rcp,     6,  "rcp",     kDestination,    1, 1, kPlain,          kAllModels,          kArithmetic,   1, 1, kScalars)  \
    X(Rsq,     7,  "rsq",     kDestination,    1, 1, kPlain,          kAllModels,          kArithmetic,   1, 1, kScalars)  \
    X(Dp3,     8,  "dp3",     kDestination,    2, 2, kPlain,          kAllModels,          kArithmetic,   1, 1, kDot3)     \
    X(Dp4,     9,  "dp4",     kDestination,    2, 2, kPlain,          kAllModels,          kArithmetic,   1, 1, kDot4)     \
    X(Min,     10, "min",     kDestination,    2, 2, kPlain,          kAllModels,          kArithmetic,   1, 1, kLanes)    \
    X(Max,     11, "max",     kDestination,    2, 2, kPlain,          kAllModels,          kArithmetic,   1, 1, kLanes)    \
    X(Slt,     12, "slt",     kDestination,    2, 2, kPlain,          kVertexModels,       kArithmetic,   1, 0, kLanes)    \
    X(Sge,     13, "sge",     kDestination,    2, 2, kPlain,          kVertexModels,       kArithmetic,   1, 0, kLanes)    \
    X(Exp,     14, "exp",     kDestination,    1, 1, kPlain,          kAllModels,          kArithmetic,   1, 1, kScalars)  \
    X(Log,     15, "log",     kDestination,    1, 1, kPlain,          kAllModels,          kArithmetic,   1, 1, kScalars)  \
    X(Lit,     16, "lit",     kDestination,    1, 1, kPlain,          kVertexModels,       kArithmetic,   1, 0, kLit)      \
    X(Dst,     17, "dst",     kDestination,    2, 2, kPlain,          kVertexModels,       kArithmetic,   1, 0, kDistance) \
    X(Lrp,     18, "lrp",     kDestination,    3, 3, kPlain,          kAllModels,          kArithmetic,   1, 1, kLanes)    \
    X(Frc,     19, "frc",     kDestination,    1, 1, kPlain,          kAllModels,          kArithmetic,   1, 1, kLanes)    \
    X(M4x4,    20, "m4x4",    kDestination,    2, 2, kPlain,          kAllModels,          kMatrix,       4, 4, kMatrix)   \
    X(M4x3,    21, "m4x3",    kDestination,    2, 2, kPlain,          kAllModels,          kMatrix,       3, 3, kMatrix)   \
    X(M3x4,    22, "m3x4",    kDestination,    2, 2, kPlain,          kAllModels,          kMatrix,       4, 4, kMatrix)   \
    X(M3x3,    23, "m3x3",    kDestination,    2, 2, kPlain,          kAllModels,          kMatrix,       3, 3, kMatrix)   \
    X(M3x2,    24, "m3x2",    kDestination,    2, 2, kPlain,          kAllModels,          kMatrix,       2, 2, kMatrix)   \
    X(Call,    25, "call",    kSources,        1, 1, kPlain,          kFlowModels,         kFlow,         2, 2, kNone)     \
    X(CallNz,  26, "callnz",  kSources,        2, 2, kPlain,          kFlowModels,         kFlow,         3, 3, kNone)     \
    X(Loop,    27, "loop",    kSources,        2, 2, kPlain,          kVertexModels|kPs30, kFlow,         3, 3, kNone)     \
    X(Ret,     28, "ret",     kSources,        0, 0, kPlain,          kFlowModels,         kFlow,         1, 1, kNone)     \
    X(EndLoop, 29, "endloop", kSources,        0, 0, kPlain,          kVertexModels|kPs30, kFlow,         2, 2, kNone)     \
    X(Label,   30, "label",   kSources,        1, 1, kPlain,          kFlowModels,         kFlow,         0, 0, kNone)     \
    X(Dcl,     31, "dcl",     kDeclaration,    0, 0, kPlain,          kAllModels,          kSetup,        0, 0, kNone)     \
    X(Pow,     32, "pow",     kDestination,    2, 2, kPlain,          kAllModels,          kArithmetic,   3, 3, kScalars)  \
    X(Crs,     33, "crs",     kDestination,    2, 2, kPlain,          kAllModels,          kArithmetic,   2, 2, kCross)    \
    X(Sgn,     34, "sgn",     kDestination,    3, 1, kPlain,          kVertexModels,       kArithmetic,   3, 0, kSign)     \
    X(Abs,     35, "abs",     kDestination,    1, 1, kPlain,          kAllModels,          kArithmetic,   1, 1, kLanes)    \
    X(Nrm,     36, "nrm",     kDestination,    1, 1, kPlain,          kAllModels,          kArithmetic,   3, 3, kVector3)  \
    X(SinCos,  37, "sincos",  kDestination,    3, 1, kPlain,          kAllModels,          kArithmetic,   8, 8, kSinCos)   \
    X(Rep,     38, "rep",     kSources,        1, 1, kPlain,          kFlowModels,         kFlow,         3, 3, kNone)     \
    X(EndRep,  39, "endrep",  kSources,        0, 0, kPlain,          kFlowModels,         kFlow,         2, 2, kNone)     \
    X(If,      40, "if",      kSources,        1, 1, kPlain,          kFlowModels,         kFlow,         3, 3, kNone)     \
    X(IfC,     41, "if",      kSources,        2, 2, kComparison,     kExtendedModels,     kFlow,         3, 3, kScalars)  \
    X(Else,    42, "else",    kSources,        0, 0, kPlain,          kFlowModels,         kFlow,         1, 1, kNone)     \
    X(EndIf,   43, "endif",   kSources,        0, 0, kPlain,          kFlowModels,         kFlow,         1, 1, kNone)     \
    X(Break,   44, "break",   kSources,        0, 0, kPlain,          kExtendedModels,     kFlow,         1, 1, kNone)     \
    X(BreakC,  45, "break",   kSources,        2, 2, kComparison,     kExtendedModels,     kFlow,         3, 3, kScalars)  \
    X(Mova,    46, "mova",    kDestination,    1, 1, kPlain,          kVertexModels,       kArithmetic,   1, 0, kLanes)    \
    X(DefB,    47, "defb",    kBoolDefinition, 0, 0, kPlain,          kFlowModels,         kSetup,        0, 0, kNone)     \
    X(DefI,    48, "defi",    kDefinition,     0, 0, kPlain,          kFlowModels,         kSetup,        0, 0, kNone)     \
    X(TexKill, 65, "texkill", kDestination,    0, 0, kPlain,          kPixelModels,        kTexture,      0, 1, kKill)     \
    X(Tex,     66, "texld",   kDestination,    2, 2, kTextureVariant, kPixelModels,        kTexture,      0, 1, kTexture)  \
    X(ExpP,    78, "expp",    kDestination,    1, 1, kPlain,          kVertexModels,       kArithmetic,   1, 0, kScalars)  \
    X(LogP,    79, "logp",    kDestination,    1, 1, kPlain,          kVertexModels,       kArithmetic,   1, 0, kScalars)  \
    X(Def,     81, "def",     kDefinition,     0, 0, kPlain,          kAllModels,          kSetup,        0, 0, kNone)     \
    X(Cmp,     88, "cmp",     kDestination,    3, 3, kPlain,          kPixelModels,        kArithmetic,   0, 1, kLanes)    \
    X(Dp2Add,  90, "dp2add",  kDestination,    3, 3, kPlain,          kPixelModels,        kArithmetic,   0, 2, kDot2Add)  \
    X(Dsx,     91, "dsx",     kDestination,    1, 1, kPlain,          kPs2x|kPs30,         kArithmetic,   0, 2, kLanes)    \
    X(Dsy,     92, "dsy",     kDestination,    1, 1, kPlain,          kPs2x|kPs30,         kArithmetic,   0, 2, kLanes)    \
    X(TexLdd,  93, "texldd",  kDestination,    4, 4, kPlain,          kPs2x|kPs30,         kTexture,      0, 3, kTexture)  \
    X(SetP,    94, "setp",    kDestination,    2, 2, kComparison,     kExtendedModels,     kArithmetic,   1, 1, kLanes)    \
    X(TexLdl,  95, "texldl",  kDestination,    2, 2, kPlain,          kVs30|kPs30,         kTexture,      2, 2, kTexture)  \
    X(BreakP,  96, "breakp",  kSources,        1, 1, kPlain,          kExtendedModels,     kFlow,         3, 3, kNone)
// clang-format on

enum Opcode : unsigned {
#define VORASK_OPCODE_ENUMERATOR(name, opcode, ...) k##name = opcode,
    VORASK_SHADER_INSTRUCTIONS(VORASK_OPCODE_ENUMERATOR)
#undef VORASK_OPCODE_ENUMERATOR
};

struct InstructionInfo {
    Opcode opcode;
    std::string_view mnemonic;
    Shape shape;
    int sourcesModel2;
    int sourcesModel3;
    Control control;
    ModelSet models;
    Family family;
    int slotsVertex;
    int slotsPixel;
    Operands operands;

    bool HasDestination() const { return shape != Shape::kSources; }
    // Declarations and definitions take no predicate: the format has no place for one there.
    bool Predicable() const {
        return shape != Shape::kDeclaration && shape != Shape::kDefinition && shape != Shape::kBoolDefinition;
    }
    int Sources(int major) const { return major >= 3 ? sourcesModel3 : sourcesModel2; }
    int Slots(bool vertex) const { return vertex ? slotsVertex : slotsPixel; }
};

inline constexpr InstructionInfo kInstructions[] = {
#define VORASK_INSTRUCTION_ROW(name, opcode, mnemonic, shape, sources2, sources3, control, models, family,   \
                               slotsVertex, slotsPixel, operands)                                            \
    {k##name, mnemonic,       Shape::shape, sources2,   sources3,          Control::control,                 \
     models,  Family::family, slotsVertex,  slotsPixel, Operands::operands},
    VORASK_SHADER_INSTRUCTIONS(VORASK_INSTRUCTION_ROW)
#undef VORASK_INSTRUCTION_ROW
};

// How many consecutive registers a matrix macro's second source spans (1 for any other instruction).
constexpr unsigned MatrixRegisters(Opcode opcode) {
    switch (opcode) {
    case kM4x4:
    case kM3x4:
        return 4;
    case kM4x3:
    case kM3x3:
        return 3;
    case kM3x2:
        return 2;
    default:
        return 1;
    }
}

// Control bits of the texture load's variants (texld, texldp, texldb), and their mnemonics.
inline constexpr unsigned kTexProject = 1;
inline constexpr unsigned kTexBias = 2;
struct TextureForm {
    unsigned control;
    std::string_view mnemonic;
};
inline constexpr TextureForm kTextureForms[] = {{0, "texld"}, {kTexProject, "texldp"}, {kTexBias, "texldb"}};

// The row of an opcode, or null when the opcode is not one of shader models 2 and 3.
const InstructionInfo* FindInstruction(unsigned opcode);

} // namespace vorask::shader
