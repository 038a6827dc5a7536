// The vector and scalar arithmetic of shader models 2 and 3 as GLSL, lane by lane as Direct3D defines each
// instruction: scalar instructions read their source's first lane and replicate the result.
#include "platform/gl/glsl/GlslEmitters.h"

namespace vorask::gl::glsl {

using shader::Instruction;

namespace {

// Writes pattern with "$0".."$3" replaced by the sources as vec4 expressions and "$x0".."$x3" by their
// first lanes, through the destination.
void Apply(GlslWriter& out, const Instruction& instruction, std::string_view pattern) {
    std::string value;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '$') {
            value += pattern[i];
            continue;
        }
        const bool scalar = pattern[i + 1] == 'x';
        const auto index = static_cast<std::size_t>(pattern[scalar ? i + 2 : i + 1] - '0');
        value += scalar ? out.Scalar(instruction, index) : out.Source(instruction, index);
        i += scalar ? 2 : 1;
    }
    out.Assign(instruction, value);
}

} // namespace

void EmitMov(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "$0");
}
void EmitAdd(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "$0 + $1");
}
void EmitSub(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "$0 - $1");
}
void EmitMul(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "$0 * $1");
}
void EmitMad(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "$0 * $1 + $2");
}
void EmitRcp(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(1.0 / $x0)");
}
void EmitRsq(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(inversesqrt(abs($x0)))");
}
void EmitDp3(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(dot($0.xyz, $1.xyz))");
}
void EmitDp4(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(dot($0, $1))");
}
void EmitMin(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "min($0, $1)");
}
void EmitMax(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "max($0, $1)");
}
void EmitSlt(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(lessThan($0, $1))");
}
void EmitSge(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(greaterThanEqual($0, $1))");
}
void EmitExp(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(exp2($x0))");
}
void EmitExpP(GlslWriter& out, const Instruction& i) {
    EmitExp(out, i); // the partial-precision form may be exact
}
void EmitLog(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(log2(abs($x0)))");
}
void EmitLogP(GlslWriter& out, const Instruction& i) {
    EmitLog(out, i);
}
void EmitLit(GlslWriter& out, const Instruction& i) {
    Apply(out, i,
          "vec4(1.0, max($0.x, 0.0), ($0.x > 0.0 && $0.y > 0.0) ? pow($0.y, clamp($0.w, -127.9961, "
          "127.9961)) : "
          "0.0, 1.0)");
}
void EmitDst(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(1.0, $0.y * $1.y, $0.z, $1.w)");
}
void EmitLrp(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "mix($2, $1, $0)");
}
void EmitFrc(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "fract($0)");
}
void EmitPow(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(pow(abs($x0), $x1))");
}
void EmitCrs(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(cross($0.xyz, $1.xyz), 0.0)");
}
void EmitNrm(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "$0 * inversesqrt(dot($0.xyz, $0.xyz))");
}
void EmitAbs(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "abs($0)");
}
void EmitSgn(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "sign($0)"); // model 2's two scratch registers are not needed
}
void EmitSinCos(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(cos($x0), sin($x0), 0.0, 0.0)"); // model 2's two constants are not needed
}
void EmitCmp(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "mix($2, $1, greaterThanEqual($0, vec4(0.0)))");
}
void EmitDp2Add(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "vec4(dot($0.xy, $1.xy) + $x2)");
}
void EmitDsx(GlslWriter& out, const Instruction& i) {
    Apply(out, i, "dFdx($0)");
}
void EmitDsy(GlslWriter& out, const Instruction& i) {
    // Direct3D's y runs down the screen, GL's up the framebuffer, unless the picture is top down there.
    Apply(out, i, out.TopDown() ? "dFdy($0)" : "(-dFdy($0))");
}

void EmitMova(GlslWriter& out, const Instruction& i) {
    out.Assign(i, "ivec4(floor(" + out.Source(i, 0) + " + 0.5))", GlslWriter::ValueKind::kInteger);
}

void EmitSetP(GlslWriter& out, const Instruction& i) {
    const auto comparison = ComparisonOf(i.control);
    if (!comparison) {
        out.Fail("setp with an unknown comparison");
        return;
    }
    out.Assign(
        i, std::string(comparison->vectorFunction) + "(" + out.Source(i, 0) + ", " + out.Source(i, 1) + ")",
        GlslWriter::ValueKind::kBoolean);
}

} // namespace vorask::gl::glsl
