/*
 * Turns the entry point's parameters and results into shader registers, working from their
 * semantics. BindParameters has to run before the body is lowered, since it gives the parameters
 * their starting values, and EmitOutputs after it, when the results are known. In between, Input
 * and WriteOutput recurse through structs, matrices and arrays until a scalar or vector is left,
 * then match its semantic against the target's register files. The lists in cx_.out grow as
 * registers are taken and are also searched for repeats. A failure sets cx_.failed while Input
 * still returns a zero value, so callers must test the flag rather than the value.
 */
#include "tools/hlsl/ShaderInterface.h"

#include "formats/shader/ShaderModel.h"
#include "formats/shader/Syntax.h"
#include "tools/hlsl/Variables.h"

#include <algorithm>
#include <cctype>

namespace vorask::hlsl {

namespace {

constexpr unsigned kMaxUsageIndex = 15; // a declaration token's usage index, four bits

} // namespace

using namespace shader;

// Matches without regard to case, in two steps: a system name is rewritten first, then the
// trailing digits are split off. "SV_Target1" becomes "COLOR1", which gives the name "color" and
// index 1. On failure usage is left untouched, but index may already have been written.
bool ParseSemantic(const std::string& semantic, unsigned& usage, unsigned& index) {
    std::string upper = semantic;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Model 4's system values read as their model 3 meaning, with their index (SV_Target1, SV_Position0).
    for (const auto& [system, meaning] : {std::pair<std::string_view, std::string_view>{"SV_TARGET", "COLOR"},
                                          {"SV_POSITION", "POSITION"},
                                          {"SV_DEPTH", "DEPTH"}}) {
        // The min keeps the offset in range: substr throws when a semantic is shorter than the
        // system name it is compared with.
        const std::string_view rest = std::string_view(upper).substr(std::min(upper.size(), system.size()));
        // Only digits may follow the system name, so "SV_DepthGreaterEqual" is not mistaken for
        // SV_DEPTH with a suffix.
        if (upper.starts_with(system) && std::all_of(rest.begin(), rest.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            })) {
            upper = std::string(meaning) + std::string(rest);
            break;
        }
    }
    std::size_t digits = upper.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(upper[digits - 1]))) {
        --digits;
    }
    const std::string stem = upper.substr(0, digits);
    // The limit of four digits also keeps stoul and the cast to unsigned from overflowing.
    // "TEXCOORD12345" fails here, before index is written.
    if (upper.size() - digits > 4) {
        return false; // no register has an index that large
    }
    // A name without digits has index 0, so "COLOR" and "COLOR0" are the same semantic.
    index = digits < upper.size() ? static_cast<unsigned>(std::stoul(upper.substr(digits))) : 0;
    // The usage names are the declarations' (D3DDECLUSAGE), as the assembly spells them.
    std::string name = stem;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (const auto known = ParseUsage(name)) {
        usage = *known;
        return true;
    }
    return false;
}

// The context is held by reference and must outlive this object; the version is copied.
ShaderInterface::ShaderInterface(LoweringContext& context)
    : cx_(context), builder_(context.builder), convert_(context.convert), types_(context.types),
      version_(context.version), state_(context.state) {}

// Records the semantic, its location and the legal index in cx_.out->unavailable, and returns
// components that point back to that entry by its position in the list. No error is raised here,
// so an input that is declared but not read does no harm. Entries must keep their order, or the
// components would name the wrong one.
Value ShaderInterface::Unavailable(const Type* type, const std::string& semantic, SourceLocation where,
                                   unsigned legalIndex) {
    const int index = static_cast<int>(cx_.out->unavailable.size());
    cx_.out->unavailable.push_back({semantic, where, legalIndex});
    Value v;
    v.type = type;
    for (int k = 0; k < std::max(1, type->Components()); ++k) {
        v.components.push_back(Component::Register(ir::File::kUnavailable, index, k));
    }
    return v;
}

// Fills state_.variables for the parameters in declaration order, which also decides the register
// numbers wherever Input hands them out in sequence. Uniform parameters are passed over and get no
// variable here.
bool ShaderInterface::BindParameters(const FunctionDecl& entry) {
    for (const auto& parameter : entry.parameters) {
        const VarDecl& p = *parameter;
        if ((p.storage & kUniform) != 0) {
            continue;
        }
        // Only a pure out parameter starts undefined. An inout one has kIn set as well, so it goes
        // on to be read as an input and is written again by EmitOutputs.
        if ((p.storage & kOut) != 0 && (p.storage & kIn) == 0) {
            state_.variables[&p] = Undefined(p.type);
            continue;
        }
        // A struct may lack a semantic of its own because its fields can carry theirs.
        if (p.semantic.empty() && p.type->shape != Type::Shape::kStruct) {
            cx_.Fail(p.where, Diag::kInputMissingSemantics, {"main", p.name});
            return false;
        }
        state_.variables[&p] =
            Input(p.type, p.semantic, p.semanticWhere.Known() ? p.semanticWhere : p.where, p.rowMajor);
        // Input returns zeros after an error instead of signalling it, so the flag is the only
        // sign that binding must stop.
        if (cx_.failed) {
            return false;
        }
    }
    return true;
}

namespace {

// A semantic's name without its index, and the index ("TEXCOORD3": "TEXCOORD", 3).
std::string SemanticStem(const std::string& semantic, unsigned& index) {
    unsigned usage = 0;
    index = 0;
    // The result is ignored on purpose: an unknown name still yields its stem and index, and is
    // refused later when the rebuilt semantic is parsed. Setting index to 0 beforehand covers the
    // path on which ParseSemantic returns without writing it.
    ParseSemantic(semantic, usage, index);
    std::string stem = semantic;
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) {
        stem.pop_back();
    }
    return stem;
}

} // namespace

// Recurses by shape, then resolves a scalar or vector in a fixed order: system values, the
// centroid suffix, the usage, an already bound register, and last a new register. Returns zeros
// after an error.
Value ShaderInterface::Input(const Type* type, const std::string& semantic, SourceLocation where,
                             bool rowMajor) {
    if (type->shape == Type::Shape::kStruct) {
        Value v;
        v.type = type;
        for (const Field& field : type->structure->fields) {
            // A field's own semantic wins; a field without one inherits the semantic of the
            // enclosing struct or parameter.
            v.elements.push_back(
                Input(field.type, field.semantic.empty() ? semantic : field.semantic, where, field.rowMajor));
        }
        return v;
    }
    if (type->IsMatrix()) {
        // A register a column, or a row where the matrix is row_major.
        unsigned index = 0;
        const std::string stem = SemanticStem(semantic, index);
        // A float4x3 at TEXCOORD2 takes three registers of four lanes by columns, TEXCOORD2 to
        // TEXCOORD4, or four registers of three lanes when it is row_major.
        const int registers = rowMajor ? type->rows : type->columns;
        const int lanes = rowMajor ? type->columns : type->rows;
        std::vector<Value> parts;
        for (int k = 0; k < registers && !cx_.failed; ++k) {
            parts.push_back(Input(types_.Vector(type->base, lanes),
                                  stem + std::to_string(index + static_cast<unsigned>(k)), where));
        }
        // The loop stops at the first error, so parts may be shorter than registers and must not
        // be indexed below.
        if (cx_.failed) {
            return convert_.Zero(type);
        }
        Value v;
        v.type = type;
        for (int r = 0; r < type->rows; ++r) {
            for (int c = 0; c < type->columns; ++c) {
                // Components are stored row by row whatever the register layout. By columns,
                // element (r, c) is lane r of register c; by rows, it is lane c of register r.
                v.components.push_back(
                    rowMajor ? parts[static_cast<std::size_t>(r)].components[static_cast<std::size_t>(c)]
                             : parts[static_cast<std::size_t>(c)].components[static_cast<std::size_t>(r)]);
            }
        }
        return v;
    }
    if (type->shape == Type::Shape::kArray) {
        // An array of inputs takes consecutive indices of its semantic.
        unsigned index = 0;
        const std::string stem = SemanticStem(semantic, index);
        Value v;
        v.type = type;
        for (int k = 0; k < type->length; ++k) {
            v.elements.push_back(
                Input(type->element, stem + std::to_string(index + static_cast<unsigned>(k)), where));
        }
        return v;
    }
    std::string upper = semantic;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const bool model3 = version_.major >= 3;
    // A system value's name may carry an index, as SV_Position0.
    if (upper.starts_with("SV_") && !upper.starts_with("SV_TARGET")) {
        while (upper.size() > 3 && std::isdigit(static_cast<unsigned char>(upper.back()))) {
            upper.pop_back();
        }
    }
    ShaderInput input;
    // This must come before the next test, which would refuse SV_POSITION below model 3 outright;
    // here it becomes an error only if it is read.
    if (!version_.IsVertex() && !model3 && upper == "SV_POSITION") {
        return Unavailable(type, semantic, where, 0);
    }
    if (!version_.IsVertex() &&
        (upper == "VPOS" || upper == "SV_POSITION" || upper == "VFACE" || upper == "SV_ISFRONTFACE")) {
        if (!model3) {
            cx_.Fail(where, Diag::kInputSemanticIndices, {semantic, 0});
            return convert_.Zero(type);
        }
        const bool face = upper == "VFACE" || upper == "SV_ISFRONTFACE";
        Value v;
        v.type = type;
        const int count = std::max(1, type->Components());
        for (int k = 0; k < count; ++k) {
            // The face is a single value, repeated in each component asked for. The position
            // supplies x and y only, so a float4 SV_Position reads as (x, y, 0, 0).
            v.components.push_back(face    ? Component::Register(ir::File::kFace, 0, 0)
                                   : k < 2 ? Component::Register(ir::File::kPosition, 0, k)
                                           : Component::Literal(0));
        }
        input.file = face ? ir::File::kFace : ir::File::kPosition;
        cx_.out->inputs.push_back(input);
        return v;
    }
    // "_centroid" asks a pixel shader's input to be interpolated at the covered samples' centre.
    std::string named = semantic;
    constexpr std::string_view kCentroid = "_CENTROID";
    // "TEXCOORD3_centroid" is parsed as "TEXCOORD3" with the centroid flag set. The length test
    // refuses a bare suffix, which would leave no name.
    if (!version_.IsVertex() && upper.size() > kCentroid.size() && upper.ends_with(kCentroid)) {
        named = semantic.substr(0, semantic.size() - kCentroid.size());
        input.centroid = true;
    }
    // A declaration holds a usage index of four bits: TEXCOORD16 and beyond name no register.
    if (!ParseSemantic(named, input.usage, input.usageIndex) || input.usageIndex > kMaxUsageIndex) {
        cx_.Fail(where, Diag::kInvalidInputSemantic, {semantic});
        return convert_.Zero(type);
    }
    // A semantic named twice is one input, read from one register, as ps_2_0's fixed registers have it.
    for (const ShaderInput& other : cx_.out->inputs) {
        // Registers are numbered in sequence here, so without this search a repeated semantic
        // would take a second one. The file is compared too, because position and face entries sit
        // in the same list without a parsed usage. The register is read with the type of the
        // present request, which may differ from the first.
        if ((version_.IsVertex() || model3) && other.file == ir::File::kInput && other.usage == input.usage &&
            other.usageIndex == input.usageIndex) {
            return builder_.Registers(type, other.file, other.index);
        }
    }
    if (version_.IsVertex()) {
        input.file = ir::File::kInput;
        input.index = nextInput_++;
    } else if (!model3) {
        // ps_2_0: the colours in v#, the texture coordinates in t#.
        const unsigned colors = FileOf(version_, RegisterType::Input).count;
        const unsigned texcoords = FileOf(version_, RegisterType::Address).count;
        if (input.usage == kUsagePosition) {
            // A pixel shader below model 3 has no position register, so POSITION is accepted until
            // something reads it. The highest texture coordinate index is kept as the legal limit.
            return Unavailable(type, semantic, where, texcoords - 1);
        }
        if (input.usage == kUsageColor && input.usageIndex < colors) {
            input.file = ir::File::kInput;
            input.index = static_cast<int>(input.usageIndex);
        } else if (input.usage == kUsageTexcoord && input.usageIndex < texcoords) {
            input.file = ir::File::kTexture;
            input.index = static_cast<int>(input.usageIndex);
        } else {
            // The message gives the highest legal index: with two colour registers, COLOR2 is
            // refused with 1. Usages other than colour, such as NORMAL, get the texture coordinate
            // limit.
            cx_.Fail(where, Diag::kInputSemanticIndices,
                     {semantic, (input.usage == kUsageColor ? colors : texcoords) - 1});
            return convert_.Zero(type);
        }
    } else {
        // Checked before the number is handed out, so the last register of the file can still be
        // used.
        if (nextInput_ >= static_cast<int>(FileOf(version_, RegisterType::Input).count)) {
            cx_.Fail(where, Diag::kTooManyPixelInputs);
            return convert_.Zero(type);
        }
        input.file = ir::File::kInput;
        input.index = nextInput_++;
    }
    // Matters for pixel shaders below model 3, where the semantic itself picks the register: a
    // second TEXCOORD0 finds t0 already listed and reuses it. The sequential numbers above are
    // always new and match nothing.
    for (const ShaderInput& other : cx_.out->inputs) {
        if (other.file == input.file && other.index == input.index) {
            return builder_.Registers(type, input.file, input.index);
        }
    }
    cx_.out->inputs.push_back(input);
    return builder_.Registers(type, input.file, input.index);
}

// Mirrors Input: composite types are split until a scalar or vector remains, which becomes one
// entry in cx_.out->outputs and one emitted write. The name is used only to report an
// uninitialized value.
void ShaderInterface::WriteOutput(const Value& value, const Type* type, const std::string& semantic,
                                  SourceLocation where, const std::string& name, bool rowMajor) {
    if (type->shape == Type::Shape::kStruct) {
        const auto& fields = type->structure->fields;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            // A struct value may hold fewer elements than the type has fields; the missing ones
            // are written as zero.
            const Value field = k < value.elements.size() ? value.elements[k] : convert_.Zero(fields[k].type);
            WriteOutput(field, fields[k].type, fields[k].semantic.empty() ? semantic : fields[k].semantic,
                        where, name, fields[k].rowMajor);
        }
        return;
    }
    if (type->IsMatrix()) {
        // A register a column, or a row where the matrix is row_major.
        unsigned index = 0;
        const std::string stem = SemanticStem(semantic, index);
        const Value concrete = convert_.Concrete(value);
        const int registers = rowMajor ? type->rows : type->columns;
        const int lanes = rowMajor ? type->columns : type->rows;
        for (int k = 0; k < registers && !cx_.failed; ++k) {
            Value part;
            part.type = types_.Vector(type->base, lanes);
            // The place of assignment is carried over to each part, so later errors can point to
            // it rather than to the declaration.
            part.assigned = value.assigned;
            for (int l = 0; l < lanes; ++l) {
                const int r = rowMajor ? k : l, c = rowMajor ? l : k;
                // Components lie row by row, so in a float4x3 row 2 of column 1 is component 2 * 3
                // + 1 = 7.
                part.components.push_back(
                    concrete.components[static_cast<std::size_t>(r * type->columns + c)]);
            }
            WriteOutput(part, part.type, stem + std::to_string(index + static_cast<unsigned>(k)), where,
                        name);
        }
        return;
    }
    if (type->shape == Type::Shape::kArray) {
        unsigned index = 0;
        const std::string stem = SemanticStem(semantic, index);
        for (int k = 0; k < type->length; ++k) {
            // The value must hold an element for each index of the array type; unlike a struct's
            // fields, missing ones are not filled in.
            WriteOutput(value.elements[static_cast<std::size_t>(k)], type->element,
                        stem + std::to_string(index + static_cast<unsigned>(k)), where, name);
        }
        return;
    }
    ShaderOutput output;
    output.where = value.assigned.Known() ? value.assigned : where;
    if (!ParseSemantic(semantic, output.usage, output.usageIndex) || output.usageIndex > kMaxUsageIndex) {
        cx_.Fail(where, Diag::kInvalidOutputSemantic, {semantic});
        return;
    }
    const int size = std::max(1, type->Components());
    // One bit a component, from x up: a float3 gives (1 << 3) - 1 = 7, which is xyz.
    output.mask = (1u << size) - 1;
    const Value concrete = convert_.Convert(convert_.Concrete(value), types_.Vector(Base::kFloat, size));
    // One undefined component is enough to fail: a float4 output with only xyz assigned is
    // refused.
    for (const Component& c : concrete.components) {
        if (c.IsUndefined()) {
            builder_.At(where);
            cx_.Fail(where, Diag::kUsedUninitialized, {name});
            return;
        }
    }
    const unsigned usage = output.usage;
    const unsigned index = output.usageIndex;
    // Chooses the register file and number. Below model 3 the semantic fixes both: position, fog
    // and point size are numbers 0, 1 and 2 of the rasterizer file, and colours and texture
    // coordinates keep their own index.
    if (version_.IsVertex()) {
        if (version_.major >= 3) {
            output.type = RegisterType::Output;
            output.number = -1; // numbered once all are known: the position first
        } else if (usage == kUsagePosition && index == 0) {
            output.type = RegisterType::RastOut;
            output.number = 0;
        } else if (usage == kUsageFog && index == 0) {
            output.type = RegisterType::RastOut;
            output.number = 1;
            // Fog, like point size and depth, is a single value, so a wider type is cut down to x.
            output.mask = 1;
        } else if (usage == kUsagePointSize && index == 0) {
            output.type = RegisterType::RastOut;
            output.number = 2;
            output.mask = 1;
        } else if (usage == kUsageColor && index < FileOf(version_, RegisterType::AttrOut).count) {
            output.type = RegisterType::AttrOut;
            output.number = static_cast<int>(index);
        } else if (usage == kUsageTexcoord && index < FileOf(version_, RegisterType::Output).count) {
            output.type = RegisterType::Output;
            output.number = static_cast<int>(index);
        } else {
            cx_.Fail(where, Diag::kInvalidOutputSemantic, {semantic});
            return;
        }
    } else {
        if (usage == kUsageColor && index < FileOf(version_, RegisterType::ColorOut).count) {
            output.type = RegisterType::ColorOut;
            output.number = static_cast<int>(index);
        } else if (usage == kUsageDepth && index == 0) {
            output.type = RegisterType::DepthOut;
            output.number = 0;
            output.mask = 1;
        } else {
            cx_.Fail(where, Diag::kInvalidOutputSemantic, {semantic});
            return;
        }
    }
    // Compared after parsing, so different spellings still collide: SV_Target and COLOR0 both mean
    // colour 0.
    for (const ShaderOutput& other : cx_.out->outputs) {
        if (other.usage == output.usage && other.usageIndex == output.usageIndex) {
            cx_.Fail(where, Diag::kDuplicatedOutput, {semantic});
            return;
        }
    }
    // The emitted write refers to the output by its position in the list, not by register, so
    // EmitOutputs can still set vs_3_0's register numbers afterwards. The list must therefore not
    // be reordered.
    const int number = static_cast<int>(cx_.out->outputs.size());
    cx_.out->outputs.push_back(output);
    builder_.At(where);
    std::vector<Component> components = concrete.components;
    // The component count has to agree with the mask, which may have been narrowed above.
    if (output.mask == 1) {
        components.resize(1);
    }
    builder_.EmitOutput(number, output.mask, components);
}

// Needs the entry's frame still on top of state_.frames, since the returned value is taken from
// it. The return value goes first and the out parameters follow in declaration order, which fixes
// the order of the list and of vs_3_0's numbers.
void ShaderInterface::EmitOutputs() {
    const FunctionDecl& entry = *cx_.entry;
    const FrameState& frame = state_.frames.back();
    if (entry.returnType != types_.Void()) {
        WriteOutput(frame.returned, entry.returnType, entry.returnSemantic,
                    cx_.returnWhere.Known() ? cx_.returnWhere : entry.where, "main");
    }
    for (const auto& parameter : entry.parameters) {
        // Tests kOut alone, so inout parameters are written as well.
        if ((parameter->storage & kOut) != 0) {
            WriteOutput(cx_.variables->Read(*parameter), parameter->type, parameter->semantic,
                        parameter->where, parameter->name, parameter->rowMajor);
        }
    }
    if (cx_.failed) {
        return;
    }
    if (version_.IsVertex()) {
        bool position = false;
        // Usage and index are compared, so POSITION1 does not count as the position.
        for (const ShaderOutput& o : cx_.out->outputs) {
            position = position || (o.usage == kUsagePosition && o.usageIndex == 0);
        }
        if (!position) {
            cx_.Fail({}, Diag::kPositionNotWritten);
            return;
        }
        if (version_.major >= 3) {
            // o0 is the position; the rest follow in the order they were written.
            int next = 1;
            // Outputs written as TEXCOORD0, POSITION0, COLOR0 get numbers 1, 0 and 2. Duplicates
            // were refused earlier, so only one output can take 0.
            for (ShaderOutput& o : cx_.out->outputs) {
                o.number = o.usage == kUsagePosition && o.usageIndex == 0 ? 0 : next++;
            }
            const int registers = static_cast<int>(FileOf(version_, RegisterType::Output).count);
            // As the position is known to exist, next now equals the total number of outputs. With
            // 12 registers, 12 outputs pass and 13 fail, and the message leaves out the position
            // on both sides: 12 used, 11 allowed.
            if (next > registers) {
                cx_.Fail(cx_.out->outputs.back().where, Diag::kTooManyOutputs,
                         {next - 1, version_.Name(), registers - 1});
            }
        }
    }
}

} // namespace vorask::hlsl
