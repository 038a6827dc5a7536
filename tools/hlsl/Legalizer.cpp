#include "tools/hlsl/Legalizer.h"

#include "formats/shader/ShaderModel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <set>

namespace vorask::hlsl {

using namespace shader;
using ir::File;
using ir::Instruction;
using ir::Operand;

namespace {

RegisterType TypeOf(File file, bool vertex) {
    switch (file) {
    case File::kTemp:
        return RegisterType::Temp;
    case File::kInput:
        return RegisterType::Input;
    case File::kTexture:
        // In Direct3D 9 the texture coordinate registers share their type number with the address
        // register.
        return RegisterType::Address; // t#
    case File::kConst:
        return RegisterType::Const;
    case File::kPosition:
    case File::kFace:
        return RegisterType::MiscType;
    default:
        (void)vertex;
        return RegisterType::Label;
    }
}

// True if the positions read all name one lane, and also if none is read.
bool Replicate(const Operand& o, unsigned positions) {
    int lane = -1;
    for (unsigned p = 0; p < 4; ++p) {
        if (positions & (1u << p)) {
            if (lane >= 0 && o.swizzle[p] != lane) {
                return false;
            }
            lane = o.swizzle[p];
        }
    }
    return true;
}

// Sets the swizzle to a pattern ps_2_0 has that reads the same lanes at the read positions, if one does.
bool FitFewSwizzles(Operand& o, unsigned positions) {
    if (positions == 0) {
        o.swizzle = {0, 1, 2, 3};
        return true;
    }
    if (Replicate(o, positions)) {
        for (unsigned p = 0; p < 4; ++p) {
            if (positions & (1u << p)) {
                o.swizzle.fill(o.swizzle[p]);
                return true;
            }
        }
    }
    for (const auto& pattern : kFewSwizzles) {
        bool fits = true;
        for (unsigned p = 0; p < 4; ++p) {
            fits = fits && ((positions & (1u << p)) == 0 || o.swizzle[p] == pattern[p]);
        }
        if (fits) {
            o.swizzle = pattern;
            return true;
        }
    }
    return false;
}

Instruction Mov(int temporary, unsigned mask, const Operand& source, SourceLocation where) {
    Instruction mov;
    mov.opcode = kMov;
    mov.destination = File::kTemp;
    mov.index = temporary;
    mov.mask = mask;
    mov.sources = {source};
    mov.where = where;
    return mov;
}

// mova a0.x, the temporary's lane: the index of what an instruction reads relatively.
Instruction Mova(int temporary, int lane, SourceLocation where) {
    Instruction mova;
    mova.opcode = kMova;
    mova.destination = File::kAddress;
    mova.index = 0;
    mova.mask = 1;
    Operand index;
    index.file = File::kTemp;
    index.index = temporary;
    index.swizzle.fill(static_cast<unsigned char>(lane));
    mova.sources = {index};
    mova.where = where;
    return mova;
}

// Whether an operand counts against its file's read ports.
bool Ported(const Operand& o) {
    return !(o.file == File::kTemp || o.file == File::kLiteral || o.file == File::kSampler ||
             o.file == File::kConstInt || o.file == File::kConstBool || o.file == File::kLoop ||
             o.file == File::kPredicate || o.file == File::kNone || o.wholeRegister);
}

// The legaliser's walk over the code, one instruction at a time: what it needs before the instruction
// goes in front of it.
class Legalizer {
public:
    Legalizer(ir::Program& program, const Version& version, const std::set<int>& literals, bool shareCopies)
        : program_(program), version_(version), vertex_(version.IsVertex()),
          fewSwizzles_(!LimitsOf(version).anySwizzle), literals_(literals), shareCopies_(shareCopies) {}

    void Run() {
        std::vector<Instruction> out;
        out.reserve(program_.code.size());
        for (std::size_t at = 0; at < program_.code.size(); ++at) {
            Instruction& i = program_.code[at];
            at_ = at;
            std::vector<Instruction> before;
            if (ir::IsFlow(i.opcode)) {
                address_.fill({-1, 0});
            }
            Addressing(i, before);
            ReadPorts(i, before);
            if (fewSwizzles_) {
                FewSwizzles(i, before);
            }
            for (auto& held : address_) {
                if (i.destination == File::kTemp && held.first == i.index) {
                    held = {-1, 0};
                }
            }
            for (Instruction& b : before) {
                out.push_back(std::move(b));
            }
            out.push_back(std::move(i));
        }
        program_.code = std::move(out);
    }

private:
    using CopyKey = std::pair<File, int>;

    // Relative addressing through a0: one index per instruction, loaded by mova where a0 does not hold it.
    void Addressing(Instruction& i, std::vector<Instruction>& before);
    // Read ports: the registers of a file past its ports are copied first.
    void ReadPorts(Instruction& i, std::vector<Instruction>& before);
    // ps_2_0's swizzles: a source whose swizzle the model does not have is gathered into a temporary.
    void FewSwizzles(Instruction& i, std::vector<Instruction>& before);
    // The lanes of a register read, from here to the next flow control, by instructions that read more
    // registers of its file than it has ports: what one copy of it serves.
    unsigned LanesNeededAhead(File file, int index, unsigned ports) const;

    ir::Program& program_;
    const Version version_;
    const bool vertex_;
    const bool fewSwizzles_;
    // What each lane of a0 holds: the temporary and lane a mova loaded it from, until flow control or a
    // write to it; -1 for nothing.
    std::array<std::pair<int, int>, 4> address_{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
    // The lanes of a temporary the straight code from here reads as indices, the one needed now first (up
    // to four, before anything writes the temporary): what one mova loads into a0 together.
    std::vector<int> IndexLanesAhead(int temporary, int lane) const;
    const std::set<int>& literals_;
    const bool shareCopies_; // a copy of a literal or input register made for the code after it too
    std::size_t at_ = 0;     // the instruction being legalised
    // Copies of constant and input registers made for the read ports, by block.
    std::vector<std::map<CopyKey, std::pair<int, unsigned>>> copies_{1};
};

// How far ahead the legaliser looks for what one copy or mova could serve: a bound, so that long straight
// code costs it no more than a constant an instruction.
constexpr std::size_t kLookAhead = 64;

unsigned Legalizer::LanesNeededAhead(File file, int index, unsigned ports) const {
    unsigned lanes = 0;
    for (std::size_t at = at_; at < program_.code.size() && at < at_ + kLookAhead &&
                               (at == at_ || !ir::IsFlow(program_.code[at].opcode));
         ++at) {
        const Instruction& i = program_.code[at];
        unsigned read = 0;
        std::set<std::pair<int, int>> registers;
        for (std::size_t k = 0; k < i.sources.size(); ++k) {
            const Operand& o = i.sources[k];
            if (!Ported(o) || o.file != file) {
                continue;
            }
            registers.insert({o.index, o.relative});
            if (o.index == index && o.relative < 0) {
                read |= ir::LanesRead(o, std::max(1u, ir::PositionsRead(i, k)));
            }
        }
        lanes |= registers.size() > ports ? read : 0u;
    }
    return lanes;
}

void Legalizer::Addressing(Instruction& i, std::vector<Instruction>& before) {
    int relative = -1;
    int relativeLane = 0;
    for (Operand& o : i.sources) {
        if (o.relative < 0) {
            continue;
        }
        if (relative < 0) {
            relative = o.relative;
            relativeLane = o.relativeLane;
            continue;
        }
        if (o.relative == relative && o.relativeLane == relativeLane) {
            continue;
        }
        // A second index: read through it first into a temporary of its own.
        before.push_back(Mova(o.relative, o.relativeLane, i.where));
        const int copy = program_.temporaries++;
        Operand whole = o;
        whole.swizzle = {0, 1, 2, 3};
        whole.negate = false;
        before.push_back(Mov(copy, 0xF, whole, i.where));
        o.file = File::kTemp;
        o.index = copy;
        o.relative = -1;
        address_.fill({-1, 0});
    }
    if (relative < 0 || !vertex_) {
        return;
    }
    int held = -1;
    for (int k = 0; k < 4 && held < 0; ++k) {
        held = address_[static_cast<std::size_t>(k)] == std::pair{relative, relativeLane} ? k : -1;
    }
    if (held < 0) {
        // One mova for the indices that follow in the same temporary, each in a lane of a0, as Microsoft's
        // compiler loads a skinned vertex's four bone indices.
        const std::vector<int> lanes = IndexLanesAhead(relative, relativeLane);
        Instruction mova = Mova(relative, relativeLane, i.where);
        mova.mask = (1u << lanes.size()) - 1;
        address_.fill({-1, 0});
        for (std::size_t k = 0; k < 4; ++k) {
            mova.sources[0].swizzle[k] = static_cast<unsigned char>(lanes[std::min(k, lanes.size() - 1)]);
            if (k < lanes.size()) {
                address_[k] = {relative, lanes[k]};
            }
        }
        before.push_back(std::move(mova));
        held = 0;
    }
    for (Operand& o : i.sources) {
        if (o.relative == relative && o.relativeLane == relativeLane) {
            o.addressLane = static_cast<unsigned char>(held);
        }
    }
}

std::vector<int> Legalizer::IndexLanesAhead(int temporary, int lane) const {
    std::vector<int> lanes{lane};
    for (std::size_t at = at_; at < program_.code.size() && at < at_ + kLookAhead && lanes.size() < 4; ++at) {
        const Instruction& i = program_.code[at];
        if (at > at_ && ir::IsFlow(i.opcode)) {
            break;
        }
        int relative = -1;
        bool second = false; // an instruction with two indices loads its second apart
        for (const Operand& o : i.sources) {
            if (o.relative < 0) {
                continue;
            }
            second = second || (relative >= 0 && o.relative != relative);
            relative = relative < 0 ? o.relative : relative;
        }
        for (const Operand& o : i.sources) {
            if (!second && o.relative == temporary &&
                std::find(lanes.begin(), lanes.end(), o.relativeLane) == lanes.end() && lanes.size() < 4) {
                lanes.push_back(o.relativeLane);
            }
        }
        if (i.destination == File::kTemp && i.index == temporary) {
            break;
        }
    }
    return lanes;
}

void Legalizer::ReadPorts(Instruction& i, std::vector<Instruction>& before) {
    // As Microsoft's compiler does, the earlier registers are copied; it reads one constant register an
    // instruction in every model, and so do we. A copy of a register that does not change is shared by
    // what follows in its block.
    if (ir::IsFlow(i.opcode)) {
        if (i.opcode == kElse || i.opcode == kEndIf || i.opcode == kEndRep || i.opcode == kEndLoop) {
            copies_.pop_back();
        }
        if (i.opcode == kIf || i.opcode == kIfC || i.opcode == kElse || i.opcode == kRep ||
            i.opcode == kLoop) {
            copies_.emplace_back();
        }
    }
    std::map<File, std::vector<std::pair<int, int>>> distinct; // file: (index, relative) in order
    for (const Operand& o : i.sources) {
        if (Ported(o)) {
            auto& registers = distinct[o.file];
            const std::pair<int, int> key{o.index, o.relative};
            if (std::find(registers.begin(), registers.end(), key) == registers.end()) {
                registers.push_back(key);
            }
        }
    }
    for (auto& [file, registers] : distinct) {
        const unsigned ports =
            file == File::kConst ? 1u : std::max(1u, FileOf(version_, TypeOf(file, vertex_)).readPorts);
        if (registers.size() <= ports) {
            continue;
        }
        if (file == File::kConst) {
            // The register read as it stands is the last; before it go those with a copy to share, then
            // the literals' registers, whose one copy serves the code that follows.
            const auto rank = [&](const std::pair<int, int>& r) {
                if (r.second >= 0) {
                    return 2;
                }
                for (const auto& level : copies_) {
                    if (level.contains({File::kConst, r.first})) {
                        return 0;
                    }
                }
                return literals_.contains(r.first) ? 1 : 2;
            };
            std::stable_sort(registers.begin(), registers.end(),
                             [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
        }
        for (std::size_t r = 0; r + ports < registers.size(); ++r) {
            const auto [index, relative] = registers[r];
            unsigned lanes = 0;
            Operand whole;
            for (std::size_t k = 0; k < i.sources.size(); ++k) {
                const Operand& o = i.sources[k];
                if (Ported(o) && o.file == file && o.index == index && o.relative == relative) {
                    lanes |= ir::LanesRead(o, std::max(1u, ir::PositionsRead(i, k)));
                    whole = o;
                }
            }
            whole.swizzle = {0, 1, 2, 3};
            if (std::popcount(lanes) == 1) {
                whole.swizzle.fill(
                    static_cast<unsigned char>(std::countr_zero(lanes))); // any lane may take it
            }
            whole.negate = false;
            whole.absolute = false;
            if (shareCopies_ && relative < 0 && !fewSwizzles_ &&
                (file == File::kConst ? literals_.contains(index) : file == File::kInput)) {
                lanes |= LanesNeededAhead(file, index, ports);
                whole.swizzle = {0, 1, 2, 3};
            }
            const CopyKey key{file, index};
            int copy = -1;
            if (relative < 0) {
                for (const auto& level : copies_) {
                    const auto found = level.find(key);
                    if (found != level.end() && (found->second.second & lanes) == lanes) {
                        copy = found->second.first;
                    }
                }
            }
            if (copy < 0) {
                copy = program_.temporaries++;
                before.push_back(Mov(copy, lanes, whole, i.where));
                if (relative < 0) {
                    copies_.back()[key] = {copy, lanes};
                }
            }
            for (Operand& o : i.sources) {
                if (Ported(o) && o.file == file && o.index == index && o.relative == relative) {
                    o.file = File::kTemp;
                    o.index = copy;
                    o.relative = -1;
                }
            }
        }
    }
}

// Whether every source of a per-lane instruction reads the given lanes with a swizzle ps_2_0 has.
bool FitsAt(const Instruction& i, unsigned lanes) {
    for (const Operand& o : i.sources) {
        Operand tried = o;
        if (o.file != File::kSampler && o.file != File::kNone && !FitFewSwizzles(tried, lanes)) {
            return false;
        }
    }
    return true;
}

// A per-lane instruction's lanes in groups each of which every source reads with a swizzle ps_2_0 has,
// the largest first; empty where the instruction reads what it writes (a group would read what another
// wrote).
std::vector<unsigned> LaneGroups(const Instruction& i) {
    for (const Operand& o : i.sources) {
        if (o.file == i.destination && o.index == i.index) {
            return {};
        }
    }
    std::vector<unsigned> groups;
    for (unsigned left = i.mask; left != 0;) {
        unsigned best = 0;
        for (unsigned subset = left; subset != 0; subset = (subset - 1) & left) {
            if (std::popcount(subset) > std::popcount(best) && FitsAt(i, subset)) {
                best = subset;
            }
        }
        groups.push_back(best);
        left &= ~best;
    }
    return groups;
}

void Legalizer::FewSwizzles(Instruction& i, std::vector<Instruction>& before) {
    // As Microsoft's compiler does, a per-lane instruction whose sources ps_2_0 cannot swizzle is split
    // into instructions over groups of its lanes that they can, where that takes fewer instructions than
    // gathering the sources a lane at a time.
    if (ir::PerLane(i.opcode) && i.destination == File::kTemp && std::popcount(i.mask) > 1 &&
        !FitsAt(i, i.mask)) {
        unsigned gathered = 0;
        for (const Operand& o : i.sources) {
            Operand tried = o;
            if (o.file == File::kSampler || o.file == File::kNone || FitFewSwizzles(tried, i.mask)) {
                continue;
            }
            std::set<unsigned char> lanes;
            for (unsigned p = 0; p < 4; ++p) {
                if (i.mask & (1u << p)) {
                    lanes.insert(o.swizzle[p]);
                }
            }
            gathered += static_cast<unsigned>(lanes.size());
        }
        const std::vector<unsigned> groups = LaneGroups(i);
        if (!groups.empty() && groups.size() < gathered + 1) {
            for (std::size_t g = 0; g < groups.size(); ++g) {
                Instruction part = i;
                part.mask = groups[g];
                for (Operand& o : part.sources) {
                    if (o.file != File::kSampler && o.file != File::kNone) {
                        FitFewSwizzles(o, part.mask);
                    }
                }
                if (g + 1 < groups.size()) {
                    before.push_back(std::move(part));
                } else {
                    i = std::move(part);
                }
            }
            return;
        }
    }
    for (std::size_t k = 0; k < i.sources.size(); ++k) {
        Operand& o = i.sources[k];
        if (o.file == File::kSampler || o.file == File::kNone) {
            continue;
        }
        const unsigned positions = ir::PositionsRead(i, k);
        if (FitFewSwizzles(o, positions)) {
            continue;
        }
        const int copy = program_.temporaries++;
        std::map<int, unsigned> byLane;
        for (unsigned p = 0; p < 4; ++p) {
            if (positions & (1u << p)) {
                byLane[o.swizzle[p]] |= 1u << p;
            }
        }
        for (const auto& [lane, mask] : byLane) {
            Operand part = o;
            part.swizzle.fill(static_cast<unsigned char>(lane));
            part.negate = false;
            part.absolute = false;
            before.push_back(Mov(copy, mask, part, i.where));
        }
        o.file = File::kTemp;
        o.index = copy;
        o.relative = -1;
        o.swizzle = {0, 1, 2, 3};
    }
}

} // namespace

void Legalize(ir::Program& program, const Version& version, const std::set<int>& literals, bool shareCopies) {
    Legalizer(program, version, literals, shareCopies).Run();
}

} // namespace vorask::hlsl
