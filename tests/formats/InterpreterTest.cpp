// The interpreter against Direct3D 9's definition of each instruction: a table of small shaders, each
// computing one construct into its output from constants the row gives, and the values the documentation
// gives for them; then the flow control of a pixel quad whose lanes take different ways.
#include "tools/interpreter/Interpreter.h"
#include "formats/shader/Decoder.h"
#include "tools/asset/ShaderAssembler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorask::shader {
namespace {

// Runs small shaders through the interpreter and compares the registers they output with values
// worked out by hand. Source text is assembled into words, decoded into a Shader and handed to
// Interpret, whose result holds the outputs of each lane. The table-driven test wraps a row's
// instructions in a common prologue and epilogue and looks at lane 0 alone, while the quad tests
// fill in per-lane inputs or a sampling callback themselves. A source that fails to assemble is
// reported with its text and gives an empty Shader.
Shader Assembled(const std::string& source) {
    const auto words = asset::Assemble(source);
    EXPECT_TRUE(words) << source << (words ? "" : words.Error().Text());
    // Words are dereferenced only when assembly succeeded; otherwise a placeholder failure takes
    // the decoder's place, so both paths reach the return with the same type.
    auto decoded = words ? Decode(*words) : Result<Shader>(Failure("not assembled"));
    return decoded ? *decoded : Shader{};
}

struct Case {
    const char* name;
    // ps_3_0 instructions after c0 = (0.25, 0.5, 0.75, 1), c1 = (-2, 3, 4, 0.5) and r1 = c1; r0 is shown
    std::string body;
    Vec4 expected;
    // Most rows leave this empty, and then no ret is added to the program either.
    std::string subroutines = {}; // after the program's ret
};

// GoogleTest prints a parameter through this operator, so a failing row shows its name.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

class Instructions : public testing::TestWithParam<Case> {};

TEST_P(Instructions, ComputeWhatTheDocumentationDefines) {
    const Case& c = GetParam();
    // The definitions come first so that a row may add its own def lines. With subroutines, ret
    // ends the main program ahead of the first label: CallAndReturn sets r0 to c1 in l1, comes
    // back and adds c0, so x is -2 + 0.25 = -1.75.
    const Shader shader =
        Assembled("ps_3_0\ndef c0, 0.25, 0.5, 0.75, 1\ndef c1, -2, 3, 4, 0.5\nmov r1, c1\n" + c.body +
                  "mov oC0, r0\n" + (c.subroutines.empty() ? "" : "ret\n" + c.subroutines));
    const auto run = Interpret(shader, InterpreterInputs{});
    ASSERT_TRUE(run) << run.Error().Text();
    for (unsigned k = 0; k < 4; ++k) {
        // The tolerance is absolute up to a magnitude of 1 and relative above it: an expected 8
        // may be off by 8e-5.
        EXPECT_NEAR(run->lanes[0].colorOuts[0][k], c.expected[k],
                    1e-5f * std::max(1.0f, std::fabs(c.expected[k])))
            << "component " << k;
    }
}

// Expected values follow from c0 and c1. Lerp's x is 0.5 * -2 + 0.5 * 0.25 = -0.875. The nrm row
// divides by the length of (3, 0, 4), which is 5, so w becomes 10 / 5 = 2. The rep row leaves
// after two of its ten passes, once 0.25 + 0.25 reaches c0.y. In PredicatedWrite only y and z of
// r1 exceed c0, so x and w keep c0's values.
INSTANTIATE_TEST_SUITE_P(
    Direct3D9, Instructions,
    testing::Values(
        Case{"MovSwizzleNegate", "mov r0, -c0.wzyx\n", {-1, -0.75f, -0.5f, -0.25f}},
        Case{"AddMulMad", "mad r0, c0, r1, c0\n", {-0.25f, 2, 3.75f, 1.5f}},
        Case{"Saturate", "mov_sat r0, c1\n", {0, 1, 1, 0.5f}},
        Case{"WriteMask", "mov r0, c0\nmov r0.yw, c1\n", {0.25f, 3, 0.75f, 0.5f}},
        Case{"MinMax", "min r2, c0, r1\nmax r3, c0, r1\nadd r0, r2, r3\n", {-1.75f, 3.5f, 4.75f, 1.5f}},
        Case{
            "RcpRsqOfOneComponent", "rcp r0.x, c1.x\nrsq r0.y, c1.z\nrcp r0.zw, c0.x\n", {-0.5f, 0.5f, 4, 4}},
        Case{"RsqTakesTheMagnitude", "rsq r0, c1.x\n", {0.70710678f, 0.70710678f, 0.70710678f, 0.70710678f}},
        Case{"ExpLog", "exp r0.x, c1.x\nlog r0.y, c1.z\nlog r0.zw, c1.x\n", {0.25f, 2, 1, 1}},
        Case{"PowOfTheMagnitude", "pow r0, c1.x, c1.y\n", {8, 8, 8, 8}},
        Case{"Frc", "frc r0, -c0\n", {0.75f, 0.5f, 0.25f, 0}},
        Case{"Dp3Dp4", "dp3 r0.xy, c0, r1\ndp4 r0.zw, c0, r1\n", {4, 4, 4.5f, 4.5f}},
        Case{"Dp2Add", "dp2add r0, c0, r1, c0.w\n", {2, 2, 2, 2}},
        Case{"Lerp", "lrp r0, c0.y, r1, c0\n", {-0.875f, 1.75f, 2.375f, 0.75f}},
        Case{"CmpTakesTheFirstAtZeroAndAbove", "cmp r0, r1, c0, -c0\n", {-0.25f, 0.5f, 0.75f, 1}},
        Case{"Crs", "crs r0.xyz, c0, r1\nmov r0.w, c0.w\n", {-0.25f, -2.5f, 1.75f, 1}},
        Case{"NrmScalesAllFourByTheLengthOfThree", "def c2, 3, 0, 4, 10\nnrm r0, c2\n", {0.6f, 0, 0.8f, 2}},
        Case{"SinCos",
             "def c2, 0.5235988, 0, 0, 0\nsincos r0.xy, c2.x\nmov r0.zw, c2.y\n",
             {0.8660254f, 0.5f, 0, 0}},
        Case{"MatrixMacro",
             "def c4, 1, 0, 0, 0\ndef c5, 0, 0, 1, 0\ndef c6, 0, 1, 0, 0\nmov r2, c0\n"
             "m3x3 r0.xyz, r2, c4\nmov r0.w, c1.w\n",
             {0.25f, 0.75f, 0.5f, 0.5f}},
        Case{"AbsModifier", "mov r0, c1_abs\n", {2, 3, 4, 0.5f}},
        Case{"LoopCounterIndexes",
             "defi i0, 3, 0, 1, 0\ndef c4, 0, 0, 0, 0\nmov r0, c4\nloop aL, i0\n"
             "add r0, r0, c0\nendloop\n",
             {0.75f, 1.5f, 2.25f, 3}},
        Case{"RepBreaksOnAComparison",
             "defi i0, 10, 0, 0, 0\ndef c4, 0, 0, 0, 0\nmov r0, c4\nrep i0\n"
             "add r0, r0, c0.x\nbreak_ge r0.x, c0.y\nendrep\n",
             {0.5f, 0.5f, 0.5f, 0.5f}},
        Case{"CallAndReturn",
             "call l1\nadd r0, r0, c0\n",
             {-1.75f, 3.5f, 4.75f, 1.5f},
             "label l1\nmov r0, c1\nret\n"},
        Case{"PredicatedWrite", "setp_gt p0, r1, c0\nmov r0, c0\n(p0) mov r0, c1\n", {0.25f, 3, 4, 1}}));

// A quad whose lanes see different pixels: a branch on vPos runs each side with its own lanes, dsx and dsy
// are the differences across and down, and texkill drops only the lanes whose value is negative.
TEST(InterpreterQuad, LanesTakeTheirOwnBranchesAndDerivativesSpanThem) {
    const Shader shader =
        Assembled("ps_3_0\ndef c0, 10.5, 0, 1, -1\ndcl vPos.xy\ndcl_texcoord0 v0\n"
                  "if_lt vPos.x, c0.x\nmov r0.x, c0.z\nelse\nmov r0.x, c0.w\nendif\n"
                  "dsx r0.y, v0.x\ndsy r0.z, v0.x\nmov r0.w, c0.y\ntexkill v0.y\nmov oC0, r0\n");
    InterpreterInputs inputs;
    for (int lane = 0; lane < 4; ++lane) {
        // Bit 0 of the lane number steps across and bit 1 steps down, so lanes 0 to 3 lie at (10,
        // 20), (11, 20), (10, 21) and (11, 21).
        const float x = 10.0f + static_cast<float>(lane & 1), y = 20.0f + static_cast<float>(lane >> 1);
        inputs.position[static_cast<std::size_t>(lane)] = {x, y, 0, 0};
        // The first component is linear in the position, which makes its differences exact: lane 0
        // has 130, lane 1 has 133 and lane 2 has 135, giving 3 across and 5 down. The second is
        // negative in lane 3 alone, for texkill.
        inputs.inputs[static_cast<std::size_t>(lane)][0] = {3 * x + 5 * y, lane == 3 ? -1.0f : 1.0f, 0, 0};
    }
    const auto run = Interpret(shader, inputs);
    ASSERT_TRUE(run) << run.Error().Text();
    for (int lane = 0; lane < 4; ++lane) {
        const LaneOutputs& o = run->lanes[static_cast<std::size_t>(lane)];
        // The threshold 10.5 falls between the two columns. Lane 3 is checked too, so a killed
        // lane must still carry its colour and derivatives.
        EXPECT_EQ(o.colorOuts[0][0], (lane & 1) == 0 ? 1.0f : -1.0f) << lane;
        EXPECT_EQ(o.colorOuts[0][1], 3.0f) << lane;
        EXPECT_EQ(o.colorOuts[0][2], 5.0f) << lane;
        EXPECT_EQ(o.killed, lane == 3) << lane;
        EXPECT_EQ(o.written[25], 0xFu) << lane;
    }
}

// Lookups reach the sampler with the coordinate (divided by w for texldp), and constants indexed by a0.
TEST(InterpreterQuad, LookupsAndIndexedConstantsReadWhatTheyName) {
    // Rounding matters here: truncating 1.6 would give 1 and read c2, which this shader does not
    // define.
    const Shader vertex = Assembled("vs_2_0\ndef c0, 1.6, 0, 0, 0\ndef c3, 0.5, 0.25, 0, 1\ndcl_position v0\n"
                                    "mova a0.x, c0.x\nmov oPos, c[a0.x + 1]\n");
    InterpreterInputs inputs;
    const auto run = Interpret(vertex, inputs);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->lanes[0].position, (Vec4{0.5f, 0.25f, 0, 1})) << "a0.x = round(1.6) = 2: c[2 + 1]";

    const Shader pixel = Assembled("ps_2_0\ndcl t0\ndcl_2d s3\ntexldp r0, t0, s3\nmov oC0, r0\n");
    inputs.textures[0][0] = {1, 2, 3, 4};
    // The callback returns its own arguments as the colour, so the output shows which sampler was
    // asked for and with what coordinate.
    inputs.sample = [](unsigned sampler, const Vec4& at, Lookup) {
        return Vec4{static_cast<float>(sampler), at[0], at[1], at[2]};
    };
    const auto looked = Interpret(pixel, inputs);
    ASSERT_TRUE(looked);
    // The 3 is the number of s3; the rest is (1, 2, 3) divided by the coordinate's w of 4.
    EXPECT_EQ(looked->lanes[0].colorOuts[0], (Vec4{3, 0.25f, 0.5f, 0.75f}));
}

} // namespace
} // namespace vorask::shader
