// The validator against Direct3D 9's rules, both ways: each shader that breaks one rule is refused (by the
// assembler at its line and column, by the validator with its reason), and every shader Microsoft's
// compiler made is accepted: the HLSL reference corpus (compiled/, by D3DCompile 6.3.9600 for every case
// and profile) and the conformance corpus.
#include "formats/shader/Decoder.h"
#include "formats/shader/Validator.h"
#include "support/ShaderRuleBreaks.h"
#include "tools/asset/ShaderAssembler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vorask::shader {
namespace {

namespace fs = std::filesystem;
using testing_support::ShaderRuleBreak;

class RuleBreaks : public testing::TestWithParam<ShaderRuleBreak> {};

TEST_P(RuleBreaks, AreRefusedAtTheOperandAtFaultWithTheReason) {
    const ShaderRuleBreak& c = GetParam();
    const auto assembled = asset::Assemble(c.source);
    ASSERT_FALSE(assembled) << c.rule << " (" << c.reference << ") was assembled";
    EXPECT_EQ(assembled.Error().where, Location::AtText(c.line, c.column)) << assembled.Error().Text();
    EXPECT_THAT(assembled.Error().message, testing::HasSubstr(c.reason));

    // The same words, as the encoding alone allows them, are refused by the validator for the same reason.
    const auto encoded = asset::Assemble(c.source, asset::AssemblyChecks::kEncodingOnly);
    ASSERT_TRUE(encoded) << encoded.Error().Text();
    const auto decoded = Decode(*encoded);
    ASSERT_TRUE(decoded) << decoded.Error().Text();
    const Status valid = Validate(*decoded);
    ASSERT_FALSE(valid);
    EXPECT_EQ(valid.Error().message, assembled.Error().message);
}

INSTANTIATE_TEST_SUITE_P(Direct3D9, RuleBreaks, testing::ValuesIn(testing_support::ShaderRuleBreaks()),
                         [](const testing::TestParamInfo<ShaderRuleBreak>& info) {
                             std::string name;
                             bool upper = true;
                             for (const char c : info.param.rule) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) {
                                     name += upper ? static_cast<char>(std::toupper(c)) : c;
                                 }
                                 upper = !std::isalnum(static_cast<unsigned char>(c));
                             }
                             return name;
                         });

// Each rule break also fails without the part that breaks the rule, as a check that the row tests its rule
// and not another: the same shader within the limit, or with the operand Direct3D wants.
TEST(RuleBreaks, ShadersJustWithinTheRulesAreAccepted) {
    const std::string vs2 = "vs_2_0\ndcl_position v0\n";
    const std::string ps2 = "ps_2_0\ndef c0, 0.5, 0.25, 1, 0\n";
    const std::vector<std::string> accepted = {
        ps2 + "mov r0, c0\n" + testing_support::Repeated("add r0, r0, c0\n", 62) + "mov oC0, r0\n",
        "ps_2_0\ndcl t0.xy\ndcl_2d s0\n" + testing_support::Repeated("texld r0, t0, s0\n", 32) +
            "mov oC0, r0\n",
        vs2 + testing_support::Repeated("mov oPos, v0\n", 256),
        vs2 + "defi i0, 2, 0, 0, 0\nrep i0\nmov oPos, v0\nendrep\n",
        vs2 + "call l0\nret\nlabel l0\nmov oPos, v0\nret\n",
        vs2 + testing_support::Repeated("if b0\nendif\n", 16) + "mov oPos, v0\n",
        "vs_3_0\ndcl_position v0\ndcl_position o0\nmov_sat o0, v0\n",
        ps2 + "mov r0, c0.wzyx\nmov r1, c0.yzxw\nadd r0, r0, r1\nmov_pp oC0, r0\n",
        vs2 + "def c1, 1, 1, 1, 1\nmov r0, c1\nadd oPos, r0, c0\n",
        ps2 + "def c1, 1, 1, 1, 1\nmad r0, c0, c1, c0\nrcp r0.w, c1.x\nmov oC0, r0\n",
        ps2 + "mov r0, c0\nmov r1, c0\ndp2add r2, r0, r1, r1.w\ncrs r3.xyz, r0, r1\nmov r3.w, r2.x\n"
              "mov oC0, r3\n",
        vs2 + "mov r0, v0\nm4x4 r1, r0, c0\nmov oPos, r1\n",
        vs2 + "mov r0.xy, v0\nmov r0.zw, v0.w\nmov oPos, r0\n",
        // A subroutine's writes count once it is called.
        vs2 + "call l0\nmov oPos, r0\nret\nlabel l0\nmov r0, v0\nret\n",
        // A sampler's texture type says which components of the coordinate a lookup reads.
        "ps_2_0\ndef c0, 0.5, 0.25, 1, 0\ndcl_2d s0\nmov r0.xy, c0\ntexld r1, r0, s0\nmov oC0, r1\n",
    };
    for (const std::string& source : accepted) {
        const auto assembled = asset::Assemble(source);
        EXPECT_TRUE(assembled) << source << "\n" << (assembled ? "" : assembled.Error().Text());
    }
}

std::vector<std::string> CompiledShaders() {
    std::vector<std::string> files;
    for (const char* folder : {VORASK_COMPILED_DIRECTORY, VORASK_CONFORMANCE_DIRECTORY "/bin"}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".bin") {
                files.push_back(entry.path().string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class CompilerOutput : public testing::TestWithParam<std::string> {};

TEST_P(CompilerOutput, IsAcceptedAsDirect3DAcceptsIt) {
    std::ifstream file(GetParam(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_FALSE(bytes.empty());
    std::vector<Token> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    const auto decoded = Decode(words);
    ASSERT_TRUE(decoded) << decoded.Error().Text();
    const Status valid = Validate(*decoded);
    EXPECT_TRUE(valid) << (valid ? "" : valid.Error().Text());
}

INSTANTIATE_TEST_SUITE_P(Microsoft, CompilerOutput, testing::ValuesIn(CompiledShaders()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             const fs::path path(info.param);
                             std::string name =
                                 path.parent_path().filename().string() + "_" + path.stem().string();
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

} // namespace
} // namespace vorask::shader
