/*
 * Tests the shader assembler, the disassembler, the constant table reader and the decoder, both
 * against literal token values and against each other. Most tests send text through
 * AssembleOrFail, which skips the model's rules unless told otherwise, so that fragments pass. The
 * resulting words are then compared with expected tokens, disassembled and assembled again, or
 * decoded to read the constant table back. Tests of refusals call Assemble or Decode directly,
 * because they need the error itself. Tests share helpers but no state; some read shader sources
 * or a compiled binary from disk.
 */
#include "tools/asset/ShaderAssembler.h"
#include "formats/shader/ConstantTable.h"
#include "formats/shader/Decoder.h"
#include "tools/asset/ShaderDisassembler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vorask::asset {
namespace {

using shader::Token;
using testing::ElementsAreArray;

// Most of these cases are fragments of shaders, about their encoding: the model's rules are not checked.
std::vector<Token> AssembleOrFail(const std::string& text,
                                  AssemblyChecks checks = AssemblyChecks::kEncodingOnly) {
    const auto words = Assemble(text, checks);
    // EXPECT does not stop the caller. On failure the test goes on with an empty vector, so a
    // caller that indexes the words or does iterator arithmetic on them has to check the size
    // first.
    EXPECT_TRUE(words) << text << "\n" << (words ? "" : words.Error().Text());
    return words ? *words : std::vector<Token>{};
}

// One fragment and its exact encoding. The name becomes part of the GoogleTest name, so it must be
// unique and made of letters and digits. The version is put on a line of its own before the
// source, which may hold several instructions separated by newlines.
struct EncodingCase {
    const char* name;
    const char* version;
    const char* source;
    std::vector<Token> tokens; // between the version and the end token
};

// Without this operator GoogleTest would print the raw bytes of the struct, pointers included.
std::ostream& operator<<(std::ostream& out, const EncodingCase& c) {
    return out << c.name;
}

class Encodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, AssembleToTheDocumentedTokens) {
    const EncodingCase& c = GetParam();
    const std::vector<Token> words = AssembleOrFail(std::string(c.version) + "\n" + c.source + "\n");
    // The version and the end token are the least a stream holds. With fewer words, begin() + 1
    // and end() - 1 below would cross, so this has to stop the test.
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words.back(), 0x0000FFFFu);
    // The first and last words are cut off, so a case lists just the tokens of its own
    // instructions. The version word is not compared here; the whole-stream tests below cover it.
    EXPECT_THAT(std::vector<Token>(words.begin() + 1, words.end() - 1), ElementsAreArray(c.tokens));
}

// Token values as Direct3D's own assembler encodes each form.
INSTANTIATE_TEST_SUITE_P(
    Direct3D, Encodings,
    testing::Values(
        EncodingCase{
            "Dp4ToPosition", "vs_2_0", "dp4 oPos, v0, c0", {0x03000009, 0xC00F0000, 0x90E40000, 0xA0E40000}},
        EncodingCase{"M4x4", "vs_2_0", "m4x4 r0, v0, c0", {0x03000014, 0x800F0000, 0x90E40000, 0xA0E40000}},
        EncodingCase{"ColourOutput", "vs_2_0", "mov oD0, v1", {0x02000001, 0xD00F0000, 0x90E40001}},
        EncodingCase{"FogAndPointSize",
                     "vs_2_0",
                     "mov oFog, r0\nmov oPts, r0",
                     {0x02000001, 0xC00F0001, 0x80E40000, 0x02000001, 0xC00F0002, 0x80E40000}},
        EncodingCase{
            "TextureCoordinateOutput", "vs_2_0", "mov oT3.xy, r1.zw", {0x02000001, 0xE0030003, 0x80FE0001}},
        EncodingCase{"DeclareColour", "vs_2_0", "dcl_color v1", {0x0200001F, 0x8000000A, 0x900F0001}},
        EncodingCase{"DeclareWithIndex", "vs_2_0", "dcl_normal12 v15", {0x0200001F, 0x800C0003, 0x900F000F}},
        EncodingCase{"DeclareSampler", "ps_2_0", "dcl_2d s2", {0x0200001F, 0x90000000, 0xA00F0802}},
        EncodingCase{"DeclareCube", "ps_2_0", "dcl_cube s0", {0x0200001F, 0x98000000, 0xA00F0800}},
        EncodingCase{
            "DeclareCentroid", "ps_3_0", "dcl_texcoord0_centroid v0", {0x0200001F, 0x80000005, 0x904F0000}},
        EncodingCase{"DeclareWithoutUsage", "ps_2_0", "dcl v0", {0x0200001F, 0x80000000, 0x900F0000}},
        EncodingCase{"Define",
                     "vs_2_0",
                     "def c0, 1, 1, 1, 0.5",
                     {0x05000051, 0xA00F0000, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F000000}},
        EncodingCase{"DefineIntegers",
                     "vs_2_0",
                     "defi i2, -1, 0, 1, 255",
                     {0x05000030, 0xF00F0002, 0xFFFFFFFF, 0x00000000, 0x00000001, 0x000000FF}},
        EncodingCase{"DefineBool", "vs_2_0", "defb b3, true", {0x0200002F, 0xE00F0803, 0x00000001}},
        EncodingCase{"SourceModifiers",
                     "ps_3_0",
                     "add r0, -r1, r1_abs\nmov r0, 1-r1",
                     {0x03000002, 0x800F0000, 0x81E40001, 0x8BE40001, 0x02000001, 0x800F0000, 0x86E40001}},
        EncodingCase{"BiasSignAndDoubling",
                     "ps_2_0",
                     "mad r0, r1_bias, -r2_bx2, r3_x2",
                     {0x04000004, 0x800F0000, 0x82E40001, 0x85E40002, 0x87E40003}},
        EncodingCase{"ResultModifiers",
                     "ps_2_0",
                     "mov_sat r0, r1\nmul_pp r0.xy, r1, r2",
                     {0x02000001, 0x801F0000, 0x80E40001, 0x03000005, 0x80230000, 0x80E40001, 0x80E40002}},
        EncodingCase{"ReplicatedSwizzles",
                     "vs_2_0",
                     "mov r0, r1.x\nmov r0, r1.w\nmov r0, r1.xy",
                     {0x02000001, 0x800F0000, 0x80000001, 0x02000001, 0x800F0000, 0x80FF0001, 0x02000001,
                      0x800F0000, 0x80540001}},
        EncodingCase{"RelativeConstant",
                     "vs_2_0",
                     "mov r0, c0[a0.y]",
                     {0x03000001, 0x800F0000, 0xA0E42000, 0xB0550000}},
        EncodingCase{"RelativeWithOffset",
                     "vs_2_0",
                     "mov r0, -c[a0.w + 5].x",
                     {0x03000001, 0x800F0000, 0xA1002005, 0xB0FF0000}},
        EncodingCase{"RelativeOutput",
                     "vs_3_0",
                     "mov o[a0.x + 12], r0",
                     {0x03000001, 0xE00F200C, 0xB0000000, 0x80E40000}},
        EncodingCase{"LoopIndexedInput",
                     "ps_3_0",
                     "mov r0, v[aL + 12]",
                     {0x03000001, 0x800F0000, 0x90E4200C, 0xF0E40800}},
        EncodingCase{
            "TextureLoad", "ps_2_0", "texld r0, t1, s2", {0x03000042, 0x800F0000, 0xB0E40001, 0xA0E40802}},
        EncodingCase{
            "TextureLoadVariants",
            "ps_2_0",
            "texldp r0, t1, s2\ntexldb r0, t1, s2",
            {0x03010042, 0x800F0000, 0xB0E40001, 0xA0E40802, 0x03020042, 0x800F0000, 0xB0E40001, 0xA0E40802}},
        EncodingCase{"TextureKill", "ps_2_0", "texkill t0", {0x01000041, 0xB00F0000}},
        EncodingCase{
            "ColourOutputOfPixelShader", "ps_2_0", "mov oC0, v0", {0x02000001, 0x800F0800, 0x90E40000}},
        EncodingCase{"FaceRegister", "ps_3_0", "mov r0, vFace", {0x02000001, 0x800F0000, 0x90E41001}},
        EncodingCase{
            "IfBool", "vs_2_0", "if b0\nelse\nendif", {0x01000028, 0xE0E40800, 0x0000002A, 0x0000002B}},
        EncodingCase{
            "IfCompare", "vs_2_x", "if_ge r0, r1\nendif", {0x02030029, 0x80E40000, 0x80E40001, 0x0000002B}},
        EncodingCase{"BreakCompare",
                     "vs_3_0",
                     "rep i0\nbreak_ne r0.x, r1.y\nendrep",
                     {0x01000026, 0xF0E40000, 0x0205002D, 0x80000000, 0x80550001, 0x00000027}},
        EncodingCase{"Loop",
                     "vs_2_0",
                     "loop aL, i0\nbreak\nendloop",
                     {0x0200001B, 0xF0E40800, 0xF0E40000, 0x0000002C, 0x0000001D}},
        EncodingCase{"CallAndLabel",
                     "vs_2_0",
                     "call l0\nret\nlabel l0\nret",
                     {0x01000019, 0xA0E41000, 0x0000001C, 0x0100001E, 0xA0E41000, 0x0000001C}},
        EncodingCase{"CallIfNot", "vs_2_0", "callnz l1, !b0", {0x0200001A, 0xA0E41001, 0xEDE40800}},
        EncodingCase{"AddressMove", "vs_2_0", "mova a0.y, c0.z", {0x0200002E, 0xB0020000, 0xA0AA0000}},
        EncodingCase{
            "SetPredicate", "vs_3_0", "setp_gt p0, r0, r1", {0x0301005E, 0xB00F1000, 0x80E40000, 0x80E40001}},
        EncodingCase{"Predicated",
                     "vs_3_0",
                     "(!p0) add r2, r2, r3",
                     {0x14000002, 0x800F0002, 0xBDE41000, 0x80E40002, 0x80E40003}},
        EncodingCase{"BreakOnPredicate",
                     "ps_3_0",
                     "rep i0\nbreakp p0.w\nendrep",
                     {0x01000026, 0xF0E40000, 0x01000060, 0xB0FF1000, 0x00000027}},
        EncodingCase{"SinCosModel2",
                     "vs_2_0",
                     "sincos r0.xy, r1.x, c0, c1",
                     {0x04000025, 0x80030000, 0x80000001, 0xA0E40000, 0xA0E40001}},
        EncodingCase{"SinCosModel3", "vs_3_0", "sincos r0.xy, r1.x", {0x02000025, 0x80030000, 0x80000001}},
        EncodingCase{"HighConstantFile", "vs_3_0", "mov r0, c2050", {0x02000001, 0x800F0000, 0xB0E40802}}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

// A vertex shader and its constant table, word for word as D3DX's compiler lays the table out.
TEST(ShaderAssembler, WritesTheConstantTableAsD3DXsCompilerLaysItOut) {
    // The version stands right after the opening parenthesis so that it is on the first line of
    // the source. The constants are declared as Proj, View, World, and the expected table lists
    // them in that order although their registers run c8, c4, c0.
    const std::vector<Token> words = AssembleOrFail(R"(vs_2_0
.creator "tinyasm"
.constant float4x4 Proj c8
.constant float4x4 View c4
.constant float4x4 World c0
dcl_position v0
dcl_color v1
m4x4 r0, v0, c0
m4x4 r1, r0, c4
m4x4 oPos, r1, c8
mov oD0, v1
)");
    // The second word is the comment token: its upper half, 0x2D, counts the 45 words of the table
    // that follow, up to the first dcl. In the table, 0x00080002, 0x00040002 and 0x00000002 carry
    // the registers c8, c4 and c0 in their upper halves. A change to a string's length or to the
    // padding moves the offsets and this count together.
    const std::vector<Token> expected = {
        0xFFFE0200, 0x002DFFFE, 0x42415443, 0x0000001C, 0x000000A8, 0xFFFE0200, 0x00000003, 0x0000001C,
        0x00000000, 0x000000A0, 0x00000058, 0x00080002, 0x00000004, 0x00000060, 0x00000000, 0x00000070,
        0x00040002, 0x00000004, 0x00000078, 0x00000000, 0x00000088, 0x00000002, 0x00000004, 0x00000090,
        0x00000000, 0x6A6F7250, 0xABABAB00, 0x00030003, 0x00040004, 0x00000001, 0x00000000, 0x77656956,
        0xABABAB00, 0x00030003, 0x00040004, 0x00000001, 0x00000000, 0x6C726F57, 0xABAB0064, 0x00030003,
        0x00040004, 0x00000001, 0x00000000, 0x325F7376, 0xAB00305F, 0x796E6974, 0x006D7361, 0x0200001F,
        0x80000000, 0x900F0000, 0x0200001F, 0x8000000A, 0x900F0001, 0x03000014, 0x800F0000, 0x90E40000,
        0xA0E40000, 0x03000014, 0x800F0001, 0x80E40000, 0xA0E40004, 0x03000014, 0xC00F0000, 0x80E40001,
        0xA0E40008, 0x02000001, 0xD00F0000, 0x90E40001, 0x0000FFFF};
    // Compares the full stream, version and end token included, so a stray or missing word
    // anywhere fails.
    EXPECT_THAT(words, ElementsAreArray(expected));
}

TEST(ShaderAssembler, WritesTheSmallestPixelShaderWordForWord) {
    // A source without .constant lines gets no table: the dcl follows the version word directly.
    // The upper half of that word is 0xFFFF for a pixel shader, where the vertex shader above has
    // 0xFFFE.
    EXPECT_THAT(AssembleOrFail("ps_2_0\ndcl v0\nmov oC0, v0\n"),
                ElementsAreArray(std::vector<Token>{0xFFFF0200, 0x0200001F, 0x80000000, 0x900F0000,
                                                    0x02000001, 0x800F0800, 0x90E40000, 0x0000FFFF}));
}

// A file that cannot be opened gives an empty string, not an error, so it is up to the caller to
// notice.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The parameter is the path of an .asm file, not its text, so the test can be named after the
// file.
class RoundTrip : public testing::TestWithParam<std::string> {};

// Assemble, disassemble, assemble: the same words, for every shader of the game and the samples.
TEST_P(RoundTrip, GivesIdenticalWords) {
    // The rules of the shader model are not checked here; the round trip is about encoding alone.
    const std::vector<Token> first = AssembleOrFail(ReadText(GetParam()));
    // Without this check a source that fails to assemble could end in a comparison of two empty
    // vectors, which are equal.
    ASSERT_FALSE(first.empty());
    const auto text = Disassemble(first);
    ASSERT_TRUE(text) << text.Error().Text();
    const std::vector<Token> second = AssembleOrFail(*text);
    // Words are compared rather than text, since spacing and comments in the source need not
    // survive. The listing is printed on failure to show which line went wrong.
    EXPECT_EQ(first, second) << *text;
}

// Collects the .asm files that lie directly in the two folders; subfolders are not searched. A
// folder that does not exist makes directory_iterator throw.
std::vector<std::string> ShaderSources() {
    std::vector<std::string> paths;
    // Both macros must expand to string literals, because the first is joined to "/shaders" by
    // literal concatenation.
    for (const char* folder : {VORASK_ASSETS_DIRECTORY "/shaders", VORASK_TEST_DATA_DIRECTORY}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".asm") {
                paths.push_back(entry.path().string());
            }
        }
    }
    // The order of directory iteration is unspecified. Sorting keeps the order of the tests the
    // same on every machine.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// ShaderSources lists the files when GoogleTest registers the tests, not when they are compiled,
// so a new .asm file is picked up without touching this code.
INSTANTIATE_TEST_SUITE_P(Shaders, RoundTrip, testing::ValuesIn(ShaderSources()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // stem() removes just the last extension: default.vs.asm gives
                             // "default.vs", which becomes default_vs. Files of the same name in
                             // both folders would give the same test name, which GoogleTest does
                             // not accept.
                             std::string name = std::filesystem::path(info.param).stem().string();
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

TEST(ShaderDisassembler, KeepsATableTheDirectivesCannotExpressAsARawComment) {
    // A table whose creator string is followed by padding other than ours reassembles only as raw words.
    std::vector<Token> words = AssembleOrFail("vs_2_0\n.constant float4 tint c3\nmov oPos, c3\n");
    // Counted from the back: the end token is one word and the mov is three, so the fifth word
    // from the end is the last of the table. The default creator "vorask-asset" has 12 characters,
    // so its closing zero opens that word and three padding bytes fill it. The mask changes the
    // highest byte, which is the last of the three. The string itself stays intact.
    words[words.size() - 5] ^= 0x01000000; // a padding byte of the creator string
    const auto text = Disassemble(words);
    ASSERT_TRUE(text) << text.Error().Text();
    // The table appears as raw words. Written as .constant lines it would come back with the
    // assembler's own padding, and the changed byte would be lost.
    EXPECT_NE(text->find(".comment 0x42415443"), std::string::npos) << *text;
    // The changed byte must survive the round trip, which shows that the raw form loses nothing.
    EXPECT_EQ(AssembleOrFail(*text), words);
}

TEST(ShaderDisassembler, ShowsEveryConstantOfAnotherCompilersTableAboveItsExactWords) {
    // fxc's table layout is not ours, so it stays words; its constants are still there to read.
    std::ifstream file(VORASK_CONFORMANCE_DIRECTORY "/bin/vs_static_branch.vs_2_0.bin", std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(file), {});
    // The vector below holds size / 4 words but the copy takes all the bytes, so a size that is
    // not a multiple of four would write past its end: 10 bytes into room for 8.
    ASSERT_EQ(bytes.size() % 4, 0u);
    std::vector<Token> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    const auto text = Disassemble(words);
    ASSERT_TRUE(text) << text.Error().Text();
    // Each line is searched for on its own, so their order in the listing is not checked. The
    // register ranges show the count as well: a float4x4 at c4 takes four registers and reads
    // c4..c7.
    for (const char* line :
         {"// constant table by \"Microsoft (R) HLSL Shader Compiler 6.3.9600.16384\" for vs_2_0, "
          "5 constants, kept word for word:\n",
          "//   g_extra: int i0 (1 register)\n", "//   g_tint: bool b0 (1 register)\n",
          "//   g_transform_localToWorld: float4x4 c0..c3 (4 registers)\n",
          "//   g_transformation_worldToView: float4x4 c4..c7 (4 registers)\n"}) {
        EXPECT_NE(text->find(line), std::string::npos) << line << " in\n" << *text;
    }
    // The listing holds the table twice: as readable // lines and as the .comment words that are
    // assembled again.
    EXPECT_NE(text->find(".comment 0x42415443"), std::string::npos);
    // This holds only if the readable lines add no words of their own when the listing is
    // assembled.
    EXPECT_EQ(AssembleOrFail(*text), words) << "the listing assembles to the same words";
}

// A .constant directive and the entry expected from it after writing, decoding and reading back.
// The whole ConstantInfo is compared, so a field added to that struct takes part as soon as its
// operator== covers it.
struct ConstantCase {
    const char* declaration;
    shader::ConstantInfo expected;
};

TEST(ConstantTable, WrittenEntriesReadBackWithTheirRegistersAndTypes) {
    using namespace shader;
    // After the name come the register set, the first register, the register count, the class, the
    // type, the rows and the columns. A row-major matrix takes a register per row and a
    // column-major one a register per column, so row_major float3x4 and float4x3 both take 3: c4
    // to c6 and c7 to c9, which is why direction starts at c10. Registers are numbered within
    // their own set, so i2, b5 and s1 do not collide with the c registers.
    const std::vector<ConstantCase> cases = {
        {".constant float4x4 g_transform_localToWorld c0",
         {"g_transform_localToWorld",
          kSetFloat4,
          0,
          4,
          kClassMatrixColumns,
          kTypeFloat,
          4,
          4,
          1,
          0,
          false,
          {},
          {}}},
        {".constant row_major float3x4 rows c4",
         {"rows", kSetFloat4, 4, 3, kClassMatrixRows, kTypeFloat, 3, 4, 1, 0, false, {}, {}}},
        {".constant float4x3 columns c7",
         {"columns", kSetFloat4, 7, 3, kClassMatrixColumns, kTypeFloat, 4, 3, 1, 0, false, {}, {}}},
        {".constant float3 direction c10",
         {"direction", kSetFloat4, 10, 1, kClassVector, kTypeFloat, 1, 3, 1, 0, false, {}, {}}},
        {".constant float scale c11",
         {"scale", kSetFloat4, 11, 1, kClassScalar, kTypeFloat, 1, 1, 1, 0, false, {}, {}}},
        {".constant int4 counts i2",
         {"counts", kSetInt4, 2, 1, kClassVector, kTypeInt, 1, 4, 1, 0, false, {}, {}}},
        {".constant bool enabled b5",
         {"enabled", kSetBool, 5, 1, kClassScalar, kTypeBool, 1, 1, 1, 0, false, {}, {}}},
        {".constant sampler2D heights s1",
         {"heights", kSetSampler, 1, 1, kClassObject, kTypeSampler2D, 1, 1, 1, 0, false, {}, {}}},
    };
    // All declarations go into one shader, so the table must also keep its entries apart. There
    // are no instructions, which is enough for a check of the encoding.
    std::string source = "vs_3_0\n";
    for (const ConstantCase& c : cases) {
        source += std::string(c.declaration) + "\n";
    }
    const std::vector<Token> words = AssembleOrFail(source);
    const auto decoded = Decode(words);
    ASSERT_TRUE(decoded) << decoded.Error().Text();
    const auto table = FindConstantTable(*decoded);
    ASSERT_TRUE(table) << table.Error().Text();
    EXPECT_EQ(table->target, "vs_3_0");
    // The source has no .creator line, so the assembler puts in its own name.
    EXPECT_EQ(table->creator, "vorask-asset");
    EXPECT_EQ(table->version, 0xFFFE0300u);
    // Has to stop the test on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(table->constants.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Comparing by position also checks that entries keep the order of their declarations:
        // "rows" comes before "columns" here, so a table sorted by name would fail.
        EXPECT_EQ(table->constants[i], cases[i].expected) << cases[i].declaration;
    }
}

struct ErrorCase {
    const char* source;
    int line;
    int column;
    const char* message; // a part of it
};

TEST(ShaderAssembler, ErrorsNameTheLineAndColumn) {
    // The column is where the faulty text starts. Leading spaces count: in "  mov r0, t0" the t0
    // is at 11. Something missing is reported just past the end: "def c0, 1, 0, 0" has 15
    // characters, so the error is at 16. A wrong number of operands points at the instruction, and
    // a bad swizzle at its first letter: for r1.xq that is 12, the x. After a predicate, as in
    // "(!p0.x) dcl_normal v1", it is the instruction at 9.
    const std::vector<ErrorCase> cases = {
        {"mov r0, r1", 1, 1, "'mov' is not a shader version this assembler knows (vs_2_0, vs_2_x"},
        {"ps_1_1\nmov oC0, c0", 1, 1, "'ps_1_1' is not a shader version this assembler knows"},
        {"PS_2_0\nmov oC0, c0", 1, 1, "shader versions are written in lower case: ps_2_0"},
        {"\xEF\xBB\xBFvs_2_0\nmvo r0, r1", 2, 1, "unknown instruction 'mvo'"}, // after a byte order mark
        {"ps_2_0\ndef c0, 1, 0, 0", 2, 16, "expected ',' and value 4: def takes four values"},
        {"vs_2_0\nmov r0, r1\nmvo r0, r1", 3, 1, "unknown instruction 'mvo'"},
        {"vs_2_0\nadd r0, r1", 2, 1, "add takes 2 source operands, not 1"},
        {"vs_2_0\nmov r0.yx, r1", 2, 8, "write mask"},
        {"vs_2_0\nmov r0, r1.xq", 2, 12, "'q' is not a component"},
        {"vs_2_0\n  mov r0, t0", 2, 11, "'t0' is not a register of vs_2_0"},
        {"ps_2_0\nmov oPos, v0", 2, 5, "'oPos' is not a register of ps_2_0"},
        {"vs_2_0\nmov r0, r1 r2", 2, 12, "expected ','"},
        {"vs_2_0\ndcl_sparkle v0", 2, 1, "unknown declaration"},
        {"vs_2_0\n.constant float5 bad c0", 2, 11, "'float5' is not a constant type"},
        {"vs_2_0\nmov r0, r1_wobble", 2, 12, "unknown source modifier"},
        {"vs_2_0\ndef c0, 1, 2, three, 4", 2, 15, "expected a number"},
        {"vs_3_0\nsincos r0.xy, r1.x, c0, c1", 2, 1, "sincos takes 1 source operand"},
        {"ps_3_0\n(!p0.x) dcl_normal v1", 2, 9, "dcl cannot be predicated"},
        {"ps_3_0\n(p0) def c0, 1, 1, 1, 1", 2, 6, "def cannot be predicated"},
        {"ps_3_0\nmov r4, aL[aL + 1]", 2, 9, "'aL' cannot be indexed in ps_3_0"},
    };
    for (const ErrorCase& c : cases) {
        // With the model's rules off, these errors come from reading and encoding the text alone.
        const auto result = Assemble(c.source, AssemblyChecks::kEncodingOnly);
        // Stops before Error() is read from a result that holds words instead.
        ASSERT_FALSE(result) << c.source;
        // The position must match exactly, while the message only has to contain the given part,
        // so its wording can grow.
        EXPECT_EQ(result.Error().where, Location::AtText(c.line, c.column))
            << c.source << ": " << result.Error().Text();
        EXPECT_THAT(result.Error().message, testing::HasSubstr(c.message)) << c.source;
    }
}

// A shader that assembles but breaks its model's rules is refused at the line and column of the operand at
// fault (the rules one by one: tests/formats/ShaderValidatorTest.cpp).
TEST(ShaderAssembler, ChecksTheShaderModelsRulesAtTheLineAtFault) {
    // In "mov oPos, c300" the operand c300 starts at column 11, and in "mov oD0, v1" the v1 starts
    // at 10. The errors in declarations point at the declared register in the same way, at 11 for
    // "dcl_color v1" and at 5 for "dcl s1".
    const std::vector<ErrorCase> cases = {
        {"vs_2_0\ndcl_position v0\nmov oPos, c300", 3, 11, "c300 is beyond the 256 registers"},
        {"vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oD0, v1", 4, 10, "reads v1, which is not declared"},
        {"ps_2_0\ndcl_color v1\nmov oC0, v1", 2, 11, "v1 takes no usage in ps_2_0"},
        {"ps_2_0\ndcl s1\nmov oC0, c0", 2, 5, "without a 2d, cube or volume texture type"},
    };
    for (const ErrorCase& c : cases) {
        // The default checks are what this test is about. With kEncodingOnly the model's rules
        // would not be applied to these sources.
        const auto result = Assemble(c.source);
        ASSERT_FALSE(result) << c.source;
        EXPECT_EQ(result.Error().where, Location::AtText(c.line, c.column))
            << c.source << ": " << result.Error().Text();
        EXPECT_THAT(result.Error().message, testing::HasSubstr(c.message)) << c.source;
    }
    // What the token fields cannot count is refused too, not wrapped around.
    std::string longComment = "vs_2_0\n.comment";
    // 32,768 words are one more than the limit, so this tests the exact edge. The length field has
    // 15 bits, and 2^15 - 1 is 32,767.
    for (int i = 0; i < 32768; ++i) {
        longComment += " 0x1";
    }
    EXPECT_THAT(Assemble(longComment + "\n", AssemblyChecks::kEncodingOnly).Error().message,
                testing::HasSubstr("more than the 32,767 a comment token can count"));
    // The same limit reached through a constant table: a name of 140,000 characters alone fills
    // 35,000 words.
    EXPECT_THAT(Assemble("vs_2_0\n.constant float4 " + std::string(140000, 'n') + " c0\n",
                         AssemblyChecks::kEncodingOnly)
                    .Error()
                    .message,
                testing::HasSubstr("more than the 32,767 a comment token can count"));
    // The register number in a token has 11 bits, so it ends at 2047. A plain c2050 can still be
    // written, as the HighConstantFile case shows, because it becomes register 2 of a second
    // constant file; a relative offset of 3000 is refused.
    EXPECT_THAT(Assemble("vs_2_0\nmov r0, c[a0.x + 3000]\n", AssemblyChecks::kEncodingOnly).Error().message,
                testing::HasSubstr("beyond 2047"));
}

TEST(ShaderDecoder, RefusesMalformedStreamsWithoutReadingPastThem) {
    // A well-formed stream with a constant table. Some of the malformed cases are cut from it, and
    // the measurements at the end use it whole.
    const std::vector<Token> good = AssembleOrFail("vs_2_0\n.constant float4 tint c0\ndp4 oPos, v0, c0\n");
    struct Case {
        const char* name;
        std::vector<Token> words;
    };
    // The words made by hand break one rule each. 0x0F000001 announces 15 words after it where one
    // is left. 0x000F0000 lacks the top bit that marks a parameter. 0x02000002 is an add with room
    // for one source instead of two. 0xA0E42000 asks for relative addressing, but no address token
    // follows. The first five words of the good stream end inside its comment, whose token counts
    // further than that.
    std::vector<Case> cases = {
        {"Empty", {}},
        {"ModelOne", {0xFFFE0101, 0x0000FFFF}},
        {"NoEndToken", std::vector<Token>(good.begin(), good.end() - 1)},
        {"CutInsideTheComment", std::vector<Token>(good.begin(), good.begin() + 5)},
        {"InstructionLongerThanTheStream", {0xFFFE0200, 0x0F000001, 0x800F0000}},
        {"MissingParameterBit", {0xFFFE0200, 0x02000001, 0x000F0000, 0x80E40000, 0x0000FFFF}},
        {"UnknownOpcode", {0xFFFE0200, 0x010000FA, 0x800F0000, 0x0000FFFF}},
        {"TooFewSources", {0xFFFE0200, 0x02000002, 0x800F0000, 0x80E40000, 0x0000FFFF}},
        {"RelativeTokenMissing", {0xFFFE0200, 0x02000001, 0x800F0000, 0xA0E42000, 0x0000FFFF}},
    };
    for (Case& c : cases) {
        // A copy of exactly the words, so the sanitizer would catch any read past them.
        std::vector<Token> exact(c.words);
        const auto result = shader::Decode(exact);
        ASSERT_FALSE(result) << c.name;
        // A refusal has to say why; the wording is left open.
        EXPECT_FALSE(result.Error().message.empty()) << c.name;
    }
    // The length is in words and includes the version and the end token.
    EXPECT_EQ(shader::MeasureTokenStream(good), good.size());
    // Zero means that no complete stream was found: without its end token the length cannot be
    // told.
    EXPECT_EQ(shader::MeasureTokenStream(std::vector<Token>(good.begin(), good.end() - 1)), 0u);
}

} // namespace
} // namespace vorask::asset
