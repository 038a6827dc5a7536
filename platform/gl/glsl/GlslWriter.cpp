/*
 * Builds the text of a shader body while the emitters call in. Operands become GLSL expressions
 * through Register and Float, Assign turns a finished value into a statement, and Line appends it
 * at the current indent. Open, Else and Close keep a stack of closing texts, so blocks must nest
 * properly. Errors do not interrupt an emitter: Fail records the first one, harmless text is
 * returned in place of the operand, and Finish hands back either the error or the body.
 */
#include "platform/gl/glsl/GlslWriter.h"

#include "formats/shader/Syntax.h"
#include "platform/gl/glsl/GlslInterface.h"

namespace vorask::gl::glsl {

using namespace shader;

namespace {

constexpr char kLaneNames[] = "xyzw";

// Two bits choose the source lane for each result lane, x in the lowest pair. For 0x1B the pairs
// read 3, 2, 1, 0, which gives ".wzyx".
std::string SwizzleText(unsigned swizzle) {
    if (swizzle == kIdentitySwizzle) {
        return "";
    }
    std::string text = ".";
    for (int lane = 0; lane < 4; ++lane) {
        text += kLaneNames[(swizzle >> (2 * lane)) & 3];
    }
    return text;
}

// A source modifier applied to the expression x, as GLSL.
struct ModifierForm {
    std::string_view before;
    std::string_view after;
    bool repeats; // _dz and _dw divide x by one of its own lanes
};
// Indexed by SourceModifier; NOT is a condition's, not a float's.
constexpr ModifierForm kModifierForms[kSourceModifierCount] = {
    {"", "", false},
    {"(-", ")", false},
    {"(", " - 0.5)", false},
    {"(0.5 - ", ")", false},
    {"(2.0 * ", " - 1.0)", false},
    {"(1.0 - 2.0 * ", ")", false},
    {"(1.0 - ", ")", false},
    {"(2.0 * ", ")", false},
    {"(-2.0 * ", ")", false},
    {"(", " / ", true},
    {"(", " / ", true},
    {"abs", "", false},
    {"(-abs", ")", false},
    {"", "", false},
};

} // namespace

// Gives both spellings of a comparison: the operator for single values and the function for whole
// vectors. An unknown control yields nullopt, which Compare in GlslFlow.cpp turns into a failure.
std::optional<GlslComparison> ComparisonOf(unsigned control) {
    switch (control) {
    case kGt:
        return GlslComparison{">", "greaterThan"};
    case kEq:
        return GlslComparison{"==", "equal"};
    case kGe:
        return GlslComparison{">=", "greaterThanEqual"};
    case kLt:
        return GlslComparison{"<", "lessThan"};
    case kNe:
        return GlslComparison{"!=", "notEqual"};
    case kLe:
        return GlslComparison{"<=", "lessThanEqual"};
    default:
        return std::nullopt;
    }
}

// Bit 0 is x and bit 3 is w, so 0xB gives ".xyw". A full mask gives an empty string, which Assign
// reads as the whole register.
std::string_view Lanes(unsigned mask) {
    static constexpr std::string_view kMasks[16] = {"",   ".x",  ".y",  ".xy",  ".z",  ".xz",  ".yz",  ".xyz",
                                                    ".w", ".xw", ".yw", ".xyw", ".zw", ".xzw", ".yzw", ""};
    return kMasks[mask & 0xF];
}

// Later messages are dropped, since they may merely follow from the first.
void GlslWriter::Fail(std::string message) {
    if (!error_) {
        error_ = Failure(std::move(message));
    }
}

std::string GlslWriter::Register(RegisterType type, unsigned number,
                                 const std::optional<RelativeAddress>& relative) {
    const StageUniforms& uniforms = Vertex() ? kVertexUniforms : kPixelUniforms;
    const std::string n = std::to_string(number);
    switch (type) {
    case RegisterType::Temp:
        return "r" + n;
    case RegisterType::Input:
        if (relative) {
            return "d3d_v[" + Clamped(*relative, number, analysis_.InputCount()) + "]";
        }
        // Once one input is read by relative address the inputs live in an array, so direct reads
        // have to go there as well.
        if (analysis_.relativeInputs) {
            return "d3d_v[" + n + "]";
        }
        if (Vertex()) {
            return "v" + n;
        }
        // A pixel input takes its varying's name, as that is what links it to the vertex stage.
        if (auto found = analysis_.pixelInputs.find(number); found != analysis_.pixelInputs.end()) {
            return found->second.varying;
        }
        Fail("a pixel input read without a declaration");
        return "vec4(0.0)";
    case RegisterType::Const: {
        const std::string file =
            analysis_.NeedsConstantCopy() ? std::string("d3d_c") : std::string(uniforms.floatConstants);
        // Tested before the definitions: which register a relative read reaches is known only when
        // the shader runs, so no literal can be chosen here.
        if (relative) {
            return file + "[" + Clamped(*relative, number, analysis_.floatConstants) + "]";
        }
        // Comes before the range check, so a register with a def may lie beyond the uniform array.
        if (analysis_.floatDefinitions.contains(number)) {
            return "d3d_def" + n;
        }
        if (number >= analysis_.floatConstants) {
            Fail("constant register c" + n + " beyond the model's registers");
        }
        return file + "[" + n + "]";
    }
    case RegisterType::Address:
        // The address register and the pixel stage's texture coordinates share one register type,
        // so the stage decides: number 3 in a pixel shader is d3d_texcoord3.
        return Vertex() ? "a0" : VaryingName(kUsageTexcoord, number);
    case RegisterType::RastOut:
        return number == 0 ? "o_pos" : number == 1 ? "o_fog" : "o_pts";
    case RegisterType::AttrOut:
        return VaryingName(kUsageColor, number);
    case RegisterType::Output:
        // Before model 3 this type is a texture coordinate output; in model 3 it is an array
        // element, which a relative address can index.
        if (analysis_.version.major < 3) {
            return VaryingName(kUsageTexcoord, number);
        }
        return "d3d_o[" + (relative ? Clamped(*relative, number, analysis_.OutputCount()) : n) + "]";
    case RegisterType::ConstInt:
        return analysis_.intDefinitions.contains(number) ? "d3d_defi" + n
                                                         : std::string(uniforms.intConstants) + "[" + n + "]";
    case RegisterType::ColorOut:
        return "oC" + n;
    case RegisterType::DepthOut:
        return "o_depth";
    case RegisterType::Sampler:
        return SamplerUniform(number);
    case RegisterType::ConstBool:
        return analysis_.boolDefinitions.contains(number)
                   ? "d3d_defb" + n
                   : std::string(uniforms.boolConstants) + "[" + n + "]";
    case RegisterType::Loop:
        return "aL";
    case RegisterType::MiscType:
        return number == 0 ? "d3d_vpos" : "d3d_vface";
    case RegisterType::Label:
        return "label_" + n;
    case RegisterType::Predicate:
        return "p0";
    default:
        Fail("an unexpected register type");
        return "vec4(0.0)";
    }
}

std::string GlslWriter::Clamped(const RelativeAddress& index, unsigned offset, unsigned count) {
    // An index beyond the file reaches its first or last register rather than outside the array.
    const std::string value = index.type == RegisterType::Loop
                                  ? std::string("aL")
                                  : std::string("a0.") + kLaneNames[index.component];
    // With offset 4 and count 256 this is clamp(a0.x + 4, 0, 255), so a0.x = 300 reads register
    // 255 and a0.x = -10 reads register 0. The count must be at least 1, as the subtraction is
    // unsigned.
    return "clamp(" + value + " + " + std::to_string(offset) + ", 0, " + std::to_string(count - 1) + ")";
}

std::string GlslWriter::Register(const Destination& destination) {
    return Register(destination.type, destination.number, destination.relative);
}

// The swizzle applies first and the modifier to its result, with parentheses around both so that
// callers can append lanes. A negated c5.x in a pixel shader becomes (-(ps_c[5].xxxx)).
std::string GlslWriter::Float(const shader::Source& source) {
    std::string value = Register(source.type, source.number, source.relative);
    switch (source.type) {
    // The vec4 also spreads a single value such as aL over four lanes, which the swizzle needs.
    case RegisterType::ConstInt:
    case RegisterType::Loop:
    case RegisterType::ConstBool:
    case RegisterType::Predicate:
        value = "vec4(" + value + ")"; // integers and booleans read as floats
        break;
    default:
        break;
    }
    value = "(" + value + SwizzleText(source.swizzle) + ")";
    if (source.modifier == kModNot || source.modifier >= kSourceModifierCount) {
        Fail("a source modifier that float operands do not take");
        return value;
    }
    const ModifierForm& form = kModifierForms[source.modifier];
    // The divisor is a lane of the swizzled value, not of the bare register: r0 with _dz gives
    // ((r0) / (r0).z).
    if (form.repeats) {
        return std::string(form.before) + value + std::string(form.after) + value +
               (source.modifier == kModDivideZ ? ".z)" : ".w)");
    }
    return std::string(form.before) + value + std::string(form.after);
}

std::string GlslWriter::Source(const Instruction& instruction, std::size_t i) {
    return Float(instruction.sources[i]);
}

// The .x is taken after the swizzle, so a source swizzled .wwww yields the register's w.
std::string GlslWriter::Scalar(const Instruction& instruction, std::size_t i) {
    return Float(instruction.sources[i]) + ".x";
}

// A predicate is a vector, of which the swizzle's first lane is tested; other registers are used
// as they are. A negated p0.y becomes !p0.y.
std::string GlslWriter::Condition(const shader::Source& source) {
    std::string value = Register(source.type, source.number, source.relative);
    if (source.type == RegisterType::Predicate) {
        value += std::string(".") + kLaneNames[source.swizzle & 3];
    }
    return source.modifier == kModNot ? "!" + value : value;
}

std::optional<std::string> GlslWriter::PredicateLanes(const Instruction& instruction) {
    if (!instruction.predicate) {
        return std::nullopt;
    }
    const std::string lanes = "p0" + SwizzleText(instruction.predicate->swizzle);
    // GLSL's ! takes a single bool, so a vector is negated with not().
    return instruction.predicate->modifier == kModNot ? "not(" + lanes + ")" : lanes;
}

// Expects a value with four lanes. The order matters: saturating before the predicate's mix()
// leaves the kept lanes unclamped, and the write mask comes last.
void GlslWriter::Assign(const Instruction& instruction, std::string value, ValueKind kind) {
    const Destination& d = *instruction.destination;
    if (d.resultModifiers & kResultSaturate) {
        value = "clamp(" + value + ", 0.0, 1.0)";
    }
    const std::string target = Register(d);
    // A predicated write keeps the lanes whose predicate is false: mix() picks per lane, for floats.
    if (const auto lanes = PredicateLanes(instruction)) {
        // Integers and booleans pass through vec4 for the mix() and are converted back to the
        // target's type.
        const char* type = kind == ValueKind::kInteger ? "ivec4" : kind == ValueKind::kBoolean ? "bvec4" : "";
        value = kind == ValueKind::kFloat
                    ? "mix(" + target + ", " + value + ", " + *lanes + ")"
                    : std::string(type) + "(mix(vec4(" + target + "), vec4(" + value + "), " + *lanes + "))";
    }
    const std::string mask(Lanes(d.writeMask));
    // The mask goes on both sides so that the widths match: r0.xz = (value).xz.
    Line(target + mask + " = " + (mask.empty() ? value : "(" + value + ")" + mask) + ";");
}

void GlslWriter::Line(const std::string& text) {
    body_ += std::string(4 * static_cast<std::size_t>(indent_), ' ') + text + "\n";
}

// The caller writes the opening line itself. The closer may hold more than a brace: EmitLoop's
// also restores aL.
void GlslWriter::Open(std::string closer) {
    closers_.push_back(std::move(closer));
    ++indent_;
}

void GlslWriter::Close() {
    if (closers_.empty()) {
        Fail("a block closed that was not opened");
        return;
    }
    --indent_;
    Line(closers_.back());
    closers_.pop_back();
}

// The closer stays on the stack, because the brace that would have ended the if now ends the else.
void GlslWriter::Else() {
    if (closers_.empty()) {
        Fail("else without if");
        return;
    }
    --indent_;
    Line("} else {");
    ++indent_;
}

// The first brace ends the function before this one, as functions have no entry on the stack;
// Finish ends the last.
void GlslWriter::BeginFunction(const std::string& signature) {
    if (!closers_.empty()) {
        Fail("a label inside a block");
        return;
    }
    indent_ = 0;
    Line("}");
    Line(signature + " {");
    indent_ = 1;
}

// One counter serves the whole shader, so nested loops get different names. An empty prefix
// returns the bare number, from which EmitLoop makes two matching names.
std::string GlslWriter::NewName(std::string_view prefix) {
    return std::string(prefix) + std::to_string(names_++);
}

Result<std::string> GlslWriter::Finish() {
    // Checked before the open blocks, since a translation stopped inside a block leaves closers
    // behind and would otherwise report the wrong reason.
    if (error_) {
        return *error_;
    }
    if (!closers_.empty()) {
        return Failure("a block left open at the end of the shader");
    }
    return body_ + "}\n";
}

} // namespace vorask::gl::glsl
