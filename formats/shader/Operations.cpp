/*
 * Works out which swizzle positions an instruction reads, from its table row's operand kind, and
 * computes single result lanes for opcodes that work component by component. PositionsRead yields
 * places in the swizzle, not register components, so its mask must go through ComponentsAt with
 * that source's swizzle before it is compared with register contents. LaneResult stands apart and
 * takes values already selected.
 */
#include "formats/shader/Operations.h"

#include <cmath>
#include <limits>

namespace vorask::shader {

namespace {

// Where both operands are NaN, the result is the first one's (quieted), as x86 computes it. Written out
// because a compiler may swap the operands of + and *, and a folded literal's bits must not depend on it.
float Sum(float a, float b) {
    return std::isnan(a) ? a + a : a + b;
}

float Product(float a, float b) {
    return std::isnan(a) ? a * a : a * b;
}

} // namespace

unsigned PositionsRead(Opcode opcode, unsigned control, unsigned writeMask, std::size_t source,
                       bool wideTexture) {
    const InstructionInfo* info = FindInstruction(opcode);
    if (info == nullptr) {
        // An opcode outside the table counts as reading everything, so a read is overestimated
        // rather than missed.
        return 0xF;
    }
    switch (info->operands) {
    case Operands::kNone:
        return 0;
    case Operands::kKill:
        return 0xF;
    case Operands::kLanes:
    case Operands::kSign:
        return writeMask;
    case Operands::kScalars:
        return 1;
    case Operands::kSinCos:
        return source == 0 ? 1 : 0xF;
    case Operands::kDot2Add:
        return source == 2 ? 1 : 3;
    case Operands::kDot3:
    case Operands::kVector3:
    case Operands::kCross:
        return 7;
    case Operands::kDot4:
        return 0xF;
    case Operands::kMatrix:
        return opcode == kM4x4 || opcode == kM4x3 ? 0xF : 7;
    case Operands::kLit:
        return 1 | 2 | 8;
    case Operands::kDistance:
        return source == 0 ? (2 | 4) : (2 | 8);
    case Operands::kTexture: {
        if (source == 1) {
            return 0; // the sampler
        }
        const unsigned coordinates = wideTexture ? 7 : 3;
        // texldp and texldb divide by or add .w; texldl takes the level there.
        const bool fourth = source == 0 && (opcode == kTexLdl || (opcode == kTex && control != 0));
        // For two coordinates, texldp gives 3 | 8 = 0xB and plain texld 3; texldd's gradients
        // (sources 2 and 3) never add .w.
        return coordinates | (fourth ? 8u : 0u);
    }
    }
    return 0xF;
}

// Selectors that name the same component merge into one bit. For .wzyx (0x1B), positions 3 select
// w and z, giving 0xC.
unsigned ComponentsAt(unsigned swizzle, unsigned positions) {
    unsigned components = 0;
    for (unsigned k = 0; k < 4; ++k) {
        if (positions & (1u << k)) {
            components |= 1u << ((swizzle >> (2 * k)) & 3);
        }
    }
    return components;
}

std::optional<float> LaneResult(Opcode opcode, float a, float b, float c) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    switch (opcode) {
    case kMov:
        return a;
    case kAdd:
        return Sum(a, b);
    case kSub:
        return a - b;
    case kMul:
        return Product(a, b);
    case kMad:
        return Sum(Product(a, b), c);
    case kMin:
        // A NaN in either operand fails the comparison, so min and max both return b then.
        return a < b ? a : b;
    case kMax:
        return a >= b ? a : b;
    case kSlt:
        return a < b ? 1.0f : 0.0f;
    case kSge:
        return a >= b ? 1.0f : 0.0f;
    case kFrc:
        // Flooring keeps negatives positive: -0.25 gives -0.25 - (-1) = 0.75.
        return a - std::floor(a);
    case kAbs:
        return std::fabs(a);
    case kLrp:
        return Sum(Product(b - c, a), c);
    case kCmp:
        return a >= 0 ? b : c;
    case kSgn:
        return a > 0 ? 1.0f : a < 0 ? -1.0f : 0.0f;
    case kRcp:
        // The test also catches -0, which would otherwise divide to negative infinity.
        return a == 0 ? kInfinity : 1 / a;
    case kRsq:
        return a == 0 ? kInfinity : 1 / std::sqrt(std::fabs(a));
    case kExp:
    case kExpP:
        return std::exp2(a);
    case kLog:
    case kLogP:
        return a == 0 ? -kInfinity : std::log2(std::fabs(a));
    case kPow:
        return std::pow(std::fabs(a), b);
    default:
        return std::nullopt;
    }
}

} // namespace vorask::shader
