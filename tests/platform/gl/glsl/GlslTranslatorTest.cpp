// The translator without a GPU: what it accepts compiles (glslang, in-process), and what Direct3D's runtime
// refuses it refuses with the reason, before any GLSL is written.
#include "platform/gl/glsl/GlslTranslator.h"
#include "support/GlslCompiler.h"
#include "tools/asset/ShaderAssembler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorask::gl::glsl {
namespace {

namespace fs = std::filesystem;
using shader::Token;

// The model's rules are the translator's to check here, not the assembler's.
std::vector<Token> Assembled(const std::string& source) {
    const auto words = asset::Assemble(source, asset::AssemblyChecks::kEncodingOnly);
    EXPECT_TRUE(words) << source << "\n" << (words ? "" : words.Error().Text());
    return words ? *words : std::vector<Token>{};
}

std::vector<Token> ReadWords(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    std::vector<Token> words(bytes.size() / 4);
    std::copy_n(bytes.data(), words.size() * 4, reinterpret_cast<char*>(words.data()));
    return words;
}

std::string Text(const std::vector<Token>& words) {
    const auto translated = TranslateToGlsl(words);
    return translated ? translated->glsl : translated.Error().Text();
}

// For every target a device has: desktop GLSL 330 core, and GLSL ES 3.00 (WebGL 2's) with and without
// clip control, rounding depth to 24 bits as the browser's 24-bit formats do; the program's 800 by 600.
void ExpectCompiles(const std::vector<Token>& words, const std::string& what) {
    for (const GlslTarget target :
         {GlslTarget{GlslDialect::kCore330, ClipSpace::kUpright, 0, 800, 600},
          GlslTarget{GlslDialect::kEs300, ClipSpace::kTopDown, 24, 800, 600},
          GlslTarget{GlslDialect::kEs300, ClipSpace::kTopDownWithoutClipControl, 0, 800, 600}}) {
        const auto translated = TranslateToGlsl(words, target);
        ASSERT_TRUE(translated) << what << ": " << translated.Error().Text();
        const auto problem = testing_support::CompileGlsl(translated->glsl, translated->version.IsVertex());
        EXPECT_FALSE(problem.has_value())
            << what << (target.dialect == GlslDialect::kEs300 ? " (ES)" : "") << ":\n"
            << *problem << "\n"
            << translated->glsl;
    }
}

std::vector<std::string> ConformanceShaders() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(VORASK_CONFORMANCE_DIRECTORY "/bin")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class CompilerOutput : public testing::TestWithParam<std::string> {};

// Shaders a real Direct3D compiler made: each translates, and its GLSL compiles.
TEST_P(CompilerOutput, TranslatesToGlslThatCompiles) {
    ExpectCompiles(ReadWords(fs::path(VORASK_CONFORMANCE_DIRECTORY) / "bin" / GetParam()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Conformance, CompilerOutput, testing::ValuesIn(ConformanceShaders()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// What the translation once got wrong although Direct3D accepts it: each now compiles.
// The device uploads c0 up to the highest register a shader can read, so that count must cover every read:
// the rows a matrix macro reads after its operand, and the whole file once an index reads it.
TEST(GlslTranslator, CountsTheConstantRegistersAShaderCanRead) {
    struct Case {
        const char* source;
        unsigned read;
    };
    const Case cases[] = {
        {"vs_2_0\ndcl_position v0\nmov oPos, v0\n", 0},
        {"vs_2_0\ndcl_position v0\nadd oPos, v0, c7\n", 8},
        {"vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c8\n", 12},
        {"vs_2_0\ndcl_position v0\nm3x2 r0.xy, v0, c20\nmov oPos, r0.xy\n", 22},
        {"vs_2_0\ndcl_position v0\nmova a0.x, v0.x\nmov oPos, c[a0.x + 2]\n", 256},
        {"ps_2_0\nmov oC0, c3\n", 4},
    };
    for (const Case& c : cases) {
        const auto translated = TranslateToGlsl(Assembled(c.source));
        ASSERT_TRUE(translated) << c.source << translated.Error().Text();
        EXPECT_EQ(translated->constantsRead, c.read) << c.source;
    }
}

TEST(GlslTranslator, ConstructsThatOnceGaveGlslThatDidNotCompile) {
    const std::vector<std::string> sources = {
        // a declared output that is never written
        "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord1 o1\nmov o0, v0\n",
        // a matrix in temporaries, whose later rows no other instruction names
        "vs_2_0\ndcl_position v0\nmov r4, v0\nmov r5, v0\nmov r6, v0\nmov r7, v0\nm4x4 oPos, v0, r4\n",
        // an infinity and a NaN as literals
        "ps_2_0\ndef c0, 0x7f800000, 0xff800000, 0x7fc00000, 1\nmov oC0, c0\n",
        // projected and gradient lookups of cube and volume samplers
        "ps_2_0\ndcl t0\ndcl_cube s0\ndcl_volume s1\ntexldp r0, t0, s0\ntexldp r1, t0, s1\nadd r0, r0, r1\n"
        "mov oC0, r0\n",
        "ps_3_0\ndcl_texcoord0 v0\ndcl_cube s0\ntexldd r0, v0, s0, v0, v0\nmov oC0, r0\n",
    };
    for (const std::string& source : sources) {
        ExpectCompiles(Assembled(source), source);
    }
}

struct Refusal {
    const char* source;
    const char* reason; // a part of it
};

// What Direct3D's runtime refuses is refused here too, with a reason, and no GLSL is written.
TEST(GlslTranslator, RefusesWhatDirect3DRefusesWithTheReason) {
    const std::vector<Refusal> cases = {
        {"vs_2_0\nmov c0, r0\nmov oPos, r0\n", "cannot write c0"},
        {"vs_2_0\ndcl_position v0\nmov v0, r0\n", "cannot write v0"},
        {"vs_2_0\nmov i0, r0\n", "cannot write i0"},
        {"vs_2_0\nmov b1, r0\n", "cannot write b1"},
        {"vs_2_0\ndefi i20, 1, 0, 0, 0\n", "i20 is beyond the 16 registers"},
        {"vs_2_0\nmov oPos, c300\n", "c300 is beyond the 256 registers"},
        {"ps_2_0\nmov oC0, c32\n", "c32 is beyond the 32 registers"},
        {"vs_2_0\nmov r12, c0\n", "r12 is beyond the 12 registers"},
        {"ps_2_0\nmov oC8, c0\n", "oC8 is beyond the 4 registers"},
        {"ps_2_0\ndcl_2d s0\nmov oC0, s0\n", "cannot read s0"},
        {"vs_2_0\nmov oPos, i0\n", "cannot read i0"},
        {"vs_2_0\nmov oPos, a0\n", "cannot read a0"},
        {"vs_2_0\nmov oPos, v0\n", "reads v0, which is not declared"},
        {"ps_2_0\ndcl t0\ntexld r0, t0, s0\nmov oC0, r0\n", "reads s0, which is not declared"},
        {"ps_3_0\nmov oC0, vPos\n", "reads vPos, which is not declared"},
        {"vs_3_0\ndcl_position v0\nmov o0, v0\n", "o0, which is not declared"},
        {"vs_3_0\ndcl_texcoord0 o0\nmov o0, c0\n", "no position output"},
        {"vs_2_x\ndsx r0, c0\nmov oPos, r0\n", "dsx is not an instruction of vs_2_x"},
        {"vs_3_0\ndcl_position o0\ntexkill r0\nmov o0, c0\n", "texkill is not an instruction of vs_3_0"},
        {"ps_2_0\nif b0\nendif\nmov oC0, c0\n", "if is not an instruction of ps_2_0"},
        {"vs_2_0\nbreak\n", "break is not an instruction of vs_2_0"},
        {"vs_2_x\nbreak\nmov oPos, c0\n", "break outside a loop"},
        {"vs_2_0\ncall l1\nmov oPos, c0\nret\n", "no label defines"},
        {"vs_2_0\ncall l1\nmov oPos, c0\nret\nlabel l1\ncall l2\nret\nlabel l2\ncall l1\nret\n",
         "calls itself"},
        {"vs_2_0\ncall l1\nret\nlabel l1\ncall l1\nret\n", "calls itself"},
        {"vs_2_0\nmov oPos, c0\nlabel l1\nret\n", "before the ret"},
        {"vs_2_0\nmov oPos, c0\nret\nmov oD0, c0\n", "only a label may follow a ret"},
        {"vs_2_0\nrep i0\nmov oPos, c0\n", "a block is left open"},
        {"vs_2_0\nendif\n", "closes a block it did not open"},
        {"vs_2_x\nif b0\nelse\nelse\nendif\n", "else without an if of its own"},
        {"vs_2_x\nrep i0\nrep i0\nrep i0\nrep i0\nrep i0\nendrep\nendrep\nendrep\nendrep\nendrep\n",
         "rep nests loops 5 deep; vs_2_x nests them 4 deep at most"},
        {"vs_2_0\nmov oPos, c[aL + 1]\n", "aL indexes only inside a loop"},
        {"ps_3_0\ndcl_texcoord0 v0\nmov r0, v[a0.x + 1]\nmov oC0, r0\n", "through aL only"},
        {"ps_3_0\ndefi i0, 2, 0, 1, 0\nloop aL, i0\nmov r0, c[aL + 1]\nendloop\nmov oC0, r0\n",
         "cannot be indexed in ps_3_0"},
        {"ps_2_0\nmov r0, c[a0.x]\nmov oC0, r0\n", "cannot be indexed in ps_2_0"},
        {"vs_2_0\nmov r0, c[a0.x + 300]\nmov oPos, r0\n", "the offset 300 is beyond the 256 registers"},
        {"ps_2_0\ndcl_color v1\nmov oC0, v1\n", "v1 takes no usage in ps_2_0"},
        {"ps_2_0\ndcl_volume v1\nmov oC0, v1\n", "texture type, which only samplers have"},
        {"vs_2_0\ndcl r3\nmov oPos, c0\n", "r3 cannot be declared"},
        {"vs_3_0\ndcl aL\n", "aL cannot be declared"},
        {"ps_2_0\ndcl s1\nmov oC0, c0\n", "without a 2d, cube or volume texture type"},
        {"ps_2_0\ndcl v0\ndcl v0\nmov oC0, v0\n", "declared twice"},
        {"ps_2_0\ndcl v0\nmov oC0, v0_bx2\n", "x_bx2 is a source modifier of shader model 1"},
        {"ps_2_0\ndcl v0\nmov oC0, v0_abs\n", "_abs is a modifier of shader model 3"},
        {"vs_2_0\nm4x4 oPos, c0, c254\n", "the matrix c254 reaches past the registers"},
        {"vs_2_0\nmov a0.x, c0\n", "mov cannot write a0"},
        {"vs_3_0\ndcl_position o0\nsetp_gt r0, c0, c1\nmov o0, c0\n", "setp writes p0, not r0"},
        {"vs_2_0\nsincos r0.xyz, c0.x, c1, c2\nmov oPos, r0\n", "sincos writes .x, .y or .xy"},
        {"vs_2_0\ndef i0, 1, 2, 3, 4\n", "def defines c# registers, not i0"},
        {"vs_3_0\ndcl_position o0\ndcl_position1 o0\nmov o0, c0\n", "o0 is declared twice"},
    };
    for (const Refusal& c : cases) {
        const auto translated = TranslateToGlsl(Assembled(c.source));
        ASSERT_FALSE(translated) << c.source << "\n" << Text(Assembled(c.source));
        EXPECT_THAT(translated.Error().Text(), testing::HasSubstr(c.reason)) << c.source;
    }
}

} // namespace
} // namespace vorask::gl::glsl
