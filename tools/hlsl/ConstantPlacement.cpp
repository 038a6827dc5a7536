/*
 * Assigns registers to the uniforms a shader reaches and writes the rows of its constant table.
 * The work has two phases. Allocate walks the entry point's code and gives float uniforms and
 * unbound samplers provisional numbers from 2^20 up, and the code is generated against those.
 * Place then looks at which registers the program really reads, picks the final ones, rewrites the
 * operands and lists the constants. Integer and boolean registers are handed out on request, after
 * Allocate has recorded the register(iN) and register(bN) bindings and before Place, which writes
 * their table rows.
 */
#include "tools/hlsl/ConstantPlacement.h"

#include "formats/shader/ShaderModel.h"
#include "tools/hlsl/ExpressionLowering.h"

#include <algorithm>
#include <set>

namespace vorask::hlsl {

using namespace shader;

namespace {

// Where uniforms without register(cN) sit until the code shows how many registers each one needs.
constexpr int kProvisionalBase = 1 << 20;

} // namespace

ConstantPlacement::ConstantPlacement(LoweringContext& context) : cx_(context), builder_(context.builder) {}

// Adds the globals an expression can reach to used, following called functions and the
// initialisers of globals. Null is accepted, so callers pass optional children without a test. The
// result is conservative: a uniform in a branch that is later removed still counts here, and
// PlaceFloats drops it when the final code doesn't read it.
void ConstantPlacement::CollectUses(const Expr* e, std::vector<const VarDecl*>& used,
                                    std::vector<const FunctionDecl*>& seen) {
    if (e == nullptr) {
        return;
    }
    if (e->variable != nullptr && e->variable->global &&
        std::find(used.begin(), used.end(), e->variable) == used.end()) {
        // Recorded before its initialiser is walked, so a global met again on the way down isn't
        // walked twice. The initialiser matters because a static global can be the only path to a
        // uniform: with "static float a = b * 2", code that names only a still needs b.
        used.push_back(e->variable);
        CollectUses(e->variable->initializer.get(), used, seen);
    }
    if (e->function != nullptr && std::find(seen.begin(), seen.end(), e->function) == seen.end()) {
        // Marked before the body is walked, which ends the walk for a function that calls itself,
        // directly or through others.
        seen.push_back(e->function);
        for (const auto& parameter : e->function->parameters) {
            // Default arguments count as reached even when the call supplies its own values.
            CollectUses(parameter->initializer.get(), used, seen);
        }
        CollectUses(e->function->body.get(), used, seen);
    }
    for (const auto& operand : e->operands) {
        CollectUses(operand.get(), used, seen);
    }
}

// The statement half of the walk. Only membership in used matters to Allocate, which takes its
// order from the declarations, so the children may be visited in any order.
void ConstantPlacement::CollectUses(const Stmt* s, std::vector<const VarDecl*>& used,
                                    std::vector<const FunctionDecl*>& seen) {
    if (s == nullptr) {
        return;
    }
    for (const auto& child : s->body) {
        CollectUses(child.get(), used, seen);
    }
    for (const auto& decl : s->decls) {
        CollectUses(decl->initializer.get(), used, seen);
    }
    CollectUses(s->expr.get(), used, seen);
    CollectUses(s->step.get(), used, seen);
    CollectUses(s->init.get(), used, seen);
    CollectUses(s->then.get(), used, seen);
    CollectUses(s->otherwise.get(), used, seen);
}

// The float registers a type takes: one for a scalar or vector leaf, one per row or per column for
// a matrix, none for leaves that aren't numeric. A float4x3 takes 4 registers when packed by row
// and 3 when packed by column. UniformValue has to advance by the same amounts, since Allocate
// reserves space from this count.
int ConstantPlacement::RegistersOf(const Type* type, bool rowMajor) const {
    int count = 0;
    ForEachLeaf(type, rowMajor, [&](const Type* leaf, bool packing) {
        count += leaf->IsMatrix() ? (packing ? leaf->rows : leaf->columns) : leaf->IsNumeric() ? 1 : 0;
    });
    return count;
}

// Builds the value that stands for a uniform whose first register is next, and leaves next one
// past the last register used. A leaf that is neither scalar, vector nor matrix gets no components
// and takes no register.
Value ConstantPlacement::UniformValue(const Type* type, int& next, bool rowMajor) {
    // Each leaf in the registers from next on: a matrix a register per row (row_major) or per column.
    return WalkType(
        type, rowMajor,
        [&](const Type* leaf, bool packing) {
            Value v;
            v.type = leaf;
            if (leaf->IsScalar() || leaf->IsVector()) {
                v = builder_.Registers(leaf, ir::File::kConst, next);
                ++next;
            } else if (leaf->IsMatrix()) {
                for (int r = 0; r < leaf->rows; ++r) {
                    for (int c = 0; c < leaf->columns; ++c) {
                        // Components are pushed row by row whichever way the matrix is packed;
                        // only the register and lane behind each one change. Row 1, column 2 is
                        // lane 2 of register next + 1 when packed by row, and lane 1 of register
                        // next + 2 when packed by column.
                        v.components.push_back(packing ? Component::Register(ir::File::kConst, next + r, c)
                                                       : Component::Register(ir::File::kConst, next + c, r));
                    }
                }
                next += packing ? leaf->rows : leaf->columns;
            }
            return v;
        },
        Aggregate);
}

std::vector<float> ConstantPlacement::Defaults(const VarDecl& variable) {
    // The initialiser's values laid out in the variable's registers, as the constant table stores them.
    std::vector<float> out;
    if (!variable.initializer) {
        return out;
    }
    const Value value = cx_.expressions->Initializer(variable);
    const int registers = RegistersOf(variable.type, variable.rowMajor);
    // Four floats a register, zero in the lanes that no component maps to.
    out.assign(static_cast<std::size_t>(registers) * 4, 0.0f);
    int next = 0;
    // Laid out from register 0, so a component's index is directly its offset in out. A
    // column-packed float2x2 initialised with 1, 2, 3, 4 comes out as 1, 3, 0, 0, 2, 4, 0, 0.
    const Value layout = UniformValue(variable.type, next, variable.rowMajor);
    std::vector<Component> where, what;
    Flatten(layout, where);
    Flatten(value, what);
    for (std::size_t k = 0; k < where.size() && k < what.size(); ++k) {
        // One component that isn't a literal drops the defaults of the whole variable, so the
        // table never holds a partly filled set.
        if (!what[k].IsLiteral()) {
            return {};
        }
        out[static_cast<std::size_t>(where[k].index) * 4 + where[k].lane] = what[k].value;
    }
    return out;
}

// Decides what the uniforms are and gives each its first registers. Uniform, Sampler and Reaches
// answer from what is filled in here, so it has to run before they are asked.
void ConstantPlacement::Allocate(const TranslationUnit& unit, const FunctionDecl& entry) {
    std::vector<const FunctionDecl*> seen;
    CollectUses(entry.body.get(), used_, seen);
    // The uniforms: globals that are not static, then the entry point's uniform parameters.
    std::vector<const VarDecl*> uniforms;
    for (const auto& global : unit.globals) {
        if ((global->storage & kStatic) == 0 && global->type->base != Base::kString &&
            std::find(used_.begin(), used_.end(), global.get()) != used_.end()) {
            uniforms.push_back(global.get());
        }
    }
    for (const auto& parameter : entry.parameters) {
        // Uniform parameters join the list whether or not the body uses them; a float one that is
        // never read is dropped in PlaceFloats.
        if ((parameter->storage & kUniform) != 0) {
            uniforms.push_back(parameter.get());
        }
    }
    // Every uniform takes provisional registers of its own until the code shows how many of each it reads;
    // register(cN) then places it at cN (where two overlap, the parts the code reads must not), the rest
    // where the bound ones leave room.
    int provisional = kProvisionalBase;
    for (const VarDecl* u : uniforms) {
        CheckBinding(*u);
        // Textures take no register of their own, and samplers are numbered in the second loop
        // below. Both have had their binding checked by now.
        if (u->type->IsSampler() || u->type->base == Base::kTexture) {
            continue;
        }
        const int count = RegistersOf(u->type, u->rowMajor);
        // Boolean and integer bindings are final at once. They don't enter placed_, so PlaceFloats
        // neither moves nor lists them.
        if (u->binding.file == 'b' || u->binding.file == 'i') {
            uniforms_[u] = builder_.Registers(
                u->type, u->binding.file == 'b' ? ir::File::kConstBool : ir::File::kConstInt,
                u->binding.index);
            continue;
        }
        PlacedUniform placed;
        placed.variable = u;
        placed.count = count;
        placed.base = provisional;
        // The extra register keeps neighbours apart: after a uniform of 4 registers at base B, the
        // next starts at B + 5. It also gives a uniform that takes no registers a base of its own.
        provisional += count + 1;
        // A bound uniform gets provisional registers too. If two uniforms named c4 at once, their
        // reads could no longer be told apart, and PlaceFloats needs to know whose register each
        // operand reads to judge an overlap.
        if (u->binding.file == 'c') {
            placed.bound = true;
            placed.boundBase = u->binding.index;
        }
        // A copy, because UniformValue advances it while placed.base must keep the start of the
        // range.
        int next = placed.base;
        uniforms_[u] = UniformValue(u->type, next, u->rowMajor);
        placed_.push_back(placed);
    }
    // Samplers: register(sN) as it stands; the rest in provisional registers, in order of declaration, until
    // the code shows which it reads.
    int provisionalSampler = kProvisionalBase;
    for (const VarDecl* u : uniforms) {
        if (u->type->IsSampler()) {
            // An array of samplers takes consecutive registers, one an element.
            samplerRegisters_[u] = u->binding.file == 's' ? u->binding.index : provisionalSampler;
            // Advances past bound samplers as well, so the provisional numbers rise in order of
            // declaration, which is what PlaceSamplers sorts by.
            provisionalSampler += SamplersIn(u->type);
        }
    }
}

void ConstantPlacement::CheckBinding(const VarDecl& u) {
    // register(xN) of a uniform the code reaches: it and the registers after it that the uniform takes lie
    // in the model's file.
    const char file = u.binding.file;
    if (file == 0) {
        return;
    }
    const RegisterType type = file == 'c'   ? RegisterType::Const
                              : file == 's' ? RegisterType::Sampler
                              : file == 'b' ? RegisterType::ConstBool
                                            : RegisterType::ConstInt;
    // 64-bit sums, so a huge N in register(cN) can't overflow and slip past the test. In a file of
    // 256 registers a uniform of 4 fits at c252 (252 + 4 = 256) and is refused at c253.
    const long long size = FileOf(cx_.version, type).count;
    const long long count = u.type->IsSampler() ? SamplersIn(u.type)
                            : file == 'c'       ? RegistersOf(u.type, u.rowMajor)
                                                : 1;
    if (static_cast<long long>(u.binding.index) + count > size) {
        cx_.Fail(u.binding.where, Diag::kRegisterOutOfRange, {u.binding.spelled, size, cx_.version.Name()});
    }
}

bool ConstantPlacement::Reaches(const VarDecl* global) const {
    return std::find(used_.begin(), used_.end(), global) != used_.end();
}

// Null for whatever Allocate gave no value: samplers, textures, static globals and globals the
// entry point doesn't reach.
const Value* ConstantPlacement::Uniform(const VarDecl& variable) const {
    const auto found = uniforms_.find(&variable);
    return found != uniforms_.end() ? &found->second : nullptr;
}

// Nested arrays multiply: a [2][3] array of samplers takes 6 registers.
int ConstantPlacement::SamplersIn(const Type* type) {
    return type->shape == Type::Shape::kArray ? type->length * SamplersIn(type->element) : 1;
}

// For a sampler without register(sN) this is the provisional number until PlaceSamplers has run.
std::optional<int> ConstantPlacement::Sampler(const VarDecl& variable) const {
    const auto found = samplerRegisters_.find(&variable);
    return found != samplerRegisters_.end() ? std::optional<int>(found->second) : std::nullopt;
}

// The order matters: ListSamplersAndIntegers reads the sampler numbers back from the program, so
// PlaceSamplers must have rewritten them first. The final sort comes last because each step
// appends to the same list.
void ConstantPlacement::Place(ir::Program& program) {
    PlaceFloats(program);
    PlaceSamplers(program);
    ListSamplersAndIntegers(program);
    // The table lists booleans, integers, floats and samplers, each by register.
    std::stable_sort(cx_.out->constants.begin(), cx_.out->constants.end(),
                     [](const ShaderConstant& a, const ShaderConstant& b) {
                         return a.registerSet != b.registerSet ? a.registerSet < b.registerSet
                                                               : a.index < b.index;
                     });
}

// Picks the final float registers in four steps: measure what the code reads of each uniform, fix
// the bound ones, fit the others around them, then rewrite the operands and list the uniforms that
// are read.
void ConstantPlacement::PlaceFloats(ir::Program& program) {
    // How many registers of each uniform the code reads: up to the last one, or all of an array read
    // through an index.
    std::vector<int> reads(placed_.size(), 0);
    // Finds the entry of placed_ whose provisional range holds the register, or -1 for a constant
    // that belongs to none of them.
    const auto owner = [&](int index) -> int {
        for (std::size_t k = 0; k < placed_.size(); ++k) {
            if (index >= placed_[k].base && index < placed_[k].base + placed_[k].count) {
                return static_cast<int>(k);
            }
        }
        return -1;
    };
    for (const ir::Instruction& i : program.code) {
        for (const ir::Operand& o : i.sources) {
            if (o.file != ir::File::kConst) {
                continue;
            }
            const int k = owner(o.index);
            if (k < 0) {
                continue;
            }
            // Reading only the third register of a matrix gives 2 + 1 = 3, so the registers before
            // the last one read are kept too. With a relative index the register isn't known until
            // the shader runs, so the whole uniform counts.
            const int last = o.relative >= 0 || o.loopRelative
                                 ? placed_[static_cast<std::size_t>(k)].count
                                 : o.index - placed_[static_cast<std::size_t>(k)].base + 1;
            reads[static_cast<std::size_t>(k)] = std::max(reads[static_cast<std::size_t>(k)], last);
        }
    }
    // The largest first, then in order of declaration, into the registers register(cN) left free.
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < placed_.size(); ++k) {
        if (!placed_[k].bound && reads[k] > 0) {
            order.push_back(k);
        }
    }
    // The stable sort keeps uniforms of equal size in order of declaration. With reads of 1, 4 and
    // 1 the order is second, first, third.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return reads[a] > reads[b]; });
    std::vector<std::pair<int, int>> taken;
    std::map<std::size_t, int> finalBase;
    for (std::size_t k = 0; k < placed_.size(); ++k) {
        const PlacedUniform& p = placed_[k];
        if (!p.bound) {
            continue;
        }
        // Two bindings may overlap where the code reads neither's part of the overlap.
        for (std::size_t j = 0; j < k; ++j) {
            const PlacedUniform& q = placed_[j];
            // Compares half-open ranges cut down to what is read. A float4x4 at c0 and a float4 at
            // c3 may coexist if only the first three registers of the matrix are read, since 3 < 0
            // + 3 is false.
            if (q.bound && reads[j] > 0 && reads[k] > 0 && p.boundBase < q.boundBase + reads[j] &&
                q.boundBase < p.boundBase + reads[k]) {
                const VarDecl& u = *p.variable;
                cx_.Fail(u.binding.where.Known() ? u.binding.where : u.where, Diag::kOverlappingRegisters,
                         {std::max(p.boundBase, q.boundBase)});
                return;
            }
        }
        // A bound uniform reserves its full declared size, even the part that isn't read, while an
        // unbound one reserves only what is read. The others are therefore never placed inside a
        // range that register(cN) names.
        taken.emplace_back(p.boundBase, p.boundBase + p.count);
        finalBase[k] = p.boundBase;
    }
    for (std::size_t k : order) {
        const int count = reads[k];
        int first = 0;
        // First fit. The ranges in taken aren't sorted, so each move calls for another pass. With
        // [4, 8) and [0, 4) taken and 2 registers wanted, first goes from 0 to 4 in the first
        // pass, to 8 in the second, and the third finds no clash. It ends because first only grows
        // and the ranges are finite.
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto& [a, b] : taken) {
                if (first < b && a < first + count) {
                    first = b;
                    moved = true;
                }
            }
        }
        taken.emplace_back(first, first + count);
        finalBase[k] = first;
    }
    for (ir::Instruction& i : program.code) {
        for (ir::Operand& o : i.sources) {
            // Numbers below the provisional base are not uniforms waiting for a place and stay as
            // they are.
            if (o.file != ir::File::kConst || o.index < kProvisionalBase) {
                continue;
            }
            const int k = owner(o.index);
            // Keeps the offset within the uniform: provisional base + 2 becomes c10 when the final
            // base is c8. A relative operand shifts by the same amount, so its index still counts
            // from the uniform's start.
            o.index = finalBase[static_cast<std::size_t>(k)] +
                      (o.index - placed_[static_cast<std::size_t>(k)].base);
        }
    }
    // One past the highest register taken, or 0 when none is. Gaps left between uniforms lie below
    // it.
    int literalBase = 0;
    for (const auto& [a, b] : taken) {
        literalBase = std::max(literalBase, b);
    }
    cx_.out->literalBase = literalBase;
    for (std::size_t k = 0; k < placed_.size(); ++k) {
        const PlacedUniform& p = placed_[k];
        if (reads[k] == 0) {
            continue;
        }
        ShaderConstant c;
        c.name =
            (p.variable->parameter ? "$" : "") + p.variable->name; // D3DX marks parameters of the entry point
        c.type = p.variable->type;
        c.rowMajor = p.variable->rowMajor;
        c.registerSet = kSetFloat4;
        c.index = finalBase[k];
        c.count = p.bound ? std::max(reads[k], 1) : reads[k];
        c.defaults = Defaults(*p.variable);
        // Cuts the defaults to the registers listed: a float4x4 read up to its third register
        // keeps 12 of its 16 floats. Missing defaults stay missing.
        c.defaults.resize(std::min(c.defaults.size(), static_cast<std::size_t>(c.count) * 4));
        cx_.out->constants.push_back(std::move(c));
    }
    std::stable_sort(cx_.out->constants.begin(), cx_.out->constants.end(),
                     [](const ShaderConstant& a, const ShaderConstant& b) { return a.index < b.index; });
}

// The sampler numbers as the code holds them at the time of the call: provisional for unbound
// samplers before PlaceSamplers rewrites them, final afterwards.
std::set<int> ConstantPlacement::SamplersRead(const ir::Program& program) {
    std::set<int> read;
    for (const ir::Instruction& i : program.code) {
        for (const ir::Operand& o : i.sources) {
            if (o.file == ir::File::kSampler) {
                read.insert(o.index);
            }
        }
    }
    return read;
}

void ConstantPlacement::PlaceSamplers(ir::Program& program) {
    // The samplers the code reads without register(sN) take the registers those with it leave free, in
    // order of declaration; one it does not read takes none. An array keeps its elements together, up to the
    // last one the code reads.
    const std::set<int> read = SamplersRead(program);
    std::set<int> taken;
    std::vector<std::pair<int, const VarDecl*>> unbound;
    for (const auto& [variable, index] : samplerRegisters_) {
        if (variable->binding.file == 's') {
            for (int k = 0; k < SamplersIn(variable->type); ++k) {
                // Two samplers bound to one register, both read: Microsoft's compiler refuses them.
                if (read.count(index + k) != 0 && !taken.insert(index + k).second) {
                    cx_.Fail(variable->binding.where, Diag::kOverlappingSamplers, {index + k});
                }
            }
        } else {
            unbound.emplace_back(index, variable);
        }
    }
    // samplerRegisters_ is keyed by pointer, so its own order says nothing about the source.
    // Sorting by provisional number restores the order of declaration.
    std::sort(unbound.begin(), unbound.end());
    std::map<int, int> finalIndex;
    for (const auto& [provisional, variable] : unbound) {
        int used = 0; // the elements up to the last one read
        for (int k = 0; k < SamplersIn(variable->type); ++k) {
            // With elements 0 and 2 of 4 read, used ends at 3: element 1 gets a register as well,
            // so that the elements stay consecutive.
            used = read.count(provisional + k) != 0 ? k + 1 : used;
        }
        if (used == 0) {
            continue;
        }
        int next = 0;
        const auto fits = [&](int at) {
            for (int k = 0; k < used; ++k) {
                if (taken.count(at + k) != 0) {
                    return false;
                }
            }
            return true;
        };
        // Looks for the lowest run of free registers, starting again from 0 for each sampler. With
        // s1 taken, an array of 2 goes to s2 and s3, and a single sampler after it still gets s0.
        while (!fits(next)) {
            ++next;
        }
        for (int k = 0; k < used; ++k) {
            taken.insert(next + k);
            finalIndex[provisional + k] = next + k;
        }
        samplerRegisters_[variable] = next;
    }
    for (ir::Instruction& i : program.code) {
        for (ir::Operand& o : i.sources) {
            if (o.file == ir::File::kSampler) {
                // Samplers with register(sN) have no entry in finalIndex and keep their number.
                if (const auto found = finalIndex.find(o.index); found != finalIndex.end()) {
                    o.index = found->second;
                }
            }
        }
    }
    // The texture types in lookups_ were recorded under the old sampler numbers. They are moved to
    // the final ones here, or ListSamplersAndIntegers would not find them.
    std::map<int, unsigned> lookups;
    for (const auto& [provisional, textureType] : lookups_) {
        const auto found = finalIndex.find(provisional);
        lookups[found != finalIndex.end() ? found->second : provisional] = textureType;
    }
    lookups_ = std::move(lookups);
}

// Appends the table rows for samplers, integers and booleans, and fills the list of samplers the
// code reads. Float uniforms have their rows from PlaceFloats.
void ConstantPlacement::ListSamplersAndIntegers(const ir::Program& program) {
    const std::set<int> read = SamplersRead(program);
    for (const auto& [variable, first] : samplerRegisters_) {
        int used = 0; // the registers up to the last one read
        for (int k = 0; k < SamplersIn(variable->type); ++k) {
            if (read.count(first + k) == 0) {
                continue;
            }
            used = k + 1;
            ShaderSampler s;
            s.index = first + k;
            const Base base = variable->type->base;
            s.textureType = base == Base::kSamplerCube ? kTextureCube
                            : base == Base::kSampler3D ? kTextureVolume
                                                       : kTexture2D;
            // Only a plain sampler type takes its texture type from the recorded lookups, with 2D
            // as the fallback. A type that names its dimension keeps it.
            if (const auto found = lookups_.find(s.index);
                base == Base::kSampler && found != lookups_.end()) {
                s.textureType = found->second;
            }
            cx_.out->samplers.push_back(s);
        }
        ShaderConstant c;
        c.name = (variable->parameter ? "$" : "") + variable->name; // D3DX marks the entry point's parameters
        c.type = variable->type;
        c.registerSet = kSetSampler;
        c.index = first;
        // A sampler that isn't read is still listed, with its full number of elements and used set
        // to false. If it has no binding, its index is still the provisional one.
        c.count = used > 0 ? used : SamplersIn(variable->type);
        c.used = used > 0;
        cx_.out->constants.push_back(std::move(c));
    }
    std::sort(cx_.out->samplers.begin(), cx_.out->samplers.end(),
              [](const ShaderSampler& x, const ShaderSampler& y) { return x.index < y.index; });
    for (const auto& [variable, value] : uniforms_) {
        if (variable->binding.file == 'b' || variable->binding.file == 'i') {
            ShaderConstant c;
            c.name = (variable->parameter ? "$" : "") + variable->name;
            c.type = variable->type;
            c.registerSet = variable->binding.file == 'b' ? kSetBool : kSetInt4;
            c.index = variable->binding.index;
            c.count = 1;
            cx_.out->constants.push_back(std::move(c));
        }
    }
    // These uniforms also have float registers from Allocate. One that the code reads both ways
    // gets a row in each register set.
    for (const auto& [variable, index] : boolUniforms_) {
        ShaderConstant c;
        c.name = (variable->parameter ? "$" : "") + variable->name;
        c.type = variable->type;
        c.registerSet = kSetBool;
        c.index = index;
        c.count = 1;
        cx_.out->constants.push_back(std::move(c));
    }
    for (const auto& [variable, index] : integerUniforms_) {
        ShaderConstant c;
        c.name = (variable->parameter ? "$" : "") + variable->name;
        c.type = variable->type;
        c.registerSet = kSetInt4;
        c.index = index;
        c.count = 1;
        cx_.out->constants.push_back(std::move(c));
    }
}

// The integer register that holds a uniform: its register(iN) if it has one, else the one given on
// an earlier request, else the lowest free one. Returns -1 when none is left, and that failure
// isn't remembered.
int ConstantPlacement::IntegerRegisterFor(const VarDecl* uniform) {
    const auto bound = uniforms_.find(uniform);
    if (bound != uniforms_.end() && bound->second.Size() == 1 &&
        bound->second.components[0].file == ir::File::kConstInt) {
        return bound->second.components[0].index;
    }
    if (const auto placed = integerUniforms_.find(uniform); placed != integerUniforms_.end()) {
        return placed->second;
    }
    const int index = FreeIntegerRegister();
    if (index >= 0) {
        integerUniforms_[uniform] = index;
    }
    return index;
}

// Traces a component back to the unbound scalar bool uniform it reads and gives that uniform a
// boolean register, the same one on each request. Returns -1 when the component is something else
// or no register is free.
int ConstantPlacement::BoolRegisterAt(const Component& component) {
    // A negated, absolute or indexed read isn't the uniform's plain value, so a boolean register
    // couldn't stand in for it.
    if (component.kind != Component::Kind::kRegister || component.file != ir::File::kConst ||
        component.negate || component.absolute || component.relative >= 0) {
        return -1;
    }
    const VarDecl* uniform = nullptr;
    for (const auto& [variable, value] : uniforms_) {
        // Comparing registers is enough to identify the uniform because provisional ranges don't
        // overlap. The stored value keeps its provisional register, so the component must come
        // from before Place rewrites the program.
        if (variable->type->IsScalar() && variable->type->base == Base::kBool &&
            variable->binding.file == 0 && value.Size() == 1 && value.components[0] == component) {
            uniform = variable;
        }
    }
    if (uniform == nullptr) {
        return -1;
    }
    if (const auto placed = boolUniforms_.find(uniform); placed != boolUniforms_.end()) {
        return placed->second;
    }
    for (int index = 0; index < static_cast<int>(kBoolConstants); ++index) {
        bool taken = false;
        for (const auto& [variable, value] : uniforms_) {
            // A bound uniform blocks one register per component: one of 3 components at b2 blocks
            // b2 to b4.
            taken = taken || (variable->binding.file == 'b' && variable->binding.index <= index &&
                              index < variable->binding.index + value.Size());
        }
        for (const auto& [variable, placed] : boolUniforms_) {
            taken = taken || placed == index;
        }
        if (!taken) {
            boolUniforms_[uniform] = index;
            return index;
        }
    }
    return -1;
}

// Equal counts share one register: asking for 8 twice adds a single {8, 0, 0, 0}. Returns -1 when
// the integer registers have run out.
int ConstantPlacement::IntegerLiteralRegister(int count) {
    for (const IntegerLiteral& literal : cx_.out->integers) {
        if (literal.values[0] == count) {
            return literal.index;
        }
    }
    const int index = FreeIntegerRegister();
    if (index >= 0) {
        cx_.out->integers.push_back({index, {count, 0, 0, 0}});
    }
    return index;
}

// Finds the lowest integer register not held by a literal, a register(iN) uniform or a uniform
// placed earlier, or -1. It reserves nothing itself: the caller must record the result before
// asking again, or it gets the same register twice.
int ConstantPlacement::FreeIntegerRegister() const {
    for (int index = 0; index < static_cast<int>(kIntConstants); ++index) {
        bool taken = std::any_of(cx_.out->integers.begin(), cx_.out->integers.end(),
                                 [&](const IntegerLiteral& l) { return l.index == index; });
        for (const auto& [variable, value] : uniforms_) {
            taken = taken || (variable->binding.file == 'i' && variable->binding.index == index);
        }
        for (const auto& [variable, placed] : integerUniforms_) {
            taken = taken || placed == index;
        }
        if (!taken) {
            return index;
        }
    }
    return -1;
}

} // namespace vorask::hlsl
