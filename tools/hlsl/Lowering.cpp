#include "tools/hlsl/Lowering.h"

#include "formats/shader/ConstantTable.h"
#include "tools/hlsl/IntrinsicLowering.h"
#include "tools/hlsl/Semantics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <set>

namespace vorask::hlsl {

using namespace shader;

namespace {

// The most iterations a loop is unrolled to before it is taken not to end.
constexpr int kUnrollLimit = 1024;
// The most instructions unrolling may make of a whole shader.
constexpr std::size_t kUnrolledInstructionLimit = 1 << 17;

// Where uniforms without register(cN) sit until the code shows how many registers each one needs.
constexpr int kProvisionalBase = 1 << 20;

struct SemanticName {
    const char* name;
    unsigned usage;
};

// D3DDECLUSAGE by name; the SV_ names shader model 4 gave them are read as their model 3 meaning.
constexpr SemanticName kSemantics[] = {
    {"POSITIONT", 9}, {"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3},
    {"PSIZE", 4},     {"TEXCOORD", 5}, {"TANGENT", 6},     {"BINORMAL", 7},     {"TESSFACTOR", 8},
    {"COLOR", 10},    {"FOG", 11},     {"DEPTH", 12},      {"SAMPLE", 13},
};

} // namespace

bool ParseSemantic(const std::string& semantic, unsigned& usage, unsigned& index) {
    std::string upper = semantic;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "SV_TARGET") {
        upper = "COLOR";
    } else if (upper.starts_with("SV_TARGET")) {
        upper = "COLOR" + upper.substr(9);
    } else if (upper == "SV_POSITION") {
        upper = "POSITION";
    } else if (upper == "SV_DEPTH") {
        upper = "DEPTH";
    }
    std::size_t digits = upper.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(upper[digits - 1]))) {
        --digits;
    }
    const std::string stem = upper.substr(0, digits);
    if (upper.size() - digits > 4) {
        return false; // no register has an index that large
    }
    index = digits < upper.size() ? static_cast<unsigned>(std::stoul(upper.substr(digits))) : 0;
    for (const SemanticName& s : kSemantics) {
        if (stem == s.name) {
            usage = s.usage;
            return true;
        }
    }
    return false;
}

Lowering::Lowering(Diagnostics& diagnostics, TypeContext& types, Version version)
    : diagnostics_(diagnostics), types_(types), version_(version), builder_(version, types, diagnostics),
      select_(builder_), intrinsics_(std::make_unique<IntrinsicLowering>(*this)) {}

Lowering::~Lowering() = default;

void Lowering::Fail(SourceLocation where, Diag id, std::initializer_list<DiagnosticArgument> arguments) {
    if (!failed_) {
        diagnostics_.Report(where, id, arguments);
    }
    failed_ = true;
}

// ---------------------------------------------------------------------------------------------------
// The interface.

void Lowering::CollectUses(const Expr* e, std::vector<const VarDecl*>& used,
                           std::vector<const FunctionDecl*>& seen) {
    if (e == nullptr) {
        return;
    }
    if (e->variable != nullptr && e->variable->global &&
        std::find(used.begin(), used.end(), e->variable) == used.end()) {
        used.push_back(e->variable);
        CollectUses(e->variable->initializer.get(), used, seen);
    }
    if (e->function != nullptr && std::find(seen.begin(), seen.end(), e->function) == seen.end()) {
        seen.push_back(e->function);
        for (const auto& parameter : e->function->parameters) {
            CollectUses(parameter->initializer.get(), used, seen);
        }
        CollectUses(e->function->body.get(), used, seen);
    }
    for (const auto& operand : e->operands) {
        CollectUses(operand.get(), used, seen);
    }
}

void Lowering::CollectUses(const Stmt* s, std::vector<const VarDecl*>& used,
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

int Lowering::RegistersOf(const Type* type, bool rowMajor) const {
    int count = 0;
    ForEachLeaf(type, rowMajor, [&](const Type* leaf, bool packing) {
        count += leaf->IsMatrix() ? (packing ? leaf->rows : leaf->columns) : leaf->IsNumeric() ? 1 : 0;
    });
    return count;
}

Value Lowering::UniformValue(const Type* type, int& next, bool rowMajor) {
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

std::vector<float> Lowering::Defaults(const VarDecl& variable) {
    // The initialiser's values laid out in the variable's registers, as the constant table stores them.
    std::vector<float> out;
    if (!variable.initializer) {
        return out;
    }
    const Value value = Initializer(variable);
    const int registers = RegistersOf(variable.type, variable.rowMajor);
    out.assign(static_cast<std::size_t>(registers) * 4, 0.0f);
    int next = 0;
    const Value layout = UniformValue(variable.type, next, variable.rowMajor);
    std::vector<Component> where, what;
    Flatten(layout, where);
    Flatten(value, what);
    for (std::size_t k = 0; k < where.size() && k < what.size(); ++k) {
        if (!what[k].IsLiteral()) {
            return {};
        }
        out[static_cast<std::size_t>(where[k].index) * 4 + where[k].lane] = what[k].value;
    }
    return out;
}

void Lowering::AllocateConstants(TranslationUnit& unit, FunctionDecl& entry) {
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
        if ((parameter->storage & kUniform) != 0) {
            uniforms.push_back(parameter.get());
        }
    }
    // Registers bound by register(cN) are taken as they stand and must not overlap; the rest get
    // provisional registers of their own, placed once the code shows how many of each it reads.
    std::vector<std::pair<int, int>> bound;
    std::set<int> samplersTaken;
    int provisional = kProvisionalBase;
    for (const VarDecl* u : uniforms) {
        if (u->type->IsSampler() || u->type->base == Base::kTexture) {
            continue;
        }
        const int count = RegistersOf(u->type, u->rowMajor);
        if (u->binding.file == 'b' || u->binding.file == 'i') {
            uniforms_[u] = builder_.Registers(
                u->type, u->binding.file == 'b' ? ir::File::kConstBool : ir::File::kConstInt,
                u->binding.index);
            continue;
        }
        PlacedUniform placed;
        placed.variable = u;
        placed.count = count;
        if (u->binding.file == 'c') {
            const int first = u->binding.index;
            for (const auto& [a, b] : bound) {
                if (first < b && a < first + count) {
                    Fail(u->binding.where.Known() ? u->binding.where : u->where, Diag::kOverlappingRegisters,
                         {first});
                    return;
                }
            }
            bound.emplace_back(first, first + count);
            placed.base = first;
            placed.bound = true;
        } else {
            placed.base = provisional;
            provisional += count + 1;
        }
        int next = placed.base;
        uniforms_[u] = UniformValue(u->type, next, u->rowMajor);
        placed_.push_back(placed);
    }
    // Samplers: register(sN) honoured, the rest in order of declaration.
    for (const VarDecl* u : uniforms) {
        if (u->type->IsSampler() && u->binding.file == 's') {
            samplerRegisters_[u] = u->binding.index;
            samplersTaken.insert(u->binding.index);
        }
    }
    int nextSampler = 0;
    for (const VarDecl* u : uniforms) {
        if (u->type->IsSampler() && u->binding.file != 's') {
            while (samplersTaken.count(nextSampler) != 0) {
                ++nextSampler;
            }
            samplerRegisters_[u] = nextSampler;
            samplersTaken.insert(nextSampler);
        }
    }
}

void Lowering::PlaceConstants(ir::Program& program) {
    // How many registers of each uniform the code reads: up to the last one, or all of an array read
    // through an index.
    std::vector<int> reads(placed_.size(), 0);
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
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return reads[a] > reads[b]; });
    std::vector<std::pair<int, int>> taken;
    for (const PlacedUniform& p : placed_) {
        if (p.bound) {
            taken.emplace_back(p.base, p.base + p.count);
        }
    }
    std::map<std::size_t, int> finalBase;
    for (std::size_t k : order) {
        const int count = reads[k];
        int first = 0;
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
            if (o.file != ir::File::kConst || o.index < kProvisionalBase) {
                continue;
            }
            const int k = owner(o.index);
            o.index = finalBase[static_cast<std::size_t>(k)] +
                      (o.index - placed_[static_cast<std::size_t>(k)].base);
        }
    }
    int literalBase = 0;
    for (const auto& [a, b] : taken) {
        literalBase = std::max(literalBase, b);
    }
    out_->literalBase = literalBase;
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
        c.index = p.bound ? p.base : finalBase[k];
        c.count = p.bound ? std::max(reads[k], 1) : reads[k];
        c.defaults = Defaults(*p.variable);
        c.defaults.resize(std::min(c.defaults.size(), static_cast<std::size_t>(c.count) * 4));
        out_->constants.push_back(std::move(c));
    }
    std::stable_sort(out_->constants.begin(), out_->constants.end(),
                     [](const ShaderConstant& a, const ShaderConstant& b) { return a.index < b.index; });
}

Value Lowering::InputValue(const Type* type, const std::string& semantic, SourceLocation where) {
    if (type->shape == Type::Shape::kStruct) {
        Value v;
        v.type = type;
        for (const Field& field : type->structure->fields) {
            v.elements.push_back(
                InputValue(field.type, field.semantic.empty() ? semantic : field.semantic, where));
        }
        return v;
    }
    if (type->shape == Type::Shape::kArray) {
        // An array of inputs takes consecutive indices of its semantic.
        unsigned usage = 0, index = 0;
        ParseSemantic(semantic, usage, index);
        std::string stem = semantic;
        while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) {
            stem.pop_back();
        }
        Value v;
        v.type = type;
        for (int k = 0; k < type->length; ++k) {
            v.elements.push_back(
                InputValue(type->element, stem + std::to_string(index + static_cast<unsigned>(k)), where));
        }
        return v;
    }
    std::string upper = semantic;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const bool model3 = version_.major >= 3;
    ShaderInput input;
    if (!version_.IsVertex() &&
        (upper == "VPOS" || upper == "SV_POSITION" || upper == "VFACE" || upper == "SV_ISFRONTFACE")) {
        if (!model3) {
            Fail(where, Diag::kInputSemanticIndices, {semantic, 0});
            return Zero(type);
        }
        const bool face = upper == "VFACE" || upper == "SV_ISFRONTFACE";
        Value v;
        v.type = type;
        const int count = std::max(1, type->Components());
        for (int k = 0; k < count; ++k) {
            v.components.push_back(face    ? Component::Register(ir::File::kFace, 0, 0)
                                   : k < 2 ? Component::Register(ir::File::kPosition, 0, k)
                                           : Component::Literal(0));
        }
        input.file = face ? ir::File::kFace : ir::File::kPosition;
        out_->inputs.push_back(input);
        return v;
    }
    // "_centroid" asks a pixel shader's input to be interpolated at the covered samples' centre.
    std::string named = semantic;
    constexpr std::string_view kCentroid = "_CENTROID";
    if (!version_.IsVertex() && upper.size() > kCentroid.size() && upper.ends_with(kCentroid)) {
        named = semantic.substr(0, semantic.size() - kCentroid.size());
        input.centroid = true;
    }
    if (!ParseSemantic(named, input.usage, input.usageIndex)) {
        Fail(where, Diag::kInvalidInputSemantic, {semantic});
        return Zero(type);
    }
    if (version_.IsVertex()) {
        input.file = ir::File::kInput;
        input.index = nextInput_++;
    } else if (!model3) {
        if (input.usage == kUsageColor && input.usageIndex < 2) {
            input.file = ir::File::kInput;
            input.index = static_cast<int>(input.usageIndex);
        } else if (input.usage == kUsageTexcoord && input.usageIndex < 8) {
            input.file = ir::File::kTexture;
            input.index = static_cast<int>(input.usageIndex);
        } else {
            Fail(where, Diag::kInputSemanticIndices, {semantic, input.usage == kUsageColor ? 1 : 7});
            return Zero(type);
        }
    } else {
        if (nextInput_ >= 10) {
            Fail(where, Diag::kTooManyPixelInputs);
            return Zero(type);
        }
        input.file = ir::File::kInput;
        input.index = nextInput_++;
    }
    for (const ShaderInput& other : out_->inputs) {
        if (other.file == input.file && other.index == input.index) {
            return builder_.Registers(type, input.file, input.index);
        }
    }
    out_->inputs.push_back(input);
    if (type->IsMatrix()) {
        Fail(where, Diag::kMatrixInput);
        return Zero(type);
    }
    return builder_.Registers(type, input.file, input.index);
}

void Lowering::WriteOutput(const Value& value, const Type* type, const std::string& semantic,
                           SourceLocation where, const std::string& name) {
    if (type->shape == Type::Shape::kStruct) {
        const auto& fields = type->structure->fields;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const Value field = k < value.elements.size() ? value.elements[k] : Zero(fields[k].type);
            WriteOutput(field, fields[k].type, fields[k].semantic.empty() ? semantic : fields[k].semantic,
                        where, name);
        }
        return;
    }
    if (type->shape == Type::Shape::kArray) {
        unsigned usage = 0, index = 0;
        ParseSemantic(semantic, usage, index);
        std::string stem = semantic;
        while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) {
            stem.pop_back();
        }
        for (int k = 0; k < type->length; ++k) {
            WriteOutput(value.elements[static_cast<std::size_t>(k)], type->element,
                        stem + std::to_string(index + static_cast<unsigned>(k)), where, name);
        }
        return;
    }
    ShaderOutput output;
    output.where = value.assigned.Known() ? value.assigned : where;
    if (!ParseSemantic(semantic, output.usage, output.usageIndex)) {
        Fail(where, Diag::kInvalidOutputSemantic, {semantic});
        return;
    }
    const int size = std::max(1, type->Components());
    if (size > 4) {
        Fail(where, Diag::kMatrixOutput, {semantic});
        return;
    }
    output.mask = (1u << size) - 1;
    const Value concrete = Convert(Concrete(value), types_.Vector(Base::kFloat, size));
    for (const Component& c : concrete.components) {
        if (c.IsUndefined()) {
            builder_.At(where);
            Fail(where, Diag::kUsedUninitialized, {name});
            return;
        }
    }
    const unsigned usage = output.usage;
    const unsigned index = output.usageIndex;
    if (version_.IsVertex()) {
        if (version_.major >= 3) {
            output.type = RegisterType::Output;
            output.number = -1; // numbered once all are known: the position first
        } else if (usage == kUsagePosition && index == 0) {
            output.type = RegisterType::RastOut;
            output.number = 0;
        } else if (usage == 11 && index == 0) { // FOG
            output.type = RegisterType::RastOut;
            output.number = 1;
            output.mask = 1;
        } else if (usage == 4 && index == 0) { // PSIZE
            output.type = RegisterType::RastOut;
            output.number = 2;
            output.mask = 1;
        } else if (usage == kUsageColor && index < 2) {
            output.type = RegisterType::AttrOut;
            output.number = static_cast<int>(index);
        } else if (usage == kUsageTexcoord && index < 8) {
            output.type = RegisterType::Output;
            output.number = static_cast<int>(index);
        } else {
            Fail(where, Diag::kInvalidOutputSemantic, {semantic});
            return;
        }
    } else {
        if (usage == kUsageColor && index < 4) {
            output.type = RegisterType::ColorOut;
            output.number = static_cast<int>(index);
        } else if (usage == 12 && index == 0) { // DEPTH
            output.type = RegisterType::DepthOut;
            output.number = 0;
            output.mask = 1;
        } else {
            Fail(where, Diag::kInvalidOutputSemantic, {semantic});
            return;
        }
    }
    for (const ShaderOutput& other : out_->outputs) {
        if (other.usage == output.usage && other.usageIndex == output.usageIndex) {
            Fail(where, Diag::kDuplicatedOutput, {semantic});
            return;
        }
    }
    const int number = static_cast<int>(out_->outputs.size());
    out_->outputs.push_back(output);
    builder_.At(where);
    std::vector<Component> components = concrete.components;
    if (output.mask == 1) {
        components.resize(1);
    }
    builder_.EmitOutput(number, output.mask, components);
}

void Lowering::EmitOutputs() {
    const FunctionDecl& entry = *entry_;
    const FrameState& frame = state_.frames.back();
    if (entry.returnType != types_.Void()) {
        WriteOutput(frame.returned, entry.returnType, entry.returnSemantic,
                    returnWhere_.Known() ? returnWhere_ : entry.where, "main");
    }
    for (const auto& parameter : entry.parameters) {
        if ((parameter->storage & kOut) != 0) {
            WriteOutput(Variable(*parameter), parameter->type, parameter->semantic, parameter->where,
                        parameter->name);
        }
    }
    if (failed_) {
        return;
    }
    if (version_.IsVertex()) {
        bool position = false;
        for (const ShaderOutput& o : out_->outputs) {
            position = position || (o.usage == kUsagePosition && o.usageIndex == 0);
        }
        if (!position) {
            Fail({}, Diag::kPositionNotWritten);
            return;
        }
        if (version_.major >= 3) {
            // o0 is the position; the rest follow in the order they were written.
            int next = 1;
            for (ShaderOutput& o : out_->outputs) {
                o.number = o.usage == kUsagePosition && o.usageIndex == 0 ? 0 : next++;
            }
            if (next > 12) {
                Fail(out_->outputs.back().where, Diag::kTooManyOutputs, {next - 1, "vs_3_0", 11});
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The entry point.

bool Lowering::Lower(TranslationUnit& unit, FunctionDecl& entry, LoweredShader& out) {
    out_ = &out;
    entry_ = &entry;
    AllocateConstants(unit, entry);
    if (failed_) {
        return false;
    }
    // Static globals start as their initialisers, or zero.
    for (const auto& global : unit.globals) {
        if ((global->storage & kStatic) != 0 &&
            std::find(used_.begin(), used_.end(), global.get()) != used_.end()) {
            state_.variables[global.get()] = global->initializer ? Initializer(*global) : Zero(global->type);
        }
    }
    for (const auto& parameter : entry.parameters) {
        const VarDecl& p = *parameter;
        if ((p.storage & kUniform) != 0) {
            continue;
        }
        if ((p.storage & kOut) != 0 && (p.storage & kIn) == 0) {
            state_.variables[&p] = Undefined(p.type);
            continue;
        }
        if (p.semantic.empty() && p.type->shape != Type::Shape::kStruct) {
            Fail(p.where, Diag::kInputMissingSemantics, {"main", p.name});
            return false;
        }
        state_.variables[&p] =
            InputValue(p.type, p.semantic, p.semanticWhere.Known() ? p.semanticWhere : p.where);
        if (failed_) {
            return false;
        }
    }
    frames_.push_back({&entry, 0});
    FrameState frame;
    frame.done = builder_.Literal(types_.Scalar(Base::kBool), 0);
    frame.returned = Undefined(entry.returnType);
    state_.frames.push_back(frame);
    if (entry.body) {
        Execute(*entry.body);
    }
    if (!failed_) {
        EmitOutputs();
    }
    out.program = std::move(builder_.Program());
    PlaceConstants(out.program);
    for (const auto& [variable, sampler] : samplerRegisters_) {
        bool isUsed = false;
        for (const ir::Instruction& i : out.program.code) {
            for (const ir::Operand& o : i.sources) {
                isUsed = isUsed || (o.file == ir::File::kSampler && o.index == sampler);
            }
        }
        ShaderSampler s;
        s.index = sampler;
        const Base base = variable->type->base;
        s.textureType = base == Base::kSamplerCube ? kTextureCube
                        : base == Base::kSampler3D ? kTextureVolume
                                                   : kTexture2D;
        if (isUsed) {
            out.samplers.push_back(s);
        }
        ShaderConstant c;
        c.name = variable->name;
        c.type = variable->type;
        c.registerSet = kSetSampler;
        c.index = sampler;
        c.count = variable->type->shape == Type::Shape::kArray ? variable->type->length : 1;
        c.used = isUsed;
        out.constants.push_back(std::move(c));
    }
    for (const auto& [variable, value] : uniforms_) {
        if (variable->binding.file == 'b' || variable->binding.file == 'i') {
            ShaderConstant c;
            c.name = variable->name;
            c.type = variable->type;
            c.registerSet = variable->binding.file == 'b' ? kSetBool : kSetInt4;
            c.index = variable->binding.index;
            c.count = 1;
            out.constants.push_back(std::move(c));
        }
    }
    for (const auto& [variable, index] : integerUniforms_) {
        ShaderConstant c;
        c.name = (variable->parameter ? "$" : "") + variable->name;
        c.type = variable->type;
        c.registerSet = kSetInt4;
        c.index = index;
        c.count = 1;
        out.constants.push_back(std::move(c));
    }
    // The table lists booleans, integers, floats and samplers, each by register.
    std::stable_sort(
        out.constants.begin(), out.constants.end(), [](const ShaderConstant& a, const ShaderConstant& b) {
            return a.registerSet != b.registerSet ? a.registerSet < b.registerSet : a.index < b.index;
        });
    return !failed_ && !diagnostics_.HasErrors();
}

// ---------------------------------------------------------------------------------------------------
// Values.

Value Lowering::Zero(const Type* type) {
    return WalkType(
        type, false,
        [&](const Type* leaf, bool) {
            Value v;
            v.type = leaf;
            return leaf->IsNumeric() ? builder_.Literal(leaf, 0) : v;
        },
        Aggregate);
}

Value Lowering::Concrete(const Value& value) {
    if (value.comparison) {
        return select_.Materialise(value);
    }
    if (!value.elements.empty()) {
        Value out = value;
        for (Value& e : out.elements) {
            e = Concrete(e);
        }
        return out;
    }
    return value;
}

Value Lowering::Convert(const Value& value, const Type* to) {
    const Type* from = value.type;
    if (from == to || to == nullptr || from == nullptr) {
        return value;
    }
    if (!to->IsNumeric() || !from->IsNumeric()) {
        if (to->shape == Type::Shape::kStruct && from->IsScalar()) {
            // (S)0: every member the scalar.
            Value zero = Zero(to);
            std::vector<Component> components;
            Flatten(zero, components);
            components.assign(components.size(), Concrete(value).components[0]);
            std::size_t at = 0;
            return FromComponents(to, components, at);
        }
        Value out = value;
        out.type = to;
        if (to->shape == Type::Shape::kArray && !value.elements.empty()) {
            for (Value& e : out.elements) {
                e = Convert(e, to->element);
            }
        }
        return out;
    }
    // Booleans to and from numbers.
    if (to->base == Base::kBool && from->base != Base::kBool) {
        const Value v = Convert(value, types_.WithBase(to, from->base));
        return select_.Compare(Operator::kNotEqual, v, builder_.Literal(v.type, 0));
    }
    Value v = from->base == Base::kBool ? select_.Materialise(value) : value;
    v.comparison.reset();
    if (from->base == Base::kBool && to->base == Base::kBool && value.comparison) {
        // A shape change of a comparison: compare the parts.
        const Comparison& c = *value.comparison;
        const Value l = Convert(c.left, types_.WithBase(to, Base::kFloat));
        const Value r = Convert(c.right, types_.WithBase(to, Base::kFloat));
        return select_.Compare(c.op, l, r);
    }
    // The shape.
    std::vector<Component> components;
    const auto& in = v.components;
    if (from->IsScalar()) {
        components.assign(static_cast<std::size_t>(to->Components()), in[0]);
    } else if (to->IsScalar()) {
        components = {in[0]};
    } else if (from->IsMatrix() && to->IsMatrix()) {
        for (int r = 0; r < to->rows; ++r) {
            for (int c = 0; c < to->columns; ++c) {
                components.push_back(in[static_cast<std::size_t>(r * from->columns + c)]);
            }
        }
    } else {
        // Vectors, and vectors and matrices of as many components: the first components in order.
        components.assign(in.begin(), in.begin() + std::min<std::ptrdiff_t>(to->Components(), v.Size()));
    }
    Value out;
    out.type = to;
    out.components = std::move(components);
    // Floats to integers truncate toward zero.
    if (to->IsIntegral() && from->IsFloatLike()) {
        const Type* type = out.type;
        out = builder_.Truncate(out);
        out.type = type;
    }
    return out;
}

Value Lowering::Initializer(const VarDecl& variable) {
    const Expr& e = *variable.initializer;
    if (e.kind == ExprKind::kInitList) {
        return InitializerList(variable.type, e);
    }
    return Convert(Evaluate(e), variable.type);
}

Value Lowering::InitializerList(const Type* type, const Expr& list) {
    std::vector<Component> components;
    std::vector<const Expr*> leaves;
    std::function<void(const Expr&)> gather = [&](const Expr& e) {
        if (e.kind == ExprKind::kInitList) {
            for (const auto& operand : e.operands) {
                gather(*operand);
            }
        } else {
            leaves.push_back(&e);
        }
    };
    gather(list);
    // Each leaf converts to the base of the component it fills.
    std::vector<const Type*> slots;
    ForEachLeaf(type, false, [&](const Type* leaf, bool) {
        for (int k = 0; k < leaf->Components(); ++k) {
            slots.push_back(types_.Scalar(leaf->base));
        }
    });
    for (const Expr* leaf : leaves) {
        const Value v = Concrete(Evaluate(*leaf));
        std::vector<Component> parts;
        Flatten(v, parts);
        for (const Component& c : parts) {
            const std::size_t k = components.size();
            Value scalar;
            scalar.type =
                types_.Scalar(v.type != nullptr && v.type->IsNumeric() ? v.type->base : Base::kFloat);
            scalar.components = {c};
            if (k < slots.size()) {
                scalar = Concrete(Convert(scalar, slots[k]));
            }
            components.push_back(scalar.components[0]);
        }
    }
    std::size_t at = 0;
    return FromComponents(type, components, at);
}

Value Lowering::Arithmetic(Operator op, const Value& a, const Value& b, const Type* type) {
    Value x = Concrete(a), y = Concrete(b);
    Value result;
    if (op == Operator::kAdd) {
        result = builder_.Add(x, y);
    } else if (op == Operator::kSubtract) {
        result = builder_.Subtract(x, y);
    } else if (op == Operator::kMultiply) {
        result = builder_.Multiply(x, y);
    } else if (op == Operator::kDivide) {
        result = builder_.Divide(x, y);
        if (type->IsIntegral()) {
            result = builder_.Truncate(result);
        }
    } else if (op == Operator::kRemainder) {
        // The remainder takes the sign of the dividend: x - y * trunc(x / y).
        const Value quotient = builder_.Divide(x, y);
        if (AllLiteral(x) && AllLiteral(y)) {
            result = x;
            const auto ys = Spread(y, x.Size());
            for (std::size_t k = 0; k < result.components.size(); ++k) {
                result.components[k].value = std::fmod(x.components[k].value, ys[k].value);
            }
        } else if (type->IsIntegral()) {
            // As Microsoft's compiler: the divisor given the dividend's sign, the fraction of the
            // quotient by it times it, truncated to the integer it stands for.
            const Value product = builder_.Multiply(x, y);
            const Value divisor = select_.Select(
                select_.Compare(Operator::kGreaterEqual, product, builder_.Literal(product.type, 0)), y,
                builder_.Negate(y));
            const Value fraction =
                builder_.Map(kFrc, {builder_.Multiply(x, builder_.MapScalar(kRcp, divisor))});
            result = builder_.Truncate(builder_.Multiply(fraction, divisor));
        } else {
            // frac of |x / y| with the sign of x / y, times y.
            const Value magnitude = builder_.Absolute(quotient);
            const Value fraction = builder_.Map(kFrc, {magnitude});
            const Value sign = select_.Compare(Operator::kGreaterEqual, quotient, builder_.Negate(quotient));
            result = builder_.Multiply(select_.Select(sign, fraction, builder_.Negate(fraction)), y);
        }
    }
    result.type = type;
    return result;
}

Value Lowering::Element(const Value& aggregate, const Type* type, const Value& indexValue,
                        const Type* elementType, SourceLocation where) {
    const Value index = Concrete(indexValue);
    const int count = type->shape == Type::Shape::kArray ? type->length
                      : type->IsMatrix()                 ? type->rows
                                                         : type->columns;
    const auto part = [&](int k) -> Value {
        if (type->shape == Type::Shape::kArray) {
            return aggregate.elements[static_cast<std::size_t>(k)];
        }
        Value v;
        v.type = elementType;
        if (type->IsMatrix()) {
            for (int c = 0; c < type->columns; ++c) {
                v.components.push_back(aggregate.components[static_cast<std::size_t>(k * type->columns + c)]);
            }
        } else {
            v.components.push_back(
                aggregate.components[static_cast<std::size_t>(std::min(k, aggregate.Size() - 1))]);
        }
        return v;
    };
    if (AllLiteral(index)) {
        const int k = WholeNumber(index.components[0].value);
        if (k < 0 || k >= count) {
            if (OutOfBoundsEndsLoop()) {
                return Zero(elementType);
            }
            Fail(where, Diag::kIndexOutOfBounds);
            return Zero(elementType);
        }
        return part(k);
    }
    // A uniform array read in a vertex shader: the address register selects the element.
    std::vector<Component> first;
    if (type->shape == Type::Shape::kArray) {
        Flatten(aggregate.elements[0], first);
    }
    const bool uniform = !first.empty() && std::all_of(first.begin(), first.end(), [](const Component& c) {
        return c.kind == Component::Kind::kRegister && c.file == ir::File::kConst && c.relative < 0;
    });
    if (uniform && version_.IsVertex() && count > 1) {
        std::vector<Component> second;
        Flatten(aggregate.elements[1], second);
        const int stride = second[0].index - first[0].index;
        Value offset = index;
        offset.type = types_.Scalar(Base::kFloat);
        if (stride != 1) {
            offset = builder_.Multiply(offset, builder_.Literal(offset.type, static_cast<float>(stride)));
        }
        const auto gathered = builder_.Gather({offset.components[0]});
        std::vector<Component> components = first;
        for (Component& c : components) {
            c.relative = gathered[0].index;
            c.relativeLane = gathered[0].lane;
        }
        std::size_t at = 0;
        return FromComponents(elementType, components, at);
    }
    // Anything else: every element, selected by comparing the index.
    Value result = part(0);
    for (int k = 1; k < count; ++k) {
        const Value is = select_.Compare(Operator::kGreaterEqual, index,
                                         builder_.Literal(index.type, static_cast<float>(k) - 0.5f));
        result = select_.Select(is, part(k), result);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------
// L-values.

const VarDecl* Lowering::Path(const Expr& e, std::vector<Step>& steps) {
    switch (e.kind) {
    case ExprKind::kName:
        return e.variable;
    case ExprKind::kMember: {
        const VarDecl* root = Path(*e.operands[0], steps);
        Step s;
        s.type = e.type;
        if (e.swizzleSize > 0) {
            s.kind = Step::Kind::kSwizzle;
            s.swizzle = e.swizzle;
            s.size = e.swizzleSize;
        } else {
            s.kind = Step::Kind::kField;
            s.field = e.field;
        }
        steps.push_back(s);
        return root;
    }
    case ExprKind::kIndex: {
        const VarDecl* root = Path(*e.operands[0], steps);
        Step s;
        s.kind = Step::Kind::kIndex;
        s.type = e.type;
        s.index = Concrete(Evaluate(*e.operands[1]));
        steps.push_back(s);
        return root;
    }
    case ExprKind::kConvert:
        return Path(*e.operands[0], steps);
    default:
        return nullptr;
    }
}

Value Lowering::ReadPath(const Value& value, const std::vector<Step>& steps, std::size_t at) {
    if (at == steps.size()) {
        return value;
    }
    const Step& s = steps[at];
    Value part;
    switch (s.kind) {
    case Step::Kind::kField:
        part = value.elements[static_cast<std::size_t>(s.field)];
        break;
    case Step::Kind::kSwizzle:
        part.type = s.type;
        for (int k = 0; k < s.size; ++k) {
            part.components.push_back(value.components[static_cast<std::size_t>(
                std::min(s.swizzle[static_cast<std::size_t>(k)], value.Size() - 1))]);
        }
        break;
    case Step::Kind::kIndex:
        part = Element(value, value.type, s.index, s.type, {});
        break;
    }
    return ReadPath(part, steps, at + 1);
}

Value Lowering::WritePath(const Value& whole, const std::vector<Step>& steps, std::size_t at,
                          const Value& part) {
    if (at == steps.size()) {
        return Convert(Concrete(part), whole.type);
    }
    const Step& s = steps[at];
    Value out = whole;
    switch (s.kind) {
    case Step::Kind::kField: {
        Value& field = out.elements[static_cast<std::size_t>(s.field)];
        field = WritePath(field, steps, at + 1, part);
        break;
    }
    case Step::Kind::kSwizzle: {
        Value current = ReadPath(whole, steps, at);
        Value selected;
        selected.type = s.type;
        for (int k = 0; k < s.size; ++k) {
            selected.components.push_back(whole.components[static_cast<std::size_t>(
                std::min(s.swizzle[static_cast<std::size_t>(k)], whole.Size() - 1))]);
        }
        (void)current;
        const Value written = Concrete(WritePath(selected, steps, at + 1, part));
        for (int k = 0; k < s.size; ++k) {
            const auto lane = static_cast<std::size_t>(s.swizzle[static_cast<std::size_t>(k)]);
            if (lane < out.components.size()) {
                out.components[lane] = written.components[static_cast<std::size_t>(k)];
            }
        }
        break;
    }
    case Step::Kind::kIndex: {
        const Type* type = whole.type;
        const int count = type->shape == Type::Shape::kArray ? type->length
                          : type->IsMatrix()                 ? type->rows
                                                             : type->columns;
        const auto writeElement = [&](Value& into, int k, const Value& element) {
            if (type->shape == Type::Shape::kArray) {
                into.elements[static_cast<std::size_t>(k)] = element;
            } else if (type->IsMatrix()) {
                for (int c = 0; c < type->columns; ++c) {
                    into.components[static_cast<std::size_t>(k * type->columns + c)] =
                        element.components[static_cast<std::size_t>(c)];
                }
            } else {
                into.components[static_cast<std::size_t>(k)] = element.components[0];
            }
        };
        if (AllLiteral(s.index)) {
            const int k = WholeNumber(s.index.components[0].value);
            if (k < 0 || k >= count) {
                if (OutOfBoundsEndsLoop()) {
                    return whole;
                }
                Fail(builder_.Where(), Diag::kIndexOutOfBounds);
                return whole;
            }
            const Value element = Element(whole, type, s.index, s.type, {});
            writeElement(out, k, Concrete(WritePath(element, steps, at + 1, part)));
            break;
        }
        for (int k = 0; k < count; ++k) {
            const Value literal = builder_.Literal(s.index.type, static_cast<float>(k));
            const Value element = Element(whole, type, literal, s.type, {});
            const Value written = Concrete(WritePath(element, steps, at + 1, part));
            const Value low = select_.Compare(Operator::kGreaterEqual, s.index,
                                              builder_.Literal(s.index.type, static_cast<float>(k) - 0.5f));
            const Value high = select_.Compare(Operator::kLess, s.index,
                                               builder_.Literal(s.index.type, static_cast<float>(k) + 0.5f));
            const Value is = k == 0 ? high : k == count - 1 ? low : select_.And(low, high);
            writeElement(out, k, select_.Select(is, written, element));
        }
        break;
    }
    }
    return out;
}

Value Lowering::Variable(const VarDecl& variable) {
    if (auto found = state_.variables.find(&variable); found != state_.variables.end()) {
        return found->second;
    }
    if (auto found = uniforms_.find(&variable); found != uniforms_.end()) {
        return found->second;
    }
    if (auto found = samplerRegisters_.find(&variable); found != samplerRegisters_.end()) {
        Value v;
        v.type = variable.type;
        v.sampler = found->second;
        return v;
    }
    // A static global the collection did not see (used only through an initialiser): its value now.
    if (variable.global && variable.initializer) {
        return Initializer(variable);
    }
    return Zero(variable.type);
}

Value Lowering::Reached() {
    Value alive = builder_.Literal(types_.Scalar(Base::kBool), 1);
    for (const FrameState& f : state_.frames) {
        alive = select_.And(alive, select_.Not(f.done));
    }
    for (const LoopState& l : state_.loops) {
        alive = select_.And(alive, select_.Not(select_.Or(l.broken, l.continued)));
    }
    return alive;
}

Value Lowering::Guarded(const Value& fresh, const Value& old) {
    const Value alive = Reached();
    if (const auto known = KnownBoolean(alive)) {
        return *known ? fresh : old;
    }
    return select_.Select(alive, Concrete(fresh), Concrete(old));
}

void Lowering::Write(const Expr& target, const Value& value) {
    std::vector<Step> steps;
    const VarDecl* root = Path(target, steps);
    if (root == nullptr) {
        return;
    }
    const Value old = Variable(*root);
    Value part = value;
    part.assigned = target.where;
    const Value updated = WritePath(old, steps, 0, part);
    if (!state_.loops.empty() && state_.loops.back().unrolled) {
        // In a loop being unrolled a write needs no guard by the loop's break, nor by a return that leaves
        // it: no code that runs after them reads it there. So counters stay known and the loop unrolls.
        // Code after the loop sees what it held when the loop was left.
        LoopState& loop = state_.loops.back();
        const auto seen = loop.observed.find(root);
        const Value prior = seen != loop.observed.end() ? seen->second : old;
        const Value alive = Reached();
        const auto known = KnownBoolean(alive);
        loop.observed[root] =
            known ? (*known ? updated : prior) : select_.Select(alive, Concrete(updated), Concrete(prior));
        if (!AllLiteral(updated)) {
            // Only what stays known gains by it; the rest is guarded as anywhere, which the code after
            // the loop shares.
            state_.variables[root] = Guarded(updated, old);
            return;
        }
        Value running = select_.Not(loop.continued);
        for (std::size_t k = loop.frames; k < state_.frames.size(); ++k) {
            running = select_.And(running, select_.Not(state_.frames[k].done));
        }
        const auto certain = KnownBoolean(running);
        state_.variables[root] =
            certain ? (*certain ? updated : old) : select_.Select(running, Concrete(updated), Concrete(old));
        return;
    }
    state_.variables[root] = Guarded(updated, old);
}

void Lowering::Store(const Expr& target, const Value& value) {
    Write(target, value);
}

// ---------------------------------------------------------------------------------------------------
// Expressions.

Value Lowering::Evaluate(const Expr& e) {
    if (failed_) {
        return Zero(e.type != nullptr ? e.type : types_.Scalar(Base::kFloat));
    }
    builder_.At(e.where);
    switch (e.kind) {
    case ExprKind::kLiteral:
        return builder_.Literal(e.type, static_cast<float>(e.value));
    case ExprKind::kName: {
        Value v = Variable(*e.variable);
        std::vector<Component> components;
        Flatten(v, components);
        for (const Component& c : components) {
            if (c.IsUndefined()) {
                builder_.NoteUndefined(e.variable->name);
                break;
            }
        }
        return v;
    }
    case ExprKind::kUnary: {
        const Value v = Evaluate(*e.operands[0]);
        if (e.op == Operator::kMinus) {
            Value out = builder_.Negate(Concrete(v));
            out.type = e.type;
            return out;
        }
        if (e.op == Operator::kLogicalNot) {
            return select_.Not(v);
        }
        Value out = Concrete(v);
        out.type = e.type;
        return out;
    }
    case ExprKind::kIncDec: {
        const Value old = Concrete(Evaluate(*e.operands[0]));
        Value updated = e.op == Operator::kIncrement ? builder_.Add(old, builder_.Literal(old.type, 1))
                                                     : builder_.Subtract(old, builder_.Literal(old.type, 1));
        updated.type = old.type;
        Write(*e.operands[0], updated);
        return e.prefix ? updated : old;
    }
    case ExprKind::kBinary: {
        const Operator op = e.op;
        const Value a = Evaluate(*e.operands[0]);
        const Value b = Evaluate(*e.operands[1]);
        builder_.At(e.where);
        if (op == Operator::kLogicalAnd) {
            return select_.And(a, b);
        }
        if (op == Operator::kLogicalOr) {
            return select_.Or(a, b);
        }
        if (IsComparison(op)) {
            Value out = select_.Compare(op, Concrete(a), Concrete(b));
            out.type = e.type;
            return out;
        }
        return Arithmetic(op, a, b, e.type);
    }
    case ExprKind::kAssign: {
        Value value = Evaluate(*e.operands[1]);
        builder_.At(e.where);
        if (e.op != Operator::kAssign) {
            const Value current = Evaluate(*e.operands[0]);
            const Operator op = InfoOf(e.op).binary;
            value = Convert(Arithmetic(op, current,
                                       Convert(value, current.type->IsScalar() ? value.type : current.type),
                                       current.type),
                            e.operands[0]->type);
        }
        Write(*e.operands[0], value);
        return value;
    }
    case ExprKind::kConditional: {
        const Value condition = Evaluate(*e.operands[0]);
        const Value a = Evaluate(*e.operands[1]);
        const Value b = Evaluate(*e.operands[2]);
        builder_.At(e.where);
        Value out = select_.Select(condition, Concrete(a), Concrete(b));
        out.type = e.type;
        return out;
    }
    case ExprKind::kCall:
        return EvaluateCall(e);
    case ExprKind::kConstruct: {
        std::vector<Component> components;
        const Type* scalar = types_.Scalar(e.target->base);
        for (const auto& operand : e.operands) {
            const Value v = Concrete(Evaluate(*operand));
            for (const Component& c : v.components) {
                Value one;
                one.type = types_.Scalar(v.type->base);
                one.components = {c};
                components.push_back(Concrete(Convert(one, scalar)).components[0]);
            }
        }
        if (components.size() == 1 && e.target->Components() > 1) {
            components.assign(static_cast<std::size_t>(e.target->Components()), components[0]);
        }
        Value out;
        out.type = e.target;
        out.components = std::move(components);
        return out;
    }
    case ExprKind::kCast:
        return Convert(Evaluate(*e.operands[0]), e.type);
    case ExprKind::kConvert:
        return Convert(Evaluate(*e.operands[0]), e.type);
    case ExprKind::kMember: {
        const Value v = Concrete(Evaluate(*e.operands[0]));
        if (e.swizzleSize == 0) {
            return v.elements[static_cast<std::size_t>(e.field)];
        }
        Value out;
        out.type = e.type;
        for (int k = 0; k < e.swizzleSize; ++k) {
            out.components.push_back(v.components[static_cast<std::size_t>(
                std::min(e.swizzle[static_cast<std::size_t>(k)], v.Size() - 1))]);
        }
        return out;
    }
    case ExprKind::kIndex: {
        const Value aggregate = Concrete(Evaluate(*e.operands[0]));
        const Value index = Evaluate(*e.operands[1]);
        builder_.At(e.where);
        return Element(aggregate, e.operands[0]->type, Convert(index, types_.Scalar(Base::kFloat)), e.type,
                       e.where);
    }
    case ExprKind::kComma:
        Evaluate(*e.operands[0]);
        return Evaluate(*e.operands[1]);
    case ExprKind::kInitList:
        return InitializerList(e.type, e);
    }
    return Zero(e.type);
}

Value Lowering::EvaluateCall(const Expr& call) {
    if (call.intrinsic) {
        return intrinsics_->Call(call);
    }
    const FunctionDecl& function = *call.function;
    // The arguments, evaluated in the caller.
    std::vector<Value> arguments;
    for (std::size_t k = 0; k < function.parameters.size(); ++k) {
        const VarDecl& parameter = *function.parameters[k];
        if (k < call.operands.size()) {
            if ((parameter.storage & kOut) != 0 && (parameter.storage & kIn) == 0) {
                arguments.push_back(Undefined(parameter.type));
            } else {
                arguments.push_back(Convert(Evaluate(*call.operands[k]), parameter.type));
            }
        } else if (parameter.initializer) {
            arguments.push_back(Initializer(parameter));
        } else {
            arguments.push_back(Zero(parameter.type));
        }
    }
    // Parameters are the callee's variables; a recursive call was refused already, so each is in use once.
    std::map<const VarDecl*, Value> saved;
    for (std::size_t k = 0; k < function.parameters.size(); ++k) {
        const VarDecl* parameter = function.parameters[k].get();
        if (auto found = state_.variables.find(parameter); found != state_.variables.end()) {
            saved[parameter] = found->second;
        }
        state_.variables[parameter] = arguments[k];
    }
    frames_.push_back({&function, static_cast<int>(state_.loops.size())});
    FrameState frame;
    frame.done = builder_.Literal(types_.Scalar(Base::kBool), 0);
    frame.returned = Undefined(function.returnType);
    // The callee's loops are its own: the caller's stay out of its reach until it returns.
    std::vector<LoopState> outerLoops = state_.loops;
    state_.frames.push_back(frame);
    if (function.body) {
        Execute(*function.body);
    }
    const FrameState result = state_.frames.back();
    state_.frames.pop_back();
    frames_.pop_back();
    (void)outerLoops;
    // Out parameters back into the caller's l-values.
    std::vector<Value> outs;
    for (std::size_t k = 0; k < function.parameters.size(); ++k) {
        outs.push_back(state_.variables[function.parameters[k].get()]);
    }
    for (std::size_t k = 0; k < function.parameters.size(); ++k) {
        const VarDecl* parameter = function.parameters[k].get();
        if (auto found = saved.find(parameter); found != saved.end()) {
            state_.variables[parameter] = found->second;
        } else {
            state_.variables.erase(parameter);
        }
    }
    for (std::size_t k = 0; k < function.parameters.size() && k < call.operands.size(); ++k) {
        if ((function.parameters[k]->storage & kOut) != 0) {
            Write(*call.operands[k], outs[k]);
        }
    }
    Value returned = result.returned;
    returned.type = function.returnType;
    return returned;
}

// ---------------------------------------------------------------------------------------------------
// Statements.

void Lowering::Declare(const VarDecl& variable) {
    if (variable.initializer) {
        state_.variables[&variable] = Initializer(variable);
        return;
    }
    if ((variable.storage & kStatic) != 0) {
        state_.variables[&variable] = Zero(variable.type);
        return;
    }
    state_.variables[&variable] = Undefined(variable.type);
}

void Lowering::Return(const Stmt& s) {
    FrameState& frame = state_.frames.back();
    const FunctionDecl& function = *frames_.back().function;
    if (s.expr) {
        builder_.At(s.where);
        Value v = Concrete(Convert(Evaluate(*s.expr), function.returnType));
        if (frames_.size() == 1) {
            returnWhere_ = s.where;
            std::vector<Component> components;
            Flatten(v, components);
            for (const Component& c : components) {
                if (c.IsUndefined()) {
                    std::vector<Step> steps;
                    const VarDecl* root = Path(*s.expr, steps);
                    Fail(s.where, Diag::kUsedUninitialized,
                         {root != nullptr ? root->name : std::string("main")});
                    return;
                }
            }
        }
        // Loops of this frame end with it: a return is a break out of every one of them.
        FrameState& current = state_.frames.back();
        current.returned = Guarded(v, current.returned);
    }
    const Value alive = Reached();
    FrameState& current = state_.frames.back();
    current.done = select_.Or(current.done, alive);
    (void)frame;
}

void Lowering::Kill(const Value& x) {
    Value condition = Reached();
    for (const Value& p : path_) {
        condition = select_.And(condition, p);
    }
    const auto known = KnownBoolean(condition);
    if (known && !*known) {
        return;
    }
    const Type* float1 = types_.Scalar(Base::kFloat);
    const Value value =
        known ? Concrete(x) : select_.Select(condition, Concrete(x), builder_.Literal(float1, 0));
    const auto gathered = builder_.Gather(Spread(value, 4));
    ir::Operand o;
    o.file = ir::File::kTemp;
    o.index = gathered[0].index;
    builder_.EmitEffect(kTexKill, {o});
}

void Lowering::Merge(const Value& condition, const State& taken, const State& other) {
    // A flag set on one side only is the condition itself, kept a comparison for whoever selects by it.
    const auto flag = [&](const Value& a, const Value& b) {
        const auto ka = KnownBoolean(a), kb = KnownBoolean(b);
        if (ka && kb && *ka != *kb) {
            return *ka ? condition : select_.Not(condition);
        }
        return select_.Select(condition, Concrete(a), Concrete(b));
    };
    // Variables either side changed, selected by the condition; those declared inside a branch go.
    State merged = other;
    for (const auto& [variable, value] : taken.variables) {
        auto found = other.variables.find(variable);
        if (found == other.variables.end()) {
            continue;
        }
        merged.variables[variable] = select_.Select(condition, Concrete(value), Concrete(found->second));
    }
    for (std::size_t k = 0; k < merged.frames.size() && k < taken.frames.size(); ++k) {
        merged.frames[k].done = flag(taken.frames[k].done, other.frames[k].done);
        merged.frames[k].returned =
            select_.Select(condition, Concrete(taken.frames[k].returned), Concrete(other.frames[k].returned));
    }
    for (std::size_t k = 0; k < merged.loops.size() && k < taken.loops.size(); ++k) {
        // What the code after a loop sees: written on one side only, the other side's is the variable.
        std::map<const VarDecl*, Value> observed;
        for (const State* side : {&taken, &other}) {
            for (const auto& [variable, value] : side->loops[k].observed) {
                observed[variable];
            }
        }
        const auto seen = [](const State& side, std::size_t loop, const VarDecl* variable) -> const Value* {
            const auto o = side.loops[loop].observed.find(variable);
            if (o != side.loops[loop].observed.end()) {
                return &o->second;
            }
            const auto v = side.variables.find(variable);
            return v != side.variables.end() ? &v->second : nullptr;
        };
        merged.loops[k].observed.clear();
        for (const auto& [variable, unused] : observed) {
            const Value* a = seen(taken, k, variable);
            const Value* b = seen(other, k, variable);
            if (a != nullptr && b != nullptr) {
                merged.loops[k].observed[variable] = select_.Select(condition, Concrete(*a), Concrete(*b));
            }
        }
        merged.loops[k].broken = flag(taken.loops[k].broken, other.loops[k].broken);
        merged.loops[k].continued = flag(taken.loops[k].continued, other.loops[k].continued);
    }
    state_ = std::move(merged);
}

void Lowering::ExecuteIf(const Stmt& s) {
    const Value condition = Evaluate(*s.expr);
    if (failed_) {
        return;
    }
    if (const auto known = KnownBoolean(condition)) {
        if (*known) {
            Execute(*s.then);
        } else if (s.otherwise) {
            Execute(*s.otherwise);
        }
        return;
    }
    if (BranchKept(s, condition) || failed_) {
        return;
    }
    const State before = state_;
    path_.push_back(condition);
    Execute(*s.then);
    path_.pop_back();
    const State taken = state_;
    state_ = before;
    if (s.otherwise) {
        path_.push_back(select_.Not(condition));
        Execute(*s.otherwise);
        path_.pop_back();
    }
    const State other = state_;
    Merge(condition, taken, other);
}

void Lowering::ExecuteLoop(const Stmt& s) {
    if (failed_) {
        return;
    }
    const Attribute* unroll = FindAttribute(s, "unroll");
    if (s.kind == StmtKind::kFor && s.init) {
        Execute(*s.init);
    }
    // [loop] keeps the loop where the model can; otherwise it is unrolled, and kept only when it cannot
    // be (its count is a uniform), as Microsoft's compiler chooses.
    // Model 3 keeps the outer loop of a nest too, as Microsoft's compiler does, unrolling the inner ones.
    if (unroll == nullptr &&
        (FindAttribute(s, "loop") != nullptr || (version_.major >= 3 && ContainsLoop(s.then.get()))) &&
        KeepLoop(s)) {
        return;
    }
    const State before = state_;
    const Builder::Checkpoint mark = builder_.Mark();
    if (!UnrollLoop(s, unroll != nullptr && !unroll->arguments.empty()
                           ? static_cast<int>(unroll->arguments[0])
                           : kUnrollLimit)) {
        return;
    }
    if (unroll == nullptr && !failed_) {
        state_ = before;
        builder_.Rewind(mark);
        if (KeepLoop(s)) {
            return;
        }
    }
    Fail(s.where, Diag::kCannotUnroll, {kUnrollLimit});
}

bool Lowering::UnrollLoop(const Stmt& s, int limit) {
    bool unbounded = false;
    LoopState loop;
    loop.broken = builder_.Literal(types_.Scalar(Base::kBool), 0);
    loop.continued = loop.broken;
    loop.unrolled = true;
    loop.frames = state_.frames.size();
    state_.loops.push_back(loop);
    bool first = true;
    int iterations = 0;
    for (;;) {
        if (failed_) {
            break;
        }
        // An iteration that would index outside an array where it is not certain to run is taken for one
        // that never runs: the loop ends before it, as Microsoft's compiler bounds a loop by the arrays
        // it reads.
        const State iterationStart = state_;
        outOfBounds_ = false;
        if (!(s.kind == StmtKind::kDo && first) && s.expr) {
            const Value condition = Evaluate(*s.expr);
            const auto known = KnownBoolean(condition);
            if (known && !*known) {
                break;
            }
            if (!known) {
                // Not known: the loop goes on where it holds, as if it broke where it does not.
                LoopState& l = state_.loops.back();
                l.broken = select_.Or(l.broken, select_.And(Reached(), select_.Not(condition)));
            }
        }
        first = false;
        if (const auto alive = KnownBoolean(Reached()); alive && !*alive) {
            break;
        }
        if (iterations >= limit) {
            unbounded = limit >= kUnrollLimit; // [unroll(n)]: n iterations at most
            break;
        }
        // Loops within loops multiply: the whole shader unrolls to a bounded size, or is refused.
        if (--iterationBudget_ < 0 || builder_.Program().code.size() > kUnrolledInstructionLimit) {
            unbounded = true;
            break;
        }
        ++iterations;
        Execute(*s.then);
        if (outOfBounds_) {
            outOfBounds_ = false;
            state_ = iterationStart;
            break;
        }
        LoopState& l = state_.loops.back();
        l.continued = builder_.Literal(types_.Scalar(Base::kBool), 0);
        if (const auto alive = KnownBoolean(Reached()); alive && !*alive) {
            break;
        }
        if (s.kind == StmtKind::kFor && s.step) {
            Evaluate(*s.step);
        }
    }
    const std::map<const VarDecl*, Value> observed = std::move(state_.loops.back().observed);
    state_.loops.pop_back();
    for (const auto& [variable, value] : observed) {
        if (state_.variables.count(variable) != 0) {
            state_.variables[variable] = value;
        }
    }
    return unbounded;
}

bool Lowering::OutOfBoundsEndsLoop() {
    if (state_.loops.empty() || !state_.loops.back().unrolled || KnownBoolean(Reached()).value_or(false)) {
        return false;
    }
    outOfBounds_ = true;
    return true;
}

void Lowering::Execute(const Stmt& s) {
    if (failed_) {
        return;
    }
    // Code after a return, break or continue that is certain is not reached.
    if (const auto alive = KnownBoolean(Reached()); alive && !*alive) {
        return;
    }
    builder_.At(s.where);
    switch (s.kind) {
    case StmtKind::kBlock:
        for (const auto& child : s.body) {
            Execute(*child);
        }
        break;
    case StmtKind::kDecl:
        for (const auto& decl : s.decls) {
            Declare(*decl);
        }
        break;
    case StmtKind::kExpr:
        Evaluate(*s.expr);
        break;
    case StmtKind::kIf:
        ExecuteIf(s);
        break;
    case StmtKind::kFor:
    case StmtKind::kWhile:
    case StmtKind::kDo:
        ExecuteLoop(s);
        break;
    case StmtKind::kBreak: {
        if (KeptBreak()) {
            break;
        }
        LoopState& l = state_.loops.back();
        l.broken = select_.Or(l.broken, Reached());
        break;
    }
    case StmtKind::kContinue: {
        LoopState& l = state_.loops.back();
        l.continued = select_.Or(l.continued, Reached());
        break;
    }
    case StmtKind::kReturn:
        Return(s);
        break;
    case StmtKind::kDiscard:
        if (version_.IsVertex()) {
            Fail(s.where, Diag::kDiscardOnlyInPixel);
            break;
        }
        Kill(builder_.Literal(types_.Scalar(Base::kFloat), -1));
        break;
    case StmtKind::kEmpty:
        break;
    }
}

const Attribute* FindAttribute(const Stmt& statement, const std::string& name) {
    for (const Attribute& a : statement.attributes) {
        std::string lower = a.name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == name) {
            return &a;
        }
    }
    return nullptr;
}

} // namespace vorask::hlsl
