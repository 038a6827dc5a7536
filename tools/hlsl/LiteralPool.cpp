/*
 * Walks a program in code order and turns each literal operand into a read of a constant register,
 * collecting the values in slots, one per register. Place works out which positions of an operand
 * are read and offers the values to the slots in order of preference; Fit decides whether a slot
 * can take them and writes the operand's register, swizzle and negation. Only when no slot fits
 * does NewRegister supply another. The slots live in the pool, and their final contents become the
 * definitions Place returns.
 */
#include "tools/hlsl/LiteralPool.h"

#include "formats/shader/ShaderModel.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace vorask::hlsl {

using namespace shader;

namespace {

// Compares bits, not values: 0.0 and -0.0 stay apart, which == would merge although they divide
// differently, and a NaN matches a copy of itself.
bool Same(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

} // namespace

LiteralPool::LiteralPool(const Version& version, int firstRegister, std::set<int> read)
    : version_(version), next_(firstRegister), read_(std::move(read)) {}

// Sees only registers whose slots are already in slots_, so a caller must store each new slot
// before asking again, or a full file could give the same register twice.
int LiteralPool::NewRegister() {
    const int file = static_cast<int>(FileOf(version_, RegisterType::Const).count);
    if (next_ < file) {
        return next_++;
    }
    // The file is full: a register the code does not read, below the uniforms' end.
    for (int index = 0; index < file; ++index) {
        const bool taken =
            read_.count(index) != 0 ||
            std::any_of(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.index == index; });
        if (!taken) {
            return index;
        }
    }
    return next_++; // beyond the file: the validator names it
}

// Works on a trial copy and writes slot and operand only once every position has a lane, so a
// refusal leaves both as they were. Bit p of positions means that the operand's position p is
// read. With negated set, the slot must hold the negations, and the operand gets the negate
// modifier.
bool LiteralPool::Fit(Slot& slot, const std::array<float, 4>& wanted, unsigned positions, bool positional,
                      bool negated, ir::Operand& operand) {
    if (slot.whole) {
        return false;
    }
    std::array<int, 4> lane{-1, -1, -1, -1};
    Slot trial = slot;
    if (positional) {
        // Each position's value in the lane one of ps_2_0's swizzles reads there (.xyzw first), the lanes
        // filled in order.
        bool fitted = false;
        for (const auto& pattern : kFewSwizzles) {
            trial = slot;
            std::vector<std::pair<int, float>> placed; // (register lane, value), by lane
            for (unsigned p = 0; p < 4; ++p) {
                if (positions & (1u << p)) {
                    placed.emplace_back(pattern[p], negated ? -wanted[p] : wanted[p]);
                }
            }
            // Lanes must come in rising order because used only grows: every lane below it counts
            // as held and can only be compared, not written.
            std::sort(placed.begin(), placed.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            bool fits = true;
            for (const auto& [at, v] : placed) {
                // Also met when a pattern reads one lane at two positions: the second must want
                // the value the first just placed.
                if (at < trial.used) {
                    fits = fits && Same(trial.values[static_cast<std::size_t>(at)], v);
                    continue;
                }
                // Lanes up to it fill with what they will hold anyway: zero, or the value itself.
                while (trial.used < at) {
                    // Into an empty slot through .xyzw, 2 at y and 5 at w give 0, 2, 0, 5: lane 0
                    // is filled before the 2 and lane 2 before the 5, and used ends at 4.
                    trial.values[static_cast<std::size_t>(trial.used++)] = 0.0f;
                }
                trial.values[static_cast<std::size_t>(at)] = v;
                trial.used = at + 1;
            }
            if (fits) {
                for (unsigned p = 0; p < 4; ++p) {
                    lane[p] = (positions & (1u << p)) ? pattern[p] : -1;
                }
                fitted = true;
                break;
            }
        }
        if (!fitted) {
            return false;
        }
    }
    // Any swizzle will do here, so each value takes the first lane that holds it, or the next free
    // one. With 1 and 0.5 held, wanting 0.5, 2, 0.5 at x, y, z adds 2 as lane 2 and reads .yzyy.
    for (unsigned p = 0; p < 4 && !positional; ++p) {
        if ((positions & (1u << p)) == 0) {
            continue;
        }
        const float v = negated ? -wanted[p] : wanted[p];
        int found = -1;
        for (int k = 0; k < trial.used; ++k) {
            if (Same(trial.values[static_cast<std::size_t>(k)], v)) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            if (trial.used == 4) {
                return false;
            }
            found = trial.used++;
            trial.values[static_cast<std::size_t>(found)] = v;
        }
        lane[p] = found;
    }
    slot = trial;
    operand.file = ir::File::kConst;
    operand.index = slot.index;
    operand.negate = negated;
    int any = 0;
    for (unsigned p = 0; p < 4; ++p) {
        if (lane[p] >= 0) {
            any = lane[p];
            break;
        }
    }
    for (unsigned p = 0; p < 4; ++p) {
        // Positions not read repeat the first lane that is, so a single value in lane 2 gives the
        // replicate .zzzz. Positional operands keep the position's own lane there.
        operand.swizzle[p] = static_cast<unsigned char>(lane[p] >= 0 ? lane[p] : positional ? p : any);
    }
    return true;
}

std::vector<Definition> LiteralPool::Place(ir::Program& program) {
    const bool fewSwizzles = !version_.IsVertex() && version_.major < 3;
    for (ir::Instruction& i : program.code) {
        // The register this instruction's first literal went to: its other literals go there too where
        // they fit, since an instruction reads one constant register.
        int shared = -1;
        for (std::size_t k = 0; k < i.sources.size(); ++k) {
            ir::Operand& o = i.sources[k];
            if (o.file != ir::File::kLiteral) {
                continue;
            }
            const std::array<float, 4> wanted = o.literal;
            if (o.wholeRegister) {
                bool placed = false;
                for (const Slot& s : slots_) {
                    // A whole register is shared only when all four values match bit for bit. It
                    // is never offered to other literals, and so does not become the instruction's
                    // shared register either.
                    if (s.whole && Same(s.values[0], wanted[0]) && Same(s.values[1], wanted[1]) &&
                        Same(s.values[2], wanted[2]) && Same(s.values[3], wanted[3])) {
                        o.file = ir::File::kConst;
                        o.index = s.index;
                        placed = true;
                        break;
                    }
                }
                if (!placed) {
                    Slot s;
                    s.index = NewRegister();
                    s.values = wanted;
                    s.used = 4;
                    s.whole = true;
                    slots_.push_back(s);
                    o.file = ir::File::kConst;
                    o.index = s.index;
                }
                o.swizzle = {0, 1, 2, 3};
                o.negate = false;
                continue;
            }
            unsigned positions = ir::PositionsRead(i, k);
            // An operand with no position read still needs a register, so it is placed as if x
            // were read.
            if (positions == 0) {
                positions = 1;
            }
            // One value read in every position goes through a replicate swizzle, which every model has.
            bool single = true;
            int firstPosition = -1;
            for (unsigned p = 0; p < 4; ++p) {
                if (positions & (1u << p)) {
                    if (firstPosition < 0) {
                        firstPosition = static_cast<int>(p);
                    } else if (!Same(wanted[p], wanted[static_cast<std::size_t>(firstPosition)])) {
                        single = false;
                    }
                }
            }
            const bool positional = fewSwizzles && !single;
            bool placed = false;
            const bool baseNegate = o.negate;
            for (Slot& s : slots_) {
                // Before the first literal is placed, shared is -1 and matches no slot. Values are
                // tried as they are before their negations, and may add lanes here.
                for (int negated = 0; negated < 2 && !placed && s.index == shared && !s.whole; ++negated) {
                    Slot copy = s;
                    ir::Operand trial = o;
                    if (Fit(copy, wanted, positions, positional, negated == 1, trial)) {
                        s = copy;
                        o = trial;
                        placed = true;
                    }
                }
            }
            // A register holding the values, or their negations; then one with room for them.
            for (int pass = 0; pass < 2 && !placed; ++pass) {
                for (Slot& s : slots_) {
                    for (int negated = 0; negated < 2 && !placed; ++negated) {
                        Slot copy = s;
                        ir::Operand trial = o;
                        if (Fit(copy, wanted, positions, positional, negated == 1, trial) &&
                            (pass == 1 || copy.used == s.used)) {
                            s = copy;
                            o = trial;
                            placed = true;
                        }
                    }
                    if (placed) {
                        break;
                    }
                }
            }
            if (!placed) {
                Slot s;
                s.index = NewRegister();
                slots_.push_back(s);
                // The result needs no check: an empty slot has room for four values, and through
                // .xyzw each position has a lane of its own.
                Fit(slots_.back(), wanted, positions, positional, false, o);
            }
            // Fit's negation is combined with the one the operand already had, and two cancel out.
            // For a negated 0.5 where the slot holds -0.5, Fit asks for negation, and the register
            // is then read plain.
            o.negate = o.negate != baseNegate;
            shared = shared < 0 ? o.index : shared;
        }
    }
    // Definitions come in the order the slots were made, which is not the order of their indices
    // once NewRegister has gone back to lower registers.
    std::vector<Definition> out;
    for (const Slot& s : slots_) {
        Definition d;
        d.index = s.index;
        d.values = s.values;
        for (int k = s.used; k < 4; ++k) {
            d.values[static_cast<std::size_t>(k)] = 0.0f;
        }
        out.push_back(d);
    }
    return out;
}

} // namespace vorask::hlsl
