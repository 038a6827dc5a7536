/*
 * Turns Direct3D 9 shader tokens into GLSL 3.30 source text. The tokens are decoded first, then
 * walked twice: a first pass records declarations, definitions and which registers the code
 * touches, and a second writes each instruction as GLSL into a body buffer. The header is built
 * from the records of the first pass, so a register the second pass names needs a record there or
 * it ends up undeclared. The shader's own code becomes a function d3d_main, and a generated main
 * wraps it to prepare its inputs and carry its results to GL's built-in variables. The first
 * failure met is kept as the error text, and no shader is returned then.
 */
#include "platform/gl/GlslTranslator.h"

#include "formats/shader/Decoder.h"
#include "formats/shader/Syntax.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace vorask::gl {

using namespace shader;

namespace {

// Builds the name that joins the stages: a model 3 vertex output and pixel input with the same
// usage and index get the same text here, and GL links them by that name. Changing the scheme for
// one stage alone breaks the link. A usage without a name becomes d3d_unknown plus the index.
std::string Semantic(unsigned usage, unsigned index) {
    const std::string_view name = UsageName(usage);
    return "d3d_" + std::string(name.empty() ? "unknown" : name) + std::to_string(index);
}

// Takes the raw bits of the constant, so the literal gives back exactly the float the shader
// holds.
std::string FloatLiteral(Token bits) {
    const float value = std::bit_cast<float>(bits);
    // GLSL has no literal for infinity or NaN, so the bits themselves are passed on: infinity,
    // 0x7F800000, becomes uintBitsToFloat(2139095040u).
    if (!std::isfinite(value)) {
        return "uintBitsToFloat(" + std::to_string(bits) + "u)";
    }
    char text[48];
    // Without a precision, to_chars writes the shortest text that reads back as the same float,
    // whatever the locale. The scientific form keeps an exponent in it, so 1.0 becomes 1e+00, a
    // float literal, where a plain 1 would be an int. The longest such text is far shorter than
    // the buffer.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    return std::string(text, result.ptr);
}

// Null for a comparison it does not know; the callers must test for that before they build text
// from it, and they turn it into a failed translation.
const char* ComparisonOperator(unsigned comparison) {
    switch (comparison) {
    case kGt:
        return ">";
    case kEq:
        return "==";
    case kGe:
        return ">=";
    case kLt:
        return "<";
    case kNe:
        return "!=";
    case kLe:
        return "<=";
    default:
        return nullptr;
    }
}

// The mask's bits 1, 2, 4 and 8 stand for x, y, z and w, so mask 5 gives .xz. The full mask gives
// empty text because no swizzle is needed then, and so does a mask of 0; Assign takes empty text
// as a write to the whole register.
const char* Lanes(unsigned mask) {
    static const char* kMasks[16] = {"",   ".x",  ".y",  ".xy",  ".z",  ".xz",  ".yz",  ".xyz",
                                     ".w", ".xw", ".yw", ".xyw", ".zw", ".xzw", ".yzw", ""};
    return kMasks[mask & 0xF];
}

// Each lane takes two bits, x's the lowest, and the value is the component it reads. For 0x1B the
// lanes read 3, 2, 1, 0, which gives .wzyx; 0xFF gives .wwww. Four letters are written even when
// they repeat, so the result stays a four-component vector.
std::string SwizzleText(unsigned swizzle) {
    if (swizzle == kIdentitySwizzle) {
        return "";
    }
    std::string text = ".";
    for (int lane = 0; lane < 4; ++lane) {
        text += "xyzw"[(swizzle >> (2 * lane)) & 3];
    }
    return text;
}

// Holds the state of one translation. The records and the body text only grow and are never reset,
// so an object serves for a single Run. It keeps a reference to the shader, which must outlive it.
class Translator {
public:
    explicit Translator(const Shader& shader) : shader_(shader), vertex_(shader.version.IsVertex()) {}

    TranslationResult Run() {
        TranslationResult result;
        // The order matters: the second pass names a constant differently once relative addressing
        // has been seen anywhere in the shader, even after the instruction at hand, so the first
        // pass must be complete before any text is written.
        if (!Collect() || !EmitBody()) {
            result.error = error_;
            return result;
        }
        TranslatedShader translated;
        translated.version = shader_.version;
        translated.inputs = inputs_;
        translated.samplers = samplers_;
        translated.floatConstants = FloatConstantCount();
        // The header comes first in the text although it is built after the body. It and the
        // epilogue read only what the first pass recorded.
        translated.glsl = Header() + body_.str() + Epilogue();
        result.shader = std::move(translated);
        return result;
    }

private:
    // Keeps the first message, since later ones may just follow from it. It returns false so that
    // a caller can fail and leave in one statement; callers that must return text go on with a
    // placeholder, and EmitBody notices the error after the instruction.
    bool Fail(const std::string& message) {
        if (error_.empty()) {
            error_ = message;
        }
        return false;
    }

    // The prefix of this stage's constant files: a program's two stages must not share a uniform name.
    std::string Stage() const { return vertex_ ? "vs_" : "ps_"; }

    // One count serves as the size of the uniform array, the limit for relative indices, the range
    // check on direct ones and the number reported in the result. They have to agree, so take it
    // from here rather than repeat a number.
    unsigned FloatConstantCount() const {
        if (vertex_) {
            return 256;
        }
        return shader_.version.major >= 3 ? 224 : 32;
    }

    // The first pass: declarations, definitions and what the code touches.
    bool Collect() {
        for (const Element& element : shader_.elements) {
            const auto* found = std::get_if<Instruction>(&element);
            if (found == nullptr) {
                continue;
            }
            const Instruction& instruction = *found;
            switch (instruction.opcode) {
            case kDcl:
                Declare(instruction);
                // The declaring and defining instructions skip the Touch calls below: they
                // describe a register, they do not use it.
                continue;
            case kDef:
                // The four words are stored as raw bits and turned into literals in Header. A
                // second definition of the same register replaces the first.
                floatDefinitions_[instruction.destination->number] = instruction.literal;
                continue;
            case kDefI:
                intDefinitions_[instruction.destination->number] = instruction.literal;
                continue;
            case kDefB:
                boolDefinitions_[instruction.destination->number] = instruction.literal[0] != 0;
                continue;
            case kLabel:
                // Labels are gathered up front so that Header can declare their functions, as a
                // call comes before the label it names.
                labels_.insert(instruction.sources[0].number);
                break;
            default:
                break;
            }
            if (instruction.destination) {
                Touch(*instruction.destination);
            }
            for (const Source& source : instruction.sources) {
                Touch(source);
            }
            // A predicate on an instruction is held apart from its sources, so the loop above does
            // not see it and p0 must be recorded here.
            if (instruction.predicate) {
                usesPredicate_ = true;
            }
        }
        return error_.empty();
    }

    // Sorts a declaration by register file, stage and model, because the same file means different
    // things in each. It yields no error directly; an unexpected file goes through Fail, which
    // Collect checks at its end.
    void Declare(const Instruction& instruction) {
        const Destination& d = *instruction.destination;
        const Declaration& declaration = instruction.declaration;
        switch (d.type) {
        case RegisterType::Input:
            if (vertex_) {
                // The register number doubles as the attribute location in the GLSL, so the vertex
                // attribute for v3 has to be set up at index 3.
                inputs_.push_back({d.number, declaration.usage, declaration.usageIndex});
            } else if (shader_.version.major >= 3) {
                pixelInputs_[d.number] = {Semantic(declaration.usage, declaration.usageIndex),
                                          (d.resultModifiers & kResultCentroid) != 0};
            } else {
                // Before model 3 a pixel colour input is known by its number alone, so v1 reads
                // d3d_color1, the name a model 2 vertex shader writes to.
                pixelInputs_[d.number] = {"d3d_color" + std::to_string(d.number), false};
            }
            break;
        case RegisterType::Address: // t# of a model-2 pixel shader
            if (!vertex_) {
                textureInputs_[d.number] = (d.resultModifiers & kResultCentroid) != 0;
            }
            break;
        case RegisterType::Output:
            if (vertex_ && shader_.version.major >= 3) {
                outputs_.push_back({d.number, declaration.usage, declaration.usageIndex});
            }
            break;
        case RegisterType::Sampler:
            samplers_.push_back({d.number, declaration.textureType});
            break;
        case RegisterType::MiscType:
            // Nothing to record: Header declares the variables for both of these registers in
            // every pixel shader, and Epilogue fills them.
            break;
        default:
            Fail("a declaration of an unexpected register type");
        }
    }

    void Touch(const Destination& destination) {
        if (destination.relative && destination.type != RegisterType::Const) {
            Fail("relative addressing of an output is not supported");
        }
        Touch(destination.type, destination.number);
    }

    // A relative index uses a second register, the loop counter or the address register, which is
    // not in the source list itself and has to be recorded along with the one it indexes.
    void Touch(const Source& source) {
        if (source.relative) {
            if (source.type != RegisterType::Const) {
                Fail("relative addressing of a register other than a constant is not supported");
            }
            // One relative read is enough to change how constants are stored for the whole shader:
            // if it also has float definitions, reads that are not of a defined constant go to the
            // d3d_c array instead of the uniform.
            relativeConstants_ = true;
            (source.relative->type == RegisterType::Loop ? usesLoop_ : usesAddress_) = true;
        }
        Touch(source.type, source.number);
    }

    // Records what Header has to declare. Register files missing from the switch need no record,
    // since they are declared in another way or not at all.
    void Touch(RegisterType type, unsigned number) {
        switch (type) {
        case RegisterType::Temp:
            temps_.insert(number);
            break;
        case RegisterType::ColorOut:
            colorOutputs_.insert(number);
            break;
        case RegisterType::DepthOut:
            depthOutput_ = true;
            break;
        case RegisterType::ConstInt:
            usesIntegers_ = true;
            break;
        case RegisterType::ConstBool:
            usesBools_ = true;
            break;
        case RegisterType::Address:
            // In a pixel shader this register type is a texture coordinate input, recorded by
            // Declare, and there is no a0 to declare.
            if (vertex_) {
                usesAddress_ = true;
            }
            break;
        case RegisterType::Loop:
            usesLoop_ = true;
            break;
        case RegisterType::Predicate:
            usesPredicate_ = true;
            break;
        case RegisterType::Output:
            if (vertex_ && shader_.version.major >= 3) {
                vs3Outputs_.insert(number);
            }
            break;
        case RegisterType::Const2:
        case RegisterType::Const3:
        case RegisterType::Const4:
        case RegisterType::TempFloat16:
            // Failing in the first pass means the second never meets these files.
            Fail("a register file this translator does not offer");
            break;
        default:
            break;
        }
    }

    std::string RegisterName(RegisterType type, unsigned number,
                             const std::optional<RelativeAddress>& relative) {
        switch (type) {
        case RegisterType::Temp:
            return "r" + std::to_string(number);
        case RegisterType::Input:
            if (vertex_) {
                return "v" + std::to_string(number);
            }
            // Pixel inputs go by the name of the varying that feeds them, which only the
            // declaration tells. Without one the translation fails, and the returned vec4 merely
            // lets the caller finish its string.
            if (auto found = pixelInputs_.find(number); found != pixelInputs_.end()) {
                return found->second.name;
            }
            Fail("a pixel input read without a declaration");
            return "vec4(0.0)";
        case RegisterType::Const: {
            // A relative index may land on a defined constant, and GLSL cannot index separate
            // const variables. When a shader has both, its constants are read from d3d_c, a
            // writable copy that Epilogue fills with the uniforms and the definitions.
            const std::string file =
                relativeConstants_ && !floatDefinitions_.empty() ? "d3d_c" : Stage() + "c";
            if (relative) {
                const std::string index = relative->type == RegisterType::Loop
                                              ? "aL"
                                              : std::string("a0.") + "xyzw"[relative->component];
                // The clamp keeps the index inside the array, as GLSL leaves a read outside it
                // undefined. In a vertex shader, c[a0.x + 10] becomes vs_c[clamp(a0.x + 10, 0,
                // 255)].
                return file + "[clamp(" + index + " + " + std::to_string(number) + ", 0, " +
                       std::to_string(FloatConstantCount() - 1) + ")]";
            }
            // A definition takes precedence over the uniform of the same number, so whatever the
            // program uploads to that register is not seen. This is tested before the range check.
            if (floatDefinitions_.contains(number)) {
                return "d3d_def" + std::to_string(number);
            }
            if (number >= FloatConstantCount()) {
                Fail("constant register c" + std::to_string(number) + " beyond the model's registers");
            }
            return file + "[" + std::to_string(number) + "]";
        }
        case RegisterType::Address:
            // The file is shared by two registers: the address register in a vertex shader, a
            // texture coordinate in a pixel shader.
            return vertex_ ? "a0" : "d3d_texcoord" + std::to_string(number);
        case RegisterType::RastOut:
            return number == 0 ? "o_pos" : number == 1 ? "o_fog" : "o_pts";
        case RegisterType::AttrOut:
            return "d3d_color" + std::to_string(number);
        case RegisterType::Output:
            // Model 3 writes to a plain variable that Epilogue copies to the varying of its
            // semantic. Earlier models have fixed texture coordinate outputs, so oT2 writes
            // d3d_texcoord2 directly.
            return shader_.version.major >= 3 ? "o" + std::to_string(number)
                                              : "d3d_texcoord" + std::to_string(number);
        case RegisterType::ConstInt:
            // A defined integer or boolean constant is read from its own const variable; the rest
            // come from the stage's uniform array.
            return intDefinitions_.contains(number) ? "d3d_defi" + std::to_string(number)
                                                    : Stage() + "i[" + std::to_string(number) + "]";
        case RegisterType::ColorOut:
            return "oC" + std::to_string(number);
        case RegisterType::DepthOut:
            return "o_depth";
        case RegisterType::Sampler:
            return "s" + std::to_string(number);
        case RegisterType::ConstBool:
            return boolDefinitions_.contains(number) ? "d3d_defb" + std::to_string(number)
                                                     : Stage() + "b[" + std::to_string(number) + "]";
        case RegisterType::Loop:
            return "aL";
        case RegisterType::MiscType:
            return number == 0 ? "d3d_vpos" : "d3d_vface";
        case RegisterType::Label:
            return "label_" + std::to_string(number);
        case RegisterType::Predicate:
            return "p0";
        default:
            Fail("an unexpected register type");
            return "vec4(0.0)";
        }
    }

    // A float source as a vec4 expression, swizzle and modifier applied.
    std::string FloatSource(const Source& source) {
        std::string value = RegisterName(source.type, source.number, source.relative);
        // Integers, booleans and the loop counter must become floats before arithmetic. The
        // constructor also spreads a scalar such as aL over four lanes, so that a swizzle can
        // follow.
        if (source.type == RegisterType::ConstInt || source.type == RegisterType::Loop) {
            value = "vec4(" + value + ")";
        } else if (source.type == RegisterType::ConstBool || source.type == RegisterType::Predicate) {
            value = "vec4(" + value + ")";
        }
        // The parentheses are part of the contract: the abs cases below simply put the function's
        // name in front of them, and the callers append .x or .xyz straight to the result.
        value = "(" + value + SwizzleText(source.swizzle) + ")";
        switch (source.modifier) {
        case kModNone:
            return value;
        case kModNegate:
            return "(-" + value + ")";
        case kModBias:
            return "(" + value + " - 0.5)";
        case kModBiasNegate:
            return "(0.5 - " + value + ")";
        case kModSign:
            return "(2.0 * " + value + " - 1.0)";
        case kModSignNegate:
            return "(1.0 - 2.0 * " + value + ")";
        case kModComplement:
            return "(1.0 - " + value + ")";
        case kModX2:
            return "(2.0 * " + value + ")";
        case kModX2Negate:
            return "(-2.0 * " + value + ")";
        case kModDivideZ:
            // The divisor is the z of the value after its swizzle, not of the register. The same
            // holds for w below.
            return "(" + value + " / " + value + ".z)";
        case kModDivideW:
            return "(" + value + " / " + value + ".w)";
        case kModAbs:
            return "abs" + value;
        case kModAbsNegate:
            return "(-abs" + value + ")";
        default:
            Fail("a source modifier that float operands do not take");
            return value;
        }
    }

    // A scalar condition from a boolean or predicate source (NOT applied).
    std::string Condition(const Source& source) {
        std::string value = RegisterName(source.type, source.number, source.relative);
        // A predicate has four lanes and a condition needs one, so the first lane of the swizzle
        // is taken: with NOT and a swizzle starting at y the text is !p0.y. Boolean constants are
        // scalars already.
        if (source.type == RegisterType::Predicate) {
            value += std::string(".") + "xyzw"[source.swizzle & 3];
        }
        return source.modifier == kModNot ? "!" + value : value;
    }

    // The source registers number + k, for the matrix instructions.
    Source Offset(Source source, unsigned k) {
        source.number += k;
        return source;
    }

    void Line(const std::string& text) {
        body_ << std::string(4 * static_cast<std::size_t>(indent_), ' ') << text << "\n";
    }

    // Expects a value of four float lanes and writes those of the mask, so the instructions need
    // not care about the mask themselves. A saturated add of r1 and r2 to the x and z of r0
    // becomes r0.xz = (clamp((r1) + (r2), 0.0, 1.0)).xz. The clamp comes before the predicate, so
    // lanes that are held back keep their old value unclamped.
    void Assign(const Instruction& instruction, std::string value) {
        const Destination& d = *instruction.destination;
        if (d.resultModifiers & kResultSaturate) {
            value = "clamp(" + value + ", 0.0, 1.0)";
        }
        const std::string target = RegisterName(d.type, d.number, d.relative);
        if (instruction.predicate) {
            std::string condition = "p0" + SwizzleText(instruction.predicate->swizzle);
            if (instruction.predicate->modifier == kModNot) {
                condition = "not(" + condition + ")";
            }
            // With a boolean vector as its third argument, mix selects instead of blending: a lane
            // whose condition is false gets the target's present value back and so stays as it
            // was.
            value = "mix(" + target + ", " + value + ", " + condition + ")";
        }
        const char* mask = Lanes(d.writeMask);
        // The value is put in parentheses when a mask follows, as the mask would otherwise apply
        // to its last operand only.
        Line(target + mask + " = " + (*mask ? "(" + value + ")" + mask : value) + ";");
    }

    // Shared by the texture instructions: function is the GLSL built-in to call, extra the text of
    // the arguments after the coordinates (a bias, a level or two gradients). The result goes
    // through Assign, so masks, saturation and predicates work as for arithmetic.
    bool Sample(const Instruction& instruction, const std::string& function, const std::string& extra = "") {
        const Source& coordinate = instruction.sources[0];
        const unsigned sampler = instruction.sources[1].number;
        // The coordinate's size depends on the declared texture type. A sampler without a
        // declaration counts as 2D here.
        unsigned type = kTexture2D;
        for (const ShaderSampler& declared : samplers_) {
            if (declared.registerNumber == sampler) {
                type = declared.textureType;
            }
        }
        const char* lanes = type == kTexture2D ? ".xy" : ".xyz";
        // textureProj takes the whole vec4, since it divides by the last component itself; the
        // other functions take as many components as the texture has dimensions, three for a cube.
        std::string coordinates = FloatSource(coordinate) + (function == "textureProj" ? "" : lanes);
        std::string call = function + "(s" + std::to_string(sampler) + ", " + coordinates;
        if (!extra.empty()) {
            call += ", " + extra;
        }
        Assign(instruction, call + ")");
        return true;
    }

    bool EmitInstruction(const Instruction& instruction) {
        const auto& s = instruction.sources;
        const auto src = [&](std::size_t i) { return FloatSource(s[i]); };
        // The scalar instructions read the first lane of the swizzled source and spread the result
        // over a vec4 for Assign. So rcp r0.x, r1.w becomes r0.x = (vec4(1.0 / (r1.wwww).x)).x.
        const auto scalar = [&](std::size_t i) { return src(i) + ".x"; };
        switch (instruction.opcode) {
        case kDcl:
        case kDef:
        case kDefI:
        case kDefB:
        case kNop:
            return true;
        case kMov:
            Assign(instruction, src(0));
            return true;
        case kAdd:
            Assign(instruction, src(0) + " + " + src(1));
            return true;
        case kSub:
            Assign(instruction, src(0) + " - " + src(1));
            return true;
        case kMul:
            Assign(instruction, src(0) + " * " + src(1));
            return true;
        case kMad:
            Assign(instruction, src(0) + " * " + src(1) + " + " + src(2));
            return true;
        case kRcp:
            Assign(instruction, "vec4(1.0 / " + scalar(0) + ")");
            return true;
        case kRsq:
            // The absolute value keeps a negative source within what inversesqrt accepts; log and
            // pow do the same below.
            Assign(instruction, "vec4(inversesqrt(abs(" + scalar(0) + ")))");
            return true;
        case kDp3:
            Assign(instruction, "vec4(dot(" + src(0) + ".xyz, " + src(1) + ".xyz))");
            return true;
        case kDp4:
            Assign(instruction, "vec4(dot(" + src(0) + ", " + src(1) + "))");
            return true;
        case kMin:
            Assign(instruction, "min(" + src(0) + ", " + src(1) + ")");
            return true;
        case kMax:
            Assign(instruction, "max(" + src(0) + ", " + src(1) + ")");
            return true;
        case kSlt:
            // Converting the boolean vector gives 1.0 for a true lane and 0.0 for a false one,
            // which is the result wanted here.
            Assign(instruction, "vec4(lessThan(" + src(0) + ", " + src(1) + "))");
            return true;
        case kSge:
            Assign(instruction, "vec4(greaterThanEqual(" + src(0) + ", " + src(1) + "))");
            return true;
        case kExp:
        case kExpP:
            Assign(instruction, "vec4(exp2(" + scalar(0) + "))");
            return true;
        case kLog:
        case kLogP:
            Assign(instruction, "vec4(log2(abs(" + scalar(0) + ")))");
            return true;
        case kLit: {
            const std::string v = src(0);
            // The condition keeps pow away from a base of 0 or less, where GLSL may leave it
            // undefined, and gives 0.0 in that case. A source of (0.5, 0.25, 0, 2) yields (1, 0.5,
            // 0.0625, 1).
            Assign(instruction, "vec4(1.0, max(" + v + ".x, 0.0), (" + v + ".x > 0.0 && " + v +
                                    ".y > 0.0) ? pow(" + v + ".y, clamp(" + v +
                                    ".w, -127.9961, 127.9961)) : 0.0, 1.0)");
            return true;
        }
        case kDst:
            Assign(instruction,
                   "vec4(1.0, " + src(0) + ".y * " + src(1) + ".y, " + src(0) + ".z, " + src(1) + ".w)");
            return true;
        case kLrp:
            // The arguments are in reverse order, because Direct3D has the weight first and the
            // value for a weight of 1 second, while mix has the value for 0 first and the weight
            // last.
            Assign(instruction, "mix(" + src(2) + ", " + src(1) + ", " + src(0) + ")");
            return true;
        case kFrc:
            Assign(instruction, "fract(" + src(0) + ")");
            return true;
        case kM4x4:
        case kM4x3:
        case kM3x4:
        case kM3x3:
        case kM3x2: {
            // Relies on the order of the opcodes, with the forms taking a three-component vector
            // coming after the two for four components.
            const bool three = instruction.opcode >= kM3x4;
            const unsigned rows = instruction.opcode == kM4x4 || instruction.opcode == kM3x4 ? 4
                                  : instruction.opcode == kM3x2                              ? 2
                                                                                             : 3;
            std::string value = "vec4(";
            // A matrix is held as one row per register, counted up from the second source, so m4x3
            // with c4 takes dot products with c4, c5 and c6. Lanes beyond the rows are 0.0, only
            // to complete the vec4.
            for (unsigned k = 0; k < 4; ++k) {
                if (k < rows) {
                    const std::string row = FloatSource(Offset(s[1], k));
                    value += three ? "dot(" + src(0) + ".xyz, " + row + ".xyz)"
                                   : "dot(" + src(0) + ", " + row + ")";
                } else {
                    value += "0.0";
                }
                value += k < 3 ? ", " : ")";
            }
            Assign(instruction, value);
            return true;
        }
        case kPow:
            Assign(instruction, "vec4(pow(abs(" + scalar(0) + "), " + scalar(1) + "))");
            return true;
        case kCrs:
            Assign(instruction, "vec4(cross(" + src(0) + ".xyz, " + src(1) + ".xyz), 0.0)");
            return true;
        case kNrm:
            // The length comes from x, y and z, but all four lanes are scaled by it, w too.
            Assign(instruction, src(0) + " * inversesqrt(dot(" + src(0) + ".xyz, " + src(0) + ".xyz))");
            return true;
        case kAbs:
            Assign(instruction, "abs(" + src(0) + ")");
            return true;
        case kSgn:
            Assign(instruction, "sign(" + src(0) + ")");
            return true;
        case kSinCos:
            Assign(instruction, "vec4(cos(" + scalar(0) + "), sin(" + scalar(0) + "), 0.0, 0.0)");
            return true;
        case kCmp:
            // Chosen for each lane: the second source where the first is at least 0, the third
            // elsewhere. A 0 therefore picks the second.
            Assign(instruction,
                   "mix(" + src(2) + ", " + src(1) + ", greaterThanEqual(" + src(0) + ", vec4(0.0)))");
            return true;
        case kDp2Add:
            Assign(instruction, "vec4(dot(" + src(0) + ".xy, " + src(1) + ".xy) + " + scalar(2) + ")");
            return true;
        case kDsx:
            Assign(instruction, "dFdx(" + src(0) + ")");
            return true;
        case kDsy:
            Assign(instruction, "(-dFdy(" + src(0) + "))"); // Direct3D's y runs down the screen
            return true;
        case kMova: {
            const Destination& d = *instruction.destination;
            // Written without Assign because a0 is an integer vector and Assign deals in float
            // values. Adding 0.5 before floor rounds to the nearest integer, halves upward: 2.5
            // gives 3 and -1.5 gives -1.
            Line("a0" + std::string(Lanes(d.writeMask)) + " = ivec4(floor(" + src(0) + " + 0.5))" +
                 Lanes(d.writeMask) + ";");
            return true;
        }
        case kSetP: {
            const char* op = ComparisonOperator(instruction.control);
            if (op == nullptr) {
                return Fail("setp with an unknown comparison");
            }
            // The comparison operators of GLSL take scalars only; comparing lane by lane needs
            // these functions. The table has an entry for each operator ComparisonOperator can
            // return, so at does not throw, and a new operator there needs one here.
            static const std::map<std::string, std::string> kVectorComparisons = {
                {">", "greaterThan"}, {"==", "equal"},    {">=", "greaterThanEqual"},
                {"<", "lessThan"},    {"!=", "notEqual"}, {"<=", "lessThanEqual"}};
            const Destination& d = *instruction.destination;
            Line("p0" + std::string(Lanes(d.writeMask)) + " = " + kVectorComparisons.at(op) + "(" + src(0) +
                 ", " + src(1) + ")" + Lanes(d.writeMask) + ";");
            return true;
        }
        case kTex:
            if (instruction.control == kTexProject) {
                return Sample(instruction, "textureProj");
            }
            if (instruction.control == kTexBias) {
                return Sample(instruction, "texture", src(0) + ".w");
            }
            return Sample(instruction, "texture");
        case kTexLdl:
            return Sample(instruction, "textureLod", src(0) + ".w");
        case kTexLdd: {
            // The gradients are the third and fourth sources and are passed as text. src still
            // reads the original instruction, so cutting the copy down to coordinate and sampler
            // does not affect them.
            Instruction sampleOnly = instruction;
            sampleOnly.sources.resize(2);
            return Sample(sampleOnly, "textureGrad", src(2) + ".xy, " + src(3) + ".xy");
        }
        case kTexKill: {
            const Destination& d = *instruction.destination;
            Line("if (any(lessThan(" + RegisterName(d.type, d.number, d.relative) +
                 ", vec4(0.0)))) discard;");
            return true;
        }
        case kIf:
            Line("if (" + Condition(s[0]) + ") {");
            Open("}");
            return true;
        case kIfC: {
            const char* op = ComparisonOperator(instruction.control);
            if (op == nullptr) {
                return Fail("if with an unknown comparison");
            }
            Line("if (" + scalar(0) + " " + op + " " + scalar(1) + ") {");
            Open("}");
            return true;
        }
        case kElse:
            if (closers_.empty()) {
                return Fail("else without if");
            }
            // The branch on the stack stays open: the same closing brace that would have ended the
            // if now ends the else, so closers_ is left alone.
            --indent_;
            Line("} else {");
            ++indent_;
            return true;
        case kEndIf:
        case kEndRep:
        case kEndLoop:
            return Close();
        case kRep: {
            // The counter's number is unique in the shader, which keeps nested loops apart.
            const std::string counter = "d3d_k" + std::to_string(blockNumber_++);
            Line("for (int " + counter + " = 0; " + counter + " < " +
                 RegisterName(s[0].type, s[0].number, s[0].relative) + ".x; ++" + counter + ") {");
            Open("}");
            return true;
        }
        case kLoop: {
            const std::string number = std::to_string(blockNumber_++);
            const std::string integers = RegisterName(s[1].type, s[1].number, s[1].relative);
            // The integer register holds the count in x, the first value of aL in y and the step
            // in z: with (3, 10, 2) the body sees 10, 12 and 14. The outer value is saved in a
            // scope of its own and put back after the loop, so a nested loop does not disturb the
            // one around it, and a break still reaches the restoring line.
            Line("{ int d3d_save" + number + " = aL; aL = " + integers + ".y;");
            Line("for (int d3d_k" + number + " = 0; d3d_k" + number + " < " + integers + ".x; ++d3d_k" +
                 number + ", aL += " + integers + ".z) {");
            Open("} aL = d3d_save" + number + "; }");
            return true;
        }
        case kBreak:
            Line("break;");
            return true;
        case kBreakC: {
            const char* op = ComparisonOperator(instruction.control);
            if (op == nullptr) {
                return Fail("break with an unknown comparison");
            }
            Line("if (" + scalar(0) + " " + op + " " + scalar(1) + ") break;");
            return true;
        }
        case kBreakP:
            Line("if (" + Condition(s[0]) + ") break;");
            return true;
        case kCall:
            Line("label_" + std::to_string(s[0].number) + "();");
            return true;
        case kCallNz:
            Line("if (" + Condition(s[1]) + ") label_" + std::to_string(s[0].number) + "();");
            return true;
        case kRet:
            // Leaves d3d_main or a label's function, not main, so the work Epilogue puts after the
            // call is still done.
            Line("return;");
            return true;
        case kLabel:
            // A label ends the function being written and begins another, which GLSL does not
            // allow within a block. Any block still open is therefore an error.
            if (!closers_.empty()) {
                return Fail("a label inside a block");
            }
            indent_ = 0;
            Line("}");
            Line("void label_" + std::to_string(s[0].number) + "() {");
            indent_ = 1;
            return true;
        default:
            return Fail("the instruction with opcode " + std::to_string(instruction.opcode) +
                        " is not supported");
        }
    }

    // The caller has written the opening line already. The closer travels on a stack because the
    // blocks end differently: a loop must also restore aL.
    void Open(const std::string& closer) {
        closers_.push_back(closer);
        ++indent_;
    }

    bool Close() {
        if (closers_.empty()) {
            return Fail("a block closed that was not opened");
        }
        --indent_;
        Line(closers_.back());
        closers_.pop_back();
        return true;
    }

    // Writes d3d_main and, after it, a function for each label met. The last brace closes
    // whichever function is open at the end.
    bool EmitBody() {
        body_ << "void d3d_main() {\n";
        indent_ = 1;
        for (const Element& element : shader_.elements) {
            const auto* instruction = std::get_if<Instruction>(&element);
            if (instruction != nullptr && !EmitInstruction(*instruction)) {
                return false;
            }
            // An instruction can report success although a register name or modifier in it failed,
            // because those helpers return text. Without this test its placeholder would end up in
            // the result.
            if (!error_.empty()) {
                return false;
            }
        }
        if (!closers_.empty()) {
            return Fail("a block left open at the end of the shader");
        }
        body_ << "}\n";
        return true;
    }

    std::string Header() {
        std::ostringstream out;
        out << "#version 330 core\n";
        // Clip space is 2 wide, so 1/width is half a pixel: at a width of 800 it is 0.00125, and
        // the shift of 63/64 of that in Epilogue is about 0.492 pixels. The program must update it
        // when the size of the render target changes.
        out << "uniform vec4 d3d_fixup; // 1/width, 1/height, width, height of the render target\n";
        out << "uniform vec4 " << Stage() << "c[" << FloatConstantCount() << "];\n";
        if (usesIntegers_) {
            out << "uniform ivec4 " << Stage() << "i[16];\n";
        }
        if (usesBools_) {
            out << "uniform bool " << Stage() << "b[16];\n";
        }
        for (const auto& [number, value] : floatDefinitions_) {
            out << "const vec4 d3d_def" << number << " = vec4(" << FloatLiteral(value[0]) << ", "
                << FloatLiteral(value[1]) << ", " << FloatLiteral(value[2]) << ", " << FloatLiteral(value[3])
                << ");\n";
        }
        for (const auto& [number, value] : intDefinitions_) {
            out << "const ivec4 d3d_defi" << number << " = ivec4(" << static_cast<std::int32_t>(value[0])
                << ", " << static_cast<std::int32_t>(value[1]) << ", " << static_cast<std::int32_t>(value[2])
                << ", " << static_cast<std::int32_t>(value[3]) << ");\n";
        }
        for (const auto& [number, value] : boolDefinitions_) {
            out << "const bool d3d_defb" << number << " = " << (value ? "true" : "false") << ";\n";
        }
        if (relativeConstants_ && !floatDefinitions_.empty()) {
            // Not a uniform, since Epilogue has to write the definitions into it. It is declared
            // under the same condition as RegisterName uses to pick the name and Epilogue to fill
            // it; the three must stay alike.
            out << "vec4 d3d_c[" << FloatConstantCount() << "]; // c with the def constants in place\n";
        }
        for (const ShaderSampler& sampler : samplers_) {
            const char* type = sampler.textureType == kTextureCube     ? "samplerCube"
                               : sampler.textureType == kTextureVolume ? "sampler3D"
                                                                       : "sampler2D";
            out << "uniform " << type << " s" << sampler.registerNumber << ";\n";
        }
        for (unsigned temp : temps_) {
            // GLSL leaves an uninitialised variable undefined, so the temporaries, like the other
            // registers here, start from a fixed value.
            out << "vec4 r" << temp << " = vec4(0.0);\n";
        }
        if (usesAddress_) {
            out << "ivec4 a0 = ivec4(0);\n";
        }
        if (usesLoop_) {
            out << "int aL = 0;\n";
        }
        if (usesPredicate_) {
            out << "bvec4 p0 = bvec4(false);\n";
        }
        if (vertex_) {
            for (const ShaderInput& input : inputs_) {
                out << "layout(location = " << input.registerNumber << ") in vec4 v" << input.registerNumber
                    << ";\n";
            }
            if (shader_.version.major >= 3) {
                std::set<std::string> declared;
                for (unsigned number : vs3Outputs_) {
                    out << "vec4 o" << number << " = vec4(0.0);\n";
                }
                for (const ShaderInput& output : outputs_) {
                    // Usage 0 is the position, which gets no varying as Epilogue sends it to
                    // gl_Position. The set stops a semantic declared twice from producing the same
                    // declaration twice.
                    if (output.usage != 0 &&
                        declared.insert(Semantic(output.usage, output.usageIndex)).second) {
                        out << "out vec4 " << Semantic(output.usage, output.usageIndex) << ";\n";
                    }
                }
            } else {
                out << "vec4 o_pos = vec4(0.0, 0.0, 0.0, 1.0);\nvec4 o_fog = vec4(0.0);\nvec4 o_pts = "
                       "vec4(0.0);\n";
                // All of them are declared whether written or not, because a pixel shader that
                // reads a varying the vertex stage lacks would not link.
                out << "out vec4 d3d_color0;\nout vec4 d3d_color1;\n";
                for (int n = 0; n < 8; ++n) {
                    out << "out vec4 d3d_texcoord" << n << ";\n";
                }
            }
        } else {
            std::set<std::string> declared;
            for (const auto& [number, input] : pixelInputs_) {
                if (declared.insert(input.name).second) {
                    out << (input.centroid ? "centroid in vec4 " : "in vec4 ") << input.name << ";\n";
                }
            }
            for (const auto& [number, centroid] : textureInputs_) {
                out << (centroid ? "centroid in vec4 " : "in vec4 ") << "d3d_texcoord" << number << ";\n";
            }
            for (unsigned number : colorOutputs_) {
                out << "layout(location = " << number << ") out vec4 oC" << number << ";\n";
            }
            if (depthOutput_) {
                out << "vec4 o_depth = vec4(0.0);\n";
            }
            out << "vec4 d3d_vpos = vec4(0.0);\nvec4 d3d_vface = vec4(1.0);\n";
        }
        out << "void d3d_main();\n";
        for (unsigned label : labels_) {
            // GLSL needs a function declared before it is called, and the label functions are
            // defined after d3d_main.
            out << "void label_" << label << "();\n";
        }
        return out.str();
    }

    // The steps have an order: constants and inputs must be ready before d3d_main runs, and the
    // position and depth can be taken over only after it.
    std::string Epilogue() {
        std::ostringstream out;
        out << "void main() {\n";
        if (relativeConstants_ && !floatDefinitions_.empty()) {
            out << "    for (int k = 0; k < " << FloatConstantCount() << "; ++k) d3d_c[k] = " << Stage()
                << "c[k];\n";
            for (const auto& [number, value] : floatDefinitions_) {
                // Runs after the copy loop so that a definition overwrites the uniform's value.
                // With a def for c5, d3d_c[5] ends up holding d3d_def5 whatever was uploaded.
                out << "    d3d_c[" << number << "] = d3d_def" << number << ";\n";
            }
        }
        if (vertex_) {
            if (shader_.version.major < 3) {
                // An output the shader never writes, or writes only in part, would otherwise reach
                // the pixel stage undefined.
                out << "    d3d_color0 = vec4(0.0);\n    d3d_color1 = vec4(0.0);\n";
                for (int n = 0; n < 8; ++n) {
                    out << "    d3d_texcoord" << n << " = vec4(0.0);\n";
                }
            }
            out << "    d3d_main();\n";
            if (shader_.version.major < 3) {
                out << "    gl_Position = o_pos;\n";
                // Model 2 colour outputs are clamped to [0, 1] on their way to the pixel stage.
                out << "    d3d_color0 = clamp(d3d_color0, 0.0, 1.0);\n    d3d_color1 = clamp(d3d_color1, "
                       "0.0, 1.0);\n";
            } else {
                bool position = false;
                for (const ShaderInput& output : outputs_) {
                    if (output.usage == 0 && output.usageIndex == 0) {
                        out << "    gl_Position = o" << output.registerNumber << ";\n";
                        position = true;
                    } else if (output.usage != 0) {
                        out << "    " << Semantic(output.usage, output.usageIndex) << " = o"
                            << output.registerNumber << ";\n";
                    }
                }
                if (!position) {
                    // Gives gl_Position a value even without a declared position, as the shift
                    // below reads and changes it.
                    out << "    gl_Position = vec4(0.0);\n";
                }
            }
            // Direct3D 9 puts pixel centres on integer coordinates, GL half a pixel further: move the
            // geometry by 63/64 of half a pixel, right and down, so edges round as Direct3D's top-left rule
            // does.
            out << "    gl_Position.xy += vec2(d3d_fixup.x, -d3d_fixup.y) * (63.0 / 64.0) * gl_Position.w;\n";
        } else {
            // GL puts pixel centres at half coordinates and counts rows from the bottom. In a
            // target 600 high the top row has y 599.5, and 600 - 599.5 - 0.5 gives 0; the bottom
            // row, 0.5, gives 599.
            out << "    d3d_vpos = vec4(gl_FragCoord.x - 0.5, d3d_fixup.w - gl_FragCoord.y - 0.5, 0.0, "
                   "0.0);\n";
            out << "    d3d_vface = vec4(gl_FrontFacing ? 1.0 : -1.0);\n";
            out << "    d3d_main();\n";
            // Only for a shader that writes depth: once gl_FragDepth is assigned, it replaces the
            // depth GL would have interpolated.
            if (depthOutput_) {
                out << "    gl_FragDepth = clamp(o_depth.x, 0.0, 1.0);\n";
            }
        }
        out << "}\n";
        return out.str();
    }

    struct PixelInput {
        std::string name;
        bool centroid;
    };

    const Shader& shader_;
    bool vertex_;
    std::string error_;
    std::ostringstream body_;
    int indent_ = 0;
    int blockNumber_ = 0;
    // The closing text of the open blocks, innermost last. It must be empty at a label and at the
    // end of the shader.
    std::vector<std::string> closers_;

    std::vector<ShaderInput> inputs_;
    std::vector<ShaderInput> outputs_;
    std::set<unsigned> vs3Outputs_;
    std::map<unsigned, PixelInput> pixelInputs_;
    std::map<unsigned, bool> textureInputs_;
    std::vector<ShaderSampler> samplers_;
    std::map<unsigned, std::array<Token, 4>> floatDefinitions_;
    std::map<unsigned, std::array<Token, 4>> intDefinitions_;
    std::map<unsigned, bool> boolDefinitions_;
    std::set<unsigned> labels_;
    std::set<unsigned> temps_;
    std::set<unsigned> colorOutputs_;
    bool depthOutput_ = false;
    bool usesIntegers_ = false;
    bool usesBools_ = false;
    bool usesAddress_ = false;
    bool usesLoop_ = false;
    bool usesPredicate_ = false;
    bool relativeConstants_ = false;
};

} // namespace

TranslationResult TranslateToGlsl(std::span<const Token> words) {
    // The decoded shader has to live until Run is done, as the translator only refers to it.
    // Tokens that cannot be decoded give a result without a shader and with the decoder's message,
    // in the same form as a failed translation.
    const auto decoded = Decode(words);
    if (!decoded) {
        return {std::nullopt, decoded.Error().Text()};
    }
    return Translator(*decoded).Run();
}

} // namespace vorask::gl
