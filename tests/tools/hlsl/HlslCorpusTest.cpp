// The HLSL compiler against Microsoft's, row by row of the reference corpus (tests/tools/hlsl): every case
// compiles where Microsoft's compiles it and computes what Microsoft's bytecode computes on the
// interpreter, over random inputs, constants and textures; every refusal is ours too, at Microsoft's line
// for the error sources.
#include "formats/shader/ConstantTable.h"
#include "formats/shader/Decoder.h"
#include "tools/asset/ShaderAssembler.h"
#include "tools/hlsl/Compiler.h"
#include "tools/hlsl/ShaderComparison.h"
#include "tools/interpreter/Interpreter.h"

#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vorask {
namespace {

const std::string kCorpus = VORASK_HLSL_CORPUS_DIRECTORY;

struct Row {
    std::string name;
    std::string profile;
    std::string flags;   // 0x0, 0x4 (skip optimisation), 0x8 (row-major packing)
    std::string outcome; // "ok" or "error CODE LINE:COLUMN"

    bool IsError() const { return name.starts_with("e_"); }
    std::string Source() const { return kCorpus + (IsError() ? "/errors/" : "/cases/") + name + ".hlsl"; }
    std::string Reference() const {
        const std::string variant = flags == "0x4" ? ".skipopt" : flags == "0x8" ? ".packrow" : "";
        return kCorpus + "/reference/" + name + "." + profile + variant + ".bin";
    }
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name << " " << row.profile << " " << row.flags;
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    std::ifstream manifest(kCorpus + "/cases.tsv");
    std::string line;
    std::getline(manifest, line); // the header
    while (std::getline(manifest, line)) {
        std::vector<std::string> fields;
        std::stringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');) {
            fields.push_back(field);
        }
        if (fields.size() >= 4) {
            rows.push_back({fields[0], fields[1], fields[2], fields[3]});
        }
    }
    return rows;
}

hlsl::CompileResult CompileRow(const Row& row) {
    hlsl::CompileOptions options;
    options.profile = row.profile;
    options.skipOptimization = row.flags == "0x4";
    options.rowMajor = row.flags == "0x8";
    return hlsl::Compile(row.Source(), options, hlsl::ReadSourceFile);
}

std::string Messages(const hlsl::CompileResult& result) {
    std::string text;
    for (const std::string& m : result.messages) {
        text += m + "\n";
    }
    return text;
}

class Corpus : public testing::TestWithParam<Row> {};

TEST_P(Corpus, CompilesAsMicrosoftsCompilerDoes) {
    const Row& row = GetParam();
    const hlsl::CompileResult result = CompileRow(row);
    if (row.outcome != "ok") {
        // "error CODE LINE:COLUMN", "-" where Microsoft's gives no position, "none" for #error.
        std::istringstream words(row.outcome);
        std::string error, code, position;
        words >> error >> code >> position;
        ASSERT_FALSE(result.succeeded) << "accepted what Microsoft's compiler refuses with " << row.outcome;
        EXPECT_TRUE(result.bytecode.empty());
        std::string first;
        for (const std::string& m : result.messages) {
            if (first.empty() && m.find(": error") != std::string::npos) {
                first = m;
            }
        }
        if (code != "none") {
            EXPECT_NE(first.find("error " + code + ":"), std::string::npos)
                << first << "\nexpected " << row.outcome;
        }
        if (row.IsError() && position != "-") {
            const std::string line = position.substr(0, position.find(':'));
            EXPECT_NE(first.find(".hlsl:" + line + ":"), std::string::npos)
                << first << "\nexpected " << row.outcome;
        }
        return;
    }
    ASSERT_TRUE(result.succeeded) << Messages(result);
    std::ifstream file(row.Reference(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_FALSE(bytes.empty()) << row.Reference();
    std::vector<shader::Token> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    const auto reference = shader::Decode(words);
    ASSERT_TRUE(reference) << reference.Error().Text();
    const auto compared = testing_support::CompareShaders(result.shader, *reference, 16, 2026);
    EXPECT_TRUE(compared.same) << compared.difference;
    // The constant table as D3DX reads it: the same names, each of the same class, type and shape.
    EXPECT_EQ(testing_support::ConstantTableDifference(result.shader, *reference), "");
}

std::string RowName(const testing::TestParamInfo<Row>& info) {
    std::string name = info.param.name + "_" + info.param.profile +
                       (info.param.flags == "0x4"   ? "_skipopt"
                        : info.param.flags == "0x8" ? "_packrow"
                                                    : "");
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Hlsl, Corpus, testing::ValuesIn(Rows()), RowName);

// Breaks taken from a branch the source asks to keep ([branch]), in an unrolled loop and in one kept as a
// loop ([loop]): what the shader computes on the interpreter is what the source says, for a loop that ends
// by its break early, late and at once.
TEST(Flow, BreaksFromKeptBranchesEndTheirLoop) {
    for (const char* attribute : {"", "[loop]"}) {
        const std::string path = testing::TempDir() + "/breaks.hlsl";
        std::ofstream(path) << "float4 main(float4 c : TEXCOORD0) : COLOR0 {\n"
                               "    float s = 0;\n    "
                            << attribute
                            << " for (int i = 0; i < 8; i++) {\n"
                               "        [branch] if (s < c.x) s += 1; else break;\n"
                               "        s += 0.5;\n    }\n"
                               "    return float4(s, 0, 0, 1);\n}\n";
        hlsl::CompileOptions options;
        options.profile = "ps_3_0";
        const hlsl::CompileResult compiled = hlsl::Compile(path, options, hlsl::ReadSourceFile);
        ASSERT_TRUE(compiled.succeeded) << Messages(compiled);
        for (const auto& [x, expected] :
             {std::pair{2.2f, 3.0f}, std::pair{-1.0f, 0.0f}, std::pair{100.0f, 12.0f}}) {
            shader::InterpreterInputs inputs;
            for (auto& lane : inputs.inputs) {
                lane[0] = {x, 0, 0, 0};
            }
            const auto run = shader::Interpret(compiled.shader, inputs);
            ASSERT_TRUE(run) << run.Error().Text();
            EXPECT_FLOAT_EQ(run->lanes[0].colorOuts[0][0], expected) << attribute << " for c.x = " << x;
        }
    }
}

// Two vectors that differ only in a literal below a millionth (1e-7 and 2e-7 print alike with six
// decimals) are two values: the second is not read from where the first was gathered.
TEST(SharedComputations, KeepLiteralsThatDifferBelowAMillionthApart) {
    const std::string path = testing::TempDir() + "/literals.hlsl";
    std::ofstream(path) << "float4 c0;\n"
                           "float4 main(float4 t : TEXCOORD0) : COLOR0 {\n"
                           "    float4 a = float4(t.x, 1e-7, t.y, 1);\n"
                           "    float4 b = float4(t.x, 2e-7, t.y, 1);\n"
                           "    return a * c0 + b * c0.yxzw;\n}\n";
    hlsl::CompileOptions options;
    options.profile = "ps_3_0";
    const hlsl::CompileResult compiled = hlsl::Compile(path, options, hlsl::ReadSourceFile);
    ASSERT_TRUE(compiled.succeeded) << Messages(compiled);
    shader::InterpreterInputs inputs;
    inputs.floats[0] = {1e7f, 1e7f, 0, 0}; // c0
    const auto run = shader::Interpret(compiled.shader, inputs);
    ASSERT_TRUE(run) << run.Error().Text();
    // a.y * c0.y + b.y * c0.x = 1 + 2.
    EXPECT_NEAR(run->lanes[0].colorOuts[0][1], 3.0f, 1e-5f);
}

// The scene's shaders are HLSL now, the functions of its effect file; each computes what its hand-written
// assembly computed.
TEST(SceneShaders, ComputeWhatTheirAssemblyComputes) {
    for (const auto& [name, profile, entry] :
         {std::tuple{"default.vs", "vs_2_0", "SceneVS"}, std::tuple{"default.ps", "ps_2_0", "OpaquePS"},
          std::tuple{"transparent.ps", "ps_2_0", "TransparentPS"}}) {
        const std::string stem = std::string(VORASK_ASSETS_DIRECTORY) + "/shaders/" + name;
        hlsl::CompileOptions options;
        options.profile = profile;
        options.entry = entry;
        const hlsl::CompileResult compiled = hlsl::Compile(
            std::string(VORASK_ASSETS_DIRECTORY) + "/effects/scene.fx", options, hlsl::ReadSourceFile);
        ASSERT_TRUE(compiled.succeeded) << Messages(compiled);
        const auto assembly = hlsl::ReadSourceFile(stem + ".asm");
        ASSERT_TRUE(assembly) << stem;
        const auto words = asset::Assemble(*assembly);
        ASSERT_TRUE(words) << words.Error().Text();
        const auto assembled = shader::Decode(*words);
        ASSERT_TRUE(assembled);
        const auto compared = testing_support::CompareShaders(compiled.shader, *assembled, 16, 7);
        EXPECT_TRUE(compared.same) << name << ": " << compared.difference;
    }
}

} // namespace
} // namespace vorask
