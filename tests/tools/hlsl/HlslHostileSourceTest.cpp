// Hostile sources, one a row: each ends in one error at its place, with Microsoft's code where Microsoft's
// compiler refuses it too, and never in a crash, a hang or exhausted memory. The sources are made here
// (ten thousand parentheses, a macro bomb, a chain of ten thousand functions), and the files a source may
// name in place of one (a FIFO, a device, a folder, /proc/self/mem) are the machine's own.
#include "tools/hlsl/Compiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace vorask {
namespace {

// The cast widens count before the multiplication, and the single reservation spares a row of
// 100000 repeats from regrowing the string. A count of 0 gives an empty string; a negative one
// would turn into a huge size and make reserve throw.
std::string Repeat(const std::string& text, int count) {
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        out += text;
    }
    return out;
}

// The value starts at column 53 of its line, and many positions in the table rest on that:
// changing this text moves them. In "t * (1 / 0)" the 1 is at column 53 + 5 = 58. The newline at
// the end puts what a row appends at column 1 of the next line, which is why the stray characters
// are expected at 2:1.
std::string Returning(const std::string& value) {
    return "float4 main(float4 t : TEXCOORD0) : COLOR0 { return " + value + "; }\n";
}

// The name becomes both the gtest name and part of the source's file name, so it has to be unique
// in the table and made of letters and digits.
struct HostileCase {
    const char* name;
    const char* profile;
    // Called in the test body, so a large source (the longest comment is 17 MiB) is built when its
    // row runs and not when the suite is registered.
    std::function<std::string()> source;
    const char* code;  // the error's code
    const char* where; // "LINE:COLUMN", or "" for an error of the file itself
};

// gtest prints a parameter through this operator; without it a failing row would be shown as the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const HostileCase& c) {
    return out << c.name;
}

class HostileSources : public testing::TestWithParam<HostileCase> {};

// The row's source goes through a real file and ReadSourceFile, so refusals of the file itself are
// exercised along with those of the text. There is no time limit here: a hang shows as a test that
// does not finish.
TEST_P(HostileSources, EndInOneErrorAtItsPlace) {
    const HostileCase& c = GetParam();
    // The rows share this folder. The FIFO stays after the first row makes it, so later mkfifo
    // calls fail because it exists, and their result is ignored.
    const std::string folder = testing::TempDir();
    // A FIFO beside the source, for the row that includes one: reading it would wait for ever.
    ::mkfifo((folder + "/hostile.fifo").c_str(), 0600);
    const std::string path = folder + "/hostile_" + c.name + ".hlsl";
    // The temporary stream is closed at the end of this statement, so the whole source is on disk
    // before Compile opens it.
    std::ofstream(path, std::ios::binary) << c.source();
    hlsl::CompileOptions options;
    options.profile = c.profile;
    const hlsl::CompileResult result = hlsl::Compile(path, options, hlsl::ReadSourceFile);
    ASSERT_FALSE(result.succeeded);
    std::vector<std::string> errors;
    // Messages that are not errors are passed over, so a warning beside the one error does not
    // fail a row.
    for (const std::string& m : result.messages) {
        if (m.find(": error ") != std::string::npos) {
            errors.push_back(m);
        }
    }
    // This must be an ASSERT, as errors[0] is read below. On a wrong count the first and the last
    // error are printed, which is enough to see a cascade without thousands of lines.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0] + "\n" + errors.back());
    const std::string& error = errors[0];
    // The colon after the code closes the prefix, so a longer code cannot match a shorter one. For
    // 1:180 and X3000 the message has to begin with the path and then ":1:180: error X3000:".
    const std::string expected = std::string(c.where).empty()
                                     ? path + ": error " + c.code + ":"
                                     : path + ":" + c.where + ": error " + c.code + ":";
    EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
}

// The positions of the nesting rows pin the compiler's limits, so changing a limit means
// recomputing them. Parentheses fill a column each from 53, so 1:180 is the 128th. Unary minuses
// take two columns, so 1:561 is the 255th. The first plus is at column 55 and they come every
// four, so 1:2103 is the 513th.
INSTANTIATE_TEST_SUITE_P(
    Hlsl, HostileSources,
    testing::Values(
        // Recursion: every walk over the tree is bounded, with the error where the bound is passed.
        HostileCase{"TenThousandParentheses", "ps_3_0",
                    [] { return Returning(Repeat("(", 10000) + "t" + Repeat(")", 10000)); }, "X3000",
                    "1:180"},
        HostileCase{"HundredThousandUnaryMinus", "ps_3_0",
                    [] { return Returning(Repeat("- ", 100000) + "t"); }, "X3000", "1:561"},
        HostileCase{"HundredThousandTerms", "ps_3_0", [] { return Returning("t" + Repeat(" + t", 100000)); },
                    "X3000", "1:2103"},
        HostileCase{"HundredThousandBraces", "ps_3_0",
                    [] {
                        // The first repeated brace is at column 26, so 1:282 is the 257th of them.
                        return "float4 main() : COLOR0 { " + Repeat("{", 100000) + Repeat("}", 100000) +
                               " return 1; }\n";
                    },
                    "X3000", "1:282"},
        HostileCase{"HundredThousandNestedIfs", "ps_3_0",
                    [] {
                        // The first if is at column 60 and each takes 13 columns, so the 255th
                        // starts at 60 + 254 * 13 = 3362. The error is four columns on, at the t
                        // of its condition.
                        return "float4 main(float4 t : TEXCOORD0) : COLOR0 { float4 r = 0; " +
                               Repeat("if (t.x > 0) ", 100000) + "r = 1; return r; }\n";
                    },
                    "X3000", "1:3366"},
        HostileCase{"TenThousandNestedLoops", "ps_3_0",
                    [] {
                        // Each loop header takes 28 columns from column 60, so the 255th starts at
                        // 7172, and 7185 is the 0 that initialises its i.
                        return "float4 main(float4 t : TEXCOORD0) : COLOR0 { float4 r = 0; " +
                               Repeat("for (int i = 0; i < 1; i++) ", 10000) + "r += 1; return r; }\n";
                    },
                    "X3000", "1:7185"},
        HostileCase{"ChainOfTenThousandFunctions", "ps_3_0",
                    [] {
                        std::string s = "float f0(float x) { return x; }\n";
                        // Function fk stands on line k + 1, so 9873:7 is the name of f9872, the
                        // 128th function reached when counting down the calls from f9999.
                        for (int k = 1; k < 10000; ++k) {
                            s += "float f" + std::to_string(k) + "(float x) { return f" +
                                 std::to_string(k - 1) + "(x) + 1; }\n";
                        }
                        return s + Returning("f9999(1)");
                    },
                    "X3000", "9873:7"},
        HostileCase{"StructsNestedFortyDeep", "ps_3_0",
                    [] {
                        std::string s = "struct S0 { float x; };\n";
                        // Sk stands on line k + 1, so 33:8 is the name of S32: the error comes at
                        // a declaration, although main uses none of the structs.
                        for (int k = 1; k < 40; ++k) {
                            s += "struct S" + std::to_string(k) + " { S" + std::to_string(k - 1) + " a; };\n";
                        }
                        return s + Returning("t");
                    },
                    "X3000", "33:8"},
        HostileCase{"ParenthesesInAMacroArgument", "ps_3_0",
                    [] {
                        // The parentheses arrive through the macro, so the error is placed at the
                        // F of the call, column 53, and not at one of the parentheses.
                        return "#define F(x) x\n" +
                               Returning("F(" + Repeat("(", 10000) + "t" + Repeat(")", 10000) + ")");
                    },
                    "X3000", "2:53"},
        // Memory: macro nests and bombs, and arrays, each stopped by a budget.
        HostileCase{
            "ThreeThousandNestedMacroCalls", "ps_3_0",
            [] { return "#define F(x) x\n" + Returning(Repeat("F(", 3000) + "t" + Repeat(")", 3000)); },
            "X3000", "2:289"},
        HostileCase{"MacroBomb", "ps_3_0",
                    [] {
                        std::string s = "#define A0 t\n";
                        // Each macro names the one before it twice, so A39 would expand to 2^39
                        // copies of t, about 550 billion, from 40 short lines.
                        for (int k = 1; k < 40; ++k) {
                            s += "#define A" + std::to_string(k) + " (A" + std::to_string(k - 1) + " + A" +
                                 std::to_string(k - 1) + ")\n";
                        }
                        return s + Returning("A39");
                    },
                    "X3000", "41:53"},
        HostileCase{"CallBomb", "ps_3_0",
                    [] {
                        std::string s = "float f0(float x) { return x * 1.01; }\n";
                        // The doubling again, now by calls: f39 would reach f0 2^39 times. The
                        // expected 3:36 is the second call of f1 inside f2.
                        for (int k = 1; k < 40; ++k) {
                            s += "float f" + std::to_string(k) + "(float x) { return f" +
                                 std::to_string(k - 1) + "(x) + f" + std::to_string(k - 1) + "(x * 0.5); }\n";
                        }
                        return s + Returning("f39(t.x)");
                    },
                    "X3000", "3:36"},
        HostileCase{"HundredThousandStrayCharacters", "ps_3_0",
                    [] { return Returning("t") + std::string(100000, '\x01'); }, "X3000", "2:1"},
        HostileCase{"HundredThousandParenthesesInAnIf", "ps_3_0",
                    [] {
                        // The error is placed at the directive's name, just after the #, and not
                        // at a parenthesis.
                        return "#if " + Repeat("(", 100000) + "1" + Repeat(")", 100000) + "\n" +
                               Returning("t") + "#endif\n";
                    },
                    "X1017", "1:2"},
        HostileCase{"ChainOfHundredThousandMacros", "ps_3_0",
                    [] {
                        std::string s;
                        for (int k = 0; k < 100000; ++k) {
                            s += "#define M" + std::to_string(k) + " M" + std::to_string(k + 1) + "\n";
                        }
                        return s + Returning("M0");
                    },
                    "X3000", "100001:53"},
        HostileCase{"ArrayOfFourBillionElements", "ps_3_0",
                    [] { return "float4 a[65536][65536];\n" + Returning("a[0][0]"); }, "X3059", "1:23"},
        HostileCase{"UndefOfTheMacroInItsArguments", "ps_3_0",
                    [] { return "#define MIX(a, b) ((a) + (b))\n" + Returning("MIX(t, \n#undef MIX\n t)"); },
                    "X1516", "3:2"},
        // Files that are no source: refused at once, never read, never waited on.
        HostileCase{"IncludeOfDevZero", "ps_3_0", [] { return "#include \"/dev/zero\"\n" + Returning("t"); },
                    "X1507", "1:10"},
        HostileCase{"IncludeOfAFifo", "ps_3_0", [] { return "#include \"hostile.fifo\"\n" + Returning("t"); },
                    "X1507", "1:10"},
        HostileCase{"IncludeOfAFolder", "ps_3_0", [] { return "#include \".\"\n" + Returning("t"); }, "X1507",
                    "1:10"},
        HostileCase{"IncludeOfNothing", "ps_3_0", [] { return "#include \"\"\n" + Returning("t"); }, "X1507",
                    "1:10"},
        HostileCase{"IncludeOfProcSelfMem", "ps_3_0",
                    [] { return "#include \"/proc/self/mem\"\n" + Returning("t"); }, "X1507", "1:10"},
        HostileCase{"SourceOfSeventeenMebibytes", "ps_3_0",
                    [] { return Returning("t") + "// " + std::string(17u << 20, 'x') + "\n"; }, "X1507", ""},
        // Work: loops that cannot end, or whose unrolling multiplies past every budget.
        HostileCase{"WhileTrueWithoutABreak", "ps_3_0",
                    [] {
                        // The condition is constant and the body has no break, so no count of
                        // iterations exists; the error is at the while.
                        return "float4 main(float4 t : TEXCOORD0) : COLOR0 { float4 r = 0;\n"
                               "    while (true) { r += t; } return r; }\n";
                    },
                    "X3511", "2:5"},
        HostileCase{
            "ABillionUnrolledIterations", "ps_3_0",
            [] {
                // Each loop alone runs 1000 times; it is the product, 1000 * 1000 * 1000, that is
                // refused, at the innermost for.
                return "float4 main(float4 t : TEXCOORD0) : COLOR0 { float4 r = 0;\n"
                       "    [unroll] for (int i = 0; i < 1000; i++) [unroll] for (int j = 0; j < 1000; j++)\n"
                       "        [unroll] for (int k = 0; k < 1000; k++) r += t; return r; }\n";
            },
            "X3511", "3:18"},
        // Values no model holds, refused where Microsoft's compiler refuses them.
        HostileCase{"TexcoordTwentyOneInput", "ps_3_0",
                    [] { return "float4 main(float4 t : TEXCOORD21) : COLOR0 { return t; }\n"; }, "X4502",
                    "1:24"},
        HostileCase{
            "TexcoordSixteenOutput", "vs_3_0",
            [] {
                // Column 68 is the parameter's name t, whereas the input row above is reported at
                // its semantic.
                return "void main(float4 p : POSITION, out float4 o : POSITION, out float4 t : TEXCOORD16)\n"
                       "{ o = p; t = p; }\n";
            },
            "X4502", "1:68"},
        HostileCase{"InfiniteLiteral", "ps_3_0", [] { return Returning("t * 1e999999"); }, "X4579", "1:53"},
        HostileCase{"LiteralPastSixtyFourBits", "ps_3_0",
                    [] { return Returning("123456789012345678901234567890"); }, "X1004", "1:53"},
        HostileCase{"IntegerDivideByZero", "ps_3_0", [] { return Returning("t * (1 / 0)"); }, "X4008",
                    "1:58"},
        HostileCase{"RegisterPastTheFile", "ps_3_0",
                    [] { return "float4 a : register(c4294967295);\n" + Returning("a"); }, "X4509", "1:21"},
        HostileCase{"RegisterThatWouldWrap", "ps_3_0",
                    [] { return "float4 a : register(c99999999999999999999);\n" + Returning("a"); }, "X4509",
                    "1:21"},
        HostileCase{"SamplerPastTheFile", "ps_3_0",
                    [] {
                        return "sampler2D s : register(s99999);\n"
                               "float4 main(float2 t : TEXCOORD0) : COLOR0 { return tex2D(s, t); }\n";
                    },
                    "X4509", "1:24"},
        HostileCase{"DeclarationAsAnIfsBody", "ps_3_0",
                    [] {
                        // r lives in the scope of the if's body, so the r of the return, at column
                        // 80, is undeclared.
                        return "float4 main(float4 c : TEXCOORD0) : COLOR0 { if (c.x > 0) float4 r = c; "
                               "return r; }\n";
                    },
                    "X3004", "1:80"},
        HostileCase{"LineAtTheLargestNumber", "ps_3_0", [] { return "#line 2147483647\n" + Returning("x"); },
                    "X3004", "2147483647:53"},
        HostileCase{"LinePastTheLargestNumber", "ps_3_0",
                    [] { return "#line 99999999999\n" + Returning("t"); }, "X1008", "1:7"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorask
