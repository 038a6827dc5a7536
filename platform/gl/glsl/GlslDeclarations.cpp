#include "platform/gl/glsl/GlslDeclarations.h"

#include "platform/gl/glsl/GlslEmitters.h"
#include "platform/gl/glsl/GlslInterface.h"

#include "formats/BitCast.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <version>

namespace vorask::gl::glsl {

using namespace shader;

namespace {

// Model 2 passes two colours and eight texture coordinates, whichever the shader writes.
constexpr unsigned kModel2Colors = 2;
constexpr unsigned kModel2Texcoords = 8;

std::string FloatLiteral(Token bits) {
    const float value = BitCast<float>(bits);
    if (!std::isfinite(value)) {
        return "uintBitsToFloat(" + std::to_string(bits) + "u)";
    }
    char text[48];
#if defined(__cpp_lib_to_chars)
    // The shortest text that reads back as the same float.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    return std::string(text, result.ptr);
#else
    // A library without floating-point to_chars (emscripten's libc++): nine digits read back exactly too.
    const int length = std::snprintf(text, sizeof text, "%.9e", static_cast<double>(value));
    return std::string(text, static_cast<std::size_t>(length));
#endif
}

std::string Vec4Literal(const std::array<Token, 4>& value) {
    return "vec4(" + FloatLiteral(value[0]) + ", " + FloatLiteral(value[1]) + ", " + FloatLiteral(value[2]) +
           ", " + FloatLiteral(value[3]) + ")";
}

std::string IVec4Literal(const std::array<Token, 4>& value) {
    std::string text = "ivec4(";
    for (std::size_t i = 0; i < 4; ++i) {
        text += std::to_string(static_cast<std::int32_t>(value[i])) + (i < 3 ? ", " : ")");
    }
    return text;
}

const char* SamplerType(unsigned textureType) {
    return textureType == kTextureCube     ? "samplerCube"
           : textureType == kTextureVolume ? "sampler3D"
                                           : "sampler2D";
}

// The target's 1/width, 1/height, width and height, as literals that read back as the same floats.
void Fixup(GlslTarget target, std::string& out) {
    const auto width = static_cast<float>(target.width);
    const auto height = static_cast<float>(target.height);
    out += "const vec4 " + std::string(kFixup) + " = " +
           Vec4Literal({BitCast<Token>(1.0f / width), BitCast<Token>(1.0f / height), BitCast<Token>(width),
                        BitCast<Token>(height)}) +
           ";\n";
}

void Uniforms(const ShaderAnalysis& a, std::string& out) {
    const StageUniforms& uniforms = a.Vertex() ? kVertexUniforms : kPixelUniforms;
    // Only the registers the shader can read: GL stages the whole array for every draw whose constants
    // changed, so a 256-register file would cost 4 KB a draw where the scene's shaders read 12 registers.
    out += "uniform vec4 " + std::string(uniforms.floatConstants) + "[" +
           std::to_string(std::max(1u, a.constantsRead)) + "];\n";
    if (a.usesIntegers) {
        out += "uniform ivec4 " + std::string(uniforms.intConstants) + "[" + std::to_string(kIntConstants) +
               "];\n";
    }
    if (a.usesBools) {
        out += "uniform bool " + std::string(uniforms.boolConstants) + "[" + std::to_string(kBoolConstants) +
               "];\n";
    }
    for (const ShaderSampler& sampler : a.samplers) {
        out += "uniform " + std::string(SamplerType(sampler.textureType)) + " " +
               SamplerUniform(sampler.registerNumber) + ";\n";
    }
}

bool Finite(const std::array<Token, 4>& value) {
    for (Token bits : value) {
        if (!std::isfinite(BitCast<float>(bits))) {
            return false;
        }
    }
    return true;
}

void Literals(const ShaderAnalysis& a, std::string& out) {
    // An infinity or a NaN has no literal: it is made from its bits in main(), which a constant cannot be.
    for (const auto& [number, value] : a.floatDefinitions) {
        out += (Finite(value) ? "const vec4 d3d_def" + std::to_string(number) + " = " + Vec4Literal(value)
                              : "vec4 d3d_def" + std::to_string(number)) +
               ";\n";
    }
    for (const auto& [number, value] : a.intDefinitions) {
        out += "const ivec4 d3d_defi" + std::to_string(number) + " = " + IVec4Literal(value) + ";\n";
    }
    for (const auto& [number, value] : a.boolDefinitions) {
        out += "const bool d3d_defb" + std::to_string(number) + " = " + (value ? "true" : "false") + ";\n";
    }
    if (a.NeedsConstantCopy()) {
        out += "vec4 d3d_c[" + std::to_string(a.floatConstants) + "]; // c with the def constants in place\n";
    }
}

void Registers(const ShaderAnalysis& a, std::string& out) {
    for (unsigned temp : a.temps) {
        out += "vec4 r" + std::to_string(temp) + " = vec4(0.0);\n";
    }
    if (a.usesAddress) {
        out += "ivec4 a0 = ivec4(0);\n";
    }
    if (a.usesLoop) {
        out += "int aL = 0;\n";
    }
    if (a.usesPredicate) {
        out += "bvec4 p0 = bvec4(false);\n";
    }
}

void VertexInterface(const ShaderAnalysis& a, GlslDialect dialect, std::string& out) {
    for (const ShaderInput& input : a.inputs) {
        const std::string n = std::to_string(input.registerNumber);
        if (dialect == GlslDialect::kEs300) {
            // The attribute as GL reads it; v<n> is it with red and blue swapped back for a D3DCOLOR.
            out += "layout(location = " + n + ") in vec4 d3d_attr" + n + ";\nvec4 v" + n + " = vec4(0.0);\n";
        } else {
            out += "layout(location = " + n + ") in vec4 v" + n + ";\n";
        }
    }
    if (dialect == GlslDialect::kEs300 && !a.inputs.empty()) {
        out += "uniform int " + std::string(kBgraUniform) + ";\n";
    }
    if (a.relativeInputs) {
        out += "vec4 d3d_v[" + std::to_string(a.InputCount()) + "]; // v, for reads through an index\n";
    }
    if (a.version.major >= 3) {
        out += "vec4 d3d_o[" + std::to_string(a.OutputCount()) + "]; // o, which a0 may index\n";
        std::set<std::string> declared;
        for (const ShaderInput& output : a.outputs) {
            const std::string varying = VaryingName(output.usage, output.usageIndex);
            if (output.usage != kUsagePosition && declared.insert(varying).second) {
                out += "out vec4 " + varying + ";\n";
            }
        }
        return;
    }
    out += "vec4 o_pos = vec4(0.0, 0.0, 0.0, 1.0);\nvec4 o_fog = vec4(0.0);\nvec4 o_pts = vec4(0.0);\n";
    for (unsigned n = 0; n < kModel2Colors; ++n) {
        out += "out vec4 " + VaryingName(kUsageColor, n) + ";\n";
    }
    for (unsigned n = 0; n < kModel2Texcoords; ++n) {
        out += "out vec4 " + VaryingName(kUsageTexcoord, n) + ";\n";
    }
}

void PixelInterface(const ShaderAnalysis& a, GlslDialect dialect, std::string& out) {
    const bool centroidAllowed = dialect == GlslDialect::kCore330;
    if (a.relativeInputs) {
        out += "vec4 d3d_v[" + std::to_string(a.InputCount()) + "]; // v, for reads through aL\n";
    }
    std::set<std::string> declared;
    for (const auto& [number, input] : a.pixelInputs) {
        if (declared.insert(input.varying).second) {
            out += std::string(input.centroid && centroidAllowed ? "centroid in vec4 " : "in vec4 ") +
                   input.varying + ";\n";
        }
    }
    for (const auto& [number, centroid] : a.textureInputs) {
        out += std::string(centroid && centroidAllowed ? "centroid in vec4 " : "in vec4 ") +
               VaryingName(kUsageTexcoord, number) + ";\n";
    }
    for (unsigned number : a.colorOutputs) {
        out +=
            "layout(location = " + std::to_string(number) + ") out vec4 oC" + std::to_string(number) + ";\n";
    }
    if (a.depthOutput) {
        out += "vec4 o_depth = vec4(0.0);\n";
    }
    out += "vec4 d3d_vpos = vec4(0.0);\nvec4 d3d_vface = vec4(1.0);\n";
}

// The input array of a shader that indexes its inputs: every declared register, the rest 0.
void FillInputs(const ShaderAnalysis& a, std::string& out) {
    if (!a.relativeInputs) {
        return;
    }
    out += "    for (int k = 0; k < " + std::to_string(a.InputCount()) + "; ++k) d3d_v[k] = vec4(0.0);\n";
    if (a.Vertex()) {
        for (const ShaderInput& input : a.inputs) {
            const std::string n = std::to_string(input.registerNumber);
            out += "    d3d_v[" + n + "] = v" + n + ";\n";
        }
    } else {
        for (const auto& [number, input] : a.pixelInputs) {
            out += "    d3d_v[" + std::to_string(number) + "] = " + input.varying + ";\n";
        }
    }
}

void VertexMain(const ShaderAnalysis& a, GlslTarget target, std::string& out) {
    if (target.dialect == GlslDialect::kEs300) {
        for (const ShaderInput& input : a.inputs) {
            const std::string n = std::to_string(input.registerNumber);
            out += "    v" + n + " = (" + std::string(kBgraUniform) + " & (1 << " + n + ")) != 0 ? d3d_attr" +
                   n + ".zyxw : d3d_attr" + n + ";\n";
        }
    }
    FillInputs(a, out);
    if (a.version.major < 3) {
        for (unsigned n = 0; n < kModel2Colors; ++n) {
            out += "    " + VaryingName(kUsageColor, n) + " = vec4(0.0);\n";
        }
        for (unsigned n = 0; n < kModel2Texcoords; ++n) {
            out += "    " + VaryingName(kUsageTexcoord, n) + " = vec4(0.0);\n";
        }
        out += "    d3d_main();\n    gl_Position = o_pos;\n";
        // Model 2 colour outputs are clamped to [0, 1] on their way to the pixel stage.
        for (unsigned n = 0; n < kModel2Colors; ++n) {
            const std::string color = VaryingName(kUsageColor, n);
            out += "    " + color + " = clamp(" + color + ", 0.0, 1.0);\n";
        }
    } else {
        out +=
            "    for (int k = 0; k < " + std::to_string(a.OutputCount()) + "; ++k) d3d_o[k] = vec4(0.0);\n";
        out += "    d3d_main();\n";
        bool position = false;
        for (const ShaderInput& output : a.outputs) {
            const std::string o = "d3d_o[" + std::to_string(output.registerNumber) + "]";
            if (output.usage == kUsagePosition && output.usageIndex == 0) {
                out += "    gl_Position = " + o + ";\n";
                position = true;
            } else if (output.usage != kUsagePosition) {
                out += "    " + VaryingName(output.usage, output.usageIndex) + " = " + o + ";\n";
            }
        }
        if (!position) {
            out += "    gl_Position = vec4(0.0);\n";
        }
    }
    // Direct3D 9 puts pixel centres on integer coordinates, GL half a pixel further (ClipSpace): half a
    // pixel right and down, with y turned over where the clip space asks.
    const std::string fixup(kFixup);
    if (TurnsY(target.clipSpace)) {
        out += "    gl_Position.xy = vec2(gl_Position.x + " + fixup + ".x * gl_Position.w, " + fixup +
               ".y * gl_Position.w - gl_Position.y);\n";
    } else {
        out += "    gl_Position.xy += vec2(" + fixup + ".x, -" + fixup + ".y) * gl_Position.w;\n";
    }
    // Without clip control GL clips depth to -w..w and maps it to 0..1: Direct3D's 0..w becomes that range,
    // and the depth written is the same.
    if (target.clipSpace == ClipSpace::kTopDownWithoutClipControl) {
        out += "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n";
    }
}

void PixelMain(const ShaderAnalysis& a, GlslTarget target, std::string& out) {
    FillInputs(a, out);
    // vPos counts rows from the top; the framebuffer's first row is the top only for a top-down picture.
    const std::string row = IsTopDown(target.clipSpace) ? "gl_FragCoord.y - 0.5"
                                                        : std::string(kFixup) + ".w - gl_FragCoord.y - 0.5";
    out += "    d3d_vpos = vec4(gl_FragCoord.x - 0.5, " + row + ", 0.0, 0.0);\n";
    out += "    d3d_vface = vec4(gl_FrontFacing ? 1.0 : -1.0);\n";
    out += "    d3d_main();\n";
    const std::string depth = a.depthOutput ? "clamp(o_depth.x, 0.0, 1.0)" : "gl_FragCoord.z";
    if (target.depthBits == 0) {
        if (a.depthOutput) {
            out += "    gl_FragDepth = " + depth + ";\n";
        }
        return;
    }
    // The depth rounded to the nearest of the format's steps, z * (2^bits - 1), which a float cannot hold
    // near 1 for 24 bits: z * 2^bits is exact, and its fraction less z is the rest of the product.
    const std::string scale = FloatLiteral(BitCast<Token>(static_cast<float>(1u << target.depthBits)));
    const std::string steps = FloatLiteral(BitCast<Token>(static_cast<float>((1u << target.depthBits) - 1)));
    out += "    float d3d_z = " + depth + ";\n";
    out += "    float d3d_scaled = d3d_z * " + scale + ";\n";
    out += "    float d3d_whole = floor(d3d_scaled);\n";
    out += "    gl_FragDepth = (d3d_whole + floor(d3d_scaled - d3d_whole - d3d_z + 0.5)) / " + steps + ";\n";
}

} // namespace

std::string Declarations(const ShaderAnalysis& a, GlslTarget target) {
    // GLSL ES gives fragment floats and 3D samplers no default precision; Direct3D computes in 32 bits.
    std::string out =
        target.dialect == GlslDialect::kEs300
            ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
              "precision highp sampler2D;\nprecision highp sampler3D;\nprecision highp samplerCube;\n"
            : "#version 330 core\n";
    Fixup(target, out);
    Uniforms(a, out);
    Literals(a, out);
    Registers(a, out);
    if (a.Vertex()) {
        VertexInterface(a, target.dialect, out);
    } else {
        PixelInterface(a, target.dialect, out);
    }
    out += "void d3d_main();\n";
    for (unsigned label : a.labels) {
        out += "void label_" + std::to_string(label) + "();\n";
    }
    return out;
}

std::string MainFunction(const ShaderAnalysis& a, GlslTarget target) {
    std::string out = "void main() {\n";
    for (const auto& [number, value] : a.floatDefinitions) {
        if (!Finite(value)) {
            out += "    d3d_def" + std::to_string(number) + " = " + Vec4Literal(value) + ";\n";
        }
    }
    if (a.NeedsConstantCopy()) {
        const StageUniforms& uniforms = a.Vertex() ? kVertexUniforms : kPixelUniforms;
        out += "    for (int k = 0; k < " + std::to_string(a.floatConstants) +
               "; ++k) d3d_c[k] = " + std::string(uniforms.floatConstants) + "[k];\n";
        for (const auto& [number, value] : a.floatDefinitions) {
            out += "    d3d_c[" + std::to_string(number) + "] = d3d_def" + std::to_string(number) + ";\n";
        }
    }
    if (a.Vertex()) {
        VertexMain(a, target, out);
    } else {
        PixelMain(a, target, out);
    }
    return out + "}\n";
}

// The setup instructions write no code of their own: what they declare is in the declarations above.
void EmitNop(GlslWriter&, const Instruction&) {}
void EmitDcl(GlslWriter&, const Instruction&) {}
void EmitDef(GlslWriter&, const Instruction&) {}
void EmitDefI(GlslWriter&, const Instruction&) {}
void EmitDefB(GlslWriter&, const Instruction&) {}

} // namespace vorask::gl::glsl
