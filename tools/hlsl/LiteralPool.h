// The literals of a program packed into def registers: each literal operand becomes a constant register
// read through a swizzle, the values packed four to a register in the order the code first reads them,
// a value shared wherever it recurs (or its negation, through the negate modifier). ps_2_0, whose swizzles
// are few, has its vectors placed where its lanes read them; sincos's constants take whole registers.
#pragma once

#include "formats/shader/Bytecode.h"
#include "tools/hlsl/Ir.h"

#include <array>
#include <vector>

namespace vorask::hlsl {

struct Definition {
    int index = 0;
    std::array<float, 4> values{};
};

class LiteralPool {
public:
    LiteralPool(const shader::Version& version, int firstRegister);
    // Replaces every literal operand of the program by a def register; returns the registers made.
    std::vector<Definition> Place(ir::Program& program);

private:
    struct Slot {
        int index = 0;
        std::array<float, 4> values{};
        int used = 0;       // lanes holding a value
        bool whole = false; // a register read whole, which takes nothing more
    };
    bool Fit(Slot& slot, const std::array<float, 4>& wanted, unsigned positions, bool positional,
             bool negated, ir::Operand& operand);
    shader::Version version_;
    int next_;
    std::vector<Slot> slots_;
};

} // namespace vorask::hlsl
