/*
 * Works out which parts of its sources an instruction reads, and prints programs for debugging. A
 * caller asks PositionsRead for the swizzle positions an opcode looks at, then hands them to
 * LanesRead to learn which register components lie behind them. The positions come from the
 * operand class in the instruction table, and no state is kept between calls.
 */
#include "tools/hlsl/Ir.h"

#include <cstdio>

namespace vorask::hlsl::ir {

using namespace shader;

unsigned PositionsRead(const Instruction& i, std::size_t source, bool wideTexture) {
    const InstructionInfo* info = FindInstruction(i.opcode);
    // An opcode outside the table counts as reading everything, so that no component it may need
    // is taken for unused.
    if (info == nullptr) {
        return 0xF;
    }
    switch (info->operands) {
    case Operands::kNone:
        return i.opcode == kIfC || i.opcode == kBreakC ? 1 : 0;
    case Operands::kKill:
        return 0xF;
    case Operands::kLanes:
    case Operands::kSign:
        return i.mask;
    case Operands::kScalars:
    case Operands::kSinCos:
        // The first source is a scalar, read at position 0 alone; the others are read whole unless
        // the opcode takes scalars throughout.
        return source == 0 || i.opcode == kPow || i.opcode == kIfC || i.opcode == kBreakC ? 1 : 0xF;
    case Operands::kDot2Add:
        return source == 2 ? 1 : 3;
    case Operands::kDot3:
    case Operands::kVector3:
    case Operands::kCross:
        return 7;
    case Operands::kDot4:
    case Operands::kMatrix:
        return 0xF;
    case Operands::kLit:
        // lit looks at x, y and w: 1 | 2 | 8 = 11, with z left out.
        return 1 | 2 | 8;
    case Operands::kDistance:
        // dst multiplies the y components, then takes z from the first source and w from the
        // second, so the two masks differ.
        return source == 0 ? (2 | 4) : (2 | 8);
    case Operands::kTexture: {
        // Source 1 is the sampler, which has no components to read.
        if (source == 1) {
            return 0;
        }
        if (source >= 2) {
            return wideTexture ? 7 : 3;
        }
        // texldl, and a texld with a control, also take a value from w: a cube lookup by texldl
        // reads 7 | 8 = 15.
        const bool fourth = i.opcode == kTexLdl || (i.opcode == kTex && i.control != 0);
        return (wideTexture ? 7u : 3u) | (fourth ? 8u : 0u);
    }
    }
    return 0xF;
}

unsigned LanesRead(const Operand& o, unsigned positions) {
    unsigned lanes = 0;
    // With swizzle zzxw and positions 0 and 2 (mask 5), the lanes are z and x: 4 | 1 = 5.
    for (unsigned k = 0; k < 4; ++k) {
        if (positions & (1u << k)) {
            lanes |= 1u << o.swizzle[k];
        }
    }
    return lanes;
}

bool PerLane(Opcode opcode) {
    const InstructionInfo* info = FindInstruction(opcode);
    return info != nullptr && info->operands == Operands::kLanes;
}

bool MaskNarrows(Opcode opcode) {
    switch (opcode) {
    case kRcp:
    case kRsq:
    case kExp:
    case kLog:
    case kDp3:
    case kDp4:
    case kDp2Add:
    case kPow:
        return true;
    default:
        // mova is held back whatever its operand class, so its mask has to stay as it was written.
        return PerLane(opcode) && opcode != kMova;
    }
}

namespace {

std::string FileName(File f) {
    switch (f) {
    case File::kTemp:
        return "t";
    case File::kInput:
        return "v";
    case File::kTexture:
        return "T";
    case File::kConst:
        return "c";
    case File::kLiteral:
        return "lit";
    case File::kConstInt:
        return "i";
    case File::kConstBool:
        return "b";
    case File::kPosition:
        return "vPos";
    case File::kFace:
        return "vFace";
    case File::kSampler:
        return "s";
    case File::kLoop:
        return "aL";
    case File::kPredicate:
        return "p";
    case File::kOutput:
        return "out";
    case File::kAddress:
        return "a";
    case File::kNone:
        return "-";
    }
    return "?";
}

std::string OperandText(const Operand& o) {
    std::string s = o.negate ? "-" : "";
    if (o.file == File::kLiteral) {
        char buffer[96];
        // A float in %g takes at most 12 characters, so four of them with the punctuation need 56
        // and the buffer cannot cut them short.
        std::snprintf(buffer, sizeof buffer, "(%g, %g, %g, %g)", o.literal[0], o.literal[1], o.literal[2],
                      o.literal[3]);
        return s + buffer;
    }
    s += FileName(o.file) + std::to_string(o.index);
    if (o.relative >= 0) {
        s += "[t" + std::to_string(o.relative) + "." + "xyzw"[o.relativeLane] + "]";
    }
    if (o.loopRelative) {
        s += "[aL]";
    }
    if (o.absolute) {
        s += "_abs";
    }
    s += ".";
    for (unsigned char c : o.swizzle) {
        s += "xyzw"[c];
    }
    return s;
}

} // namespace

std::string Dump(const Program& program) {
    std::string out;
    for (const Instruction& i : program.code) {
        const InstructionInfo* info = FindInstruction(i.opcode);
        out += info != nullptr ? std::string(info->mnemonic) : std::to_string(i.opcode);
        if (i.saturate) {
            out += "_sat";
        }
        if (i.control != 0) {
            out += "(" + std::to_string(i.control) + ")";
        }
        if (i.destination != File::kNone) {
            out += " " + FileName(i.destination) + std::to_string(i.index) + ".";
            for (int k = 0; k < 4; ++k) {
                // Mask 5 on temporary 3 prints as t3.xz.
                if (i.mask & (1u << k)) {
                    out += "xyzw"[k];
                }
            }
        }
        for (const Operand& o : i.sources) {
            out += ", " + OperandText(o);
        }
        out += "\n";
    }
    return out;
}

} // namespace vorask::hlsl::ir
