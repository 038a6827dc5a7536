/*
 * Turns arithmetic on values into shader instructions appended to program_.code, spending as few
 * as it can. The arithmetic methods drop trivial operands and hand the rest to Map, which folds
 * literals, tries cheaper forms and otherwise emits one instruction for up to four lanes. Use
 * makes an operand of a list of lanes, and may emit a gather of its own first, so operands are
 * built before the instruction that reads them is appended. computed_ maps keys to temporaries
 * holding results already made, and affine_ is told of what EmitInto writes; both let later calls
 * reuse lanes instead of computing them again.
 */
#include "tools/hlsl/Builder.h"

#include "formats/shader/Operations.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

namespace vorask::hlsl {

using namespace shader;

namespace {

// The sign of a register lane is a modifier that toggles, so negating twice gives the lane back.
// An undefined component passes through unchanged.
Component Negated(Component c) {
    if (c.IsLiteral()) {
        c.value = -c.value;
    } else if (c.kind == Component::Kind::kRegister) {
        c.negate = !c.negate;
    }
    return c;
}

} // namespace

Builder::Builder(shader::Version version, TypeContext& types, Diagnostics& diagnostics)
    : version_(version), types_(types), diagnostics_(diagnostics), affine_(*this) {}

// Reported once for the builder's lifetime; later undefined reads are silent, so one mistake does
// not flood the diagnostics.
void Builder::UseOfUndefined() {
    if (!reportedUndefined_) {
        reportedUndefined_ = true;
        diagnostics_.Report(where_, Diag::kUsedUninitialized,
                            {undefinedName_.empty() ? std::string("?") : undefinedName_});
    }
}

// A type with no components still gets one, so the value can be read as an operand.
Value Builder::Literal(const Type* type, float value) {
    Value v;
    v.type = type;
    v.components.assign(static_cast<std::size_t>(std::max(1, type->Components())), Component::Literal(value));
    return v;
}

Value Builder::Literals(const Type* type, const std::vector<float>& values) {
    Value v;
    v.type = type;
    for (float f : values) {
        v.components.push_back(Component::Literal(f));
    }
    return v;
}

Value Builder::Registers(const Type* type, ir::File file, int index) {
    Value v;
    v.type = type;
    for (int k = 0; k < type->Components(); ++k) {
        v.components.push_back(Component::Register(file, index, k));
    }
    return v;
}

Value Builder::Reshape(const Value& v, const Type* type) {
    Value out;
    out.type = type;
    out.components = Spread(v, std::max(1, type->Components()));
    return out;
}

// Numbers are handed out in sequence and not returned, so a new temporary cannot collide with one
// that computed_ still remembers.
int Builder::NewTemporary() {
    return program_.temporaries++;
}

// Lanes past the end repeat the last component: (1, 2) becomes (1, 2, 2, 2). The list must not be
// empty, since the index is taken from its size less one.
ir::Operand Builder::LiteralOperand(const std::vector<Component>& components) const {
    ir::Operand o;
    o.file = ir::File::kLiteral;
    for (std::size_t lane = 0; lane < 4; ++lane) {
        o.literal[lane] = components[std::min(lane, components.size() - 1)].value;
    }
    return o;
}

// Brings up to four components into lanes 0 and on of one temporary and returns those lanes. The
// cheapest way is tried first: a gather made before, one instruction over a single register, one
// per base register, and last a mov for each place the lanes come from. Each new result is
// remembered under the key, so the same list costs nothing the next time.
std::vector<Component> Builder::Gather(const std::vector<Component>& components) {
    const int count = static_cast<int>(components.size());
    const std::string key = CommonSubexpressions::GatherKey(components);
    int temporary = -1;
    if (const auto found = computed_.Find(key)) {
        temporary = *found;
    } else if (const auto affine = affine_.Gather(components)) {
        temporary = *affine;
        computed_.Remember(key, temporary);
    } else if (const auto bases = GatherByBase(components)) {
        temporary = *bases;
        computed_.Remember(key, temporary);
        computed_.RememberHeld(components, temporary);
    } else {
        temporary = NewTemporary();
        std::vector<bool> done(components.size(), false);
        for (int k = 0; k < count; ++k) {
            if (done[static_cast<std::size_t>(k)]) {
                continue;
            }
            const Component& first = components[static_cast<std::size_t>(k)];
            // The lanes that come from the same place, written by one mov.
            unsigned mask = 0;
            // Lanes the mov does not write keep the first component, so their swizzle still names
            // a lane of the register being read. For (r1.x, r2.y, r1.z) the first mov has mask 5
            // and swizzle xxzx, the second mask 2 and swizzle yyyy.
            std::vector<Component> lanes(4, first);
            for (int j = k; j < count; ++j) {
                const Component& c = components[static_cast<std::size_t>(j)];
                // Literals of different values still share one mov, since a literal operand holds
                // a value for each lane. Register lanes must also agree in sign, because negation
                // applies to the whole operand.
                const bool same = first.IsLiteral()     ? c.IsLiteral()
                                  : first.IsUndefined() ? c.IsUndefined()
                                                        : c.SameRegister(first) && c.negate == first.negate;
                if (same) {
                    mask |= 1u << j;
                    lanes[static_cast<std::size_t>(j)] = c;
                    done[static_cast<std::size_t>(j)] = true;
                }
            }
            ir::Operand source;
            if (first.IsLiteral() || first.IsUndefined()) {
                if (first.IsUndefined()) {
                    UseOfUndefined();
                }
                source = LiteralOperand(lanes);
            } else {
                source.file = first.file;
                source.index = first.index;
                source.negate = first.negate;
                source.absolute = first.absolute;
                source.relative = first.relative;
                source.relativeLane = first.relativeLane;
                source.loopRelative = first.loopRelative;
                for (std::size_t lane = 0; lane < 4; ++lane) {
                    source.swizzle[lane] = lanes[lane].lane;
                }
            }
            ir::Instruction mov;
            mov.opcode = kMov;
            mov.destination = ir::File::kTemp;
            mov.index = temporary;
            mov.mask = mask;
            mov.sources.push_back(source);
            mov.where = where_;
            program_.code.push_back(std::move(mov));
        }
        computed_.Remember(key, temporary);
        computed_.RememberHeld(components, temporary);
    }
    std::vector<Component> out;
    for (int k = 0; k < count; ++k) {
        out.push_back(Component::Register(ir::File::kTemp, temporary, k));
    }
    return out;
}

// Empty means no gain or no way to do it, and is returned before anything is emitted, so the
// caller can fall back to plain movs. For (v1.x, 0.5) outside ps_2, with v1 an input, there are
// two places to read but one base: scale (1, 0) and offset (0, 0.5) make a single mad.
std::optional<int> Builder::GatherByBase(const std::vector<Component>& components) {
    // Lanes by where they come from: the register each reads, or, where a lane is scale * base + offset
    // of another register's lane, that register, so that lanes computed apart from one input (v.x and
    // v.y * 2) are written together by one instruction over it (mul r.xy, v, (1, 2)); literal lanes go
    // with an input's, as scale 0 (as Microsoft's compiler takes them). Worth it only where that takes
    // fewer instructions than a mov for each register read.
    struct Group {
        ir::File file = ir::File::kNone;
        int index = 0;
        unsigned mask = 0;
        bool negate = false; // a register's lanes read negated are a mov of their own
    };
    std::vector<Group> byRegister, byBase;
    std::vector<AffineLanes::Affine> affine(components.size());
    for (std::size_t k = 0; k < components.size(); ++k) {
        const Component& c = components[k];
        const auto a = affine_.Of(c);
        // One lane that is undefined, read by magnitude or reached through an index spoils the
        // whole plan, as it has no fixed base lane to be expressed by.
        if (!a ||
            (!c.IsLiteral() && (c.kind != Component::Kind::kRegister || c.relative >= 0 || c.loopRelative))) {
            return std::nullopt;
        }
        affine[k] = *a;
        const auto add = [&](std::vector<Group>& groups, Group g) {
            auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& h) {
                return h.file == g.file && h.index == g.index && h.negate == g.negate;
            });
            if (same == groups.end()) {
                groups.push_back(g);
                same = groups.end() - 1;
            }
            same->mask |= 1u << k;
        };
        add(byRegister,
            c.IsLiteral() ? Group{ir::File::kLiteral, 0, 0} : Group{c.file, c.index, 0, c.negate});
        // Lanes of opposite sign share a base group, unlike in byRegister, because the sign can go
        // into the scale. Literals all get index 0 and so form one group.
        add(byBase, Group{a->file, a->file == ir::File::kLiteral ? 0 : a->index, 0});
    }
    const bool fewSwizzles = Pixel() && !Model3();
    const auto literals = std::find_if(byBase.begin(), byBase.end(),
                                       [](const Group& g) { return g.file == ir::File::kLiteral; });
    const auto input =
        std::find_if(byBase.begin(), byBase.end(), [](const Group& g) { return g.file == ir::File::kInput; });
    if (!fewSwizzles && literals != byBase.end() && input != byBase.end()) {
        input->mask |= literals->mask;
        byBase.erase(literals);
    }
    // Both lists count instructions, one for each group, so a tie goes to the plain movs.
    if (byBase.size() >= byRegister.size()) {
        return std::nullopt;
    }
    // Each group's instruction, checked before any is written.
    struct Planned {
        unsigned mask;
        Opcode opcode;
        std::vector<ir::Operand> sources;
    };
    std::vector<Planned> planned;
    for (const Group& g : byBase) {
        if (g.file == ir::File::kLiteral) {
            std::vector<Component> lanes(4, Component::Literal(0));
            for (std::size_t k = 0; k < components.size(); ++k) {
                if (g.mask & (1u << k)) {
                    lanes[k] = components[k];
                }
            }
            planned.push_back({g.mask, kMov, {LiteralOperand(lanes)}});
            continue;
        }
        ir::Operand source, scale, offset;
        source.file = g.file;
        source.index = g.index;
        scale.file = offset.file = ir::File::kLiteral;
        bool scaled = false, offsetted = false;
        std::set<float> values;
        // The lowest lane of the group, so mask 6 gives lane 1. Lanes outside the mask copy its
        // swizzle, scale and offset, which adds no further literal values to the operands.
        const auto first = static_cast<std::size_t>(std::countr_zero(g.mask));
        for (std::size_t k = 0; k < 4; ++k) {
            const bool in = (g.mask & (1u << k)) != 0;
            const AffineLanes::Affine& a = affine[in ? k : first];
            const bool literal = a.file == ir::File::kLiteral;
            source.swizzle[k] = literal ? affine[first].lane : a.lane;
            // A literal lane is computed as 0 * base + value, so whichever base lane it reads does
            // not matter.
            scale.literal[k] = literal ? 0 : a.scale;
            offset.literal[k] = a.offset;
            if (in) {
                scaled = scaled || scale.literal[k] != 1;
                offsetted = offsetted || a.offset != 0;
                // Magnitudes are collected, so 2 and -2 count once. Scales (1, 2) with offsets (0,
                // 3) give 0, 1, 2 and 3, which is still accepted below; a fifth distinct magnitude
                // is not.
                values.insert(std::fabs(scale.literal[k]));
                values.insert(std::fabs(a.offset));
                // ps_2_0 reads a register's lanes where they lie.
                if (fewSwizzles && !literal && a.lane != k) {
                    return std::nullopt;
                }
            }
        }
        if (scaled && offsetted && (fewSwizzles || values.size() > 4)) {
            return std::nullopt; // two literal registers: no fewer instructions than the movs
        }
        // The cheapest opcode that covers the group: mad needs both a scale other than 1 and an
        // offset other than 0 somewhere in it, and with neither a mov is enough.
        planned.push_back(scaled && offsetted ? Planned{g.mask, kMad, {source, scale, offset}}
                          : offsetted         ? Planned{g.mask, kAdd, {source, offset}}
                          : scaled            ? Planned{g.mask, kMul, {source, scale}}
                                              : Planned{g.mask, kMov, {source}});
    }
    const int temporary = NewTemporary();
    // The groups' masks are disjoint, since each component belongs to one group, so these writes
    // fill one temporary without overwriting each other.
    for (Planned& p : planned) {
        EmitInto(temporary, p.mask, p.opcode, std::move(p.sources));
    }
    return temporary;
}

// Makes one operand of one to four components, emitting a gather when no single register read can
// supply them. It calls itself again on the gathered lanes, which lie in one temporary with one
// sign and so take the direct path. The list must not be empty.
ir::Operand Builder::Use(const std::vector<Component>& components) {
    bool literal = true;
    for (const Component& c : components) {
        if (c.IsUndefined()) {
            UseOfUndefined();
        }
        // An undefined component counts as a literal here: it has been reported, and its stored
        // value stands in for it.
        literal = literal && c.kind != Component::Kind::kRegister;
    }
    if (literal) {
        return LiteralOperand(components);
    }
    const Component& first = components[0];
    // One operand has one file, index, sign and set of modifiers; just the lane may differ between
    // components.
    bool oneRegister = first.kind == Component::Kind::kRegister;
    for (const Component& c : components) {
        oneRegister = oneRegister && c.SameRegister(first) && c.negate == first.negate;
    }
    if (!oneRegister) {
        // Lanes of several registers all negated: gathered as they are, the operand negates them (the
        // gathering movs then merge into the instructions that computed the lanes).
        bool negated = true;
        for (const Component& c : components) {
            negated = negated && c.kind == Component::Kind::kRegister && c.negate && !c.absolute;
        }
        if (const auto held = computed_.Held(components)) {
            return Use(*held); // a gather made for another read holds them all
        }
        // (-r1.x, -r2.y) gathers r1.x and r2.y into, say, r3 and reads -r3. The plain list is also
        // looked up first, as it may be held already where the negated one is not.
        if (negated) {
            std::vector<Component> plain = components;
            for (Component& c : plain) {
                c.negate = false;
            }
            const auto held = computed_.Held(plain);
            ir::Operand o = Use(held ? *held : Gather(plain));
            o.negate = true;
            return o;
        }
        return Use(Gather(components));
    }
    ir::Operand o;
    o.file = first.file;
    o.index = first.index;
    o.negate = first.negate;
    o.absolute = first.absolute;
    o.relative = first.relative;
    o.relativeLane = first.relativeLane;
    o.loopRelative = first.loopRelative;
    // The last component's lane is repeated, so two components y, z read as yzzz.
    for (std::size_t lane = 0; lane < 4; ++lane) {
        o.swizzle[lane] = components[std::min(lane, components.size() - 1)].lane;
    }
    return o;
}

// Computes into lanes 0 to width - 1 of a fresh temporary, so width 3 gives mask 7. When the same
// opcode, control, width, saturation and sources were emitted before, that temporary is returned
// and nothing is added. Instructions with effects must go through EmitEffect instead, as a repeat
// here would be dropped.
std::vector<Component> Builder::Emit(Opcode opcode, int width, std::vector<ir::Operand> sources,
                                     unsigned control, bool saturate) {
    // The key is taken before the sources are moved into the instruction, after which they would
    // be empty.
    const std::string key = CommonSubexpressions::InstructionKey(
        "", opcode, control, static_cast<unsigned>(width), saturate, sources);
    int temporary;
    if (const auto found = computed_.Find(key)) {
        temporary = *found;
    } else {
        temporary = NewTemporary();
        EmitInto(temporary, (1u << width) - 1, opcode, std::move(sources), control, saturate);
        computed_.Remember(key, temporary);
    }
    std::vector<Component> out;
    for (int k = 0; k < width; ++k) {
        out.push_back(Component::Register(ir::File::kTemp, temporary, k));
    }
    return out;
}

// Appends without looking for an earlier equal instruction, for callers that fill one temporary by
// several writes with different masks or do their own lookup.
void Builder::EmitInto(int temporary, unsigned mask, Opcode opcode, std::vector<ir::Operand> sources,
                       unsigned control, bool saturate) {
    ir::Instruction i;
    i.opcode = opcode;
    i.control = control;
    i.destination = ir::File::kTemp;
    i.index = temporary;
    i.mask = mask;
    i.saturate = saturate;
    i.sources = std::move(sources);
    i.where = where_;
    // Noted while the instruction is still whole; the next line moves it away.
    affine_.Note(i);
    program_.code.push_back(std::move(i));
}

// Example: (r1.y, r1.z) * (2, 3) has lanes 1 and 2, so the mask is 6, the literals move to lanes 1
// and 2, and the result is read back as the y and z of the new temporary. Empty sends the caller
// on to the general path.
std::optional<std::vector<Component>> Builder::MapInPlace(Opcode opcode,
                                                          const std::vector<std::vector<Component>>& spread,
                                                          int count, bool saturate) {
    // ps_2_0 swizzles little: per-lane arithmetic on lanes its swizzles cannot bring into place is done in
    // the lanes they are in, as Microsoft's compiler does, and read from there.
    if (!Pixel() || version_.major >= 3 || !ir::PerLane(opcode) || count < 2) {
        return std::nullopt;
    }
    std::vector<int> lanes;
    for (const auto& operand : spread) {
        const Component& first = operand[0];
        // An operand is either wholly literal or wholly one register's lanes. A mix would need a
        // gather, which is what this form is meant to avoid.
        if (first.IsLiteral()) {
            for (const Component& c : operand) {
                if (!c.IsLiteral()) {
                    return std::nullopt;
                }
            }
            continue;
        }
        std::vector<int> these;
        for (const Component& c : operand) {
            if (!c.SameRegister(first) || c.negate != first.negate || c.relative >= 0) {
                return std::nullopt;
            }
            these.push_back(c.lane);
        }
        // All register operands must read the same lanes in the same order, since one write mask
        // serves them all.
        if (!lanes.empty() && these != lanes) {
            return std::nullopt;
        }
        lanes = these;
    }
    if (lanes.empty()) {
        return std::nullopt;
    }
    unsigned mask = 0;
    bool identity = true;
    for (int k = 0; k < count; ++k) {
        const int lane = lanes[static_cast<std::size_t>(k)];
        if (mask & (1u << lane)) {
            return std::nullopt; // a lane read twice: a replicate or a pattern, which Use can do
        }
        mask |= 1u << lane;
        identity = identity && lane == k;
    }
    // The lanes lie in place already, so the general path does this without any swizzle.
    if (identity) {
        return std::nullopt;
    }
    std::vector<ir::Operand> sources;
    for (const auto& operand : spread) {
        // The swizzle keeps its default: each lane is computed where it lies, and just the
        // literals have to be moved to match. Literal lanes outside the mask are not written and
        // need no value.
        ir::Operand o;
        if (operand[0].IsLiteral()) {
            o.file = ir::File::kLiteral;
            for (int k = 0; k < count; ++k) {
                o.literal[static_cast<std::size_t>(lanes[static_cast<std::size_t>(k)])] =
                    operand[static_cast<std::size_t>(k)].value;
            }
        } else {
            const Component& first = operand[0];
            o.file = first.file;
            o.index = first.index;
            o.negate = first.negate;
            o.absolute = first.absolute;
        }
        sources.push_back(o);
    }
    // The key carries the tag and the mask, where Emit's has no tag and a width, so results lying
    // in different lanes are not taken for one another.
    const std::string key =
        CommonSubexpressions::InstructionKey("inplace", opcode, 0, mask, saturate, sources);
    int temporary;
    if (const auto found = computed_.Find(key)) {
        temporary = *found;
    } else {
        temporary = NewTemporary();
        EmitInto(temporary, mask, opcode, std::move(sources), 0, saturate);
        computed_.Remember(key, temporary);
    }
    std::vector<Component> out;
    for (int k = 0; k < count; ++k) {
        out.push_back(Component::Register(ir::File::kTemp, temporary, lanes[static_cast<std::size_t>(k)]));
    }
    return out;
}

// One instruction serves both results of the same angle. The key leaves the mask out, so a request
// for mask 1 after one for mask 2 finds the earlier instruction and widens its mask to 3. Should
// no such instruction be found in the code, a new one is emitted.
int Builder::SinCos(std::vector<ir::Operand> sources, unsigned mask) {
    const std::string key = CommonSubexpressions::InstructionKey("sincos", kSinCos, 0, 0, false, sources);
    if (const auto found = computed_.Find(key)) {
        // Searched from the end, because the instruction wanted is the latest sincos into that
        // temporary.
        for (auto it = program_.code.rbegin(); it != program_.code.rend(); ++it) {
            if (it->opcode == kSinCos && it->destination == ir::File::kTemp && it->index == *found) {
                it->mask |= mask;
                return *found;
            }
        }
    }
    const int temporary = NewTemporary();
    EmitInto(temporary, mask, kSinCos, std::move(sources));
    computed_.Remember(key, temporary);
    return temporary;
}

// No destination is set and no key is looked up or remembered, so each call appends an instruction
// even when an equal one exists.
void Builder::EmitEffect(Opcode opcode, std::vector<ir::Operand> sources, unsigned control) {
    ir::Instruction i;
    i.opcode = opcode;
    i.control = control;
    i.sources = std::move(sources);
    i.where = where_;
    program_.code.push_back(std::move(i));
}

void Builder::EmitOutput(int output, unsigned mask, const std::vector<Component>& components) {
    ir::Instruction i;
    i.opcode = kMov;
    i.destination = ir::File::kOutput;
    i.index = output;
    i.mask = mask;
    // The operand's lanes are the output's: lane k of the register reads components[k].
    std::vector<Component> lanes(4, components.empty() ? Component::Literal(0) : components[0]);
    for (std::size_t k = 0; k < components.size() && k < 4; ++k) {
        lanes[k] = components[k];
    }
    i.where = where_;
    // Where the lanes lie in several registers, each register's lanes are written by a mov of their own,
    // from a gather's temporary where one holds two or more of them (ps_2_0 writes a colour whole).
    if (!(Pixel() && !Model3()) && !computed_.Held(lanes)) {
        std::vector<Component> located = lanes;
        bool fromHeld = false;
        for (std::size_t k = 0; k < 4; ++k) {
            // Counts the written lanes whose held copy lies in the same temporary as this lane's.
            // With a count of one, reading the copy would save no mov, so the lane is left where
            // it is.
            const auto held = computed_.Held({lanes[k]});
            int together = 0;
            for (std::size_t j = 0; held && j < 4; ++j) {
                const auto other = computed_.Held({lanes[j]});
                together += (mask & (1u << j)) && other && (*other)[0].index == (*held)[0].index;
            }
            if (held && together >= 2) {
                located[k] = (*held)[0];
                fromHeld = fromHeld || (mask & (1u << k)) != 0;
            }
        }
        // With lanes 0 and 1 held in r7 and lanes 2 and 3 read from c0, a full mask becomes two
        // movs, mask 3 from r7 and mask 12 from c0. Where no written lane is taken from a held
        // copy, the loop is skipped and a single mov follows.
        unsigned left = fromHeld ? mask : 0;
        while (left != 0) {
            const std::size_t first = static_cast<std::size_t>(std::countr_zero(left));
            unsigned part = 0;
            std::vector<Component> read(4, located[first]);
            for (std::size_t j = first; j < 4; ++j) {
                const Component& c = located[j];
                const bool same = located[first].IsLiteral()
                                      ? c.IsLiteral()
                                      : c.SameRegister(located[first]) && c.negate == located[first].negate;
                if ((left & (1u << j)) && same) {
                    part |= 1u << j;
                    read[j] = c;
                }
            }
            left &= ~part;
            // The copy carries the opcode, output and location; i has no sources yet at this
            // point, so each piece gets just its own.
            ir::Instruction piece = i;
            piece.mask = part;
            piece.sources.push_back(Use(read));
            program_.code.push_back(std::move(piece));
        }
        if (fromHeld) {
            return;
        }
    }
    i.sources.push_back(Use(lanes));
    program_.code.push_back(std::move(i));
}

// Operands the opcode does not have are passed as 0. At least one value is required, and an empty
// result means the operation does not fold.
std::optional<float> Builder::Fold(Opcode opcode, const std::vector<float>& x) const {
    return LaneResult(opcode, x[0], x.size() > 1 ? x[1] : 0.0f, x.size() > 2 ? x[2] : 0.0f);
}

// Applies a per-lane operation across operands of different widths, each spread to the widest. The
// steps go from free to costly: folding, passing a mov through, rewriting as scale and offset,
// moving a scale out of a product, computing in place, and last gathering and emitting.
Value Builder::Map(Opcode opcode, const std::vector<Value>& operands, bool saturate) {
    int count = 1;
    for (const Value& v : operands) {
        count = std::max(count, v.Size());
    }
    Value result;
    result.type = operands[0].Size() == count ? operands[0].type : operands.back().type;
    // Among operands as wide as the result, the last one gives its type.
    for (const Value& v : operands) {
        if (v.Size() == count) {
            result.type = v.type;
        }
    }
    std::vector<std::vector<Component>> spread;
    for (const Value& v : operands) {
        spread.push_back(Spread(v, count));
    }
    const auto clamp = [&](float f) { return saturate ? std::clamp(f, 0.0f, 1.0f) : f; };
    // Literal lanes fold; the rest is computed four lanes at a time.
    bool allLiteral = true;
    for (const auto& s : spread) {
        for (const Component& c : s) {
            allLiteral = allLiteral && c.IsLiteral();
        }
    }
    if (allLiteral) {
        for (int k = 0; k < count; ++k) {
            std::vector<float> lanes;
            for (const auto& s : spread) {
                lanes.push_back(s[static_cast<std::size_t>(k)].value);
            }
            const auto folded = Fold(opcode, lanes);
            // One lane that does not fold abandons folding for the whole operation, and the lanes
            // folded so far are cleared below, so that the result is not built twice.
            if (!folded) {
                allLiteral = false;
                break;
            }
            result.components.push_back(Component::Literal(clamp(*folded)));
        }
        if (allLiteral) {
            return result;
        }
        result.components.clear();
    }
    // A plain mov needs no instruction: the result simply names the lanes of its operand.
    if (opcode == kMov && !saturate) {
        result.components = spread[0];
        return result;
    }
    // Saturation rules these forms out, because a clamped lane is no longer scale * base + offset:
    // 2 * x with x = 0.75 gives 1, not 1.5.
    if (!saturate && count <= 4 && (opcode == kAdd || opcode == kMul || opcode == kMad)) {
        if (auto affine = affine_.Map(opcode, spread, count)) {
            result.components = std::move(*affine);
            return result;
        }
    }
    if (!saturate && count <= 4 && opcode == kMul) {
        if (auto moved = MultiplyScaledOut(spread, count)) {
            result.components = std::move(*moved);
            return result;
        }
    }
    if (count <= 4) {
        if (auto placed = MapInPlace(opcode, spread, count, saturate)) {
            result.components = std::move(*placed);
            return result;
        }
    }
    // More than four lanes (a matrix, an array's worth): four at a time, each instruction's lanes those of
    // one register of an operand where the operands lie in registers (a column-major matrix's columns), so
    // that none has to be gathered first.
    result.components.resize(static_cast<std::size_t>(count));
    for (const std::vector<int>& group : WideGroups(spread, count)) {
        std::vector<ir::Operand> sources;
        for (const auto& s : spread) {
            std::vector<Component> lanes;
            for (const int k : group) {
                lanes.push_back(s[static_cast<std::size_t>(k)]);
            }
            sources.push_back(Use(lanes));
        }
        const auto out = Emit(opcode, static_cast<int>(group.size()), std::move(sources), 0, saturate);
        for (std::size_t g = 0; g < group.size(); ++g) {
            result.components[static_cast<std::size_t>(group[g])] = out[g];
        }
    }
    return result;
}

// Splits the lane numbers into groups of at most four, one instruction each. For nine lanes read
// as c0.x, c1.x, c2.x, c0.y and so on, the groups are (0, 3, 6), (1, 4, 7) and (2, 5, 8), so that
// operand needs no gather.
std::vector<std::vector<int>> Builder::WideGroups(const std::vector<std::vector<Component>>& spread,
                                                  int count) {
    // Each operand's registers: the lanes it reads from one register go together, up to four; the operand
    // that needs the fewest instructions so decides, in order of its registers' first lanes.
    std::vector<std::vector<int>> best;
    for (const auto& s : spread) {
        std::vector<std::vector<int>> groups;
        std::vector<const Component*> keys;
        bool inRegisters = true;
        for (int k = 0; k < count && inRegisters; ++k) {
            const Component& c = s[static_cast<std::size_t>(k)];
            inRegisters = c.kind == Component::Kind::kRegister;
            std::size_t g = 0;
            // A full group is passed over, so a register read by more than four lanes, such as a
            // scalar spread over a matrix, opens another group.
            while (g < groups.size() && !(keys[g]->SameRegister(c) && groups[g].size() < 4)) {
                ++g;
            }
            if (g == groups.size()) {
                groups.emplace_back();
                keys.push_back(&c);
            }
            groups[g].push_back(k);
        }
        // An operand holding a literal or undefined lane has no say, as it offers no registers to
        // group by. On a tie the earlier operand's grouping stays.
        if (inRegisters && (best.empty() || groups.size() < best.size())) {
            best = std::move(groups);
        }
    }
    // Groups by register are kept only if they cost no more instructions than consecutive fours.
    // Four lanes from two registers would make two groups against (4 + 3) / 4 = 1, so they become
    // the single group (0, 1, 2, 3).
    if (best.empty() || best.size() > static_cast<std::size_t>((count + 3) / 4)) {
        best.clear();
        for (int start = 0; start < count; start += 4) {
            best.emplace_back();
            for (int k = start; k < std::min(count, start + 4); ++k) {
                best.back().push_back(k);
            }
        }
    }
    return best;
}

// Example: (r1.x * 3) * c0.x first computes r1.x * c0.x and then multiplies that by 3. All lanes
// must fit, or nothing is emitted and the result is empty.
std::optional<std::vector<Component>>
Builder::MultiplyScaledOut(const std::vector<std::vector<Component>>& spread, int count) {
    // (s * x) * y as s * (x * y) where y is a uniform, as Microsoft's compiler computes a literal's product
    // with a constant: x * y is then the same for every s (a loop's counter unrolled, a blur's offsets), and
    // s goes into what reads the product. A scaled uniform times a register is so too: the uniform's
    // scaling would first need a copy, two constants being one instruction's limit.
    for (std::size_t side = 0; side < 2; ++side) {
        const std::vector<Component>& scaled = spread[side];
        const std::vector<Component>& other = spread[1 - side];
        Value base, by, scales;
        base.type = by.type = scales.type = types_.Vector(Base::kFloat, count);
        bool worth = false;
        bool fits = true;
        for (int k = 0; k < count && fits; ++k) {
            const auto lane = static_cast<std::size_t>(k);
            const auto a = affine_.Of(scaled[lane]);
            // An offset would break the rewrite: (2 * x + 1) * y is not 2 * (x * y). In each lane
            // at least one of the two factors must be a constant register.
            fits = a && a->offset == 0 && a->scale != 0 && other[lane].kind == Component::Kind::kRegister &&
                   (other[lane].file == ir::File::kConst || a->file == ir::File::kConst);
            if (fits) {
                // This also ends the recursion: the inner Map may come back here, and plain
                // registers, whose scale is 1, would otherwise be rewritten again without end.
                worth = worth || std::fabs(a->scale) != 1; // a sign is the operand's modifier
                base.components.push_back(Component::Register(a->file, a->index, a->lane));
                by.components.push_back(other[lane]);
                scales.components.push_back(Component::Literal(a->scale));
            }
        }
        if (fits && worth) {
            return Map(kMul, {Map(kMul, {base, by}), scales}).components;
        }
    }
    return std::nullopt;
}

// For opcodes that compute one lane at a time, such as rcp: literal lanes fold and each distinct
// other component gets an instruction of its own.
Value Builder::MapScalar(Opcode opcode, const Value& a) {
    Value result;
    result.type = a.type;
    std::vector<std::size_t> computed;
    for (std::size_t k = 0; k < a.components.size(); ++k) {
        const Component& c = a.components[k];
        if (c.IsLiteral()) {
            // The result of Fold is read without a test, so the opcode must be one that folds for
            // the literals passed.
            result.components.push_back(Component::Literal(*Fold(opcode, {c.value})));
        } else {
            // A placeholder keeps the result's indices in step with the operand's until the
            // computed lanes are filled in.
            result.components.emplace_back();
            computed.push_back(k);
        }
    }
    if (computed.empty()) {
        return result;
    }
    // A lone component goes through Emit, which can find an earlier equal result; the writes
    // below, sharing a temporary, do not look for one.
    if (computed.size() == 1) {
        const std::size_t k = computed[0];
        result.components[k] = Emit(opcode, 1, {Use({a.components[k]})})[0];
        return result;
    }
    // Several components: each one a lane of a temporary (four a temporary), so the result reads as
    // vectors; a component that is another's again (a scalar spread over a matrix) is computed once.
    int temporary = -1;
    int lane = 0;
    std::vector<std::pair<Component, Component>> done; // a source component and its result
    for (const std::size_t k : computed) {
        const Component& c = a.components[k];
        const auto same = std::find_if(done.begin(), done.end(), [&](const auto& d) { return d.first == c; });
        if (same != done.end()) {
            result.components[k] = same->second;
            continue;
        }
        // Six distinct components fill all four lanes of one temporary and two of the next.
        // Repeated components take no lane, as they were answered above.
        if (temporary < 0 || lane == 4) {
            temporary = NewTemporary();
            lane = 0;
        }
        EmitInto(temporary, 1u << lane, opcode, {Use({c})});
        result.components[k] = Component::Register(ir::File::kTemp, temporary, lane++);
        done.emplace_back(c, result.components[k]);
    }
    return result;
}

// Costs no instruction: the sign goes into literals and operand modifiers.
Value Builder::Negate(const Value& a) {
    Value out = a;
    for (Component& c : out.components) {
        c = Negated(c);
    }
    return out;
}

Value Builder::Add(const Value& a, const Value& b) {
    // The zero is dropped only if the operand kept is at least as wide. A scalar plus a zero
    // float3 has to become three components, which returning the scalar would not give.
    if (IsLiteral(b, 0) && b.Size() <= a.Size()) {
        return a;
    }
    if (IsLiteral(a, 0) && a.Size() <= b.Size()) {
        return b;
    }
    return Map(kAdd, {a, b});
}

Value Builder::Subtract(const Value& a, const Value& b) {
    return Add(a, Negate(b));
}

Value Builder::Multiply(const Value& a, const Value& b) {
    if (IsLiteral(b, 1) && b.Size() <= a.Size()) {
        return a;
    }
    if (IsLiteral(a, 1) && a.Size() <= b.Size()) {
        return b;
    }
    if (IsLiteral(b, -1) && b.Size() <= a.Size()) {
        return Negate(a);
    }
    if (IsLiteral(a, -1) && a.Size() <= b.Size()) {
        return Negate(b);
    }
    // The product is 0 whatever the other operand holds, so its lanes are not read at all. The
    // type comes from the wider operand, a on a tie.
    if ((IsLiteral(a, 0) || IsLiteral(b, 0))) {
        return Literal(a.Size() >= b.Size() ? a.type : b.type, 0);
    }
    return Map(kMul, {a, b});
}

// Trivial operands are taken out first, so a mad is requested only when the addend is not
// literally 0 and neither factor is literally 0 or 1. Otherwise the work goes to Multiply or Add,
// with their own shortcuts.
Value Builder::MultiplyAdd(const Value& a, const Value& b, const Value& c) {
    if (IsLiteral(c, 0)) {
        return Multiply(a, b);
    }
    if (IsLiteral(a, 0) || IsLiteral(b, 0)) {
        return c;
    }
    if (IsLiteral(a, 1)) {
        return Add(b, c);
    }
    if (IsLiteral(b, 1)) {
        return Add(a, c);
    }
    return Map(kMad, {a, b, c});
}

// Division becomes a product with the reciprocal: x / 4 is x * 0.25 with no rcp. A divisor with
// any lane not literal goes through MapScalar, which still folds its literal lanes.
Value Builder::Divide(const Value& a, const Value& b) {
    if (AllLiteral(b)) {
        Value reciprocal = b;
        for (Component& c : reciprocal.components) {
            c.value = 1 / c.value;
        }
        return Multiply(a, reciprocal);
    }
    return Multiply(a, MapScalar(kRcp, b));
}

// Writes one dot product to each lane of a single temporary, so that three pairs of four
// components give dp4 into x, y and z and the result reads as one vector. There may be at most
// four pairs, and all must have the width of the first, which picks the opcode.
std::vector<Component>
Builder::DotLanes(const std::vector<std::pair<std::vector<Component>, std::vector<Component>>>& pairs) {
    const Opcode opcode = pairs[0].first.size() == 3 ? kDp3 : kDp4;
    std::vector<std::vector<ir::Operand>> sources;
    std::vector<ir::Operand> all;
    // All operands are made before the temporary is written, since Use may emit gathers, and the
    // key needs every source to recognise the same set of products.
    for (const auto& [left, right] : pairs) {
        sources.push_back({Use(left), Use(right)});
        all.insert(all.end(), sources.back().begin(), sources.back().end());
    }
    const std::string key = CommonSubexpressions::InstructionKey(
        "dotlanes", opcode, 0, static_cast<unsigned>(pairs.size()), false, all);
    int temporary;
    if (const auto found = computed_.Find(key)) {
        temporary = *found;
    } else {
        temporary = NewTemporary();
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            EmitInto(temporary, 1u << k, opcode, sources[k]);
        }
        computed_.Remember(key, temporary);
    }
    std::vector<Component> out;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        out.push_back(Component::Register(ir::File::kTemp, temporary, static_cast<int>(k)));
    }
    return out;
}

// True is a proof, false just means unknown. For a temporary the proof comes from the latest
// instruction that wrote the lane, found by walking the code backwards.
bool Builder::NonNegative(const Component& c) const {
    if (c.IsLiteral()) {
        return c.value >= 0;
    }
    // Tested before the magnitude modifier, because a negated magnitude is zero or less.
    if (c.kind != Component::Kind::kRegister || c.negate) {
        return false;
    }
    if (c.absolute) {
        return true;
    }
    if (c.file != ir::File::kTemp || c.relative >= 0) {
        return false;
    }
    for (auto i = program_.code.rbegin(); i != program_.code.rend(); ++i) {
        if (ir::IsFlow(i->opcode)) {
            return false; // written in a kept block, perhaps: nothing is claimed
        }
        // The mask is checked too, as different lanes of one temporary can be written by different
        // instructions.
        if (i->destination != ir::File::kTemp || i->index != c.index || !(i->mask & (1u << c.lane))) {
            continue;
        }
        if (i->saturate || i->opcode == kPow || i->opcode == kExp || i->opcode == kFrc || i->opcode == kRsq) {
            return true;
        }
        // x * x, or a dot product of a vector with itself.
        const bool square = (i->opcode == kMul || i->opcode == kDp3 || i->opcode == kDp4) &&
                            i->sources.size() == 2 && i->sources[0].file == i->sources[1].file &&
                            i->sources[0].index == i->sources[1].index &&
                            i->sources[0].swizzle == i->sources[1].swizzle &&
                            i->sources[0].negate == i->sources[1].negate && i->sources[0].relative < 0 &&
                            i->sources[1].relative < 0 && i->sources[0].file != ir::File::kLiteral;
        return square;
    }
    return false;
}

// Picks the cheapest form by width: a product for one component, dp2add or a mul and mad for two,
// dp3 or dp4 beyond. The result is a scalar of a's base type where a is numeric, else float.
Value Builder::Dot(const Value& a, const Value& b) {
    const int n = std::max(a.Size(), b.Size());
    const Type* scalar =
        types_.Scalar(a.type != nullptr && a.type->IsNumeric() ? a.type->base : Base::kFloat);
    Value x = a, y = b;
    x.components = Spread(a, n);
    y.components = Spread(b, n);
    // Going through Multiply gives a one-component dot the shortcuts for literal 0, 1 and -1.
    if (n == 1) {
        Value product = Multiply(x, y);
        product.type = scalar;
        return product;
    }
    if (AllLiteral(x) && AllLiteral(y)) {
        float sum = 0;
        for (int k = 0; k < n; ++k) {
            sum += x.components[static_cast<std::size_t>(k)].value *
                   y.components[static_cast<std::size_t>(k)].value;
        }
        return Literal(scalar, sum);
    }
    Value result;
    result.type = scalar;
    if (n == 2) {
        // dp2add takes a third operand to add, here a literal 0. It is a pixel shader instruction,
        // so vertex shaders compute x0 * y0 first and then x1 * y1 plus that.
        if (Pixel()) {
            result.components =
                Emit(kDp2Add, 1, {Use(x.components), Use(y.components), Use({Component::Literal(0)})});
            return result;
        }
        Value first, second;
        first.type = second.type = scalar;
        first.components = {x.components[0]};
        second.components = {y.components[0]};
        Value p = Multiply(first, second);
        first.components = {x.components[1]};
        second.components = {y.components[1]};
        result = MultiplyAdd(first, second, p);
        result.type = scalar;
        return result;
    }
    result.components = Emit(n == 3 ? kDp3 : kDp4, 1, {Use(x.components), Use(y.components)});
    return result;
}

// Pixel shaders and model 3 clamp through the saturate modifier on a mov. Elsewhere it takes a max
// with 0 and then a min with 1: -0.5 becomes 0 and 1.5 becomes 1.
Value Builder::Saturate(const Value& a) {
    if (Pixel() || Model3()) {
        return Map(kMov, {a}, true);
    }
    return Map(kMin, {Map(kMax, {a, Literal(a.type, 0)}), Literal(a.type, 1)});
}

// A comparison is sent through abs as well, so that what comes out is an ordinary computed value
// rather than a modified copy of the comparison.
Value Builder::Absolute(const Value& a) {
    // Model 3 reads a magnitude through the _abs source modifier; model 2 computes it with abs.
    if (version_.major < 3 || a.comparison) {
        return Map(kAbs, {a});
    }
    Value out = a;
    for (Component& c : out.components) {
        if (c.IsLiteral()) {
            c.value = std::fabs(c.value);
        } else if (c.kind == Component::Kind::kRegister && c.relative < 0 && !c.loopRelative) {
            c.absolute = true;
            // The magnitude of -x is that of x, so the sign is dropped; left set, it would be
            // applied after the magnitude and make the result negative.
            c.negate = false;
        } else {
            // One lane that cannot take the modifier sends the whole value through abs. The
            // untouched a is passed, not out, whose earlier lanes have been changed already.
            return Map(kAbs, {a});
        }
    }
    return out;
}

// frc gives the distance above the next lower whole number, so this rounds down for negatives too:
// 2.75 - 0.75 is 2, and -1.25 - 0.75 is -2.
Value Builder::Floor(const Value& a) {
    return Subtract(a, Map(kFrc, {a}));
}

// Rounds towards zero by taking the floor and adding 1 where the value is negative and not whole.
Value Builder::Truncate(const Value& a) {
    if (AllLiteral(a)) {
        Value out = a;
        for (Component& c : out.components) {
            c.value = std::trunc(c.value);
        }
        return out;
    }
    const Value fraction = Map(kFrc, {a});
    const Value floor = Subtract(a, fraction);
    if (Pixel()) {
        // x >= 0: its floor; below 0: the floor plus one where a fraction was taken off.
        const Value up = Map(kCmp, {Negate(fraction), Literal(a.type, 0), Literal(a.type, 1)});
        return Map(kCmp, {a, floor, Add(floor, up)});
    }
    // slt gives 1 or 0, so the product of the two tests is 1 just where both hold. For -1.25 this
    // is 1 * 1 - 2 = -1; for 2.75 the first test is 0 and the floor, 2, is left alone.
    const Value negative = Map(kSlt, {a, Negate(a)});
    const Value fractional = Map(kSlt, {Negate(fraction), fraction});
    return MultiplyAdd(negative, fractional, floor);
}

} // namespace vorask::hlsl
