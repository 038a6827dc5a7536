// What of HLSL the compiler takes where Microsoft's compiler takes it, one small source a row: the
// constructs real engines' shaders use (world/), each accepted or refused as Microsoft's compiler does,
// with the code its error carries.
#include "formats/shader/ConstantTable.h"
#include "tools/hlsl/Compiler.h"
#include "tools/interpreter/Interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <tuple>

namespace vorask {
namespace {

struct Case {
    const char* name;
    const char* profile;
    const char* source;
    const char* outcome; // "ok", or the code of the first error
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

hlsl::CompileResult CompileSource(const std::string& name, const std::string& profile,
                                  const std::string& text) {
    const std::string path = testing::TempDir() + "/" + name + ".hlsl";
    std::ofstream(path) << text;
    hlsl::CompileOptions options;
    options.profile = profile;
    return hlsl::Compile(path, options, hlsl::ReadSourceFile);
}

std::string Outcome(const hlsl::CompileResult& result) {
    if (result.succeeded) {
        return "ok";
    }
    for (const std::string& m : result.messages) {
        if (const std::size_t at = m.find(": error "); at != std::string::npos) {
            return m.substr(at + 8, m.find(':', at + 8) - at - 8);
        }
    }
    return "refused without an error";
}

class Language : public testing::TestWithParam<Case> {};

TEST_P(Language, IsTakenAsMicrosoftsCompilerTakesIt) {
    const Case& c = GetParam();
    const hlsl::CompileResult result = CompileSource(c.name, c.profile, c.source);
    std::string messages;
    for (const std::string& m : result.messages) {
        messages += m + "\n";
    }
    EXPECT_EQ(Outcome(result), c.outcome) << messages;
}

// The vertex stage's output struct, shared by both stages as engines write it.
#define VS_OUT "struct VSOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };\n"

INSTANTIATE_TEST_SUITE_P(
    Hlsl, Language,
    testing::Values(
        // ps_2_0 has no register for the position: a member of the struct nobody reads is no error.
        Case{"UnreadPositionMember", "ps_2_0",
             VS_OUT "float4 main(VSOut i) : COLOR0 { return float4(i.uv, 0, 1); }\n", "ok"},
        Case{"UnreadSvPositionMember", "ps_2_0",
             "struct P { float4 pos : SV_Position; float2 uv : TEXCOORD0; };\n"
             "float4 main(P i) : COLOR0 { return float4(i.uv, 0, 1); }\n",
             "ok"},
        Case{"ReadPositionMember", "ps_2_0", VS_OUT "float4 main(VSOut i) : COLOR0 { return i.pos; }\n",
             "X4502"},
        // A system value's index, in every profile.
        Case{"SvPositionIndexOut", "vs_3_0",
             "float4 main(float4 p : POSITION) : SV_Position0 { return p; }\n", "ok"},
        Case{"SvPositionIndexIn", "ps_3_0",
             "float4 main(float4 p : SV_Position0) : SV_Target0 { return p.xyxy * 0.001; }\n", "ok"},
        // An effect file: its techniques, passes, states and shader arrays are parsed and checked, and the
        // entry point compiles as from a plain file. Keywords and states in any letter case.
        Case{"EffectTechniqueAndPasses", "ps_2_0",
             "texture2D Texture < string UIName = \"Diffuse\"; >;\n"
             "sampler TextureSampler : register(s0) = sampler_state { Texture = (Texture); MinFilter = "
             "Linear; };\n"
             "float4 PS(float2 uv : TEXCOORD0, uniform bool tint, uniform int n) : COLOR0 {\n"
             "    return tex2D(TextureSampler, uv) * (tint ? n : 1); }\n"
             "float4 main(float2 uv : TEXCOORD0) : COLOR0 { return PS(uv, true, 2); }\n"
             "PixelShader PSArray[2] = { compile ps_2_0 PS(true, 2), compile ps_2_0 PS(false, 1), };\n"
             "int ShaderIndex = 0;\n"
             "Technique T < string Name = \"t\"; > { Pass P0 { PixelShader = (PSArray[ShaderIndex]);\n"
             "    AlphaBlendEnable = TRUE; SrcBlend = SrcAlpha; } pass { pixelshader = compile ps_2_0 "
             "PS(true, 3); } }\n"
             "technique10 Other { pass { PixelShader = NULL; } }\n",
             "ok"},
        Case{"EffectCompileOfNoFunction", "ps_2_0",
             "float4 main() : COLOR0 { return 1; }\n"
             "technique T { pass { PixelShader = compile ps_2_0 Missing(); } }\n",
             "X3004"},
        // A literal times two uniforms is the uniforms' product once, scaled by each literal: an 18-tap blur
        // fits ps_2_0's 64 arithmetic slots, as Microsoft's compiler fits it.
        Case{"TapsByTwoUniformsFitPs20", "ps_2_0",
             "sampler2D s; float stepX; float bias;\n"
             "float4 main(float2 uv : TEXCOORD0) : COLOR0 { float sum = 0;\n"
             "    for (float i = -9; i < 9; i++) sum += tex2D(s, float2(uv.x - i * stepX * bias, uv.y)).w * "
             "i;\n"
             "    return sum; }\n",
             "ok"},
        Case{"SvPositionIndexVertexInput", "vs_2_0",
             "float4 main(float4 p : SV_POSITION0) : POSITION { return p; }\n", "ok"},
        // Texture is a name (texture, lowercase, is the type); Texture2D declares an effect's texture.
        Case{
            "SamplerNamedTexture", "ps_2_0",
            "sampler2D Texture; float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(Texture, uv); }\n",
            "ok"},
        Case{"VariableNamedTexture", "ps_2_0",
             "float4 main(float2 uv : TEXCOORD0) : COLOR0 { float4 Texture = uv.xyxy; return Texture; }\n",
             "ok"},
        Case{"Texture2DOfAnEffect", "ps_3_0",
             "Texture2D SpriteTexture;\n"
             "sampler2D SpriteTextureSampler = sampler_state { Texture = <SpriteTexture>; };\n"
             "float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(SpriteTextureSampler, uv); }\n",
             "ok"},
        // The objects of models 2 and 3 have no methods.
        Case{"TextureObjectMethod", "ps_3_0",
             "Texture2D t; SamplerState s;\n"
             "float4 main(float2 uv : TEXCOORD0) : COLOR0 { return t.Sample(s, uv); }\n",
             "X3018"},
        // A cast's type may carry modifiers; a constant integer sizes an array.
        Case{"CastWithModifier", "vs_2_0",
             "float4x4 m;\n"
             "float4 main(float4 p : POSITION) : POSITION { return float4(mul(p.xyz, (const float3x3)m), 1); "
             "}\n",
             "ok"},
        Case{"ConstantArraySize", "ps_2_0",
             "static const int N = 4; float4 w[N * 2 - N];\n"
             "float4 main() : COLOR0 { float4 s = 0; for (int i = 0; i < N; i++) s += w[i]; return s; }\n",
             "ok"},
        Case{"UniformArraySize", "ps_2_0",
             "int N = 4; float4 w[N]; float4 main() : COLOR0 { return w[0]; }\n", "X3058"},
        Case{"Pragmas", "ps_2_0",
             "#pragma warning(disable : 3571)\n#pragma warning(push)\n#pragma once\n"
             "#pragma message(\"hello\")\n#pragma warning(pop)\n"
             "float4 main() : COLOR0 { return 1; }\n",
             "ok"},
        // A while loop a uniform integer counts: rep, in a vertex shader of model 2 too.
        Case{"WhileCountedByUniform", "vs_2_0",
             "int n; float4 main(float4 p : POSITION) : POSITION {\n"
             "    int q = 0; float4 r = p; while (q < n) { r += 0.1; q++; } return r; }\n",
             "ok"},
        // vs_2_0 keeps one loop deep: an inner loop a uniform counts cannot be unrolled inside it, one of
        // three iterations is.
        Case{"InnerLoopCountedByUniformInVs20", "vs_2_0",
             "int n; float4 main(float4 p : POSITION) : POSITION { float4 r = p;\n"
             "    for (int i = 0; i < n; i++) { for (int j = 0; j < n; j++) r += 0.1; } return r; }\n",
             "X3511"},
        Case{"InnerLoopOfThreeInVs20", "vs_2_0",
             "int n; float4 main(float4 p : POSITION) : POSITION { float4 r = p;\n"
             "    for (int i = 0; i < n; i++) { for (int j = 0; j < 3; j++) r = r * r + 0.1; } return r; }\n",
             "ok"},
        // What an unrolling attempt given up for the kept loop computed is not taken for computed after it.
        Case{"KeptLoopAfterAnUnrollingAttempt", "vs_2_0",
             "float4 c0; float k0; int n;\n"
             "float4 main(float4 t0 : TEXCOORD0) : POSITION { float4 acc = t0;\n"
             "    for (int i = 0; i < n; i++) { if (t0.z != acc.x) { if (k0 == k0 / 2.0) acc /= c0; } }\n"
             "    return acc; }\n",
             "ok"},
        // A cbuffer's members are globals in these models, its register ignored; noise is a scalar that no
        // instruction of these models computes.
        Case{"ConstantBuffer", "ps_3_0",
             "cbuffer Frame : register(b0) { float4 tint; float4x4 m : register(c4); };\n"
             "float4 main(float4 u : TEXCOORD0) : COLOR0 { return mul(u, m) * tint; }\n",
             "ok"},
        Case{"UnclosedConstantBuffer", "ps_3_0",
             "cbuffer Frame { float4 tint;\nfloat4 main() : COLOR0 { return tint; }\n", "X3000"},
        // A semantic named twice is one input register; a lookup of fewer dimensions than its sampler's
        // reads the rest as 0; two samplers bound to one register, both read, are refused.
        Case{"OneSemanticTwice", "ps_3_0",
             "float4 main(float2 a : TEXCOORD0, float3 b : TEXCOORD0) : COLOR0 { return a.xyxy + b.z; }\n",
             "ok"},
        Case{"Tex1DOfASampler2D", "ps_2_0",
             "sampler2D s; float4 main(float2 uv : TEXCOORD0) : COLOR0 { return tex1D(s, uv.x * 0.5); }\n",
             "ok"},
        Case{"TwoSamplersOnOneRegister", "ps_3_0",
             "sampler2D b : register(s0); samplerCUBE c : register(s0);\n"
             "float4 main(float2 uv : TEXCOORD0, float3 n : TEXCOORD1) : COLOR0 { return tex2D(b, uv) + "
             "texCUBE(c, n); }\n",
             "X4500"},
        // Only a scalar, vector or matrix steps: ++ of an array is refused.
        Case{"IncrementOfAnArray", "vs_3_0",
             "float4 main(float4 p : POSITION) : POSITION { float4 k[3] = {p, p, p}; float4 a = 0;\n"
             "    for (int i = 1; i < 3; k++) a += k[i]; return a; }\n",
             "X3022"},
        // A file an editor saved with a UTF-8 byte-order mark.
        Case{"ByteOrderMark", "ps_2_0",
             "\xEF\xBB\xBF"
             "float4 main() : COLOR { return 1; }\n",
             "ok"},
        // A string global (an effect's description) is the application's: not in the shader's table.
        Case{"StringGlobal", "ps_3_0",
             "string Description = \"tinted\"; float4 main() : COLOR0 { return 1; }\n", "ok"},
        Case{"NoiseIsAScalar", "ps_3_0",
             "float4 main(float4 u : TEXCOORD0) : COLOR0 { return noise(u.xyz); }\n", "X4532"},
        // An out parameter takes a variable of its shape in another float type.
        Case{"HalfForAnOutFloat", "ps_2_0",
             "void f(out float3 o) { o = 0.5; }\n"
             "float4 main() : COLOR0 { half3 h; f(h); return float4(h, 1); }\n",
             "ok"},
        // Every c register of ps_2_0 a uniform: a literal takes one of them the code does not read.
        Case{"LiteralBesideAFullFile", "ps_2_0",
             "float4 u[32] : register(c0);\n"
             "float4 main(float2 uv : TEXCOORD0) : COLOR0 { return u[0] * 0.37 + u[31] * uv.x; }\n",
             "ok"},
        // exp and log take one slot each, as Microsoft's listings count them: 28 fit vs_2_0.
        Case{"ExpAndLogFitVs20", "vs_2_0",
             "float4 main(float4 p : POSITION) : POSITION { float x = p.x;\n"
             "    for (int i = 0; i < 14; i++) x = exp2(x) + log2(x + p.y); return x; }\n",
             "ok"},
        // A path without a return is an error where the arguments leave it open, not where they close it.
        Case{"MissingReturnTheArgumentCloses", "ps_2_0",
             "float f(int k) { if (k == 0) return 1; else if (k == 1) return 2; }\n"
             "float4 main() : COLOR0 { return f(1); }\n",
             "ok"},
        Case{"MissingReturnTheArgumentLeavesOpen", "ps_2_0",
             "float f(float k) { if (k == 0) return 1; else if (k == 1) return 2; }\n"
             "float4 main(float2 uv : TEXCOORD0) : COLOR0 { return f(1) + f(uv.x); }\n",
             "X3507"},
        // A matrix output, a register a column at consecutive indices.
        Case{"MatrixOutput", "vs_3_0",
             "struct O { float4 p : POSITION; float3x3 t : TEXCOORD0; };\n"
             "O main(float4 p : POSITION, float3 n : NORMAL) { O o; o.p = p; o.t = float3x3(n, n * 2, n * "
             "3);\n"
             "    return o; }\n",
             "ok"},
        // Bindings may overlap where the code reads neither's part of the overlap.
        Case{"OverlapTheCodeDoesNotRead", "ps_2_0",
             "float4 a[4] : register(c0); float4 b : register(c2);\n"
             "float4 main() : COLOR0 { return a[0] + b; }\n",
             "ok"},
        Case{"OverlapTheCodeReads", "ps_2_0",
             "float4 a[4] : register(c0); float4 b : register(c2);\n"
             "float4 main() : COLOR0 { return a[2] + b; }\n",
             "X4500"},
        Case{"TwoDefaults", "ps_3_0",
             "int k; float4 main() : COLOR0 { float r = 0; switch (k) { default: r = 1; break; default: r = "
             "2; }\n"
             "    return r; }\n",
             "X3000"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A construct's value, computed from literals alone: the pixel shader's colour, run on the interpreter.
struct ValueCase {
    const char* name;
    const char* source; // a ps_3_0 main returning a float4 to COLOR0, reading no inputs
    shader::Vec4 expected;
};

std::ostream& operator<<(std::ostream& out, const ValueCase& c) {
    return out << c.name;
}

class Values : public testing::TestWithParam<ValueCase> {};

TEST_P(Values, AreWhatHlslDefines) {
    const ValueCase& c = GetParam();
    const hlsl::CompileResult result = CompileSource(c.name, "ps_3_0", c.source);
    ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
    const auto run = shader::Interpret(result.shader, {});
    ASSERT_TRUE(run) << run.Error().Text();
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(run->lanes[0].colorOuts[0][static_cast<std::size_t>(k)],
                        c.expected[static_cast<std::size_t>(k)])
            << "component " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hlsl, Values,
    testing::Values(
        // A matrix swizzle names row and column of the matrix's own shape, from 0 (_m) or from 1.
        ValueCase{"MatrixSwizzleOfThreeColumns",
                  "float4 main() : COLOR0 { float3x3 k = float3x3(1, 2, 3, 4, 5, 6, 7, 8, 9);\n"
                  "    return float4(k._m10, k._m12, k._21, k._33); }\n",
                  {4, 6, 4, 9}},
        // A cast lays the components of one type into another's, in order.
        ValueCase{"CastToArray",
                  "float4 main() : COLOR0 { float a[4] = (float[4])float4(1, 2, 3, 4);\n"
                  "    return float4(a[3], a[2], a[1], a[0]); }\n",
                  {4, 3, 2, 1}},
        ValueCase{"CastToStruct",
                  "struct S { float2 a; int b; float c; };\n"
                  "float4 main() : COLOR0 { S s = (S)float4(1, 2, 3.5, 4); return float4(s.c, s.b, s.a); }\n",
                  {4, 3, 1, 2}},
        ValueCase{"CastOfAnArray",
                  "float4 main() : COLOR0 { float a[2][2] = { 1, 2, 3, 4 }; return (float4)a; }\n",
                  {1, 2, 3, 4}},
        ValueCase{"MatrixFilledMemberByMember",
                  "float4 main() : COLOR0 { float2x2 r; r._m00 = 1; r._m01 = 2; r._m10 = 3; r._m11 = 4;\n"
                  "    return float4(r[0], r[1]); }\n",
                  {1, 2, 3, 4}}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// A construct's value in the vertex stage, from two inputs: p (POSITION) = (1, 2, 3, 4) and q (TEXCOORD0) =
// (0.2, 0.4, 0.6, 1), the oPos the vs_2_0 main returns.
struct VertexCase {
    const char* name;
    const char* body; // the statements of main(float4 p : POSITION, float4 q : TEXCOORD0) : POSITION
    shader::Vec4 expected;
};

std::ostream& operator<<(std::ostream& out, const VertexCase& c) {
    return out << c.name;
}

class VertexValues : public testing::TestWithParam<VertexCase> {};

TEST_P(VertexValues, AreWhatHlslDefines) {
    const VertexCase& c = GetParam();
    const hlsl::CompileResult result =
        CompileSource(c.name, "vs_2_0",
                      std::string("float4 main(float4 p : POSITION, float4 q : TEXCOORD0) : POSITION {\n") +
                          c.body + "\n}\n");
    ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
    shader::InterpreterInputs inputs;
    for (const shader::Element& element : result.shader.elements) {
        const auto* i = std::get_if<shader::Instruction>(&element);
        if (i != nullptr && i->opcode == shader::kDcl && i->destination &&
            i->destination->type == shader::RegisterType::Input) {
            inputs.inputs[0][i->destination->number] = i->declaration.usage == shader::kUsagePosition
                                                           ? shader::Vec4{1, 2, 3, 4}
                                                           : shader::Vec4{0.2f, 0.4f, 0.6f, 1};
        }
    }
    const auto run = shader::Interpret(result.shader, inputs);
    ASSERT_TRUE(run) << run.Error().Text();
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(run->lanes[0].position[k], c.expected[k]) << "component " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hlsl, VertexValues,
    testing::Values(
        // dst: (1, a.y * b.y, a.z, b.w).
        VertexCase{"DistanceVector", "return dst(p, q);", {1, 0.8f, 3, 1}},
        // A colour's bytes, blue first, as whole numbers where they index.
        VertexCase{"ColorToBytes", "return floor(D3DCOLORtoUBYTE4(q));", {153, 102, 51, 255}}),
    [](const testing::TestParamInfo<VertexCase>& info) { return std::string(info.param.name); });

// Flow control's values in both pixel models: t0 = (0.75, 0.5, 3, 0.25), and the uniforms n = 4, m = 3
// and b = true wherever the source declares them; the colour's x.
struct FlowCase {
    const char* name;
    const char* source; // float4 main(float4 t0 : TEXCOORD0) : COLOR0
    float expected;
    bool model3Only = false; // kept flow control: [branch], loops a uniform counts
};

std::ostream& operator<<(std::ostream& out, const FlowCase& c) {
    return out << c.name;
}

class FlowValues : public testing::TestWithParam<FlowCase> {};

TEST_P(FlowValues, ComputeWhatTheSourceSays) {
    const FlowCase& c = GetParam();
    for (const char* profile : {"ps_2_0", "ps_3_0"}) {
        if (c.model3Only && std::string(profile) == "ps_2_0") {
            continue;
        }
        const hlsl::CompileResult result =
            CompileSource(std::string(c.name) + "_" + profile, profile, c.source);
        ASSERT_TRUE(result.succeeded)
            << profile << ": " << (result.messages.empty() ? "" : result.messages[0]);
        shader::InterpreterInputs inputs;
        if (const auto table = shader::FindConstantTable(result.shader)) {
            for (const shader::ConstantInfo& u : table->constants) {
                const int value = u.name == "n" ? 4 : u.name == "m" ? 3 : 1;
                const float f = static_cast<float>(value);
                if (u.registerSet == shader::kSetInt4) {
                    inputs.ints[u.registerIndex] = {value, 0, 1, 0};
                } else if (u.registerSet == shader::kSetBool) {
                    inputs.bools[u.registerIndex] = true;
                } else {
                    inputs.floats[u.registerIndex] = {f, f, f, f};
                }
            }
        }
        for (auto& lane : inputs.inputs) {
            lane[0] = {0.75f, 0.5f, 3, 0.25f};
        }
        for (auto& lane : inputs.textures) {
            lane[0] = {0.75f, 0.5f, 3, 0.25f};
        }
        const auto run = shader::Interpret(result.shader, inputs);
        ASSERT_TRUE(run) << run.Error().Text();
        EXPECT_FLOAT_EQ(run->lanes[0].colorOuts[0][0], c.expected) << profile;
    }
}

#define FLOW_MAIN "float4 main(float4 t0 : TEXCOORD0) : COLOR0 {\n"

INSTANTIATE_TEST_SUITE_P(
    Hlsl, FlowValues,
    testing::Values(
        // A loop within a loop that is unrolled keeps its assignments after an if/else before it.
        FlowCase{"LoopAfterIfElseInUnrolledLoop",
                 FLOW_MAIN "float v = t0.z; for (int i = 0; i < 2; i++) {\n"
                           "    if (t0.x > 0.5) v += 1; else v -= 1;\n"
                           "    for (int j = 0; j < 2; j++) v = t0.y + v; }\n"
                           "return v; }\n",
                 7},
        FlowCase{"KeptLoopInUnrolledLoop",
                 FLOW_MAIN "float v = t0.z; [unroll] for (int i = 0; i < 2; i++) {\n"
                           "    if (t0.x > 0.5) v += 1;\n"
                           "    [loop] for (int j = 0; j < 2; j++) v = t0.y + v; }\n"
                           "return v; }\n",
                 7},
        FlowCase{
            "ThreeDeepAfterIf",
            FLOW_MAIN
            "float v = t0.z; for (int i = 0; i < 3; i++) { if (t0.x > 0.5) { v += 1; }\n"
            "    for (int j = 0; j < 2; j++) { v = t0.y * v; for (int k = 0; k < 2; k++) v += t0.w; } }\n"
            "return v; }\n",
            1.359375f},
        FlowCase{"LoopInABranchOfAnUnrolledLoop",
                 FLOW_MAIN "float v = t0.z; for (int i = 0; i < 3; i++) { if (t0.x > 0.5) { v += 1; }\n"
                           "    if (i == 1) { for (int j = 0; j < 2; j++) v = t0.y * v; } }\n"
                           "return v; }\n",
                 2.25f},
        // Loops counted by uniforms, each with a break: on a running sum inside, on a count outside.
        FlowCase{"NestedDynamicLoopsWithBreaks",
                 "int n; int m;\n" FLOW_MAIN "float sum = 0; int count = 0;\n"
                 "for (int i = 0; i < n; i++) {\n"
                 "    for (int j = 0; j < m; j++) { sum += t0.x * (j + 1); if (sum > 2) break; }\n"
                 "    count++; if (count >= 3) break; }\n"
                 "return sum + count * 10; }\n",
                 33.75f, true},
        // A return leaves a loop a uniform counts by its break, with its value; or the loop ends.
        FlowCase{"ReturnFromLoopCountedByUniform",
                 "int n;\n" FLOW_MAIN "for (int i = 0; i < n; i++) { if (i * 0.25 >= t0.x) return i * 10; }\n"
                 "return -1; }\n",
                 30, true},
        FlowCase{"LoopCountedByUniformEndsWithoutReturning",
                 "int n;\n" FLOW_MAIN "for (int i = 0; i < n; i++) { if (i * 0.25 > t0.x) return i * 10; }\n"
                 "return -1; }\n",
                 -1, true},
        FlowCase{"ReturnFromCountedLoop",
                 FLOW_MAIN
                 "float s = 0; for (int i = 0; i < 8; i++) { s += t0.w; if (i * 0.25 >= t0.x) return s; }\n"
                 "return -1; }\n",
                 1},
        // Integer and boolean registers: a while loop an i# counts, if b# and if !b#.
        FlowCase{"WhileCountedByIntegerRegister",
                 "int n : register(i0); bool b : register(b3);\n" FLOW_MAIN
                 "float r = t0.x; if (!b) r = 100; if (b) r *= 2;\n"
                 "int q = 0; while (q < n) { r += 0.25; q++; }\n"
                 "return r; }\n",
                 2.5f, true},
        // A kept loop's counter indexes a static array: the elements it reaches (from its start), and
        // nothing of those it does not.
        FlowCase{"KeptLoopIndexesAStaticArray",
                 "static const float w[8] = {1, 2, 3, 4, 5, 6, 7, 8};\n" FLOW_MAIN
                 "float s = 0; [loop] for (int i = 2; i <= 4; i++) s += w[i] * t0.x;\n"
                 "return s; }\n",
                 9},
        // A kept branch inside an if/else of an unrolled loop runs in every iteration.
        FlowCase{"BranchInIfElseInUnrolledLoop",
                 FLOW_MAIN "float v = 0; for (int i = 0; i < 3; i++) {\n"
                           "    if (t0.x > 0.5) { [branch] if (t0.y > 0.25) v += t0.z; } else { v -= 1; } }\n"
                           "return v; }\n",
                 9, true}),
    [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

// A matrix input takes a register a column at consecutive indices of its semantic, as a uniform's columns
// take registers; a row where it is row_major. Each register holds 1, 2, 3 (then 4, 5, 6...) in turn.
TEST(MatrixInputs, TakeARegisterAColumnOrARow) {
    const struct {
        const char* declaration;
        shader::Vec4 expected; // float4(m[0], m[2])
    } cases[] = {{"float3x2 m : TEXCOORD0", {1, 4, 3, 6}},
                 {"row_major float3x2 m : TEXCOORD0", {1, 2, 5, 6}}};
    for (const auto& c : cases) {
        const hlsl::CompileResult result = CompileSource("matrix_input", "ps_3_0",
                                                         std::string("float4 main(") + c.declaration +
                                                             ") : COLOR0 { return float4(m[0], m[2]); }\n");
        ASSERT_TRUE(result.succeeded)
            << c.declaration << ": " << (result.messages.empty() ? "" : result.messages[0]);
        shader::InterpreterInputs inputs;
        for (const shader::Element& element : result.shader.elements) {
            const auto* i = std::get_if<shader::Instruction>(&element);
            if (i != nullptr && i->opcode == shader::kDcl && i->destination &&
                i->destination->type == shader::RegisterType::Input) {
                const float first = 1.0f + static_cast<float>(3 * i->declaration.usageIndex);
                const bool rows = std::string(c.declaration).starts_with("row_major");
                for (auto& lane : inputs.inputs) {
                    lane[i->destination->number] =
                        rows ? shader::Vec4{1.0f + 2 * i->declaration.usageIndex,
                                            2.0f + 2 * i->declaration.usageIndex, 0, 0}
                             : shader::Vec4{first, first + 1, first + 2, 0};
                }
            }
        }
        const auto run = shader::Interpret(result.shader, inputs);
        ASSERT_TRUE(run) << run.Error().Text();
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(run->lanes[0].colorOuts[0][k], c.expected[k])
                << c.declaration << " component " << k;
        }
    }
}

// Float arithmetic as the source writes it: a sum that cancels, a scaling far from 1 and back, a product
// that overflows before it is saturated are not folded into what they would be with real numbers.
TEST(Precision, NothingIsFoldedThatFloatArithmeticComputesOtherwise) {
    const hlsl::CompileResult result = CompileSource("precision", "ps_3_0",
                                                     "float4 main(float4 t0 : TEXCOORD0) : COLOR0 {\n"
                                                     "    float a = (t0.x + 3e6) - 3e6;\n"
                                                     "    float b = ((1 + t0.y * 1e-6) - 1) * 1e6;\n"
                                                     "    float c = (t0.z * 1e30) * 1e-30;\n"
                                                     "    float d = saturate(t0.w * 1e30 * 1e30);\n"
                                                     "    return float4(a, b, c, d); }\n");
    ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
    const shader::Vec4 t0{0.3f, 0.3f, 4e9f, 0};
    shader::InterpreterInputs inputs;
    for (auto& lane : inputs.inputs) {
        lane[0] = t0;
    }
    const auto run = shader::Interpret(result.shader, inputs);
    ASSERT_TRUE(run) << run.Error().Text();
    // Each step rounded to float: 3e6 + 0.3 is 3000000.25.
    volatile float sum = t0[0] + 3e6f;
    volatile float small = t0[1] * 1e-6f;
    volatile float near1 = 1.0f + small;
    volatile float big = t0[2] * 1e30f; // infinite
    const shader::Vec4 expected{sum - 3e6f, (near1 - 1.0f) * 1e6f, big * 1e-30f, 0};
    EXPECT_EQ(run->lanes[0].colorOuts[0][0], expected[0]);
    EXPECT_FLOAT_EQ(run->lanes[0].colorOuts[0][1], expected[1]);
    EXPECT_EQ(run->lanes[0].colorOuts[0][2], expected[2]);
    EXPECT_EQ(run->lanes[0].colorOuts[0][3], expected[3]);
}

// A matrix divided by a computed scalar: one reciprocal, read by all sixteen components, and the matrix
// product fits vs_2_0's twelve temporaries (Microsoft's compiler uses five).
// Skinning as engines write it: column-major bone matrices (a register a column) weighted and summed. Each
// instruction computes one column whole, so no bone's lanes are copied into a temporary first, and a row
// of zeros (a light matrix filled in part) takes no product.
TEST(WideArithmetic, ComputesAColumnMajorMatrixByItsRegisters) {
    const hlsl::CompileResult result = CompileSource(
        "skinning", "vs_2_0",
        "float4x3 Bones[8]; float3 L;\n"
        "float4 main(float4 p : POSITION, float4 i : BLENDINDICES, float4 w : BLENDWEIGHT,\n"
        "            float3 n : NORMAL) : POSITION {\n"
        "    float4x3 s = Bones[i.x] * w.x + Bones[i.y] * w.y + Bones[i.z] * w.z + Bones[i.w] * w.w;\n"
        "    float3x3 lights = 0; lights[0] = L;\n"
        "    return float4(mul(p, s) + mul(-lights, n), 1); }\n");
    ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
    int moves = 0;
    int products = 0;
    for (const shader::Element& element : result.shader.elements) {
        const auto* i = std::get_if<shader::Instruction>(&element);
        moves += i != nullptr && i->opcode == shader::kMov && !i->sources.empty() &&
                 i->sources[0].relative.has_value(); // a bone's lanes copied out
        products += i != nullptr && (i->opcode == shader::kDp3 || i->opcode == shader::kDp4);
    }
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(products, 4); // three columns, one light
}

// A position transformed once and read three ways (extended by w = 1, written out, offset): the lanes the
// three dp4 compute are read where they lie, and the one that extends them takes its w; no temporary is
// copied into another.
TEST(WideArithmetic, ReadsComputedLanesWhereTheyLie) {
    const hlsl::CompileResult result =
        CompileSource("lanes_read_where_they_lie", "vs_3_0",
                      "float4x4 W; float4x4 VP; float3 E;\n"
                      "struct O { float4 p : POSITION; float3 w : TEXCOORD0; float3 e : TEXCOORD1; };\n"
                      "O main(float4 p : POSITION) { O o; float3 w = mul(p, W).xyz;\n"
                      "    o.p = mul(float4(w, 1), VP); o.w = w; o.e = w - E; return o; }\n");
    ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
    int copies = 0;
    for (const shader::Element& element : result.shader.elements) {
        const auto* i = std::get_if<shader::Instruction>(&element);
        copies += i != nullptr && i->opcode == shader::kMov && i->destination &&
                  i->destination->type == shader::RegisterType::Temp &&
                  i->sources[0].type == shader::RegisterType::Temp;
    }
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(result.instructionSlots, 10); // three dp4, w, four dp4, the offset, the copy out
}

// A loop of literal count in model 3: kept as rep where each iteration is long (a blur's lookups and
// weights), unrolled where it is a few instructions, as Microsoft's compiler chooses; a loop reading a
// uniform array by its counter is unrolled, whose reads then need no selection.
TEST(LiteralLoops, AreKeptInModel3WhereEachIterationIsLong) {
    const struct {
        const char* name;
        const char* body;
        bool kept;
    } cases[] = {
        {"long",
         "float4 g = tex2Dlod(m, float4(uv + o * i, 0, 0));\n"
         "float c = (9 - i) * (dot(g.xyz, geom.xyz) > 0.9); sum += tex2Dlod(m, float4(uv - o * i, 0, 0)) * c;"
         " d += c;",
         true},
        {"short", "sum += uv.x * i;", false},
        {"uniform_array",
         "float4 g = tex2Dlod(m, float4(uv + k[i - 1].xy, 0, 0));\n"
         "float c = (9 - i) * (dot(g.xyz, geom.xyz) > 0.9); sum += g * c * k[i - 1].z; d += c;",
         false},
    };
    for (const auto& c : cases) {
        const hlsl::CompileResult result = CompileSource(
            std::string("literal_loop_") + c.name, "ps_3_0",
            std::string(
                "sampler2D m; float2 o; float4 k[8];\n"
                "float4 main(float2 uv : TEXCOORD0) : COLOR0 { float4 geom = tex2Dlod(m, float4(uv, 0, 0));\n"
                "    float4 sum = 0; float d = 1;\n"
                "    for (int i = 1; i <= 8; ++i) {\n") +
                c.body + "\n    }\n    return sum / d; }\n");
        ASSERT_TRUE(result.succeeded)
            << c.name << ": " << (result.messages.empty() ? "" : result.messages[0]);
        bool rep = false;
        for (const shader::Element& element : result.shader.elements) {
            const auto* i = std::get_if<shader::Instruction>(&element);
            rep = rep || (i != nullptr && i->opcode == shader::kRep);
        }
        EXPECT_EQ(rep, c.kept) << c.name;
    }
}

// Microsoft's "prefer flow control" (/Gfp): a loop of a few instructions an iteration, which model 3
// otherwise unrolls, is kept as rep; one of a single iteration is still unrolled.
TEST(LiteralLoops, AreKeptWherePreferringFlowControlAsks) {
    for (const auto& [count, prefer, kept] :
         {std::tuple{4, false, false}, std::tuple{4, true, true}, std::tuple{1, true, false}}) {
        const std::string path = testing::TempDir() + "/prefer_flow_control.hlsl";
        std::ofstream(path) << "sampler2D m; float2 o;\n"
                               "float4 main(float2 uv : TEXCOORD0) : COLOR0 { float4 sum = 0;\n"
                               "    for (int i = 0; i < "
                            << count << "; ++i) sum += tex2D(m, uv + o * i);\n    return sum; }\n";
        hlsl::CompileOptions options;
        options.profile = "ps_3_0";
        options.preferFlowControl = prefer;
        const hlsl::CompileResult result = hlsl::Compile(path, options, hlsl::ReadSourceFile);
        ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
        bool rep = false;
        for (const shader::Element& element : result.shader.elements) {
            const auto* i = std::get_if<shader::Instruction>(&element);
            rep = rep || (i != nullptr && i->opcode == shader::kRep);
        }
        EXPECT_EQ(rep, kept) << count << " iterations, preferring flow control " << prefer;
    }
}

// A uniform array read at four indices of one vector (a skinned vertex's bones): each element where its
// index says, the four indices loaded into a0's lanes by one mova.
TEST(IndexedUniforms, TakeFourIndicesInOneMova) {
    for (const char* profile : {"vs_2_0", "vs_3_0"}) {
        const hlsl::CompileResult result = CompileSource(
            std::string("bones_") + profile, profile,
            "float4 bones[8];\n"
            "float4 main(float4 p : POSITION, float4 idx : BLENDINDICES, float4 w : BLENDWEIGHT)"
            " : POSITION {\n"
            "    float4 s = 0; for (int i = 0; i < 4; i++) s += bones[idx[i]] * w[i];\n"
            "    return s; }\n");
        ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
        shader::InterpreterInputs inputs;
        int movas = 0;
        int positionOutput = -1; // vs_3_0's o# that holds the position
        for (const shader::Element& element : result.shader.elements) {
            const auto* i = std::get_if<shader::Instruction>(&element);
            movas += i != nullptr && i->opcode == shader::kMova;
            if (i != nullptr && i->opcode == shader::kDcl && i->destination &&
                i->destination->type == shader::RegisterType::Output &&
                i->declaration.usage == shader::kUsagePosition) {
                positionOutput = static_cast<int>(i->destination->number);
            }
            if (i != nullptr && i->opcode == shader::kDcl && i->destination &&
                i->destination->type == shader::RegisterType::Input) {
                const unsigned usage = i->declaration.usage;
                inputs.inputs[0][i->destination->number] =
                    usage == shader::kUsageBlendIndices ? shader::Vec4{5, 2, 7, 0}
                    : usage == shader::kUsagePosition   ? shader::Vec4{9, 9, 9, 9}
                                                        : shader::Vec4{1, 2, 3, 4};
            }
        }
        const auto table = shader::FindConstantTable(result.shader);
        ASSERT_TRUE(table && table->constants.size() == 1) << profile;
        for (int k = 0; k < 8; ++k) {
            const float f = static_cast<float>(k);
            inputs.floats[table->constants[0].registerIndex + k] = {f, 10 * f, 100 * f, 1};
        }
        const auto run = shader::Interpret(result.shader, inputs);
        ASSERT_TRUE(run) << run.Error().Text();
        // bones[5] + 2 bones[2] + 3 bones[7] + 4 bones[0]
        const shader::Vec4 expected{30, 300, 3000, 10};
        const shader::Vec4& position =
            positionOutput >= 0 ? run->lanes[0].outputs[positionOutput] : run->lanes[0].position;
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(position[k], expected[k]) << profile << " component " << k;
        }
        EXPECT_LE(movas, 2) << profile;
    }
}

// ps_2_0's sine and cosine of several lanes: one polynomial over them, within 2e-5 of the true value over
// many periods either way, in far fewer slots than a sincos a lane (8 each).
TEST(VectorSine, IsTheTrueValueInAFewSlots) {
    for (const char* function : {"sin", "cos"}) {
        const hlsl::CompileResult result =
            CompileSource(std::string("vector_") + function, "ps_2_0",
                          std::string("float4 main(float4 t : TEXCOORD0) : COLOR0 { return ") + function +
                              "(t) * 0.25 + 0.5; }\n");
        ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
        EXPECT_LE(result.instructionSlots, 12) << function;
        for (int k = -200; k <= 200; ++k) {
            shader::InterpreterInputs inputs;
            const float x = k * 0.1237f;
            for (auto& lane : inputs.textures) { // t0
                lane[0] = {x, -x, x * 0.5f + 1, 3 * x};
            }
            const auto run = shader::Interpret(result.shader, inputs);
            ASSERT_TRUE(run) << run.Error().Text();
            const shader::Vec4 in{x, -x, x * 0.5f + 1, 3 * x};
            for (std::size_t lane = 0; lane < 4; ++lane) {
                const double truth = std::string(function) == "sin" ? std::sin(in[lane]) : std::cos(in[lane]);
                EXPECT_NEAR(run->lanes[0].colorOuts[0][lane], truth * 0.25 + 0.5, 2e-5)
                    << function << "(" << in[lane] << ")";
            }
        }
    }
}

// A comparison of what cannot be negative (pow, exp, x * x) with a literal below zero is
// known, as Microsoft's compiler knows it: the branch it guards takes no slot. Against a literal above zero
// it is computed.
TEST(ProvenComparisons, FoldWhereTheValueCannotBeNegative) {
    for (const auto& [test, known] :
         {std::pair{"pow(t.x, t.y) <= -1.84", true}, std::pair{"t.x * t.x < -0.5", true},
          std::pair{"exp2(t.z) >= -1", true}, std::pair{"pow(t.x, t.y) <= 0.5", false}}) {
        const hlsl::CompileResult result = CompileSource(
            "proven", "ps_2_0",
            std::string("float4 main(float4 t : TEXCOORD0) : COLOR0 { float4 r = t;\n    if (") + test +
                ") r = t.yzwx * 0.5; return r; }\n");
        ASSERT_TRUE(result.succeeded) << test << ": " << (result.messages.empty() ? "" : result.messages[0]);
        int selections = 0; // what computes a comparison or picks by one
        for (const shader::Element& element : result.shader.elements) {
            const auto* i = std::get_if<shader::Instruction>(&element);
            selections += i != nullptr && (i->opcode == shader::kCmp || i->opcode == shader::kSlt ||
                                           i->opcode == shader::kSge || i->opcode == shader::kLrp);
        }
        EXPECT_EQ(selections == 0, known) << test;
    }
}

// One kind of instruction over lanes of one register, written lane by lane (frac(uv.x), frac(uv.y)), is one
// instruction, as Microsoft's compiler writes it; model 3 merges lanes read out of place too.
TEST(MergedLanes, AreOneInstruction) {
    for (const auto& [profile, body] : {std::pair{"ps_2_0", "float4(frac(uv.x), frac(uv.y), 0, 1)"},
                                        std::pair{"ps_3_0", "float4(frac(uv.y), frac(uv.x), 0, 1)"}}) {
        const hlsl::CompileResult result = CompileSource(
            "merged_lanes", profile,
            std::string("float4 main(float2 uv : TEXCOORD0) : COLOR0 { return ") + body + "; }\n");
        ASSERT_TRUE(result.succeeded)
            << profile << ": " << (result.messages.empty() ? "" : result.messages[0]);
        int fractions = 0;
        for (const shader::Element& element : result.shader.elements) {
            const auto* i = std::get_if<shader::Instruction>(&element);
            fractions += i != nullptr && i->opcode == shader::kFrc;
        }
        EXPECT_EQ(fractions, 1) << profile;
    }
}

// A colour's rgb recomputed and the colour returned: the new lanes written over the old ones, which
// nothing reads again, and no copy of its alpha (texld, mul, mad, mov to oC0), and the value as computed.
TEST(RecomputedLanes, AreWrittenInPlace) {
    const hlsl::CompileResult result =
        CompileSource("in_place", "ps_2_0",
                      "sampler2D s;\n"
                      "float4 main(float2 uv : TEXCOORD0, float4 d : COLOR0, float4 e : COLOR1) : COLOR0 {\n"
                      "    float4 c = tex2D(s, uv) * d; c.rgb += e.rgb * c.a; return c; }\n");
    ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
    EXPECT_EQ(result.instructionSlots, 4);
    shader::InterpreterInputs inputs;
    inputs.sample = [](unsigned, const shader::Vec4&, shader::Lookup) {
        return shader::Vec4{0.5f, 0.25f, 1, 0.5f};
    };
    for (auto& lane : inputs.inputs) {
        lane[0] = {1, 1, 0.5f, 1};     // v0
        lane[1] = {0.25f, 0.5f, 1, 0}; // v1
    }
    const auto run = shader::Interpret(result.shader, inputs);
    ASSERT_TRUE(run) << run.Error().Text();
    const shader::Vec4 expected{0.625f, 0.5f, 1, 0.5f};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(run->lanes[0].colorOuts[0][k], expected[k]) << "component " << k;
    }
}

// A blur's taps, dir * k * d for literal offsets k: dir * d once, then one mad a tap, as Microsoft's
// compiler computes them (a sign is the operand's, not a product).
TEST(LiteralProducts, ScaleAUniformProductOnce) {
    const hlsl::CompileResult result = CompileSource(
        "blur_taps", "ps_3_0",
        "sampler2D s; float d; static const float k[4] = {-0.08, -0.03, 0.03, 0.08};\n"
        "float4 main(float2 uv : TEXCOORD0) : COLOR0 { float2 dir = normalize(0.5 - uv);\n"
        "    float4 sum = 0; for (int i = 0; i < 4; i++) sum += tex2D(s, uv + dir * k[i] * d);\n"
        "    return sum; }\n");
    ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
    std::map<shader::Opcode, int> counts;
    for (const shader::Element& element : result.shader.elements) {
        if (const auto* i = std::get_if<shader::Instruction>(&element)) {
            ++counts[i->opcode];
        }
    }
    EXPECT_EQ(counts[shader::kMul], 2); // normalize's and dir * d
    EXPECT_EQ(counts[shader::kMad], 4);
}

TEST(MatrixByScalar, TakesOneReciprocalAndComputesTheQuotient) {
    const hlsl::CompileResult result =
        CompileSource("matrix_by_scalar", "vs_2_0",
                      "float4x4 m; float s;\n"
                      "float4 main(float4 p : POSITION) : POSITION { return mul(p, m / (s + p.x)); }\n");
    ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
    int reciprocals = 0;
    for (const shader::Element& element : result.shader.elements) {
        const auto* i = std::get_if<shader::Instruction>(&element);
        reciprocals += i != nullptr && i->opcode == shader::kRcp;
    }
    EXPECT_EQ(reciprocals, 1);
    const auto table = shader::FindConstantTable(result.shader);
    ASSERT_TRUE(table);
    shader::InterpreterInputs inputs;
    for (const shader::ConstantInfo& c : table->constants) {
        for (unsigned r = 0; r < c.registerCount; ++r) {
            // m: 1..16 row after row (column_major: register r holds column r); s: 1.
            inputs.floats[c.registerIndex + r] = c.name == "m"
                                                     ? shader::Vec4{1.0f + r, 5.0f + r, 9.0f + r, 13.0f + r}
                                                     : shader::Vec4{1, 1, 1, 1};
        }
    }
    inputs.inputs[0][0] = {1, 2, 3, 4}; // p, so s + p.x = 2
    const auto run = shader::Interpret(result.shader, inputs);
    ASSERT_TRUE(run) << run.Error().Text();
    // p times m: (90, 100, 110, 120), halved.
    const shader::Vec4 expected{45, 50, 55, 60};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(run->lanes[0].position[k], expected[k]) << "component " << k;
    }
}

// A lane that is a literal is written as the literal, not computed through a lane beside it: float4(c, 1)
// is opaque where c is infinite (0 * inf is NaN).
TEST(LiteralLanes, AreNotComputedThroughAnInfiniteNeighbour) {
    const hlsl::CompileResult result =
        CompileSource("literal_lane", "ps_3_0",
                      "float4 main(float4 t : TEXCOORD0) : COLOR0 { float3 c = t.xyz / t.w;\n"
                      "    return float4(c, 1.0); }\n");
    ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
    shader::InterpreterInputs inputs;
    for (auto& lane : inputs.inputs) {
        lane[0] = {1, 2, 3, 0}; // c infinite
    }
    const auto run = shader::Interpret(result.shader, inputs);
    ASSERT_TRUE(run) << run.Error().Text();
    EXPECT_EQ(run->lanes[0].colorOuts[0][3], 1.0f);
}

// What the optimised code reads is what takes registers: a uniform or a sampler only dead code reads is not
// in the table, and the others take the registers from 0 on, as Microsoft's compiler places them.
TEST(ConstantTable, ListsWhatTheOptimisedCodeReads) {
    const hlsl::CompileResult result =
        CompileSource("dead", "ps_2_0",
                      "float4 unread; float4 read; sampler2D deadMap; sampler2D liveMap;\n"
                      "float4 main(float2 uv : TEXCOORD0) : COLOR0 {\n"
                      "    float4 dead = tex2D(deadMap, uv) * unread;\n"
                      "    return tex2D(liveMap, uv) * read;\n}\n");
    ASSERT_TRUE(result.succeeded);
    const auto table = shader::FindConstantTable(result.shader);
    ASSERT_TRUE(table);
    std::vector<std::string> listed;
    for (const shader::ConstantInfo& c : table->constants) {
        listed.push_back(c.name + "@" + std::to_string(c.registerSet) + ":" +
                         std::to_string(c.registerIndex));
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"liveMap@3:0", "read@2:0"}));
    int samplers = 0;
    for (const shader::Element& element : result.shader.elements) {
        const auto* i = std::get_if<shader::Instruction>(&element);
        samplers += i != nullptr && i->opcode == shader::kDcl && i->destination &&
                    i->destination->type == shader::RegisterType::Sampler;
    }
    EXPECT_EQ(samplers, 1);
}

// A plain sampler takes the type of the lookups that read it: declared and listed a cube where texCUBE
// reads it, and the coordinate declared with the lanes a cube reads, a 2D lookup's with two.
TEST(ConstantTable, TypesAPlainSamplerByItsLookups) {
    const struct {
        const char* lookup;
        unsigned textureType;
        unsigned parameterType;
        unsigned coordinateMask;
    } cases[] = {{"texCUBE(s, uv)", shader::kTextureCube, shader::kTypeSamplerCube, 0x7},
                 {"tex3D(s, uv)", shader::kTextureVolume, shader::kTypeSampler3D, 0x7},
                 {"tex2D(s, uv.xy)", shader::kTexture2D, shader::kTypeSampler2D, 0x3}};
    for (const auto& c : cases) {
        const hlsl::CompileResult result =
            CompileSource("plain_sampler", "ps_2_0",
                          std::string("sampler s;\nfloat4 main(float3 uv : TEXCOORD0) : COLOR0 { return ") +
                              c.lookup + "; }\n");
        ASSERT_TRUE(result.succeeded) << c.lookup;
        const auto table = shader::FindConstantTable(result.shader);
        ASSERT_TRUE(table);
        ASSERT_EQ(table->constants.size(), 1u);
        EXPECT_EQ(table->constants[0].parameterType, c.parameterType) << c.lookup;
        for (const shader::Element& element : result.shader.elements) {
            const auto* i = std::get_if<shader::Instruction>(&element);
            if (i == nullptr || i->opcode != shader::kDcl || !i->destination) {
                continue;
            }
            if (i->destination->type == shader::RegisterType::Sampler) {
                EXPECT_EQ(i->declaration.textureType, c.textureType) << c.lookup;
            } else {
                EXPECT_EQ(i->destination->writeMask, c.coordinateMask) << c.lookup;
            }
        }
    }
}

// [branch] on a bool uniform is static flow control: the uniform takes a boolean register (if b0), which the
// application sets by its register set, in both stages.
// An array of samplers takes consecutive registers after the bound ones, up to the last element read; each
// element read is declared, in register order; an index the code computes selects none.
TEST(ConstantTable, GivesASamplerArrayConsecutiveRegisters) {
    const hlsl::CompileResult result = CompileSource(
        "sampler_array", "ps_2_0",
        "sampler2D a; sampler2D s[3]; samplerCUBE c : register(s1);\n"
        "float4 main(float3 t : TEXCOORD0) : COLOR0 { float4 r = tex2D(a, t.xy);\n"
        "    for (int i = 0; i < 2; i++) r += tex2D(s[i], t.xy); return r + texCUBE(c, t); }\n");
    ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
    const auto table = shader::FindConstantTable(result.shader);
    ASSERT_TRUE(table);
    std::vector<std::string> listed;
    for (const shader::ConstantInfo& c : table->constants) {
        listed.push_back(c.name + " s" + std::to_string(c.registerIndex) + " " +
                         std::to_string(c.registerCount) + " " + std::to_string(c.elements));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"a s0 1 1", "c s1 1 1", "s s2 2 3"}));
    std::vector<std::pair<unsigned, unsigned>> declared; // register, texture type
    for (const shader::Element& element : result.shader.elements) {
        const auto* i = std::get_if<shader::Instruction>(&element);
        if (i != nullptr && i->opcode == shader::kDcl && i->destination &&
            i->destination->type == shader::RegisterType::Sampler) {
            declared.emplace_back(i->destination->number, i->declaration.textureType);
        }
    }
    EXPECT_EQ(declared, (std::vector<std::pair<unsigned, unsigned>>{{0, shader::kTexture2D},
                                                                    {1, shader::kTextureCube},
                                                                    {2, shader::kTexture2D},
                                                                    {3, shader::kTexture2D}}));
    EXPECT_EQ(
        Outcome(CompileSource("sampler_index", "ps_3_0",
                              "sampler2D s[2]; int k;\n"
                              "float4 main(float2 t : TEXCOORD0) : COLOR0 { return tex2D(s[k], t); }\n")),
        "X3512");
}

TEST(ConstantTable, GivesABranchedOnBoolABooleanRegister) {
    for (const char* profile : {"vs_2_0", "ps_3_0"}) {
        const bool vertex = std::string(profile).starts_with("vs");
        const hlsl::CompileResult result =
            CompileSource(std::string("branch_bool_") + profile, profile,
                          std::string("bool lit; float4 tint;\n") +
                              (vertex ? "float4 main(float4 p : POSITION) : POSITION {\n"
                                      : "float4 main(float4 p : TEXCOORD0) : COLOR0 {\n") +
                              "    float4 r = p; [branch] if (lit) r *= tint; return r; }\n");
        ASSERT_TRUE(result.succeeded)
            << profile << ": " << (result.messages.empty() ? "" : result.messages[0]);
        const auto table = shader::FindConstantTable(result.shader);
        ASSERT_TRUE(table);
        const auto lit = std::find_if(table->constants.begin(), table->constants.end(),
                                      [](const shader::ConstantInfo& c) { return c.name == "lit"; });
        ASSERT_NE(lit, table->constants.end());
        EXPECT_EQ(lit->registerSet, shader::kSetBool) << profile;
        for (const bool on : {false, true}) {
            shader::InterpreterInputs inputs;
            inputs.bools[lit->registerIndex] = on;
            for (const shader::ConstantInfo& c : table->constants) {
                if (c.name == "tint") {
                    inputs.floats[c.registerIndex] = {2, 2, 2, 2};
                }
            }
            for (auto& lane : inputs.inputs) {
                lane[0] = {1, 2, 3, 4};
            }
            const auto run = shader::Interpret(result.shader, inputs);
            ASSERT_TRUE(run) << run.Error().Text();
            const float x = vertex ? run->lanes[0].position[0] : run->lanes[0].colorOuts[0][0];
            EXPECT_EQ(x, on ? 2.0f : 1.0f) << profile << " lit=" << on;
        }
    }
}

// register(vs, c0) : register(ps, c1) binds a constant per stage: each stage's shader takes its own.
TEST(RegisterBindings, ArePerStage) {
    for (const auto& [profile, expected] : {std::pair{"vs_2_0", 0u}, std::pair{"ps_2_0", 1u}}) {
        const bool vertex = std::string(profile).starts_with("vs");
        const hlsl::CompileResult result =
            CompileSource(std::string("bindings_") + profile, profile,
                          std::string("float4 Tint : register(vs, c0) : register(ps, c1);\n") +
                              (vertex ? "float4 main(float4 p : POSITION) : POSITION { return p * Tint; }\n"
                                      : "float4 main(float4 c : COLOR0) : COLOR0 { return c * Tint; }\n"));
        ASSERT_TRUE(result.succeeded) << profile;
        const auto table = shader::FindConstantTable(result.shader);
        ASSERT_TRUE(table);
        ASSERT_EQ(table->constants.size(), 1u);
        EXPECT_EQ(table->constants[0].registerIndex, expected) << profile;
    }
}

// A switch runs the cases its selector picks: the chain of cases each ending in its break, and cases that
// fall into the next, break from inside an if, and a default among them.
TEST(Switch, RunsTheCasesItsSelectorPicks) {
    const char* chain = "int k;\n"
                        "float4 main(float2 uv : TEXCOORD0) : COLOR0 { float r = 0;\n"
                        "    switch (k) { case 0: r = 1; break; case 1: case 2: r = uv.x; break;\n"
                        "    default: r = 7; break; case 4: { r = uv.y; break; } }\n"
                        "    return r; }\n";
    const char* falling = "int k;\n"
                          "float4 main(float2 uv : TEXCOORD0) : COLOR0 { float r = 0;\n"
                          "    switch (k) { case 0: r += 1;\n"
                          "    case 1: r += uv.x; if (uv.y > 0.5) break; r += 2; break;\n"
                          "    default: r = 0.5;\n"
                          "    case 3: r *= 3; }\n"
                          "    return r; }\n";
    const struct {
        const char* source;
        int k;
        float uvY;
        float expected;
    } runs[] = {
        {chain, 0, 0.75f, 1},       {chain, 1, 0.75f, 0.25f},   {chain, 2, 0.75f, 0.25f},
        {chain, 3, 0.75f, 7},       {chain, 4, 0.75f, 0.75f},   {falling, 0, 0.75f, 1.25f},
        {falling, 0, 0.25f, 3.25f}, {falling, 1, 0.25f, 2.25f}, {falling, 2, 0.75f, 1.5f},
        {falling, 3, 0.75f, 0},     {falling, -1, 0.75f, 1.5f},
    };
    for (const char* profile : {"ps_2_0", "ps_3_0"}) {
        for (const auto& run : runs) {
            const hlsl::CompileResult result = CompileSource(
                std::string("switch_") + profile + (run.source == chain ? "_chain" : "_falling"), profile,
                run.source);
            ASSERT_TRUE(result.succeeded) << (result.messages.empty() ? "" : result.messages[0]);
            const auto table = shader::FindConstantTable(result.shader);
            ASSERT_TRUE(table);
            shader::InterpreterInputs inputs;
            for (const shader::ConstantInfo& c : table->constants) {
                const float k = static_cast<float>(run.k);
                inputs.floats[c.registerIndex] = shader::Vec4{k, k, k, k};
            }
            for (auto& lane : inputs.inputs) {
                lane[0] = {0.25f, run.uvY, 0, 0};
            }
            for (auto& lane : inputs.textures) {
                lane[0] = {0.25f, run.uvY, 0, 0};
            }
            const auto outcome = shader::Interpret(result.shader, inputs);
            ASSERT_TRUE(outcome) << outcome.Error().Text();
            EXPECT_FLOAT_EQ(outcome->lanes[0].colorOuts[0][0], run.expected)
                << profile << (run.source == chain ? " chain" : " falling") << " k=" << run.k
                << " uv.y=" << run.uvY;
        }
    }
}

// The entry point's uniform parameters are listed with D3DX's '$', samplers as the rest.
TEST(EntryPointParameters, AreNamedWithADollarInTheConstantTable) {
    const hlsl::CompileResult result = CompileSource(
        "parameters", "ps_2_0",
        "float4 main(float2 uv : TEXCOORD0, uniform sampler2D RT, uniform float4 tint) : COLOR0 {\n"
        "    return tex2D(RT, uv) * tint;\n}\n");
    ASSERT_TRUE(result.succeeded);
    const auto table = shader::FindConstantTable(result.shader);
    ASSERT_TRUE(table);
    std::vector<std::string> names;
    for (const shader::ConstantInfo& c : table->constants) {
        names.push_back(c.name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"$RT", "$tint"}));
}

} // namespace
} // namespace vorask
