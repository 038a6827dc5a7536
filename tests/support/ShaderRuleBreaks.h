// Shaders that each break one rule Direct3D 9's runtime checks, and where: one row per rule, with the page
// of Direct3D 9's documentation that states it (learn.microsoft.com/windows/win32/direct3dhlsl/, the
// shader-model and instruction pages of the assembly reference). The assembler must refuse each at the
// line and column given, the validator with the reason given, and the Direct3D layer's CreateVertexShader
// or CreatePixelShader with its numbered reason; every shader Microsoft's compiler made passes all three.
#pragma once

#include <string>
#include <vector>

namespace vorask::testing_support {

// Builds a table of small assembly shaders, with the place and the words of the refusal expected
// for them, as plain data that any test can loop over. A row joins a shared two-line prelude, or a
// header of its own, to the instructions that break the rule, and a helper repeats an instruction
// when the rule is a limit on a count. The expected line and column are written by hand against
// the joined text, so changing a prelude, a repeat count or the spacing of an instruction moves
// them. Nothing is cached or shared: a call builds the whole table afresh and hands it to the
// caller.
struct ShaderRuleBreak {
    std::string rule;
    std::string source; // assembly, the version on line 1
    // Counted from 1 over the whole source, so the version line and the declarations count too.
    int line;
    // Counted from 1. It is 1 where the instruction as a whole is refused, and otherwise the start
    // of the operand at fault: in "add oPos, c0, c1" the second constant starts at column 15.
    int column;
    // Compare it as a substring, not as the whole message: some rows stop early, such as "dp2add
    // reads one component of r1".
    std::string reason;    // a part of the refusal
    std::string reference; // the documentation page that states the rule
};

// Joins the text end to end and adds nothing between the copies, so the caller's line must bring
// its own newline. A count of zero or less gives an empty string.
inline std::string Repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += line;
    }
    return text;
}

inline std::vector<ShaderRuleBreak> ShaderRuleBreaks() {
    const std::string vs2 = "vs_2_0\ndcl_position v0\n";
    const std::string ps2 = "ps_2_0\ndef c0, 0.5, 0.25, 1, 0\n";
    return {
        // Instruction slots.
        {"ps_2_0 has 64 arithmetic instruction slots",
         ps2 + "mov r0, c0\n" + Repeated("add r0, r0, c0\n", 64), 67, 1,
         "past the 64 arithmetic instruction slots of ps_2_0 (65)",
         "ps_2_0 (Instruction Slots: 64 arithmetic, 32 texture)"},
        {"ps_2_0 has 32 texture instruction slots",
         "ps_2_0\ndcl t0.xy\ndcl_2d s0\n" + Repeated("texld r0, t0, s0\n", 33) + "mov oC0, r0\n", 36, 1,
         "past the 32 texture instruction slots of ps_2_0 (33)",
         "ps_2_0 (Instruction Slots: 64 arithmetic, 32 texture)"},
        {"vs_2_0 has 256 instruction slots", vs2 + Repeated("mov oPos, v0\n", 257), 259, 1,
         "past the 256 instruction slots of vs_2_0 (257)", "vs_2_0 (Instruction Slots: 256)"},
        {"a macro takes the slots of its expansion",
         vs2 + Repeated("m4x4 oPos, v0, c0\n", 64) + "mov oD0, v0\n", 67, 1,
         "past the 256 instruction slots of vs_2_0 (257)", "m4x4 - vs (Instruction slots: 4)"},
        {"ps_3_0 has 512 instruction slots",
         "ps_3_0\ndef c0, 0.5, 0.25, 1, 0\nmov r0, c0\n" + Repeated("add r0, r0, c0\n", 512) +
             "mov oC0, r0\n",
         515, 1, "past the 512 instruction slots of ps_3_0 (513)", "ps_3_0 (Instruction Slots: 512 minimum)"},
        // Flow control.
        {"vs_2_0 nests no loop in a loop",
         vs2 + "defi i0, 2, 0, 0, 0\nrep i0\nrep i0\nmov oPos, v0\nendrep\nendrep\n", 5, 1,
         "rep nests loops 2 deep; vs_2_0 nests them 1 deep at most", "rep - vs (Nesting depth: vs_2_0: 1)"},
        {"vs_2_0 calls no subroutine from a subroutine",
         vs2 + "call l0\nret\nlabel l0\ncall l1\nret\nlabel l1\nmov oPos, v0\nret\n", 3, 1,
         "subroutine calls nest 2 deep from here; vs_2_0 nests them 1 deep at most",
         "call - vs (Nesting depth: vs_2_0: 1)"},
        {"vs_2_0 holds 16 static flow-control instructions",
         vs2 + Repeated("if b0\nendif\n", 17) + "mov oPos, v0\n", 35, 1,
         "if is static flow-control instruction 17; vs_2_0 holds 16 at most",
         "vs_2_0 (Flow control: 16 static flow-control instructions)"},
        // Modifiers outside their model.
        {"vs_2_0 has no _sat", vs2 + "mov_sat oPos, v0\n", 3, 9, "_sat is not a result modifier of vs_2_0",
         "vs_2_0 (Modifiers: vs_3_0 adds _sat)"},
        {"vertex shaders have no _pp", "vs_3_0\ndcl_position v0\ndcl_position o0\nmov_pp o0, v0\n", 4, 8,
         "_pp is not a result modifier of vs_3_0", "Modifiers - ps (_pp is a pixel shader's)"},
        // ps_2_0's swizzles.
        {"ps_2_0 has no arbitrary swizzle", ps2 + "mov r0, c0.yxzw\nmov oC0, r0\n", 3, 9,
         "ps_2_0 swizzles a source only as .xyzw, a replicate",
         "Source Register Swizzling - ps_2_0 (arbitrary swizzles are ps_2_x's)"},
        {"ps_2_0 has no pairwise swizzle", ps2 + "mov r0, c0.xxyy\nmov oC0, r0\n", 3, 9,
         "ps_2_0 swizzles a source only as .xyzw, a replicate",
         "Source Register Swizzling - ps_2_0 (arbitrary swizzles are ps_2_x's)"},
        // Read ports.
        {"vs_2_0 reads one constant register an instruction", vs2 + "add oPos, c0, c1\n", 3, 15,
         "add reads 2 different c# registers; vs_2_0 reads 1 at most",
         "Registers - vs_2_0 (c#: 1 read port)"},
        {"vs_2_0 reads one input register an instruction", vs2 + "dcl_color v1\nadd oPos, v0, v1\n", 4, 15,
         "add reads 2 different v# registers; vs_2_0 reads 1 at most",
         "Registers - vs_2_0 (v#: 1 read port)"},
        {"ps_2_0 reads two constant registers an instruction",
         ps2 + "def c1, 1, 1, 1, 1\ndef c2, 0, 0, 0, 0\nmad r0, c0, c1, c2\nmov oC0, r0\n", 5, 17,
         "mad reads 3 different c# registers; ps_2_0 reads 2 at most",
         "Registers - ps_2_0 (c#: 2 read ports)"},
        {"ps_3_0 reads one constant register an instruction",
         "ps_3_0\ndef c0, 1, 1, 1, 1\ndef c1, 0, 0, 0, 0\nadd r0, c0, c1\nmov oC0, r0\n", 4, 13,
         "add reads 2 different c# registers; ps_3_0 reads 1 at most",
         "Registers - ps_3_0 (c#: 1 read port)"},
        // Replicate swizzles.
        {"rcp reads one component", ps2 + "rcp r0, c0\nmov oC0, r0\n", 3, 9,
         "rcp reads one component of c0: name it with a replicate swizzle",
         "rcp - ps (src: replicate swizzle)"},
        {"dp2add's third source is one component",
         ps2 + "mov r0, c0\nmov r1, c0\ndp2add r2, r0, r1, r1\nmov oC0, r2\n", 5, 20,
         "dp2add reads one component of r1", "dp2add - ps (src2: replicate swizzle)"},
        // Instruction rules.
        {"crs writes no .w", ps2 + "mov r0, c0\nmov r1, c0\ncrs r2, r0, r1\nmov oC0, r2\n", 5, 5,
         "crs writes .x, .y and .z at most", "crs - ps (dst: .x, .y, .z or a combination, never .w)"},
        {"crs writes neither of its sources",
         ps2 + "mov r0, c0\nmov r1, c0\ncrs r0.xyz, r0, r1\nmov oC0, r0\n", 5, 5,
         "crs cannot write a register it reads", "crs - ps (dst cannot be the same register as a source)"},
        {"m4x4 does not write its vector's register", vs2 + "mov r0, v0\nm4x4 r0, r0, c0\nmov oPos, r0\n", 4,
         6, "m4x4 cannot write the register its vector comes from",
         "m4x4 - vs (dst and src0 cannot be the same)"},
        {"m4x4 takes its matrix whole", vs2 + "m4x4 oPos, v0, c0.yzxw\n", 3, 16,
         "m4x4 takes its matrix c0 whole: no swizzle or modifier",
         "m4x4 - vs (src1: swizzle and negate are invalid)"},
        // Temporaries.
        {"a temporary is written before it is read", vs2 + "mov oPos, r0\n", 3, 11,
         "mov reads r0.xyzw, which nothing has written yet",
         "Registers - vs_2_0 (temporaries are read only once written)"},
        {"each component of a temporary is written before it is read", vs2 + "mov r0.xy, v0\nmov oPos, r0\n",
         4, 11, "mov reads r0.zw, which nothing has written yet",
         "Registers - vs_2_0 (temporaries are read only once written)"},
    };
}

} // namespace vorask::testing_support
