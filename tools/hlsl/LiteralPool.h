// The literals of a program packed into def registers: each literal operand becomes a constant register
// read through a swizzle, the values packed four to a register in the order the code first reads them,
// a value shared wherever it recurs (or its negation, through the negate modifier), an instruction's
// literals in one register where they fit (it reads one constant register). ps_2_0, whose swizzles
// are few, has its vectors placed where its lanes read them, through one of the swizzles it has; sincos's
// constants take whole registers. The registers follow the uniforms'; where the file ends first, they take
// those of the uniforms' registers the code never reads (the middle of an array read at its ends).
#pragma once

#include "formats/shader/Bytecode.h"
#include "tools/hlsl/Ir.h"

#include <array>
#include <set>
#include <vector>

namespace vorask::hlsl {

struct Definition {
    int index = 0;
    std::array<float, 4> values{};
};

class LiteralPool {
public:
    // read: the c registers the code reads, which no literal may take.
    LiteralPool(const shader::Version& version, int firstRegister, std::set<int> read);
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
    int NewRegister();

    shader::Version version_;
    int next_;
    std::set<int> read_;
    std::vector<Slot> slots_;
};

} // namespace vorask::hlsl
