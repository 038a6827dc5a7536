// What translated shaders do, construct by construct: each row draws one screen-filling triangle with a
// shader that computes a colour through the construct, and the pixel it lands on must have the colour the
// instruction's Direct3D 9 definition gives (written out beside each row). A translation that compiles but
// computes the wrong thing fails here.
#include "platform/gl/GlDrawing.h"

namespace vorask {
namespace {

// Position goes through untransformed, so the coordinates handed to Draw are already clip space
// and decide the coverage on their own. Pixel2 and the texkill rows pair with this shader because
// a ps_2_0 goes with a vertex shader below model 3.
constexpr const char* kVertexModel2 = "vs_2_0\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmov oD0, v1\n";
// Model 3 has no oPos or oD0: outputs are plain o registers, and the declared semantic says which
// one is the position and which the colour. Direct3D 9 pairs ps_3_0 only with vs_3_0, so the model
// 3 pixel rows cannot borrow the model 2 shader above.
constexpr const char* kVertexModel3 =
    "vs_3_0\ndcl_position v0\ndcl_color v1\ndcl_position o0\ndcl_color o1\nmov o0, v0\nmov o1, v1\n";
// Here v0 is the interpolated colour the vertex shader wrote to oD0, not a position. It arrives
// clamped to 0..1, so a vertex row must bring its result into that range before the last mov; a
// negative lane would look the same as a zero one.
constexpr const char* kPixelModel2 = "ps_2_0\ndcl v0\nmov oC0, v0\n";
// Constants most rows read: c0 = (0.25, 0.5, 0.75, 1), c1 = (0.1, 0.2, 0.3, 0.4).
constexpr const char* kConstants = "def c0, 0.25, 0.5, 0.75, 1\ndef c1, 0.1, 0.2, 0.3, 0.4\n";

// An aggregate filled by position, so the field order is part of every row's meaning. The members
// with defaults come last, which lets the helpers stop after blue and lets the texkill rows add
// just a clear colour. A new field without a default, or one put in the middle, would shift or
// break the rows spelled out in the table.
struct BehaviourCase {
    // Doubles as the suffix of the googletest test name, so it must be unique in the table and
    // hold only letters, digits and underscores. It also labels the colour check.
    const char* name;
    // Owned strings, as most texts are joined at run time from the constants and a body. The text
    // starts with its own version line, and that version has to suit the pixel shader's: vs_3_0
    // with ps_3_0, vs_2_0 or vs_2_x with ps_2_0.
    std::string vertex; // the whole vertex shader
    // It has to write all four lanes of oC0, so a body that computes only some lanes of r0 fills
    // the rest itself, as Rcp does with its closing mov to r0.w.
    std::string pixel;  // the whole pixel shader
    // Expected channels from 0 to 255: the shader's value clamped to 0..1, times 255, rounded. For
    // c0, 0.25 gives 63.75 and so 64, 0.5 gives 127.5 and so 128, 0.75 gives 191.25 and so 191; in
    // the Add row 1.05 clamps to 255. Alpha has no field and is not compared.
    int red, green, blue;
    // What the pixel shows if nothing is drawn on it. TexKillDrops needs a colour its shader
    // cannot produce: the shader would write white, so finding 0x33, 0x66, 0x99 proves that the
    // pixel was dropped. TexKillKeeps uses the same clear colour and expects white.
    D3DCOLOR clear = 0xFF000000;
    // The middle of the 320 by 240 target. The PixelPosition row depends on it: 160 * 0.003125 and
    // 120 * 0.004166667 are both 0.5, hence 128 and 128, so moving the default means working out
    // that row again.
    int x = 160, y = 120; // the pixel read
};

// googletest finds this operator by argument-dependent lookup when it prints a parameter. Without
// it, a failing row would be shown as a dump of the struct's bytes. It has to stay in the same
// namespace as BehaviourCase to be found.
std::ostream& operator<<(std::ostream& out, const BehaviourCase& c) {
    return out << c.name;
}

// A ps_2_0 row: the constants, then body, whose r0 becomes the colour.
BehaviourCase Pixel2(const char* name, const std::string& body, int red, int green, int blue) {
    // The version line must come first, and the constants precede the body so that it can use c0
    // and c1 at once. A body adds its own constants from c2 up. Cmp shows how a row is worked out:
    // c2 is (1, -1, 0, 0), so x and z take c0 (0.25, 0.75) and y takes c1 (0.2), which gives 64,
    // 51, 191.
    return {name, kVertexModel2, std::string("ps_2_0\n") + kConstants + body + "mov oC0, r0\n",
            red,  green,         blue};
}

// A ps_3_0 row, drawn after a vs_3_0 that passes the colour on.
BehaviourCase Pixel3(const char* name, const std::string& body, int red, int green, int blue) {
    // The closing mov is appended after the body's last instruction, so a body cannot contain a
    // subroutine: the mov would land behind the label instead of in the main part. That is why
    // CallAndReturn and the callnz rows spell out the whole shader, with mov oC0 and ret ahead of
    // label l1.
    return {name, kVertexModel3, std::string("ps_3_0\n") + kConstants + body + "mov oC0, r0\n",
            red,  green,         blue};
}

// A vs_2_0 row: the constants, then body, whose r0 becomes the colour the pixel stage shows.
BehaviourCase Vertex2(const char* name, const std::string& body, int red, int green, int blue) {
    // The position is written before the body, which is left with only r0 to compute;
    // MatrixMacroKeepsTheScreen writes oPos again through an identity matrix and so keeps the same
    // triangle. Results outside 0..1 must be remapped because oD0 clamps: Sgn yields -1, 0, 1, and
    // its mad by 0.5 plus 0.5 turns them into 0, 0.5, 1, read as 0, 128, 255.
    return {name,
            std::string("vs_2_0\n") + kConstants + "dcl_position v0\nmov oPos, v0\n" + body + "mov oD0, r0\n",
            kPixelModel2,
            red,
            green,
            blue};
}

// Joins the drawing helpers with access to the row. googletest constructs a new fixture object for
// each row, so rows do not share members and may run in any order or alone.
class ShaderBehaviour : public GlDrawingTest, public testing::WithParamInterface<BehaviourCase> {};

// Runs once per row: install both shaders, draw, read back one pixel. All three vertices carry the
// same depth and colour, so any variation across the triangle comes from the shaders. Its long
// side is the line x + y = 2, which meets the clip-space square only at the corner (1, 1).
TEST_P(ShaderBehaviour, DrawsTheColourTheInstructionDefines) {
    // The parameter is owned by googletest and outlives the test body, so a reference is enough
    // and the shader strings are not copied.
    const BehaviourCase& c = GetParam();
    // Must come before Draw, which takes no shader arguments and relies on what is set here.
    UseShaders(c.vertex, c.pixel);
    // A fatal assertion inside a helper returns from that helper only, and the test would carry
    // on. Stopping here keeps a shader that could not be set up from being reported a second time
    // as a wrong colour.
    ASSERT_FALSE(HasFatalFailure());
    // One triangle over the whole target, running clockwise on the screen (front-facing).
    Draw({{-1, -1, 0.5f, 0xFFFFFFFF}, {-1, 3, 0.5f, 0xFFFFFFFF}, {3, -1, 0.5f, 0xFFFFFFFF}}, c.clear);
    // The row's name goes along as the label, so a mismatch names the construct that computed the
    // wrong value.
    ExpectColor(Pixel(c.x, c.y), c.red, c.green, c.blue, c.name, 2);
}

// To add a row, work out its colour by hand from the instruction's definition, not from what a run
// shows. Two traced rows: LoopOverConstants runs aL over 0 and 1, adding c4 and c5 to (0.25, 0.5,
// 0), so 64, 128, 0. SetpGreaterThan compares c0 with 0.5, which holds for z but not for x or y
// (0.5 is not greater than itself), so z comes from c0 (191) and x and y stay c1 (26, 51). The
// closing lambda turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Constructs, ShaderBehaviour,
    testing::Values(
        // Arithmetic, lane by lane.
        Pixel2("Mov", "mov r0, c0\n", 64, 128, 191),
        Pixel2("Add", "add r0, c0, c1\n", 89, 179, 255),       // 0.35, 0.7, 1.05 (the target clamps)
        Pixel2("Sub", "sub r0, c0, c1\n", 38, 77, 115),        // 0.15, 0.3, 0.45
        Pixel2("Mul", "mul r0, c0, c1\n", 6, 26, 57),          // 0.025, 0.1, 0.225
        Pixel2("Mad", "mad r0, c0, c1, c1\n", 32, 77, 134),    // 0.125, 0.3, 0.525
        Pixel2("Negate", "add r0, c0.w, -c0\n", 191, 128, 64), // 1 - c0
        Pixel2("Swizzle", "mov r0, c0.wzyx\n", 255, 191, 128), // ps_2_0's few swizzles: this one reverses
        Pixel3("AnySwizzle", "mov r0, c0.zyxw\n", 191, 128, 64),
        Pixel2("WriteMask", "mov r0, c1\nmov r0.y, c0.w\n", 26, 255, 77),
        Pixel2("Saturate", "mov_sat r0, -c0\nadd r0, r0, c0\n", 64, 128, 191), // clamped to 0, then + c0
        Pixel2("Min", "min r0, c0, c0.wzyx\n", 64, 128, 128),
        Pixel2("Max", "max r0, c0, c0.wzyx\n", 255, 191, 191),
        // Scalar instructions read one lane and replicate their result.
        Pixel2("Rcp",
               "def c2, 4, 2, 1.3333334, 0\nrcp r0.x, c2.x\nrcp r0.y, c2.y\nrcp r0.z, c2.z\nmov r0.w, c2.w\n",
               64, 128, 191),
        Pixel2(
            "Rsq",
            "def c2, 16, 4, 1.7777778, 0\nrsq r0.x, c2.x\nrsq r0.y, c2.y\nrsq r0.z, c2.z\nmov r0.w, c2.w\n",
            64, 128, 191),
        Pixel2(
            "Exp",
            "def c2, -1, -2, -0.4150375, 0\nexp r0.x, c2.x\nexp r0.y, c2.y\nexp r0.z, c2.z\nmov r0.w, c2.w\n",
            128, 64, 191),
        Pixel2("LogOfTheMagnitude",
               "def c2, 1.4142135, -1.6817929, 1.1892071, 0\nlog r0.x, c2.x\nlog r0.y, c2.y\nlog r0.z, c2.z\n"
               "mov r0.w, c2.w\n",
               128, 191, 64),
        Pixel2("PowOfTheMagnitude", "def c2, -0.25, 0.5, 0, 0\npow r0, c2.x, c2.y\n", 128, 128, 128),
        Pixel2("Dp3", "dp3 r0, c0, c1\n", 89, 89, 89), // 0.35
        Pixel2("Dp4", "dp4 r0, c0, c1\n", 191, 191, 191),
        Pixel2("Dp2Add", "dp2add r0, c0, c1, c0.x\n", 96, 96, 96), // 0.025 + 0.1 + 0.25
        Pixel2("Lrp", "lrp r0, c0.x, c0.w, c1\n", 83, 102, 121),   // c1 + 0.25 (1 - c1)
        Pixel2("Frc", "def c2, 1.25, 2.5, -0.25, 0\nfrc r0, c2\n", 64, 128, 191),
        Pixel2("Crs", "def c2, 0.5, 0, 0, 0\ndef c3, 0, 1, 0, 0\ncrs r0.xyz, c2, c3\nmov r0.w, c2.y\n", 0, 0,
               128),
        Pixel2("Nrm", "def c2, 3, 0, 4, 7\nnrm r0, c2\n", 153, 0, 204),
        Pixel2("Abs", "abs r0, -c0\n", 64, 128, 191),
        Pixel2("SinCos",
               "def c2, 1.0471976, 0, 0, 0\ndef c4, 1, 1, 1, 1\ndef c5, 1, 1, 1, 1\nsincos r0.xy, c2.x, c4, "
               "c5\nmov r0.zw, c2.y\n",
               128, 221, 0), // cos, sin of 60 degrees
        Pixel2("Cmp", "def c2, 1, -1, 0, 0\nmov r1, c1\ncmp r0, c2, c0, r1\n", 64, 51,
               191), // >= 0: the first
        Pixel2("M3x3",
               "def c4, 1, 0, 0, 0\ndef c5, 0, 0, 1, 0\ndef c6, 0, 1, 0, 0\nm3x3 r0.xyz, c0, c4\nmov r0.w, "
               "c4.y\n",
               64, 191, 128),
        // texkill drops the pixel when any lane is negative.
        BehaviourCase{
            "TexKillDrops", kVertexModel2,
            "ps_2_0\ndef c0, 1, 1, 1, 1\ndef c2, 1, 1, -1, 1\nmov r1, c2\ntexkill r1\nmov oC0, c0\n", 0x33,
            0x66, 0x99, 0xFF336699},
        BehaviourCase{"TexKillKeeps", kVertexModel2,
                      "ps_2_0\ndef c0, 1, 1, 1, 1\ndef c2, 1, 1, 0, 1\nmov r1, c2\ntexkill r1\nmov oC0, c0\n",
                      255, 255, 255, 0xFF336699},
        // Model 3 pixel shaders: the absolute-value modifier, flow control, vPos, vFace, derivatives.
        Pixel3("AbsModifier", "def c2, -0.25, -0.5, -0.75, 1\nmov r0, c2_abs\n", 64, 128, 191),
        Pixel3("IfCompare", "if_lt c0.x, c0.y\nmov r0, c0\nelse\nmov r0, c1\nendif\n", 64, 128, 191),
        Pixel3("ElseBranch", "if_gt c0.x, c0.y\nmov r0, c0\nelse\nmov r0, c1\nendif\n", 26, 51, 77),
        Pixel3("LoopCountsWithAL",
               "defi i0, 3, 0, 1, 0\ndef c4, 0.1, 0.2, 0.3, 0\ndef c7, 0, 0, 0, 0\nmov r0, c7\nloop aL, i0\n"
               "add r0, r0, c4\nendloop\n",
               77, 153, 230),
        Pixel3("RepWithBreak",
               "defi i0, 10, 0, 0, 0\ndef c2, 0.1, 0, 0, 0\ndef c3, 0, 0, 0, 0\nmov r0, c3\nrep i0\n"
               "add r0, r0, c2.x\nbreak_ge r0.x, c0.x\nendrep\n",
               77, 77, 77), // three times 0.1, then 0.3 >= 0.25 breaks
        BehaviourCase{"CallAndReturn", kVertexModel3,
                      std::string("ps_3_0\n") + kConstants +
                          "call l1\nmov oC0, r0\nret\nlabel l1\nmov r0, c0\nret\n",
                      64, 128, 191},
        Pixel3("FrontFace",
               "def c3, 0, 0, 0, 0\ndcl vFace\nif_gt vFace, c3.x\nmov r0, c0\nelse\nmov r0, c1\nendif\n", 64,
               128, 191),
        Pixel3("PixelPosition",
               "def c2, 0.003125, 0.004166667, 0, 0\ndef c3, 0, 0, 0, 0\ndcl vPos.xy\nmov r0, c3\n"
               "mul r0.xy, vPos, c2\n",
               128, 128, 0), // pixel (160, 120) of 320 by 240, centres on integers
        Pixel3("Derivatives",
               "def c3, 0, 0, 0, 0\ndcl vPos.xy\ndsx r1, vPos\ndsy r2, vPos\nmov r0, c3\nmov r0.x, r1.x\n"
               "mov r0.y, r2.y\n",
               255, 255, 0), // one pixel right, one pixel down
        BehaviourCase{
            "SemanticsLinkTheStages",
            "vs_3_0\ndef c0, 0.25, 0.5, 0.75, 1\ndcl_position v0\ndcl_position o0\ndcl_texcoord2 o3\n"
            "mov o0, v0\nmov o3, c0\n",
            "ps_3_0\ndcl_texcoord2 v5\nmov oC0, v5\n", 64, 128, 191},
        // Registers read and written through an index: ps_3_0 inputs by aL, vs_3_0 outputs by a0.
        BehaviourCase{
            "InputsIndexedByTheLoopCounter",
            "vs_3_0\ndef c0, 0.1, 0, 0, 0\ndef c1, 0, 0.2, 0, 0\ndef c2, 0, 0, 0.3, 0\ndcl_position v0\n"
            "dcl_position o0\ndcl_texcoord0 o1\ndcl_texcoord1 o2\ndcl_texcoord2 o3\nmov o0, v0\n"
            "mov o1, c0\nmov o2, c1\nmov o3, c2\n",
            "ps_3_0\ndefi i0, 3, 0, 1, 0\ndef c7, 0, 0, 0, 0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\n"
            "dcl_texcoord2 v2\nmov r0, c7\nloop aL, i0\nadd r0, r0, v[aL]\nendloop\nmov oC0, r0\n",
            26, 51, 77},
        BehaviourCase{
            "OutputsIndexedByTheAddressRegister",
            "vs_3_0\ndef c0, 0.25, 0.5, 0.75, 1\ndef c2, 2, 0, 0, 0\ndcl_position v0\ndcl_position o0\n"
            "dcl_texcoord0 o1\ndcl_texcoord1 o2\nmov o0, v0\nmova a0.x, c2.x\nmov o[a0.x], c0\n",
            "ps_3_0\ndcl_texcoord1 v3\nmov oC0, v3\n", 64, 128, 191},
        BehaviourCase{
            "AnIndexedOutputLeavesTheOthers",
            "vs_3_0\ndef c0, 0.25, 0.5, 0.75, 1\ndef c2, 2, 0, 0, 0\ndcl_position v0\ndcl_position o0\n"
            "dcl_texcoord0 o1\ndcl_texcoord1 o2\nmov o0, v0\nmova a0.x, c2.x\nmov o[a0.x], c0\n",
            "ps_3_0\ndcl_texcoord0 v3\nmov oC0, v3\n", 0, 0, 0},
        // Predication: setp compares lane by lane; (p0) writes the lanes whose predicate holds, (!p0) the
        // others; the predicate swizzle picks a lane of p0 for each lane written.
        Pixel3("SetpGreaterThan", "setp_gt p0, c0, c0.y\nmov r0, c1\n(p0) mov r0, c0\n", 26, 51, 191),
        Pixel3("PredicateNot", "setp_gt p0, c0, c0.y\nmov r0, c1\n(!p0) mov r0, c0\n", 64, 128, 77),
        Pixel3("SetpEqual",
               "def c2, 0, 0, 0, 0\ndef c3, 1, 1, 1, 1\nsetp_eq p0, c0, c0.y\nmov r0, c2\n"
               "(p0) mov r0, c3\n",
               0, 255, 0),
        Pixel3("SetpGreaterOrEqual",
               "def c2, 0, 0, 0, 0\ndef c3, 1, 1, 1, 1\nsetp_ge p0, c0, c0.y\nmov r0, c2\n"
               "(p0) mov r0, c3\n",
               0, 255, 255),
        Pixel3("SetpLessThan",
               "def c2, 0, 0, 0, 0\ndef c3, 1, 1, 1, 1\nsetp_lt p0, c0, c0.y\nmov r0, c2\n"
               "(p0) mov r0, c3\n",
               255, 0, 0),
        Pixel3("SetpNotEqual",
               "def c2, 0, 0, 0, 0\ndef c3, 1, 1, 1, 1\nsetp_ne p0, c0, c0.y\nmov r0, c2\n"
               "(p0) mov r0, c3\n",
               255, 0, 255),
        Pixel3("SetpLessOrEqual",
               "def c2, 0, 0, 0, 0\ndef c3, 1, 1, 1, 1\nsetp_le p0, c0, c0.y\nmov r0, c2\n"
               "(p0) mov r0, c3\n",
               255, 255, 0),
        Pixel3("PredicateSwizzleReplicatesALane",
               "def c2, 0, 0, 0, 0\ndef c3, 1, 1, 1, 1\nsetp_gt p0, c0, c0.y\n"
               "mov r0, c2\n(p0.z) mov r0, c3\n",
               255, 255, 255),
        Pixel3("SetpUnderAMask",
               "def c2, 0, 0, 0, 0\ndef c3, 1, 1, 1, 1\nmov r1, c2\nsetp_gt p0, c3, r1\n"
               "setp_lt p0.y, c3, r1\nmov r0, c2\n(p0) mov r0, c3\n",
               255, 0, 255), // y alone compared again, false
        Pixel3("BreakOnThePredicate",
               "defi i0, 10, 0, 0, 0\ndef c2, 0.1, 0, 0, 0\ndef c3, 0, 0, 0, 0\nmov r0, c3\nrep i0\n"
               "add r0, r0, c2.x\nsetp_ge p0.x, r0.x, c0.x\nbreakp p0.x\nendrep\n",
               77, 77, 77),
        BehaviourCase{
            "CallOnThePredicate", kVertexModel3,
            std::string("ps_3_0\n") + kConstants +
                "setp_lt p0.x, c0.x, c0.y\nmov r0, c1\ncallnz l1, p0.x\nmov oC0, r0\nret\nlabel l1\n"
                "mov r0, c0\nret\n",
            64, 128, 191},
        BehaviourCase{
            "CallOnTheNegatedPredicate", kVertexModel3,
            std::string("ps_3_0\n") + kConstants +
                "setp_lt p0.x, c0.x, c0.y\nmov r0, c1\ncallnz l1, !p0.x\nmov oC0, r0\nret\nlabel l1\n"
                "mov r0, c0\nret\n",
            26, 51, 77},
        Pixel3("IfOnThePredicate", "setp_gt p0, c0, c0.y\nif p0.z\nmov r0, c0\nelse\nmov r0, c1\nendif\n", 64,
               128, 191),
        BehaviourCase{"PredicatedInAVertexShader",
                      std::string("vs_2_x\n") + kConstants +
                          "dcl_position v0\nmov oPos, v0\nsetp_gt p0, c0, c0.y\nmov r0, c1\n(p0) mov r0, c0\n"
                          "mov oD0, r0\n",
                      kPixelModel2, 26, 51, 191},
        // Vertex shaders: what only they have, flow control, and what reaches the pixel stage.
        Vertex2("Slt", "slt r0, c0, c0.y\n", 255, 0, 0), Vertex2("Sge", "sge r0, c0, c0.y\n", 0, 255, 255),
        Vertex2("Lit", "def c2, 0.5, 0.5, 0, 2\nlit r0, c2\n", 255, 128, 64), // 1, x, y^w
        Vertex2("Dst", "def c2, 0, 0.5, 0.75, 0\ndef c3, 0, 0.5, 0, 0.25\nmov r1, c3\ndst r0, c2, r1\n", 255,
                64, 191),
        Vertex2("Sgn", "def c2, -1, 0, 3, 0\nsgn r0, c2, r1, r2\nmad r0, r0, c0.y, c0.y\n", 0, 128, 255),
        Vertex2("PartialPrecisionExpAndLog",
                "def c2, -1, 1.4142135, 0, 0\nmov r0, c2.z\nexpp r0.x, c2.x\n"
                "logp r0.y, c2.y\n",
                128, 128, 0),
        Vertex2("AddressRegisterRoundsAndIndexes",
                "def c2, 1.6, 0, 0, 0\ndef c6, 0.1, 0.2, 0.3, 1\nmova a0.x, c2.x\nmov r0, c[a0.x + 4]\n", 26,
                51, 77),
        Vertex2("LoopOverConstants",
                "defi i0, 2, 0, 1, 0\ndef c4, 0.25, 0, 0, 0\ndef c5, 0, 0.5, 0, 0\ndef c7, 0, 0, 0, 0\n"
                "mov r0, c7\nloop aL, i0\nadd r0, r0, c[aL + 4]\nendloop\n",
                64, 128, 0),
        Vertex2("IfBool", "defb b0, true\nif b0\nmov r0, c0\nelse\nmov r0, c1\nendif\n", 64, 128, 191),
        BehaviourCase{
            "CallNotTaken",
            std::string("vs_2_0\n") + kConstants +
                "defb b1, false\ndcl_position v0\nmov oPos, v0\nmov r0, c1\ncallnz l2, b1\nmov oD0, r0\n"
                "ret\nlabel l2\nmov r0, c0\nret\n",
            kPixelModel2, 26, 51, 77},
        Vertex2("MatrixMacroKeepsTheScreen",
                "def c4, 1, 0, 0, 0\ndef c5, 0, 1, 0, 0\ndef c6, 0, 0, 1, 0\ndef c7, 0, 0, 0, 1\n"
                "m4x4 oPos, v0, c4\nmov r0, c0.w\n",
                255, 255, 255),
        BehaviourCase{"Model2ColoursAreClampedOnTheirWay",
                      "vs_2_0\ndef c2, 2, 2, 2, 1\ndcl_position v0\nmov oPos, v0\nmov oD0, c2\n",
                      "ps_2_0\ndef c0, 0.5, 0.5, 0.5, 1\ndcl v0\nmul r0, v0, c0.x\nmov oC0, r0\n", 128, 128,
                      128},
        BehaviourCase{"TextureCoordinatesReachTheirRegister",
                      "vs_2_0\ndef c0, 0.25, 0.5, 0.75, 1\ndcl_position v0\nmov oPos, v0\nmov oT3, c0\n",
                      "ps_2_0\ndcl t3\nmov oC0, t3\n", 64, 128, 191}),
    [](const testing::TestParamInfo<BehaviourCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorask
