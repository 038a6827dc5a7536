// Flow control as structured GLSL: if/else, rep and loop as for-loops (loop keeps aL, saving the outer
// loop's), the breaks, and subroutines as functions called by their label.
#include "platform/gl/glsl/GlslEmitters.h"

namespace vorask::gl::glsl {

using shader::Instruction;

namespace {

// "a op b" of an ifc or breakc on the two sources' first lanes.
std::string Compare(GlslWriter& out, const Instruction& i, const char* what) {
    const auto comparison = ComparisonOf(i.control);
    if (!comparison) {
        out.Fail(std::string(what) + " with an unknown comparison");
        return "false";
    }
    return out.Scalar(i, 0) + " " + std::string(comparison->scalarOperator) + " " + out.Scalar(i, 1);
}

std::string Label(const Instruction& i) {
    return "label_" + std::to_string(i.sources[0].number);
}

} // namespace

void EmitIf(GlslWriter& out, const Instruction& i) {
    out.Line("if (" + out.Condition(i.sources[0]) + ") {");
    out.Open("}");
}

void EmitIfC(GlslWriter& out, const Instruction& i) {
    out.Line("if (" + Compare(out, i, "if") + ") {");
    out.Open("}");
}

void EmitElse(GlslWriter& out, const Instruction&) {
    out.Else();
}

void EmitEndIf(GlslWriter& out, const Instruction&) {
    out.Close();
}

void EmitRep(GlslWriter& out, const Instruction& i) {
    const std::string counter = out.NewName("d3d_k");
    const shader::Source& count = i.sources[0];
    out.Line("for (int " + counter + " = 0; " + counter + " < " +
             out.Register(count.type, count.number, count.relative) + ".x; ++" + counter + ") {");
    out.Open("}");
}

void EmitEndRep(GlslWriter& out, const Instruction&) {
    out.Close();
}

void EmitLoop(GlslWriter& out, const Instruction& i) {
    // i#.x iterations, aL from i#.y in steps of i#.z; the enclosing loop's aL comes back afterwards.
    const std::string n = out.NewName("");
    const shader::Source& integers = i.sources[1];
    const std::string values = out.Register(integers.type, integers.number, integers.relative);
    out.Line("{ int d3d_save" + n + " = aL; aL = " + values + ".y;");
    out.Line("for (int d3d_k" + n + " = 0; d3d_k" + n + " < " + values + ".x; ++d3d_k" + n +
             ", aL += " + values + ".z) {");
    out.Open("} aL = d3d_save" + n + "; }");
}

void EmitEndLoop(GlslWriter& out, const Instruction&) {
    out.Close();
}

void EmitBreak(GlslWriter& out, const Instruction&) {
    out.Line("break;");
}

void EmitBreakC(GlslWriter& out, const Instruction& i) {
    out.Line("if (" + Compare(out, i, "break") + ") break;");
}

void EmitBreakP(GlslWriter& out, const Instruction& i) {
    out.Line("if (" + out.Condition(i.sources[0]) + ") break;");
}

void EmitCall(GlslWriter& out, const Instruction& i) {
    out.Line(Label(i) + "();");
}

void EmitCallNz(GlslWriter& out, const Instruction& i) {
    out.Line("if (" + out.Condition(i.sources[1]) + ") " + Label(i) + "();");
}

void EmitRet(GlslWriter& out, const Instruction&) {
    out.Line("return;");
}

void EmitLabel(GlslWriter& out, const Instruction& i) {
    out.BeginFunction("void " + Label(i) + "()");
}

} // namespace vorask::gl::glsl
