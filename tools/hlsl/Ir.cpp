/*
 * Answers which register components an instruction reads and whether its write mask may shrink,
 * and prints programs as text. A read is resolved in two steps: PositionsRead gives swizzle
 * positions, and LanesRead maps them to the register's components. Both use masks with bit k for
 * position or component k. Dump only reads the program, building each line from the instruction's
 * fields.
 */
#include "tools/hlsl/Ir.h"

#include "formats/shader/Operations.h"

#include <cstdio>

namespace vorask::hlsl::ir {

using namespace shader;

unsigned PositionsRead(const Instruction& i, std::size_t source, bool wideTexture) {
    return shader::PositionsRead(i.opcode, i.control, i.mask, source, wideTexture);
}

unsigned LanesRead(const Operand& o, unsigned positions) {
    unsigned lanes = 0;
    for (unsigned k = 0; k < 4; ++k) {
        if (positions & (1u << k)) {
            // Positions that share a component merge: swizzle {1, 1, 2, 3} with positions 0b0111
            // gives lanes 0b0110.
            lanes |= 1u << o.swizzle[k];
        }
    }
    return lanes;
}

bool PerLane(Opcode opcode) {
    const InstructionInfo* info = FindInstruction(opcode);
    // An opcode without a row counts as not per-lane, so MaskNarrows refuses it too unless its
    // switch lists it.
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
        // kMova keeps its mask whole even where its row is per-lane.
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
    case File::kUnavailable:
        return "unavailable";
    case File::kNone:
        return "-";
    }
    // Reached only by a value that is no enumerator, as the switch has no default.
    return "?";
}

std::string OperandText(const Operand& o) {
    std::string s = o.negate ? "-" : "";
    // A literal has no register, so its index, swizzle and modifiers other than the sign are left
    // out.
    if (o.file == File::kLiteral) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "(%g, %g, %g, %g)", o.literal[0], o.literal[1], o.literal[2],
                      o.literal[3]);
        return s + buffer;
    }
    s += FileName(o.file) + std::to_string(o.index);
    if (o.relative >= 0) {
        // Index 5 of kConst, relative to component 1 of temporary 3, reads c5[t3.y].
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

// partialPrecision, addressLane, wholeRegister and where are not printed, so programs with equal
// text may still differ.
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
                // Only written components are named: mask 0b0101 on temporary 7 gives t7.xz.
                if (i.mask & (1u << k)) {
                    out += "xyzw"[k];
                }
            }
        }
        for (const Operand& o : i.sources) {
            // The comma comes before the first source even when there is no destination.
            out += ", " + OperandText(o);
        }
        out += "\n";
    }
    return out;
}

} // namespace vorask::hlsl::ir
