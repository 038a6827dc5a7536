// Kept flow control: where the model has flow control, a branch on a boolean register (if b#) or, in
// model 3, on a comparison (if_comp), and a loop counted by an integer register (rep i#, with break_comp
// where its condition fails), stay in the code instead of being flattened or unrolled. The variables such a
// block writes live in fixed temporaries across it: copied in before, written back at its end and before
// each break, read from them after.
#pragma once

#include "tools/hlsl/LoweringContext.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vorask::hlsl {

class KeptFlow {
public:
    explicit KeptFlow(LoweringContext& context);

    // Keeps the if as a branch when the model and the source ask for it; false (nothing done) otherwise.
    bool KeepBranch(const Stmt& ifStatement, const Value& condition);
    // Keeps the loop as rep when it can be counted, or in model 3 left where its condition fails; false
    // (nothing done) when it cannot be kept.
    bool KeepLoop(const Stmt& loop);
    // A break of a kept loop: its values written back, then the instruction; false outside one.
    bool Break();

private:
    // A variable the block writes, or a frame's state a return in a kept loop sets.
    struct Carried {
        const VarDecl* variable = nullptr;
        int frame = -1;               // with no variable: the frame whose state it is
        bool returned = false;        // its returned value, else whether it has returned
        std::vector<int> temporaries; // four components each, in the order the value flattens
    };
    // The counter a loop advances by one each iteration, at its end; null for another loop.
    static const VarDecl* CountedBy(const Stmt& loop);
    bool KeepConditionLoop(const Stmt& loop);
    // counter and range: a counted loop's counter and the values it takes in the body, else null.
    void EmitKeptLoop(const Stmt& loop, int countRegister, bool testCondition, const VarDecl* counter,
                      std::optional<std::pair<int, int>> range);
    void LeaveUnless(const Value& condition);
    void ConditionOperands(const Value& condition, unsigned& control, ir::Operand& left, ir::Operand& right);
    // The block's variables into fixed temporaries (and, for a loop a return leaves, the frame's state).
    std::vector<Carried> Carry(const std::vector<const VarDecl*>& variables, bool returns = false);
    void WriteBack(const std::vector<Carried>& carried);
    // The values read from the temporaries; whether the function returned only where the loop is left.
    void Reload(const std::vector<Carried>& carried, bool leaving = false);
    Value& Slot(const Carried& c);
    void LeaveIfReturned();
    void Observe(const std::vector<Carried>& carried, const std::map<const VarDecl*, Value>& entry);

    LoweringContext& cx_;
    Builder& builder_;
    Selector& select_;
    Conversions& convert_;
    TypeContext& types_;
    const shader::Version version_;
    LoweringState& state_;
    std::vector<std::vector<Carried>> keptLoops_; // the kept loops being written, innermost last
    int keptBranches_ = 0;                        // the kept branches being written
};

} // namespace vorask::hlsl
