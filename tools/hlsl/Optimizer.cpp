/*
 * Rewrites a shader program's instruction list in place into a shorter one. Optimize runs the
 * passes in a fixed order: dead code goes, products join sums, copies fold into the instructions
 * that made their values, and one-lane instructions join into wider ones. The passes that fold
 * copies or merge lanes build a Uses index of each temporary's writers and readers, apply one
 * rewrite, then start again, because erasing an instruction shifts the positions the index holds.
 * Lanes are tracked as four-bit masks, bit 0 for x.
 */
#include "tools/hlsl/Optimizer.h"

#include "formats/shader/ShaderModel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

namespace vorask::hlsl {

using namespace shader;
using ir::File;
using ir::Instruction;
using ir::Operand;
using ir::Program;

namespace {

// Tells what may not be dropped even when its result goes unread: writes to outputs, the address
// register or predicates, instructions without a destination, flow control and texkill. These are
// also the roots from which RemoveUnreachedValues works out what is needed.
bool HasEffect(const Instruction& i) {
    return i.destination == File::kOutput || i.destination == File::kNone ||
           i.destination == File::kAddress || ir::IsFlow(i.opcode) || i.opcode == kTexKill ||
           i.destination == File::kPredicate;
}

bool ReadsTemp(const Operand& o, int temp) {
    // A temporary is also read when it serves as the index of a relative operand, whatever file
    // that operand is in; relative is negative when there is no index.
    return (o.file == File::kTemp && o.index == temp) || o.relative == temp;
}

// Whose lanes an instruction reads of each temporary, added into live.
void AddReads(const Instruction& i, std::map<int, unsigned>& live) {
    for (std::size_t k = 0; k < i.sources.size(); ++k) {
        const Operand& o = i.sources[k];
        if (o.file == File::kTemp) {
            // Lanes are counted through the swizzle, so an operand r0.xxxx adds x alone to the
            // mask of r0.
            live[o.index] |= ir::LanesRead(o, ir::PositionsRead(i, k));
        }
        if (o.relative >= 0) {
            live[o.relative] |= 1u << o.relativeLane;
        }
    }
}

} // namespace

// Drops the writes of temporaries no effect depends on even through others: those a loop only carries
// round to itself (a counter nothing reads), which liveness around the loop's edge keeps.
void RemoveUnreachedValues(Program& program) {
    // Works on whole temporaries and ignores order: once one is needed, all its writes count as
    // needed. That is coarser than the lane masks in RemoveDeadCode, but it sees through cycles.
    // With r0 = r0 + 1 in a loop and no other reader, r0 is not marked useful and its write goes.
    std::map<int, std::vector<std::size_t>> writers;
    for (std::size_t n = 0; n < program.code.size(); ++n) {
        if (program.code[n].destination == File::kTemp) {
            writers[program.code[n].index].push_back(n);
        }
    }
    std::vector<int> work;
    std::map<int, bool> useful;
    // Queues a temporary once, on first sight, so the walk ends even where temporaries depend on
    // each other in a circle; -1 stands for an operand that names none.
    const auto need = [&](const Instruction& i) {
        for (const Operand& o : i.sources) {
            for (int t : {o.file == File::kTemp ? o.index : -1, o.relative}) {
                if (t >= 0 && !useful[t]) {
                    useful[t] = true;
                    work.push_back(t);
                }
            }
        }
    };
    for (const Instruction& i : program.code) {
        if (HasEffect(i)) {
            need(i);
        }
    }
    while (!work.empty()) {
        const int t = work.back();
        work.pop_back();
        // A needed temporary makes the inputs of each instruction that writes it needed too,
        // whichever of those writes would reach the reader.
        for (std::size_t n : writers[t]) {
            need(program.code[n]);
        }
    }
    std::erase_if(program.code, [&](const Instruction& i) {
        return i.destination == File::kTemp && !HasEffect(i) && !useful[i.index];
    });
}

// Drops writes whose lanes go unread and narrows the masks of those read in part. It repeats until
// a pass changes nothing, because a narrowed instruction may read fewer lanes of its own sources,
// which can leave their writers dead in turn.
void RemoveDeadCode(Program& program) {
    RemoveUnreachedValues(program);
    auto& code = program.code;
    for (bool changed = true; changed;) {
        changed = false;
        // Backwards: the lanes of each temporary some later instruction reads. Inside a block a write
        // may not happen, so it kills nothing there; a loop's end sees what its start needs (two rounds).
        std::vector<bool> keep(code.size(), true);
        std::map<int, unsigned> loopHead;
        for (int round = 0; round < 2; ++round) {
            // The first round's verdicts are thrown away: that round serves to fill loopHead,
            // which seeds the live lanes of the second.
            std::fill(keep.begin(), keep.end(), true);
            std::map<int, unsigned> live = loopHead;
            int depth = 0;
            for (std::size_t n = code.size(); n-- > 0;) {
                Instruction& i = code[n];
                // Walking backwards meets a block's end first, so the end opcodes raise the depth
                // and the opening ones lower it.
                if (i.opcode == kEndIf || i.opcode == kEndRep || i.opcode == kEndLoop) {
                    ++depth;
                } else if (i.opcode == kIf || i.opcode == kIfC || i.opcode == kRep || i.opcode == kLoop) {
                    --depth;
                    if (i.opcode == kRep || i.opcode == kLoop) {
                        for (const auto& [t, m] : live) {
                            loopHead[t] |= m;
                        }
                    }
                }
                if (i.destination == File::kTemp) {
                    const unsigned used = live[i.index] & i.mask;
                    if (used == 0 && !HasEffect(i)) {
                        keep[n] = false;
                        // The sources of a dropped instruction are not added to live, so a chain
                        // of values that feeds only this one falls in the same walk.
                        continue;
                    }
                    // With x and y live after a write of xyzw, used is 3 and the mask is 15, so
                    // the mask shrinks to 3. Opcodes whose mask cannot be narrowed keep all their
                    // lanes.
                    if (round == 1 && used != i.mask && ir::MaskNarrows(i.opcode)) {
                        i.mask = used;
                        changed = true;
                    }
                    if (depth == 0) {
                        live[i.index] &= ~i.mask;
                    }
                }
                // Reads are added after the write has cleared its lanes, so r0.x = r0.x + c0.x
                // leaves r0.x live above it. In the other order the clearing would erase the
                // instruction's own need.
                AddReads(i, live);
            }
        }
        std::vector<Instruction> kept;
        for (std::size_t n = 0; n < code.size(); ++n) {
            if (keep[n]) {
                kept.push_back(std::move(code[n]));
            } else {
                changed = true;
            }
        }
        code = std::move(kept);
    }
}

namespace {

// For each temporary: the instructions that write it and the operands that read it.
struct Uses {
    std::map<int, std::vector<std::size_t>> writers;
    std::map<int, std::vector<std::pair<std::size_t, std::size_t>>> readers; // (instruction, source)

    // Positions are recorded in program order, so front() and back() of a writer list are the
    // first and last writes. A sum r0 + r0 gives two reader entries, and SIZE_MAX in place of the
    // source number marks a read as a relative index. Inserting or erasing instructions makes the
    // positions stale.
    explicit Uses(const Program& program) {
        for (std::size_t n = 0; n < program.code.size(); ++n) {
            const Instruction& i = program.code[n];
            if (i.destination == File::kTemp) {
                writers[i.index].push_back(n);
            }
            for (std::size_t k = 0; k < i.sources.size(); ++k) {
                const Operand& o = i.sources[k];
                if (o.file == File::kTemp) {
                    readers[o.index].emplace_back(n, k);
                }
                if (o.relative >= 0) {
                    readers[o.relative].emplace_back(n, SIZE_MAX);
                }
            }
        }
    }
};

// Whether anything between first and last (exclusive) is flow control, or writes one of the temporaries
// the instruction at first reads.
bool Undisturbed(const Program& program, std::size_t first, std::size_t last) {
    // Lets the work of the instruction at first be done at last instead: the temporaries it reads,
    // indexes included, must still hold the values they had.
    const Instruction& from = program.code[first];
    for (std::size_t n = first + 1; n < last; ++n) {
        const Instruction& i = program.code[n];
        if (ir::IsFlow(i.opcode)) {
            return false;
        }
        if (i.destination == File::kTemp) {
            for (const Operand& o : from.sources) {
                if (ReadsTemp(o, i.index)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The operand read at the lanes of a reader's swizzle: source's swizzle composed with the reader's.
Operand Compose(const Operand& source, const Operand& reader, unsigned positions) {
    Operand out = source;
    for (unsigned k = 0; k < 4; ++k) {
        if (positions & (1u << k)) {
            // With a source a.wzyx and a reader swizzle of .yyyy, position x takes
            // source.swizzle[1], which is a.z. Literal values are composed the same way, because a
            // literal carries a value for each lane.
            out.swizzle[k] = source.swizzle[reader.swizzle[k]];
            out.literal[k] = source.literal[reader.swizzle[k]];
        }
    }
    // Positions not read repeat one that is, so that the swizzle stays simple.
    for (unsigned k = 0; k < 4; ++k) {
        if ((positions & (1u << k)) == 0) {
            for (unsigned j = 0; j < 4; ++j) {
                if (positions & (1u << j)) {
                    out.swizzle[k] = out.swizzle[j];
                    out.literal[k] = out.literal[j];
                    break;
                }
            }
        }
    }
    // Two negations cancel, so the result is negated when exactly one of the two operands is. The
    // reader's absolute is not carried over, so a caller must rule it out first, as
    // FuseMultiplyAdd does.
    out.negate = source.negate != reader.negate;
    return out;
}

} // namespace

void FuseMultiplyAdd(Program& program) {
    auto& code = program.code;
    Uses uses(program);
    std::vector<bool> removed(code.size(), false);
    for (std::size_t n = 0; n < code.size(); ++n) {
        Instruction& add = code[n];
        if (add.opcode != kAdd) {
            continue;
        }
        for (std::size_t side = 0; side < 2; ++side) {
            const Operand& s = add.sources[side];
            if (s.file != File::kTemp || s.absolute || s.relative >= 0) {
                continue;
            }
            const auto& writers = uses.writers[s.index];
            const auto& readers = uses.readers[s.index];
            // The product must have one write and one read, since the mul disappears; r0 + r0
            // counts as two reads and stays an add. The write must also come before the add and
            // not have been fused already.
            if (writers.size() != 1 || readers.size() != 1 || writers[0] >= n || removed[writers[0]]) {
                continue;
            }
            const Instruction& mul = code[writers[0]];
            // A saturated product is clamped before the sum, a step for which mad has no place.
            if (mul.opcode != kMul || mul.saturate) {
                continue;
            }
            const unsigned lanes = ir::LanesRead(s, add.mask);
            // Each lane the add takes must have been written by this mul, and the mul's
            // temporaries must be unchanged when the add runs, since that is where they are read
            // from now on.
            if ((lanes & mul.mask) != lanes || !Undisturbed(program, writers[0], n)) {
                continue;
            }
            Instruction mad = add;
            mad.opcode = kMad;
            mad.sources = {Compose(mul.sources[0], s, add.mask), Compose(mul.sources[1], s, add.mask),
                           add.sources[1 - side]};
            // Compose gave both factors the minus sign of the add's operand, and the two would
            // cancel: -(a * b) is (-a) * b. Restoring the second factor's own sign leaves the
            // product negated once.
            mad.sources[1].negate = mul.sources[1].negate;
            add = std::move(mad);
            removed[writers[0]] = true;
            break;
        }
    }
    std::vector<Instruction> kept;
    for (std::size_t n = 0; n < code.size(); ++n) {
        if (!removed[n]) {
            kept.push_back(std::move(code[n]));
        }
    }
    code = std::move(kept);
}

// Lets the instructions that compute a temporary write straight to where a mov would copy it, then
// deletes the mov. That mov must be the temporary's one reader. Several writers are allowed, each
// filling some lanes, and all of them must qualify before the first is altered. With outputsOnly,
// movs to anything but an output register are passed over.
void CoalesceCopies(Program& program, const Version& version, bool outputsOnly) {
    auto& code = program.code;
    const bool saturateAllowed = LimitsOf(version).saturate;
    bool changed = true;
    while (changed) {
        changed = false;
        Uses uses(program);
        for (std::size_t n = 0; n < code.size() && !changed; ++n) {
            const Instruction& mov = code[n];
            if (mov.opcode != kMov || mov.sources.size() != 1 ||
                (outputsOnly && mov.destination != File::kOutput)) {
                continue;
            }
            const Operand& s = mov.sources[0];
            if (s.file != File::kTemp || s.negate || s.absolute || s.relative >= 0) {
                continue;
            }
            // ps_2_0 writes its outputs with mov alone, as Microsoft's compiler does.
            const bool movOnly = mov.destination == File::kOutput && !version.IsVertex() && version.major < 3;
            const auto& writers = uses.writers[s.index];
            const auto& readers = uses.readers[s.index];
            // The writer list ascends, so testing its last entry shows that the whole value is
            // computed above the mov.
            if (readers.size() != 1 || writers.empty() || writers.back() >= n) {
                continue;
            }
            const std::size_t first = writers.front();
            // Nothing between may be flow control, read the destination, or write its lanes.
            bool clear = true;
            // The destination will change as early as the first writer, so an instruction in
            // between that reads it would see the new value too soon, and another write to the
            // same lanes would end up in the wrong order.
            for (std::size_t k = first + 1; k < n && clear; ++k) {
                const Instruction& i = code[k];
                if (ir::IsFlow(i.opcode)) {
                    clear = false;
                }
                if (mov.destination == File::kTemp) {
                    for (const Operand& o : i.sources) {
                        clear = clear && !ReadsTemp(o, mov.index);
                    }
                }
                if (i.destination == mov.destination && i.index == mov.index && (i.mask & mov.mask) != 0 &&
                    std::find(writers.begin(), writers.end(), k) == writers.end()) {
                    clear = false;
                }
            }
            // Each writer's lanes land in the mov's lanes that read them.
            std::vector<std::pair<std::size_t, unsigned>> plan;
            for (std::size_t w : writers) {
                const Instruction& i = code[w];
                unsigned into = 0;
                for (unsigned j = 0; j < 4; ++j) {
                    // For mov o0.xy, r0.yx and a writer of r0.x, position y reads lane x, so into
                    // is 2: the writer's x result must land in y.
                    if ((mov.mask & (1u << j)) && (i.mask & (1u << s.swizzle[j]))) {
                        into |= 1u << j;
                    }
                }
                bool identity = true;
                for (unsigned j = 0; j < 4; ++j) {
                    if (into & (1u << j)) {
                        identity = identity && s.swizzle[j] == j;
                    }
                }
                // A per-lane instruction can land in other lanes, since its source swizzles can be
                // rearranged to match. So can one whose mask narrows though its lanes are not
                // computed separately, provided it writes a single lane. The rest must keep their
                // lanes exactly as they are.
                const bool scalar = ir::MaskNarrows(i.opcode) && !ir::PerLane(i.opcode);
                const bool movable = ir::PerLane(i.opcode) || scalar || (identity && into == i.mask);
                const InstructionInfo* info = FindInstruction(i.opcode);
                const bool texture = info != nullptr && info->family == Family::kTexture;
                // One unsuitable writer rejects the whole rewrite. A saturating mov hands its
                // clamp to the writers, which needs a model with saturate and rules out texture
                // fetches; a vertex shader's fetch is not redirected to an output either.
                if (!movable || i.destination != File::kTemp || (movOnly && i.opcode != kMov) ||
                    (i.saturate && !mov.saturate && false) ||
                    (mov.saturate && (!saturateAllowed || texture || i.opcode == kMova)) ||
                    (texture && mov.destination == File::kOutput && version.IsVertex()) ||
                    (scalar && std::popcount(i.mask) != 1 && !(identity && into == i.mask)) ||
                    i.opcode == kMova) {
                    clear = false;
                }
                plan.emplace_back(w, into);
            }
            if (!clear) {
                continue;
            }
            for (const auto& [w, into] : plan) {
                Instruction& i = code[w];
                if (into == 0) {
                    i.opcode = kNop; // its lanes were read by no one
                    i.destination = File::kNone;
                    i.sources.clear();
                    continue;
                }
                if (ir::PerLane(i.opcode)) {
                    for (Operand& o : i.sources) {
                        // Built in a copy because lanes may trade places: for r0.yx, position x
                        // takes the old y and position y the old x, which an update in place would
                        // already have overwritten.
                        Operand moved = o;
                        for (unsigned j = 0; j < 4; ++j) {
                            if (into & (1u << j)) {
                                moved.swizzle[j] = o.swizzle[s.swizzle[j]];
                                moved.literal[j] = o.literal[s.swizzle[j]]; // a literal's lanes move alike
                            }
                        }
                        o = moved;
                    }
                }
                i.destination = mov.destination;
                i.index = mov.index;
                i.mask = into;
                i.saturate = i.saturate || mov.saturate;
            }
            // The mov is erased first, while n still points at it. Removing the emptied writers
            // shifts positions again, so changed ends the scan and Uses is rebuilt.
            code.erase(code.begin() + static_cast<std::ptrdiff_t>(n));
            code.erase(
                std::remove_if(code.begin(), code.end(),
                               [](const Instruction& i) { return i.opcode == kNop && i.sources.empty(); }),
                code.end());
            changed = true;
        }
    }
}

// float4(v.xyz, 1) where v's w lane is never read: the gather's mov of v.xyz and its mov of the literal
// become the literal moved into v.w, and whatever read the gather reads v. Only straight code: no flow
// control between v's first write and the gather's last read.
void FillUnreadLanes(Program& program) {
    auto& code = program.code;
    bool changed = true;
    while (changed) {
        changed = false;
        Uses uses(program);
        for (std::size_t n = 0; n < code.size() && !changed; ++n) {
            const Instruction& copy = code[n];
            if (copy.opcode != kMov || copy.destination != File::kTemp || copy.saturate ||
                copy.sources.size() != 1) {
                continue;
            }
            const Operand& s = copy.sources[0];
            if (s.file != File::kTemp || s.index == copy.index || s.negate || s.absolute || s.relative >= 0 ||
                s.loopRelative) {
                continue;
            }
            // Lanes must sit at the same letters in both registers, because the readers are later
            // pointed at the source without touching their swizzles.
            bool ok = true;
            for (unsigned j = 0; j < 4; ++j) {
                ok = ok && (!(copy.mask & (1u << j)) || s.swizzle[j] == j);
            }
            const int gathered = copy.index, source = s.index;
            const auto& gatherWriters = uses.writers[gathered];
            const auto& sourceWriters = uses.writers[source];
            unsigned fill = 0;
            std::size_t first = n, last = n;
            // The gather's other writes must be plain movs of something other than a temporary,
            // into lanes that neither the copy nor one another writes. For float4(v.xyz, 1) the
            // copy's mask is 7 and the literal's is 8, so fill becomes 8.
            for (std::size_t w : gatherWriters) {
                last = std::max(last, w);
                if (w == n) {
                    continue;
                }
                const Instruction& i = code[w];
                ok = ok && i.opcode == kMov && !i.saturate && i.sources.size() == 1 &&
                     i.sources[0].file != File::kTemp && i.sources[0].relative < 0 &&
                     (i.mask & copy.mask) == 0 && (i.mask & fill) == 0;
                fill |= i.mask;
            }
            // The source must be finished before the copy, and must not itself write the lanes
            // about to be filled.
            for (std::size_t w : sourceWriters) {
                first = std::min(first, w);
                ok = ok && w < n && (code[w].mask & fill) == 0;
            }
            // No read of the source, before or after the copy, may touch the filled lanes, since
            // they will hold the gathered literal. A use as an index is refused outright rather
            // than checked by lane.
            for (const auto& [reader, k] : uses.readers[source]) {
                ok = ok && k != SIZE_MAX &&
                     (ir::LanesRead(code[reader].sources[k], ir::PositionsRead(code[reader], k)) & fill) == 0;
            }
            std::size_t end = last;
            // Readers must come after the last of the gather's writes, so that they find the
            // complete value in the source register.
            for (const auto& [reader, k] : uses.readers[gathered]) {
                ok = ok && k != SIZE_MAX && reader > last;
                end = std::max(end, reader);
            }
            for (std::size_t k = first; k <= end && ok; ++k) {
                ok = !ir::IsFlow(code[k].opcode);
            }
            // With no lane to fill this is an ordinary copy, which this pass leaves alone.
            if (!ok || fill == 0) {
                continue;
            }
            // The copy at n is renamed along with the rest, which makes it a move of the source to
            // itself, and is then erased below.
            for (std::size_t w : gatherWriters) {
                code[w].index = source;
            }
            for (const auto& [reader, k] : uses.readers[gathered]) {
                code[reader].sources[k].index = source;
            }
            code.erase(code.begin() + static_cast<std::ptrdiff_t>(n));
            changed = true;
        }
    }
}

// Whether two operands read lanes of one register alike (same modifiers, no index), or are both literals,
// so one operand can read both.
bool Mergeable(const Operand& x, const Operand& y) {
    // Literals match whatever their values, because each lane carries its own: 2 in x and 3 in y
    // fit one operand. Modifiers apply to the whole operand, so they must agree.
    if (x.file == File::kLiteral || y.file == File::kLiteral) {
        return x.file == y.file && x.negate == y.negate && x.absolute == y.absolute && !x.wholeRegister &&
               !y.wholeRegister;
    }
    return x.file == y.file && x.index == y.index && x.negate == y.negate && x.absolute == y.absolute &&
           x.relative < 0 && y.relative < 0 && !x.loopRelative && !y.loopRelative && !x.wholeRegister;
}

// Two one-lane instructions of one kind over lanes of the same registers (frac(uv.x), frac(uv.y)) are one
// instruction over two lanes, as Microsoft's compiler merges them: the first writes both, and what read the
// second reads the first's new lane. Only straight code, temporaries written once.
void MergeLanes(Program& program, const Version& version) {
    // ps_2_0 swizzles are few: there only lanes read where they lie merge.
    const bool fewSwizzles = !version.IsVertex() && version.major < 3;
    auto& code = program.code;
    bool changed = true;
    while (changed) {
        changed = false;
        Uses uses(program);
        // Picks candidates for the second search: one lane of a temporary that no other
        // instruction writes, so that renaming it cannot mix two values.
        const auto single = [&](std::size_t n) {
            const Instruction& i = code[n];
            return ir::PerLane(i.opcode) && i.opcode != kMova && i.destination == File::kTemp &&
                   std::popcount(i.mask) == 1 && uses.writers[i.index].size() == 1;
        };
        // The same kind of instruction into two lanes of one temporary, one after the other: one
        // instruction writing both, each lane reading what it read.
        for (std::size_t n = 0; n + 1 < code.size() && !changed; ++n) {
            const Instruction& a = code[n];
            // An output too, where the model writes outputs with any instruction (not ps_2_0).
            const bool output = a.destination == File::kOutput && !fewSwizzles;
            if (!ir::PerLane(a.opcode) || a.opcode == kMova || (a.destination != File::kTemp && !output)) {
                continue;
            }
            std::size_t m = code.size();
            // For an output the search covers at most the next seven instructions. For a temporary
            // the partner is its next writer, held to the same distance by the m < n + 8 test
            // below.
            if (output) {
                for (std::size_t j = n + 1; j < code.size() && j < n + 8 && m == code.size(); ++j) {
                    m = code[j].destination == a.destination && code[j].index == a.index ? j : m;
                }
            } else {
                const auto& writers = uses.writers[a.index];
                const auto at = std::find(writers.begin(), writers.end(), n);
                m = at != writers.end() && std::next(at) != writers.end() ? *std::next(at) : code.size();
            }
            if (m >= code.size()) {
                continue;
            }
            const Instruction& b = code[m];
            bool ok = m < n + 8 && b.opcode == a.opcode && b.control == a.control &&
                      b.saturate == a.saturate && b.sources.size() == a.sources.size() &&
                      (a.mask & b.mask) == 0;
            // A reader in between expects the old contents of the second instruction's lanes,
            // which the merged instruction would already have overwritten.
            for (std::size_t j = n + 1; j < m && ok; ++j) {
                ok = !ir::IsFlow(code[j].opcode) &&
                     !(code[j].destination == File::kTemp && code[j].index == a.index);
                for (const Operand& o : code[j].sources) {
                    ok = ok && !ReadsTemp(o, a.index);
                }
            }
            Instruction merged = a;
            merged.mask = a.mask | b.mask;
            for (std::size_t k = 0; k < a.sources.size() && ok; ++k) {
                const Operand& x = a.sources[k];
                const Operand& y = b.sources[k];
                // The second instruction moves up to the first's place, so it must not depend on
                // the first's result. Mergeable ties y to the same register as x, so testing x
                // covers both.
                ok = Mergeable(x, y) && !ReadsTemp(x, a.index);
                // For mul r0.x, r1.x, c0.x and mul r0.y, r1.y, c0.y, both merged sources read .xy
                // and the mask is 3.
                for (unsigned lane = 0; lane < 4 && ok; ++lane) {
                    if (b.mask & (1u << lane)) {
                        merged.sources[k].swizzle[lane] = y.swizzle[lane];
                        merged.sources[k].literal[lane] = y.literal[lane];
                    }
                    if (fewSwizzles && x.file != File::kLiteral && (merged.mask & (1u << lane))) {
                        ok = merged.sources[k].swizzle[lane] == lane;
                    }
                }
                // Nor may anything in between change a register the second instruction reads,
                // since that read now happens at n.
                for (std::size_t j = n + 1; j < m && ok; ++j) {
                    ok = !(code[j].destination == y.file && code[j].index == y.index);
                }
            }
            if (!ok) {
                continue;
            }
            code[n] = merged;
            code.erase(code.begin() + static_cast<std::ptrdiff_t>(m));
            changed = true;
        }
        // The second search joins two temporaries into one: frac r0.x, v0.x and frac r1.x, v0.y
        // become frac r0.xy, v0.xy, and a read of r1.x turns into r0.y. It runs only when the
        // first search changed nothing, so the positions in uses still hold.
        for (std::size_t n = 0; n < code.size() && !changed; ++n) {
            if (!single(n)) {
                continue;
            }
            for (std::size_t m = n + 1; m < code.size() && m < n + 8 && !changed; ++m) {
                if (ir::IsFlow(code[m].opcode)) {
                    break;
                }
                const Instruction& a = code[n];
                const Instruction& b = code[m];
                if (!single(m) || b.opcode != a.opcode || b.control != a.control ||
                    b.saturate != a.saturate || b.sources.size() != a.sources.size() || b.index == a.index) {
                    continue;
                }
                const unsigned laneA = static_cast<unsigned>(std::countr_zero(a.mask));
                const unsigned laneB = static_cast<unsigned>(std::countr_zero(b.mask));
                const unsigned free = laneA + 1; // the first's next lane, where the second's value goes
                // Both results must lie in x, so free is y here. The merged instruction is two
                // lanes wide and no longer passes single, so this search does not widen it
                // further.
                bool ok = free < 4 && laneB == 0 && laneA == 0;
                for (std::size_t k = 0; k < a.sources.size() && ok; ++k) {
                    const Operand& x = a.sources[k];
                    const Operand& y = b.sources[k];
                    ok = Mergeable(x, y) && !ReadsTemp(x, a.index);
                    // Nothing between writes what the second reads.
                    for (std::size_t j = n + 1; j < m && ok; ++j) {
                        ok = !(code[j].destination == y.file && code[j].index == y.index) &&
                             !(code[j].destination == File::kTemp && code[j].index == a.index);
                    }
                }
                // The first's next lane is read by no one; the second's value is read only at its lane (an
                // index read through a0 too).
                for (const auto& [reader, k] : uses.readers[a.index]) {
                    if (k == SIZE_MAX) {
                        for (const Operand& o : code[reader].sources) {
                            ok = ok && !(o.relative == a.index && o.relativeLane == free);
                        }
                        continue;
                    }
                    ok = ok && (ir::LanesRead(code[reader].sources[k], ir::PositionsRead(code[reader], k)) &
                                (1u << free)) == 0;
                }
                // Renamed reads must find the value already written, so a read at or above the
                // second instruction refuses the merge.
                for (const auto& [reader, k] : uses.readers[b.index]) {
                    ok = ok && reader > m;
                }
                if (!ok) {
                    continue;
                }
                Instruction merged = a;
                merged.mask = a.mask | (1u << free);
                bool inPlace = true;
                for (std::size_t k = 0; k < merged.sources.size(); ++k) {
                    merged.sources[k].swizzle[free] = b.sources[k].swizzle[laneB];
                    merged.sources[k].literal[free] = b.sources[k].literal[laneB];
                    // Where swizzles are few, a register source must be read as x in x and y in y.
                    // Literals are exempt, because their values are placed by lane.
                    inPlace =
                        inPlace &&
                        (merged.sources[k].file == File::kLiteral ||
                         (merged.sources[k].swizzle[0] == 0 && merged.sources[k].swizzle[free] == free));
                }
                if (fewSwizzles && !inPlace) {
                    continue;
                }
                const int from = b.index;
                for (const auto& [reader, k] : uses.readers[from]) {
                    // Here the value serves as an index, so the operand's index register and lane
                    // change while its own file and number stay.
                    if (k == SIZE_MAX) {
                        for (Operand& o : code[reader].sources) {
                            if (o.relative == from) {
                                o.relative = a.index;
                                o.relativeLane = static_cast<unsigned char>(free);
                            }
                        }
                        continue;
                    }
                    Operand& o = code[reader].sources[k];
                    o.index = a.index;
                    // Swizzle entries that name the second result's old lane now name the lane it
                    // moved to, so r1.xxxx becomes r0.yyyy.
                    for (auto& lane : o.swizzle) {
                        lane = lane == laneB ? static_cast<unsigned char>(free) : lane;
                    }
                }
                code[n] = merged;
                code.erase(code.begin() + static_cast<std::ptrdiff_t>(m));
                changed = true;
            }
        }
    }
}

// A value made of another's lanes with some of them recomputed (colour.rgb += x; return colour;): where the
// other value's recomputed lanes are read nowhere after, the instruction that recomputes them writes them
// into that value itself, and the copy of its remaining lanes goes. Only straight code.
void WriteInPlace(Program& program) {
    auto& code = program.code;
    bool changed = true;
    while (changed) {
        changed = false;
        Uses uses(program);
        for (std::size_t m = 0; m < code.size() && !changed; ++m) {
            const Instruction& mov = code[m];
            if (mov.opcode != kMov || mov.destination != File::kTemp || mov.saturate ||
                mov.sources.size() != 1) {
                continue;
            }
            const Operand& s = mov.sources[0];
            // Only an unmodified copy with its lanes in place will do, since readers of the target
            // are pointed at the source with their swizzles unchanged.
            bool identity = s.file == File::kTemp && s.index != mov.index && !s.negate && !s.absolute &&
                            s.relative < 0 && !s.loopRelative;
            for (unsigned j = 0; j < 4 && identity; ++j) {
                identity = !(mov.mask & (1u << j)) || s.swizzle[j] == j;
            }
            const auto& targetWriters = uses.writers[mov.index];
            // The target must be written exactly twice: first by the recomputing instruction, then
            // by this mov.
            if (!identity || targetWriters.size() != 2 || targetWriters[1] != m) {
                continue;
            }
            const std::size_t n = targetWriters[0];
            const int from = s.index;
            const auto& fromWriters = uses.writers[from];
            // The two writes must cover different lanes, and the source must be complete before n.
            // For add r1.xyz, r0, c0 followed by mov r1.w, r0.w, the result is add r0.xyz, r0, c0
            // with r0.w left as it was.
            if ((code[n].mask & mov.mask) != 0 || fromWriters.empty() || fromWriters.back() >= n) {
                continue;
            }
            bool ok = true;
            for (std::size_t k = fromWriters.front(); k < m && ok; ++k) {
                ok = !ir::IsFlow(code[k].opcode);
            }
            // Nothing after the recomputing instruction reads the lanes it overwrites.
            const unsigned overwritten = code[n].mask;
            for (const auto& [reader, k] : uses.readers[from]) {
                // Reads above n happen before the overwrite, and n itself reads its sources before
                // it writes its result, so neither can clash.
                if (reader <= n || !ok) {
                    continue;
                }
                if (k == SIZE_MAX) {
                    for (const Operand& o : code[reader].sources) {
                        ok = ok && !(o.relative == from && (overwritten & (1u << o.relativeLane)));
                    }
                } else {
                    ok = (ir::LanesRead(code[reader].sources[k], ir::PositionsRead(code[reader], k)) &
                          overwritten) == 0;
                }
            }
            if (!ok) {
                continue;
            }
            const int target = mov.index;
            for (const auto& [reader, k] : uses.readers[target]) {
                // Every operand of the reader is renamed at once, direct reads and indexes alike,
                // so a second entry for the same instruction finds nothing left to change.
                for (Operand& o : code[reader].sources) {
                    if (o.file == File::kTemp && o.index == target) {
                        o.index = from;
                    }
                    if (o.relative == target) {
                        o.relative = from;
                    }
                }
            }
            code[n].index = from;
            code.erase(code.begin() + static_cast<std::ptrdiff_t>(m));
            changed = true;
        }
    }
}

// x * 2 as x + x, as Microsoft's compiler writes it: no literal to hold, and an add that merges with the
// adds beside it.
void DoubleAsSum(Program& program) {
    for (Instruction& i : program.code) {
        if (i.opcode != kMul || i.sources.size() != 2 || i.saturate) {
            continue;
        }
        // The 2 may stand on either side. Lanes outside the mask need not hold it: mul r0.xy, r1,
        // (2, 2, 0, 0) becomes add r0.xy, r1, r1.
        for (std::size_t k = 0; k < 2; ++k) {
            const Operand& literal = i.sources[k];
            const Operand& x = i.sources[1 - k];
            bool two = literal.file == File::kLiteral && !literal.negate && x.file != File::kLiteral;
            // (A literal that is not finite in a lane no one reads is still refused later, as without.)
            for (unsigned lane = 0; lane < 4 && two; ++lane) {
                two = std::isfinite(literal.literal[lane]) &&
                      (!(i.mask & (1u << lane)) || literal.literal[lane] == 2);
            }
            if (two) {
                i.opcode = kAdd;
                i.sources = {x, x};
                break;
            }
        }
    }
}

// The order matters. Dead code goes first because later passes count readers, and a dead reader
// would block a rewrite. Fusing precedes DoubleAsSum, so x * 2 + y can become one mad rather than
// two adds. WriteInPlace comes last because it gives a temporary further writers, and MergeLanes
// joins two temporaries only when each has a single one.
void Optimize(Program& program, const Version& version) {
    RemoveDeadCode(program);
    FuseMultiplyAdd(program);
    RemoveDeadCode(program);
    CoalesceCopies(program, version);
    RemoveDeadCode(program);
    FillUnreadLanes(program);
    MergeLanes(program, version);
    DoubleAsSum(program); // what no mul merged with may merge as an add
    MergeLanes(program, version);
    WriteInPlace(program);
}

} // namespace vorask::hlsl
