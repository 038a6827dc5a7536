#include "tools/hlsl/Builder.h"

#include "formats/shader/Operations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vorask::hlsl {

using namespace shader;

namespace {

std::string Key(const ir::Operand& o) {
    std::string key = std::to_string(static_cast<int>(o.file)) + ":" + std::to_string(o.index) + ":";
    for (unsigned char s : o.swizzle) {
        key += static_cast<char>('0' + s);
    }
    key += o.negate ? "-" : "+";
    key += o.absolute ? "a" : "";
    if (o.file == ir::File::kLiteral) {
        for (float f : o.literal) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            key += "," + std::to_string(bits);
        }
    }
    if (o.relative >= 0) {
        key += "[" + std::to_string(o.relative) + "." + std::to_string(o.relativeLane) + "]";
    }
    if (o.loopRelative) {
        key += "[aL]";
    }
    return key;
}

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
    : version_(version), types_(types), diagnostics_(diagnostics) {}

void Builder::UseOfUndefined() {
    if (!reportedUndefined_) {
        reportedUndefined_ = true;
        diagnostics_.Report(where_, Diag::kUsedUninitialized,
                            {undefinedName_.empty() ? std::string("?") : undefinedName_});
    }
}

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

int Builder::NewTemporary() {
    return program_.temporaries++;
}

ir::Operand Builder::LiteralOperand(const std::vector<Component>& components) const {
    ir::Operand o;
    o.file = ir::File::kLiteral;
    for (std::size_t lane = 0; lane < 4; ++lane) {
        o.literal[lane] = components[std::min(lane, components.size() - 1)].value;
    }
    return o;
}

std::vector<Component> Builder::Gather(const std::vector<Component>& components) {
    const int count = static_cast<int>(components.size());
    std::string key = "gather";
    for (const Component& c : components) {
        key += "|" + std::to_string(static_cast<int>(c.kind)) + ":" +
               std::to_string(static_cast<int>(c.file)) + ":" + std::to_string(c.index) + ":" +
               std::to_string(c.lane) + (c.negate ? "-" : "+") + (c.absolute ? "a" : "") +
               std::to_string(c.value) + ":" + std::to_string(c.relative) + ":" +
               std::to_string(c.relativeLane) + (c.loopRelative ? "L" : "");
    }
    int temporary = -1;
    if (auto found = computed_.find(key); found != computed_.end()) {
        temporary = found->second;
    } else if (const auto affine = GatherAffine(components)) {
        temporary = *affine;
        computed_[key] = temporary;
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
            std::vector<Component> lanes(4, first);
            for (int j = k; j < count; ++j) {
                const Component& c = components[static_cast<std::size_t>(j)];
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
        computed_[key] = temporary;
    }
    std::vector<Component> out;
    for (int k = 0; k < count; ++k) {
        out.push_back(Component::Register(ir::File::kTemp, temporary, k));
    }
    return out;
}

ir::Operand Builder::Use(const std::vector<Component>& components) {
    bool literal = true;
    for (const Component& c : components) {
        if (c.IsUndefined()) {
            UseOfUndefined();
        }
        literal = literal && c.kind != Component::Kind::kRegister;
    }
    if (literal) {
        return LiteralOperand(components);
    }
    const Component& first = components[0];
    bool oneRegister = first.kind == Component::Kind::kRegister;
    for (const Component& c : components) {
        oneRegister = oneRegister && c.SameRegister(first) && c.negate == first.negate;
    }
    if (!oneRegister) {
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
    for (std::size_t lane = 0; lane < 4; ++lane) {
        o.swizzle[lane] = components[std::min(lane, components.size() - 1)].lane;
    }
    return o;
}

std::vector<Component> Builder::Emit(Opcode opcode, int width, std::vector<ir::Operand> sources,
                                     unsigned control, bool saturate) {
    std::string key = std::to_string(opcode) + "/" + std::to_string(control) + "/" + std::to_string(width) +
                      (saturate ? "s" : "");
    for (const ir::Operand& o : sources) {
        key += "|" + Key(o);
    }
    int temporary;
    if (auto found = computed_.find(key); found != computed_.end()) {
        temporary = found->second;
    } else {
        temporary = NewTemporary();
        EmitInto(temporary, (1u << width) - 1, opcode, std::move(sources), control, saturate);
        computed_[key] = temporary;
    }
    std::vector<Component> out;
    for (int k = 0; k < width; ++k) {
        out.push_back(Component::Register(ir::File::kTemp, temporary, k));
    }
    return out;
}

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
    NoteAffine(i);
    program_.code.push_back(std::move(i));
}

void Builder::NoteAffine(const ir::Instruction& i) {
    // What the instruction writes no longer holds what was noted of it, nor what was derived from it.
    for (unsigned lane = 0; lane < 4; ++lane) {
        if (i.mask & (1u << lane)) {
            affine_.erase({i.index, static_cast<int>(lane)});
        }
    }
    std::erase_if(affine_, [&](const auto& entry) {
        return entry.second.file == ir::File::kTemp && entry.second.index == i.index;
    });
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
            if (const auto inner = affine_.find({base.index, base.swizzle[lane]}); inner != affine_.end()) {
                a = {inner->second.file, inner->second.index, inner->second.lane, scale * inner->second.scale,
                     scale * inner->second.offset + offset};
            }
        }
        if (!(a.file == ir::File::kTemp &&
              a.index == i.index)) { // a register in terms of itself says nothing
            affine_[{i.index, static_cast<int>(lane)}] = a;
        }
    }
}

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
    if (identity) {
        return std::nullopt;
    }
    std::vector<ir::Operand> sources;
    for (const auto& operand : spread) {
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
    std::string key =
        "inplace/" + std::to_string(opcode) + "/" + std::to_string(mask) + (saturate ? "s" : "");
    for (const ir::Operand& o : sources) {
        key += "|" + Key(o);
    }
    int temporary;
    if (const auto found = computed_.find(key); found != computed_.end()) {
        temporary = found->second;
    } else {
        temporary = NewTemporary();
        EmitInto(temporary, mask, opcode, std::move(sources), 0, saturate);
        computed_[key] = temporary;
    }
    std::vector<Component> out;
    for (int k = 0; k < count; ++k) {
        out.push_back(Component::Register(ir::File::kTemp, temporary, lanes[static_cast<std::size_t>(k)]));
    }
    return out;
}

std::optional<Builder::Affine> Builder::AffineOf(const Component& c) const {
    if (c.IsLiteral()) {
        return Affine{ir::File::kLiteral, 0, 0, 0, c.value};
    }
    if (c.IsUndefined() || c.relative >= 0 || c.loopRelative || c.absolute) {
        return std::nullopt;
    }
    Affine a{c.file, c.index, c.lane, 1, 0};
    if (c.file == ir::File::kTemp) {
        if (const auto found = affine_.find({c.index, c.lane}); found != affine_.end()) {
            a = found->second;
        }
    }
    if (c.negate) {
        a.scale = -a.scale;
        a.offset = -a.offset;
    }
    return a;
}

std::optional<std::vector<Component>>
Builder::MapAffine(Opcode opcode, const std::vector<std::vector<Component>>& spread, int count) {
    // Lane by lane: the result as scale * base + offset, when the operation keeps it so.
    std::vector<Affine> lanes;
    for (int k = 0; k < count; ++k) {
        std::vector<Affine> x;
        for (const auto& operand : spread) {
            const auto a = AffineOf(operand[static_cast<std::size_t>(k)]);
            if (!a) {
                return std::nullopt;
            }
            x.push_back(*a);
        }
        const auto isLiteral = [](const Affine& a) { return a.file == ir::File::kLiteral; };
        const auto sameBase = [](const Affine& a, const Affine& b) {
            return a.file == b.file && a.index == b.index && a.lane == b.lane;
        };
        const auto sum = [&](const Affine& a, const Affine& b) -> std::optional<Affine> {
            if (isLiteral(a)) {
                return Affine{b.file, b.index, b.lane, b.scale, a.offset + b.offset};
            }
            if (isLiteral(b) || sameBase(a, b)) {
                return Affine{a.file, a.index, a.lane, a.scale + (isLiteral(b) ? 0 : b.scale),
                              a.offset + b.offset};
            }
            return std::nullopt;
        };
        const auto product = [&](const Affine& a, const Affine& b) -> std::optional<Affine> {
            if (isLiteral(a) || isLiteral(b)) {
                const Affine& v = isLiteral(a) ? b : a;
                const float by = isLiteral(a) ? a.offset : b.offset;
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
        // An operand of another register, or of registers and literals mixed, would need gathering.
        bool registers = false, literals = false;
        for (int k = 0; k < count; ++k) {
            const Component& c = operand[static_cast<std::size_t>(k)];
            registers = registers || c.kind == Component::Kind::kRegister;
            literals = literals || c.IsLiteral();
            changed = changed || (c.kind == Component::Kind::kRegister &&
                                  (base == nullptr || c.file != base->file || c.index != base->index));
        }
        changed = changed || (registers && literals);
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
        for (const auto& [where, known] : affine_) {
            if (known.file == a.file && known.index == a.index && known.lane == a.lane &&
                known.scale == a.scale && known.offset == a.offset && (found < 0 || where.first == found)) {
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
    // The lanes as one instruction over the base: GatherAffine's form, the literal lanes included.
    const auto made = EmitAffine(lanes, *base);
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

std::optional<int> Builder::GatherAffine(const std::vector<Component>& components) {
    if (components.size() < 2 || components.size() > 4) {
        return std::nullopt;
    }
    std::vector<Affine> lanes;
    bool derived = false;
    for (const Component& c : components) {
        const auto a = AffineOf(c);
        if (!a) {
            return std::nullopt;
        }
        derived = derived || (c.file == ir::File::kTemp && affine_.count({c.index, c.lane}) != 0);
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
    return EmitAffine(lanes, *base);
}

std::optional<int> Builder::EmitAffine(const std::vector<Affine>& lanes, const Affine& base) {
    ir::Operand source;
    source.file = base.file;
    source.index = base.index;
    ir::Operand scale, offset;
    scale.file = offset.file = ir::File::kLiteral;
    std::vector<float> values;
    bool anyOffset = false;
    for (std::size_t k = 0; k < 4; ++k) {
        const Affine& a = lanes[std::min(k, lanes.size() - 1)];
        source.swizzle[k] = a.file == ir::File::kLiteral ? base.lane : a.lane;
        scale.literal[k] = a.file == ir::File::kLiteral ? 0 : a.scale;
        offset.literal[k] = a.offset;
        anyOffset = anyOffset || a.offset != 0;
        for (float v : {std::fabs(scale.literal[k]), std::fabs(a.offset)}) {
            if (std::find(values.begin(), values.end(), v) == values.end()) {
                values.push_back(v);
            }
        }
    }
    // One def register must hold the literals, and ps_2_0 reads only its few swizzles.
    if (values.size() > 4) {
        return std::nullopt;
    }
    if (Pixel() && version_.major < 3) {
        const auto& w = source.swizzle;
        const bool identity = w[0] == 0 && w[1] == 1 && w[2] == 2 && w[3] == 3;
        const bool replicate = w[0] == w[1] && w[1] == w[2] && w[2] == w[3];
        if (!identity && !replicate) {
            return std::nullopt;
        }
        // Its def registers are read at the lanes that use them: two vectors of literals take two
        // registers, and an instruction reads one; one of them must be a single value.
        const auto single = [&](const ir::Operand& o) {
            for (std::size_t k = 1; k < lanes.size(); ++k) {
                if (o.literal[k] != o.literal[0]) {
                    return false;
                }
            }
            return true;
        };
        if (anyOffset && !single(scale) && !single(offset)) {
            return std::nullopt;
        }
    }
    const int width = static_cast<int>(lanes.size());
    const auto made =
        anyOffset ? Emit(kMad, width, {source, scale, offset}) : Emit(kMul, width, {source, scale});
    return made[0].index;
}

int Builder::SinCos(std::vector<ir::Operand> sources, unsigned mask) {
    std::string key = "sincos";
    for (const ir::Operand& o : sources) {
        key += "|" + Key(o);
    }
    if (const auto found = computed_.find(key); found != computed_.end()) {
        for (auto it = program_.code.rbegin(); it != program_.code.rend(); ++it) {
            if (it->opcode == kSinCos && it->destination == ir::File::kTemp && it->index == found->second) {
                it->mask |= mask;
                return found->second;
            }
        }
    }
    const int temporary = NewTemporary();
    EmitInto(temporary, mask, kSinCos, std::move(sources));
    computed_[key] = temporary;
    return temporary;
}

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
    i.sources.push_back(Use(lanes));
    i.where = where_;
    program_.code.push_back(std::move(i));
}

std::optional<float> Builder::Fold(Opcode opcode, const std::vector<float>& x) const {
    return LaneResult(opcode, x[0], x.size() > 1 ? x[1] : 0.0f, x.size() > 2 ? x[2] : 0.0f);
}

Value Builder::Map(Opcode opcode, const std::vector<Value>& operands, bool saturate) {
    int count = 1;
    for (const Value& v : operands) {
        count = std::max(count, v.Size());
    }
    Value result;
    result.type = operands[0].Size() == count ? operands[0].type : operands.back().type;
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
    if (opcode == kMov && !saturate) {
        result.components = spread[0];
        return result;
    }
    if (!saturate && count <= 4 && (opcode == kAdd || opcode == kMul || opcode == kMad)) {
        if (auto affine = MapAffine(opcode, spread, count)) {
            result.components = std::move(*affine);
            return result;
        }
    }
    if (count <= 4) {
        if (auto placed = MapInPlace(opcode, spread, count, saturate)) {
            result.components = std::move(*placed);
            return result;
        }
    }
    for (int start = 0; start < count; start += 4) {
        const int width = std::min(4, count - start);
        std::vector<ir::Operand> sources;
        for (const auto& s : spread) {
            sources.push_back(Use(std::vector<Component>(s.begin() + start, s.begin() + start + width)));
        }
        const auto out = Emit(opcode, width, std::move(sources), 0, saturate);
        result.components.insert(result.components.end(), out.begin(), out.end());
    }
    return result;
}

Value Builder::MapScalar(Opcode opcode, const Value& a) {
    Value result;
    result.type = a.type;
    std::vector<std::size_t> computed;
    for (std::size_t k = 0; k < a.components.size(); ++k) {
        const Component& c = a.components[k];
        if (c.IsLiteral()) {
            result.components.push_back(Component::Literal(*Fold(opcode, {c.value})));
        } else {
            result.components.emplace_back();
            computed.push_back(k);
        }
    }
    if (computed.empty()) {
        return result;
    }
    if (computed.size() == 1) {
        const std::size_t k = computed[0];
        result.components[k] = Emit(opcode, 1, {Use({a.components[k]})})[0];
        return result;
    }
    // Several components: each lane of one temporary, so the result reads as one vector.
    const int temporary = NewTemporary();
    for (std::size_t n = 0; n < computed.size(); ++n) {
        const std::size_t k = computed[n];
        EmitInto(temporary, 1u << n, opcode, {Use({a.components[k]})});
        result.components[k] = Component::Register(ir::File::kTemp, temporary, static_cast<int>(n));
    }
    return result;
}

Value Builder::Negate(const Value& a) {
    Value out = a;
    for (Component& c : out.components) {
        c = Negated(c);
    }
    return out;
}

Value Builder::Add(const Value& a, const Value& b) {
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
    if ((IsLiteral(a, 0) || IsLiteral(b, 0))) {
        return Literal(a.Size() >= b.Size() ? a.type : b.type, 0);
    }
    return Map(kMul, {a, b});
}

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

Value Builder::Dot(const Value& a, const Value& b) {
    const int n = std::max(a.Size(), b.Size());
    const Type* scalar =
        types_.Scalar(a.type != nullptr && a.type->IsNumeric() ? a.type->base : Base::kFloat);
    Value x = a, y = b;
    x.components = Spread(a, n);
    y.components = Spread(b, n);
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

Value Builder::Saturate(const Value& a) {
    if (Pixel() || Model3()) {
        return Map(kMov, {a}, true);
    }
    return Map(kMin, {Map(kMax, {a, Literal(a.type, 0)}), Literal(a.type, 1)});
}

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
            c.negate = false;
        } else {
            return Map(kAbs, {a});
        }
    }
    return out;
}

Value Builder::Floor(const Value& a) {
    return Subtract(a, Map(kFrc, {a}));
}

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
    const Value negative = Map(kSlt, {a, Negate(a)});
    const Value fractional = Map(kSlt, {Negate(fraction), fraction});
    return MultiplyAdd(negative, fractional, floor);
}

Value Builder::Compare(Operator op, const Value& a, const Value& b) {
    const int n = std::max(a.Size(), b.Size());
    Value out;
    out.type = types_.Vector(Base::kBool, n);
    if (AllLiteral(a) && AllLiteral(b)) {
        const auto x = Spread(a, n), y = Spread(b, n);
        for (int k = 0; k < n; ++k) {
            const float l = x[static_cast<std::size_t>(k)].value, r = y[static_cast<std::size_t>(k)].value;
            const bool v = op == Operator::kLess           ? l < r
                           : op == Operator::kLessEqual    ? l <= r
                           : op == Operator::kGreater      ? l > r
                           : op == Operator::kGreaterEqual ? l >= r
                           : op == Operator::kEqual        ? l == r
                                                           : l != r;
            out.components.push_back(Component::Literal(v ? 1.0f : 0.0f));
        }
        return out;
    }
    auto comparison = std::make_shared<Comparison>();
    comparison->op = op;
    comparison->left = a;
    comparison->left.components = Spread(a, n);
    comparison->right = b;
    comparison->right.components = Spread(b, n);
    out.comparison = comparison;
    return out;
}

Value Builder::Not(const Value& b) {
    if (b.comparison) {
        return Compare(Inverse(b.comparison->op), b.comparison->left, b.comparison->right);
    }
    const Value m = Materialise(b);
    Value out = Add(Literal(m.type, 1), Negate(m));
    out.type = b.type;
    return out;
}

Value Builder::And(const Value& a, const Value& b) {
    if (const auto known = KnownBoolean(a)) {
        return *known ? b : a;
    }
    if (const auto known = KnownBoolean(b)) {
        return *known ? a : b;
    }
    Value out = Multiply(Materialise(a), Materialise(b));
    out.type = a.Size() >= b.Size() ? a.type : b.type;
    return out;
}

Value Builder::Or(const Value& a, const Value& b) {
    if (const auto known = KnownBoolean(a)) {
        return *known ? a : b;
    }
    if (const auto known = KnownBoolean(b)) {
        return *known ? b : a;
    }
    Value out = Map(kMax, {Materialise(a), Materialise(b)});
    out.type = a.Size() >= b.Size() ? a.type : b.type;
    return out;
}

Value Builder::Materialise(const Value& boolean) {
    if (!boolean.comparison) {
        return boolean;
    }
    const Comparison& c = *boolean.comparison;
    const Value& x = c.left;
    const Value& y = c.right;
    const Type* type = types_.Vector(Base::kFloat, x.Size());
    const Value one = Literal(type, 1), zero = Literal(type, 0);
    Value out;
    if (!Pixel()) {
        if (c.op == Operator::kLess) {
            out = Map(kSlt, {x, y});
        } else if (c.op == Operator::kGreater) {
            out = Map(kSlt, {y, x});
        } else if (c.op == Operator::kGreaterEqual) {
            out = Map(kSge, {x, y});
        } else if (c.op == Operator::kLessEqual) {
            out = Map(kSge, {y, x});
        } else if (c.op == Operator::kEqual) {
            out = Multiply(Map(kSge, {x, y}), Map(kSge, {y, x}));
        } else {
            out = Add(Map(kSlt, {x, y}), Map(kSlt, {y, x}));
        }
    } else {
        const Value d = Subtract(x, y);
        if (c.op == Operator::kLess) {
            out = Map(kCmp, {d, zero, one});
        } else if (c.op == Operator::kGreaterEqual) {
            out = Map(kCmp, {d, one, zero});
        } else if (c.op == Operator::kGreater) {
            out = Map(kCmp, {Negate(d), zero, one});
        } else if (c.op == Operator::kLessEqual) {
            out = Map(kCmp, {Negate(d), one, zero});
        } else {
            const Value square = Multiply(d, d);
            out = c.op == Operator::kEqual ? Map(kCmp, {Negate(square), one, zero})
                                           : Map(kCmp, {Negate(square), zero, one});
        }
    }
    out.type = boolean.type;
    return out;
}

Value Builder::Select(const Value& condition, const Value& aIn, const Value& bIn) {
    if (const auto known = KnownBoolean(condition)) {
        return *known ? aIn : bIn;
    }
    const Value a = aIn.comparison ? Materialise(aIn) : aIn;
    const Value b = bIn.comparison ? Materialise(bIn) : bIn;
    // A boolean already 0 or 1 selecting 1 or 0 is itself.
    if (!condition.comparison && condition.type != nullptr && condition.type->base == Base::kBool &&
        condition.Size() >= std::max(a.Size(), b.Size()) && IsLiteral(a, 1) && IsLiteral(b, 0)) {
        Value out = condition;
        out.type = a.type;
        return out;
    }
    if (!a.elements.empty()) {
        Value out = a;
        for (std::size_t k = 0; k < a.elements.size() && k < b.elements.size(); ++k) {
            out.elements[k] = Select(condition, a.elements[k], b.elements[k]);
        }
        return out;
    }
    if (a.sampler >= 0 || a.components.empty()) {
        return a;
    }
    const int n = std::max(a.Size(), b.Size());
    std::vector<Component> x = Spread(a, n), y = Spread(b, n);
    // Lanes alike on both sides, or undefined on one, need no select.
    bool differ = false;
    for (int k = 0; k < n; ++k) {
        Component& l = x[static_cast<std::size_t>(k)];
        Component& r = y[static_cast<std::size_t>(k)];
        if (l.IsUndefined()) {
            l = r;
        } else if (r.IsUndefined()) {
            r = l;
        }
        differ = differ || !(l == r);
    }
    Value out;
    out.type = a.Size() >= b.Size() ? a.type : b.type;
    if (!differ) {
        out.components = x;
        return out;
    }
    Value va = a, vb = b;
    va.components = x;
    vb.components = y;
    va.comparison.reset();
    vb.comparison.reset();
    if (Pixel()) {
        if (condition.comparison) {
            const Comparison& c = *condition.comparison;
            const Operator op = c.op;
            Value d;
            if (op == Operator::kGreaterEqual || op == Operator::kLess) {
                d = Subtract(c.left, c.right);
            } else if (op == Operator::kLessEqual || op == Operator::kGreater) {
                d = Subtract(c.right, c.left);
            } else {
                const Value difference = Subtract(c.left, c.right);
                d = Negate(Multiply(difference, difference));
            }
            const bool first =
                op == Operator::kGreaterEqual || op == Operator::kLessEqual || op == Operator::kEqual;
            out.components = Map(kCmp, {d, first ? va : vb, first ? vb : va}).components;
            return out;
        }
        // A 0 or 1: -m >= 0 where m is 0.
        out.components = Map(kCmp, {Negate(condition), vb, va}).components;
        return out;
    }
    const Value m = Materialise(condition);
    if (IsLiteral(va, 1) && IsLiteral(vb, 0)) {
        out.components = Spread(m, n);
        return out;
    }
    out.components = Map(kLrp, {m, va, vb}).components;
    return out;
}

} // namespace vorask::hlsl
