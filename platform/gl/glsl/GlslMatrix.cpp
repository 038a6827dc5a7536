// The matrix macros of shader models 2 and 3: each lane of the result is a dot product of the vector with
// one of the consecutive registers that hold the matrix (four-lane dots for m4xN, three-lane for m3xN).
#include "platform/gl/glsl/GlslEmitters.h"

namespace vorask::gl::glsl {

using shader::Instruction;

namespace {

void Multiply(GlslWriter& out, const Instruction& instruction, unsigned lanes, unsigned registers) {
    const std::string vector = out.Source(instruction, 0);
    std::string value = "vec4(";
    for (unsigned k = 0; k < 4; ++k) {
        if (k < registers) {
            shader::Source row = instruction.sources[1];
            row.number += k;
            const std::string rowValue = out.Float(row);
            value += lanes == 3 ? "dot(" + vector + ".xyz, " + rowValue + ".xyz)"
                                : "dot(" + vector + ", " + rowValue + ")";
        } else {
            value += "0.0";
        }
        value += k < 3 ? ", " : ")";
    }
    out.Assign(instruction, value);
}

} // namespace

void EmitM4x4(GlslWriter& out, const Instruction& i) {
    Multiply(out, i, 4, 4);
}
void EmitM4x3(GlslWriter& out, const Instruction& i) {
    Multiply(out, i, 4, 3);
}
void EmitM3x4(GlslWriter& out, const Instruction& i) {
    Multiply(out, i, 3, 4);
}
void EmitM3x3(GlslWriter& out, const Instruction& i) {
    Multiply(out, i, 3, 3);
}
void EmitM3x2(GlslWriter& out, const Instruction& i) {
    Multiply(out, i, 3, 2);
}

} // namespace vorask::gl::glsl
