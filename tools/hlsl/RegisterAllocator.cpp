/*
 * Maps the temporaries of an intermediate program onto the limited temp registers of a shader
 * version, packing several values into one four-lane register where their lanes allow. Lifetimes
 * are gathered from the instruction list and widened around loops, then a linear scan assigns
 * registers and the code is rewritten in place. The interval map, keyed by temporary number,
 * carries the result of each step to the next, so the order is fixed: the scan needs final
 * lifetimes, and the rewrite needs assigned registers. Copies that the assignment made redundant
 * are dropped at the end.
 */
#include "tools/hlsl/RegisterAllocator.h"

#include "formats/shader/ShaderModel.h"

#include <algorithm>
#include <bit>
#include <map>

namespace vorask::hlsl {

using namespace shader;
using ir::File;
using ir::Instruction;
using ir::Operand;

namespace {

// Bounds are instruction indexes, both inclusive. Collect fills the lifetime and lanes,
// ExtendAcrossLoops widens the lifetime, and Scan sets the register, which stays -1 until then.
struct Interval {
    int first = -1;
    int last = -1;
    unsigned lanes = 0;  // the lanes written or read
    bool movable = true; // one lane, written by instructions whose lane can change
    int reg = -1;
    int lane = 0; // a movable scalar's lane
};

// False keeps a source that ends at this instruction in its lanes until the next one, so a
// destination starting here cannot be placed over it. With kCrs at 7, a source last read at 7
// frees its lanes at 8; with an opcode not listed, it frees them at 7, before the destination is
// placed.
bool WritesOverSources(Opcode opcode) {
    switch (opcode) {
    case kCrs:
    case kM4x4:
    case kM4x3:
    case kM3x4:
    case kM3x3:
    case kM3x2:
    case kSinCos:
    case kLrp:
    case kNrm:
    case kPow:
        return false;
    default:
        return true;
    }
}

// Whether a writer of a scalar can write it to another lane.
bool Relocatable(const Instruction& i) {
    return ir::PerLane(i.opcode) || ir::MaskNarrows(i.opcode);
}

using Intervals = std::map<int, Interval>;

// Each temporary's interval: from the first instruction that touches it to the last, and the lanes.
Intervals Collect(const std::vector<Instruction>& code) {
    std::map<int, Interval> intervals;
    const auto touch = [&](int temp, int at, unsigned lanes) {
        Interval& v = intervals[temp];
        if (v.first < 0 || at < v.first) {
            v.first = at;
        }
        v.last = std::max(v.last, at);
        v.lanes |= lanes;
    };
    for (int n = 0; n < static_cast<int>(code.size()); ++n) {
        const Instruction& i = code[static_cast<std::size_t>(n)];
        for (std::size_t k = 0; k < i.sources.size(); ++k) {
            const Operand& o = i.sources[k];
            if (o.file == File::kTemp) {
                touch(o.index, n, ir::LanesRead(o, std::max(1u, ir::PositionsRead(i, k))));
            }
            // The register that indexes a relative operand is itself a read of one lane, so it
            // must stay live up to this instruction too.
            if (o.relative >= 0) {
                touch(o.relative, n, 1u << o.relativeLane);
            }
        }
        if (i.destination == File::kTemp) {
            touch(i.index, n, i.mask);
            // One writer with a fixed lane pins the temporary for good, whatever its other writers
            // allow.
            if (!Relocatable(i)) {
                intervals[i.index].movable = false;
            }
        }
    }
    // Only a single lane moves.
    for (auto& [temp, v] : intervals) {
        if (std::popcount(v.lanes) != 1) {
            v.movable = false;
        }
    }
    return intervals;
}

void ExtendAcrossLoops(const std::vector<Instruction>& code, Intervals& intervals) {
    // A value live across a loop's edge lives through the whole loop.
    std::vector<std::pair<int, int>> loops;
    std::vector<int> open;
    for (int n = 0; n < static_cast<int>(code.size()); ++n) {
        const Opcode op = code[static_cast<std::size_t>(n)].opcode;
        if (op == kRep || op == kLoop) {
            open.push_back(n);
        } else if ((op == kEndRep || op == kEndLoop) && !open.empty()) {
            loops.emplace_back(open.back(), n);
            open.pop_back();
        }
    }
    // With a loop at 3 to 8, a value living from 1 to 5 is stretched to 8; otherwise its lanes
    // could be reused at 6 and the next iteration would read the wrong value at 5. Intervals
    // wholly inside a loop, or already covering it, are unchanged. Widening for one loop can make
    // an interval straddle another, hence the repeat; it ends because intervals only grow, and
    // only to loop edges.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto& [temp, v] : intervals) {
            for (const auto& [start, end] : loops) {
                const bool inside = v.last >= start && v.first <= end;
                if (inside && (v.first < start || v.last > end) && (v.first > start || v.last < end)) {
                    v.first = std::min(v.first, start);
                    v.last = std::max(v.last, end);
                    changed = true;
                }
            }
        }
    }
}

// Linear scan in program order: each interval its register (and a movable scalar its lane); false (with
// the error) when none is free. highest is the highest register taken.
bool Scan(const std::vector<Instruction>& code, Intervals& intervals, int registers, Diagnostics& diagnostics,
          int& highest) {
    // Every interval in the map has been touched at least once, so first is a valid index here.
    std::vector<std::vector<int>> starting(code.size());
    for (const auto& [temp, v] : intervals) {
        starting[static_cast<std::size_t>(v.first)].push_back(temp);
    }
    // One four-bit mask per register, a set bit marking a lane in use.
    std::vector<unsigned> busy(static_cast<std::size_t>(registers), 0);
    std::vector<int> active;
    for (int n = 0; n < static_cast<int>(code.size()); ++n) {
        const Instruction& i = code[static_cast<std::size_t>(n)];
        const bool share = WritesOverSources(i.opcode);
        // Values that died before this instruction free their lanes; those it reads last, if it may
        // write over them.
        std::vector<int> still;
        for (int temp : active) {
            const Interval& v = intervals[temp];
            if (v.last < n || (share && v.last == n && v.first < n)) {
                busy[static_cast<std::size_t>(v.reg)] &= ~(v.movable ? 1u << v.lane : v.lanes);
            } else {
                still.push_back(temp);
            }
        }
        active = std::move(still);
        for (int temp : starting[static_cast<std::size_t>(n)]) {
            Interval& v = intervals[temp];
            for (int r = 0; r < registers && v.reg < 0; ++r) {
                const unsigned free = ~busy[static_cast<std::size_t>(r)] & 0xF;
                if (v.movable) {
                    // A movable scalar takes the lowest free lane of the first register that has
                    // one: busy 0101 leaves free 1010, so it gets lane 1.
                    if (free != 0) {
                        v.reg = r;
                        v.lane = std::countr_zero(free);
                    }
                } else if ((free & v.lanes) == v.lanes) {
                    v.reg = r;
                }
            }
            if (v.reg < 0) {
                diagnostics.Report(i.where, Diag::kTempIndexExceeded);
                return false;
            }
            busy[static_cast<std::size_t>(v.reg)] |= v.movable ? 1u << v.lane : v.lanes;
            highest = std::max(highest, v.reg);
            if (v.last > n || v.first == v.last) {
                active.push_back(temp);
            }
        }
        // A value that is born and dies here (a result nothing reads) frees its lanes at once.
        std::vector<int> kept;
        // This waits until all intervals starting here are placed, so that two of them cannot
        // receive the same lanes.
        for (int temp : active) {
            const Interval& v = intervals[temp];
            if (v.first == n && v.last == n) {
                busy[static_cast<std::size_t>(v.reg)] &= ~(v.movable ? 1u << v.lane : v.lanes);
            } else {
                kept.push_back(temp);
            }
        }
        active = std::move(kept);
    }
    return true;
}

// Each temporary its register, a moved scalar its lane.
void Rewrite(std::vector<Instruction>& code, Intervals& intervals) {
    // Only the lane the scalar really occupied is translated. A scalar in lane 0 that was given
    // lane 2 turns swizzle 0,0,0,0 into 2,2,2,2.
    const auto laneOf = [&](const Interval& v, unsigned lane) -> unsigned char {
        if (!v.movable) {
            return static_cast<unsigned char>(lane);
        }
        return lane == static_cast<unsigned>(std::countr_zero(v.lanes)) ? static_cast<unsigned char>(v.lane)
                                                                        : static_cast<unsigned char>(lane);
    };
    for (Instruction& i : code) {
        if (i.destination == File::kTemp) {
            const Interval& v = intervals[i.index];
            if (v.movable) {
                const unsigned from = static_cast<unsigned>(std::countr_zero(v.lanes));
                const unsigned to = static_cast<unsigned>(v.lane);
                // A per-lane instruction computes each result lane from the same position of its
                // sources, so moving the result from lane 0 to 2 means copying swizzle entry 0 to
                // entry 2. Other relocatable writers only change their mask.
                if (from != to && ir::PerLane(i.opcode)) {
                    for (Operand& o : i.sources) {
                        o.swizzle[to] = o.swizzle[from];
                    }
                }
                i.mask = 1u << to;
            }
            // From here the index names a register, no longer a key into intervals, so each lookup
            // must come before its overwrite and the pass can run only once.
            i.index = v.reg;
        }
        for (Operand& o : i.sources) {
            if (o.file == File::kTemp) {
                const Interval& v = intervals[o.index];
                for (unsigned char& s : o.swizzle) {
                    s = laneOf(v, s);
                }
                o.index = v.reg;
            }
            if (o.relative >= 0) {
                const Interval& v = intervals[o.relative];
                o.relativeLane = laneOf(v, o.relativeLane);
                o.relative = v.reg;
            }
        }
    }
}

} // namespace

bool AllocateRegisters(ir::Program& program, const Version& version, Diagnostics& diagnostics) {
    Intervals intervals = Collect(program.code);
    ExtendAcrossLoops(program.code, intervals);
    int highest = -1;
    // On failure the code has not been touched and still names temporaries.
    if (!Scan(program.code, intervals, static_cast<int>(FileOf(version, RegisterType::Temp).count),
              diagnostics, highest)) {
        return false;
    }
    Rewrite(program.code, intervals);
    // A copy between two temporaries that came to share a register copies nothing.
    std::erase_if(program.code, [](const Instruction& i) {
        // Saturation, negation and absolute value change the data, so such a move stays even
        // within one register.
        if (i.opcode != shader::kMov || i.destination != File::kTemp || i.saturate || i.sources.size() != 1) {
            return false;
        }
        const Operand& o = i.sources[0];
        if (o.file != File::kTemp || o.index != i.index || o.negate || o.absolute || o.relative >= 0) {
            return false;
        }
        for (unsigned lane = 0; lane < 4; ++lane) {
            // Only written lanes need to map to themselves: mask 0011 with swizzle 0,1,0,0 is
            // still removed.
            if ((i.mask & (1u << lane)) != 0 && o.swizzle[lane] != lane) {
                return false;
            }
        }
        return true;
    });
    // With no temporaries highest stays -1, giving a count of 0.
    program.temporaries = highest + 1;
    return true;
}

} // namespace vorask::hlsl
