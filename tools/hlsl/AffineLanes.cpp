#include "tools/hlsl/AffineLanes.h"

#include "tools/hlsl/Builder.h"

#include <algorithm>
#include <cmath>

namespace vorask::hlsl {

using namespace shader;

namespace {

// Whether two terms added lose most of their digits to each other ((x + 3e6) - 3e6): such a sum is left as
// the code computes it, not folded. A term zero or an exact cancellation (v - v) folds.
bool Cancels(float a, float b) {
    return a != 0 && b != 0 &&
           std::fabs(static_cast<double>(a) + b) < std::max(std::fabs(a), std::fabs(b)) / 2;
}

// Whether (x * a) * b may be x * (a * b), as Microsoft's compiler folds it: each factor and the product far
// from where the product of an ordinary x overflows or underflows (x * 1e-30 * 1e30 is not x).
bool FoldableProduct(float a, float b) {
    const auto moderate = [](double v) { return std::fabs(v) <= 0x1p64 && std::fabs(v) >= 0x1p-64; };
    return moderate(a) && moderate(b) && moderate(static_cast<double>(a) * b);
}

} // namespace

AffineLanes::AffineLanes(Builder& builder) : b_(builder) {}

void AffineLanes::Set(std::pair<int, int> lane, const Affine& affine) {
    Erase(lane);
    facts_.lanes[lane] = affine;
    facts_.bySource[{affine.file, affine.index}].insert(lane);
}

void AffineLanes::Erase(std::pair<int, int> lane) {
    const auto found = facts_.lanes.find(lane);
    if (found == facts_.lanes.end()) {
        return;
    }
    const auto source = facts_.bySource.find({found->second.file, found->second.index});
    if (source != facts_.bySource.end()) {
        source->second.erase(lane);
        if (source->second.empty()) {
            facts_.bySource.erase(source);
        }
    }
    facts_.lanes.erase(found);
}

void AffineLanes::EraseDerivedFrom(int temporary) {
    const auto source = facts_.bySource.find({ir::File::kTemp, temporary});
    if (source == facts_.bySource.end()) {
        return;
    }
    for (const auto& lane : source->second) {
        facts_.lanes.erase(lane);
    }
    facts_.bySource.erase(source);
}

const AffineLanes::Affine* AffineLanes::Find(std::pair<int, int> lane) const {
    const auto found = facts_.lanes.find(lane);
    return found != facts_.lanes.end() ? &found->second : nullptr;
}

void AffineLanes::Unrelate(int temporary) {
    for (int lane = 0; lane < 4; ++lane) {
        Erase({temporary, lane});
    }
    EraseDerivedFrom(temporary);
}

void AffineLanes::Note(const ir::Instruction& i) {
    // What the instruction writes no longer holds what was noted of it, nor what was derived from it.
    for (unsigned lane = 0; lane < 4; ++lane) {
        if (i.mask & (1u << lane)) {
            Erase({i.index, static_cast<int>(lane)});
        }
    }
    EraseDerivedFrom(i.index);
    if (i.opcode != kMov && i.opcode != kMul && i.opcode != kAdd && i.opcode != kMad) {
        return;
    }
    if (i.saturate || i.destination != ir::File::kTemp) {
        return;
    }
    int reg = -1;
    for (std::size_t k = 0; k < i.sources.size(); ++k) {
        const ir::Operand& o = i.sources[k];
        if (o.file == ir::File::kLiteral) {
            continue;
        }
        if (reg >= 0 || o.absolute || o.relative >= 0 || o.loopRelative || o.file == ir::File::kNone) {
            return;
        }
        reg = static_cast<int>(k);
    }
    if (reg < 0 || (i.opcode == kMad && reg == 2)) {
        return;
    }
    const ir::Operand& base = i.sources[static_cast<std::size_t>(reg)];
    for (unsigned lane = 0; lane < 4; ++lane) {
        if (!(i.mask & (1u << lane))) {
            continue;
        }
        const auto literal = [&](std::size_t k) { return i.sources[k].literal[lane]; };
        float scale = base.negate ? -1.0f : 1.0f;
        float offset = 0;
        switch (i.opcode) {
        case kMul:
            scale *= literal(reg == 0 ? 1 : 0);
            break;
        case kAdd:
            offset = literal(reg == 0 ? 1 : 0);
            break;
        case kMad:
            scale *= literal(reg == 0 ? 1 : 0);
            offset = literal(2);
            break;
        default:
            break;
        }
        Affine a{base.file, base.index, base.swizzle[lane], scale, offset};
        if (base.file == ir::File::kTemp) {
            // In terms of what the temporary was computed from, where float arithmetic computes that alike.
            if (const Affine* inner = Find({base.index, base.swizzle[lane]})) {
                const Affine& x = *inner;
                const bool scaled = FoldableProduct(x.scale, scale) && (x.offset == 0 || scale == 1);
                if (scaled && !Cancels(scale * x.offset, offset)) {
                    a = {x.file, x.index, x.lane, scale * x.scale, scale * x.offset + offset};
                }
            }
        }
        if (!(a.file == ir::File::kTemp &&
              a.index == i.index)) { // a register in terms of itself says nothing
            Set({i.index, static_cast<int>(lane)}, a);
        }
    }
}

std::optional<AffineLanes::Affine> AffineLanes::Of(const Component& c) const {
    if (c.IsLiteral()) {
        return Affine{ir::File::kLiteral, 0, 0, 0, c.value};
    }
    if (c.IsUndefined() || c.relative >= 0 || c.loopRelative || c.absolute) {
        return std::nullopt;
    }
    Affine a{c.file, c.index, c.lane, 1, 0};
    if (c.file == ir::File::kTemp) {
        if (const Affine* found = Find({c.index, c.lane})) {
            a = *found;
        }
    }
    if (c.negate) {
        a.scale = -a.scale;
        a.offset = -a.offset;
    }
    return a;
}

std::optional<std::vector<Component>>
AffineLanes::Map(Opcode opcode, const std::vector<std::vector<Component>>& spread, int count) {
    // Lane by lane: the result as scale * base + offset, when the operation keeps it so.
    std::vector<Affine> lanes;
    for (int k = 0; k < count; ++k) {
        std::vector<Affine> x;
        for (const auto& operand : spread) {
            const auto a = Of(operand[static_cast<std::size_t>(k)]);
            if (!a) {
                return std::nullopt;
            }
            x.push_back(*a);
        }
        const auto isLiteral = [](const Affine& a) { return a.file == ir::File::kLiteral; };
        const auto sameBase = [](const Affine& a, const Affine& b) {
            return a.file == b.file && a.index == b.index && a.lane == b.lane;
        };
        // Literals combine as Microsoft's compiler combines them ((x + 0.25) + 0.125 is x + 0.375), but
        // where float arithmetic would compute something else: (x + 3e6) - 3e6 is not x, nor
        // (x * 1e30) * 1e30 x times infinity.
        const auto sum = [&](const Affine& a, const Affine& b) -> std::optional<Affine> {
            if (isLiteral(a) && isLiteral(b)) {
                return Affine{a.file, a.index, a.lane, 0, a.offset + b.offset};
            }
            if (!isLiteral(a) && !isLiteral(b) && !sameBase(a, b)) {
                return std::nullopt;
            }
            if (!isLiteral(a) && !isLiteral(b) && a.scale == -b.scale && a.offset == -b.offset) {
                return Affine{ir::File::kLiteral, 0, 0, 0, 0}; // v - v
            }
            const Affine& v = isLiteral(a) ? b : a;
            const float scale = (isLiteral(a) ? 0 : a.scale) + (isLiteral(b) ? 0 : b.scale);
            if (Cancels(a.offset, b.offset) ||
                (!isLiteral(a) && !isLiteral(b) && Cancels(a.scale, b.scale))) {
                return std::nullopt;
            }
            return Affine{v.file, v.index, v.lane, scale, a.offset + b.offset};
        };
        const auto product = [&](const Affine& a, const Affine& b) -> std::optional<Affine> {
            if (isLiteral(a) && isLiteral(b)) {
                return Affine{a.file, a.index, a.lane, 0, a.offset * b.offset};
            }
            if (isLiteral(a) || isLiteral(b)) {
                const Affine& v = isLiteral(a) ? b : a;
                const float by = isLiteral(a) ? a.offset : b.offset;
                if (by == 0) {
                    return Affine{ir::File::kLiteral, 0, 0, 0, 0}; // times zero
                }
                // (x + o) * by is not distributed: x * by + o * by may cancel where the sum did not.
                if (!FoldableProduct(v.scale, by) || v.offset != 0) {
                    return std::nullopt;
                }
                return Affine{v.file, v.index, v.lane, v.scale * by, v.offset * by};
            }
            return std::nullopt;
        };
        // A lane the register drops out of (times zero) is a literal.
        const auto settle = [](std::optional<Affine> a) {
            if (a && a->scale == 0) {
                a->file = ir::File::kLiteral;
            }
            return a;
        };
        std::optional<Affine> r = settle(opcode == kAdd ? sum(x[0], x[1]) : product(x[0], x[1]));
        if (r && opcode == kMad) {
            r = settle(sum(*r, x[2]));
        }
        if (!r) {
            return std::nullopt;
        }
        if (r->scale == 0) {
            r->file = ir::File::kLiteral; // the register drops out: x - x, x * 0
        }
        lanes.push_back(*r);
    }
    // One base register for the lanes that are not literals; worth it only when the operands were not
    // already that register and literals.
    const Affine* base = nullptr;
    bool changed = false;
    for (const Affine& a : lanes) {
        if (a.file == ir::File::kLiteral) {
            changed = true;
            continue;
        }
        if (base != nullptr && (a.file != base->file || a.index != base->index)) {
            return std::nullopt;
        }
        base = &a;
    }
    for (const auto& operand : spread) {
        // An operand of another register, of registers and literals mixed, or of lanes negated and not
        // (float2(s.x, -s.y)) would need gathering.
        bool registers = false, literals = false, negated = false, plain = false;
        for (int k = 0; k < count; ++k) {
            const Component& c = operand[static_cast<std::size_t>(k)];
            registers = registers || c.kind == Component::Kind::kRegister;
            literals = literals || c.IsLiteral();
            negated = negated || (c.kind == Component::Kind::kRegister && c.negate);
            plain = plain || (c.kind == Component::Kind::kRegister && !c.negate);
            changed = changed || (c.kind == Component::Kind::kRegister &&
                                  (base == nullptr || c.file != base->file || c.index != base->index));
        }
        changed = changed || (registers && literals) || (negated && plain);
    }
    // Lanes some instruction has computed already, all in one register: read there.
    int found = -1;
    std::vector<Component> reused(static_cast<std::size_t>(count));
    for (int k = 0; k < count && found != -2; ++k) {
        const Affine& a = lanes[static_cast<std::size_t>(k)];
        if (a.file == ir::File::kLiteral) {
            reused[static_cast<std::size_t>(k)] = Component::Literal(a.offset);
            continue;
        }
        bool hit = false;
        static const std::set<std::pair<int, int>> kNone;
        const auto source = facts_.bySource.find({a.file, a.index});
        const std::set<std::pair<int, int>>& candidates =
            source != facts_.bySource.end() ? source->second : kNone;
        for (const auto& where : candidates) {
            const Affine& known = facts_.lanes.at(where);
            if (known.lane == a.lane && known.scale == a.scale && known.offset == a.offset &&
                (found < 0 || where.first == found)) {
                found = where.first;
                reused[static_cast<std::size_t>(k)] =
                    Component::Register(ir::File::kTemp, where.first, where.second);
                hit = true;
                break;
            }
        }
        found = hit ? found : -2;
    }
    if (found >= 0) {
        return reused;
    }
    if (!changed) {
        return std::nullopt;
    }
    std::vector<Component> out(static_cast<std::size_t>(count));
    bool plain = true;
    for (int k = 0; k < count; ++k) {
        const Affine& a = lanes[static_cast<std::size_t>(k)];
        if (a.file == ir::File::kLiteral) {
            out[static_cast<std::size_t>(k)] = Component::Literal(a.offset);
        } else {
            plain = plain && a.scale == 1 && a.offset == 0;
        }
    }
    if (base == nullptr) {
        return out;
    }
    if (plain) {
        for (int k = 0; k < count; ++k) {
            const Affine& a = lanes[static_cast<std::size_t>(k)];
            if (a.file != ir::File::kLiteral) {
                out[static_cast<std::size_t>(k)] = Component::Register(a.file, a.index, a.lane);
            }
        }
        return out;
    }
    // The lanes as one instruction over the base: Gather's form, the literal lanes included.
    const auto made = EmitLanes(lanes, *base, false);
    if (!made) {
        return std::nullopt;
    }
    const int temporary = *made;
    for (int k = 0; k < count; ++k) {
        if (lanes[static_cast<std::size_t>(k)].file != ir::File::kLiteral) {
            out[static_cast<std::size_t>(k)] = Component::Register(ir::File::kTemp, temporary, k);
        }
    }
    return out;
}

std::optional<int> AffineLanes::Gather(const std::vector<Component>& components) {
    if (components.size() < 2 || components.size() > 4) {
        return std::nullopt;
    }
    std::vector<Affine> lanes;
    bool derived = false;
    for (const Component& c : components) {
        const auto a = Of(c);
        if (!a) {
            return std::nullopt;
        }
        derived = derived || (c.file == ir::File::kTemp && Find({c.index, c.lane}) != nullptr);
        lanes.push_back(*a);
    }
    bool literal = false;
    const Affine* base = nullptr;
    for (const Affine& a : lanes) {
        if (a.file == ir::File::kLiteral) {
            literal = true;
        } else if (base == nullptr) {
            base = &a;
        } else if (a.file != base->file || a.index != base->index) {
            return std::nullopt;
        }
    }
    if (base == nullptr || (!literal && !derived)) {
        return std::nullopt;
    }
    // A computed value may be infinite, where 0 * x is no 0: its literal lanes are written apart, and where
    // the others are its lanes as they stand the gather is plain copies, which the optimiser can merge into
    // what computed them. An input's lanes are taken with literals into one instruction, as Microsoft's
    // compiler does.
    const bool computed = base->file == ir::File::kTemp;
    const bool plain = std::all_of(lanes.begin(), lanes.end(), [](const Affine& a) {
        return a.file == ir::File::kLiteral || (a.scale == 1 && a.offset == 0);
    });
    if (computed && plain && !derived) {
        return std::nullopt;
    }
    return EmitLanes(lanes, *base, computed);
}

std::optional<int> AffineLanes::EmitLanes(const std::vector<Affine>& lanes, const Affine& base,
                                          bool literalsApart) {
    ir::Operand source;
    source.file = base.file;
    source.index = base.index;
    ir::Operand scale, offset;
    scale.file = offset.file = ir::File::kLiteral;
    std::vector<float> values;
    bool anyOffset = false;
    bool inOrder = true; // the lanes read are the lanes written
    for (std::size_t k = 0; k < lanes.size(); ++k) {
        inOrder = inOrder && (lanes[k].file == ir::File::kLiteral ? base.lane : lanes[k].lane) == k;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const Affine& a = lanes[std::min(k, lanes.size() - 1)];
        source.swizzle[k] = a.file == ir::File::kLiteral ? base.lane : a.lane;
        if (k >= lanes.size() && inOrder) {
            source.swizzle[k] = static_cast<unsigned char>(k); // unread: .xyz as .xyzw, which ps_2_0 has
        }
        scale.literal[k] = a.file == ir::File::kLiteral ? 0 : a.scale;
        offset.literal[k] = a.offset;
        anyOffset = anyOffset || a.offset != 0;
        for (float v : {std::fabs(scale.literal[k]), std::fabs(a.offset)}) {
            if (std::find(values.begin(), values.end(), v) == values.end()) {
                values.push_back(v);
            }
        }
    }
    // One def register should hold the literals, and ps_2_0 reads only its few swizzles, and reads its def
    // registers at the lanes that use them (there two vectors of literals take two registers). Two
    // registers are a copy of one more (an instruction reads one constant), which still pays where the
    // lanes would otherwise take three instructions or more: one for each scale and offset among them,
    // one for the literals.
    const bool fewSwizzles = b_.Pixel() && b_.Version().major < 3;
    // Two lanes in another order (uv.yx) the legaliser splits into one instruction a lane, no more than
    // computing them apart.
    if (fewSwizzles && lanes.size() > 2) {
        const auto& w = source.swizzle;
        const bool identity = w[0] == 0 && w[1] == 1 && w[2] == 2 && w[3] == 3;
        const bool replicate = w[0] == w[1] && w[1] == w[2] && w[2] == w[3];
        if (!identity && !replicate) {
            return std::nullopt;
        }
    }
    const auto single = [&](const ir::Operand& o) {
        for (std::size_t k = 1; k < lanes.size(); ++k) {
            if (o.literal[k] != o.literal[0]) {
                return false;
            }
        }
        return true;
    };
    if (values.size() > 4 || (fewSwizzles && anyOffset && !single(scale) && !single(offset))) {
        std::set<std::pair<float, float>> apart;
        bool literal = false;
        for (const Affine& a : lanes) {
            literal = literal || a.file == ir::File::kLiteral;
            if (a.file != ir::File::kLiteral) {
                apart.insert({a.scale, a.offset});
            }
        }
        if (literalsApart || apart.size() + (literal ? 1 : 0) < 3) {
            return std::nullopt;
        }
    }
    const int width = static_cast<int>(lanes.size());
    unsigned literalMask = 0;
    for (std::size_t k = 0; k < lanes.size(); ++k) {
        literalMask |= lanes[k].file == ir::File::kLiteral ? 1u << k : 0u;
    }
    // Every lane of the register as it stands plus an offset is an add (the literal lanes apart, or none).
    bool unscaled = literalsApart || literalMask == 0;
    for (std::size_t k = 0; k < lanes.size(); ++k) {
        unscaled = unscaled && (lanes[k].file == ir::File::kLiteral || lanes[k].scale == 1);
    }
    if (!literalsApart || literalMask == 0) {
        const auto made = unscaled && anyOffset ? b_.Emit(kAdd, width, {source, offset})
                          : anyOffset           ? b_.Emit(kMad, width, {source, scale, offset})
                                                : b_.Emit(kMul, width, {source, scale});
        return made[0].index;
    }
    // A literal lane is written as the literal, not computed through the register.
    const int temporary = b_.NewTemporary();
    const unsigned computed = ((1u << width) - 1) & ~literalMask;
    if (anyOffset && unscaled) {
        b_.EmitInto(temporary, computed, kAdd, {source, offset});
    } else if (anyOffset) {
        b_.EmitInto(temporary, computed, kMad, {source, scale, offset});
    } else {
        b_.EmitInto(temporary, computed, kMul, {source, scale});
    }
    b_.EmitInto(temporary, literalMask, kMov, {offset});
    return temporary;
}

} // namespace vorask::hlsl
