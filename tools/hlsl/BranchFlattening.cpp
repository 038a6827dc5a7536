/*
 * Evaluates an if by running its branches against the one lowering state that the whole context
 * shares. Where neither a known condition nor a kept branch settles it, the state is copied, the
 * first branch runs, the copy is put back, and the second branch runs from that same start. Merge
 * then joins the two resulting states into one, lane values and control flags alike, and that
 * becomes the state for the code that follows.
 */
#include "tools/hlsl/BranchFlattening.h"

#include "tools/hlsl/KeptFlow.h"

namespace vorask::hlsl {

using namespace shader;

// The members are references into the context, so assigning state_ replaces the state that
// everything else using the context sees.
BranchFlattening::BranchFlattening(LoweringContext& context)
    : cx_(context), select_(context.select), convert_(context.convert), state_(context.state) {}

void BranchFlattening::Execute(const Stmt& s) {
    const Value condition = cx_.Evaluate(*s.expr);
    if (cx_.failed) {
        return;
    }
    // Only the chosen branch runs, straight on the live state, so there is nothing to merge. A
    // known false condition without an else leaves the state as it was.
    if (const auto known = KnownBoolean(condition)) {
        if (*known) {
            cx_.Execute(*s.then);
        } else if (s.otherwise) {
            cx_.Execute(*s.otherwise);
        }
        return;
    }
    if (cx_.kept->KeepBranch(s, condition) || cx_.failed) {
        return;
    }
    // A full copy, because the first branch writes into state_ itself. Without it the else branch
    // would start from the values the first branch left behind.
    const LoweringState before = state_;
    // The condition is on the path just while its branch runs; push and pop have to stay paired
    // around Execute.
    cx_.path.push_back(condition);
    cx_.Execute(*s.then);
    cx_.path.pop_back();
    const LoweringState taken = state_;
    state_ = before;
    if (s.otherwise) {
        cx_.path.push_back(select_.Not(condition));
        cx_.Execute(*s.otherwise);
        cx_.path.pop_back();
    }
    const LoweringState other = state_;
    Merge(condition, taken, other);
}

// The result starts as a copy of the else side, and the entries both sides have are then
// overwritten by selects.
void BranchFlattening::Merge(const Value& condition, const LoweringState& taken, const LoweringState& other) {
    // A flag set on one side only is the condition itself, kept a comparison for whoever selects by it.
    const auto flag = [&](const Value& a, const Value& b) {
        // With done true on the taken side and false on the other, the result is the condition
        // itself; the other way round it is its negation. Equal or unknown flags go through an
        // ordinary select.
        const auto ka = KnownBoolean(a), kb = KnownBoolean(b);
        if (ka && kb && *ka != *kb) {
            return *ka ? condition : select_.Not(condition);
        }
        return select_.Select(condition, convert_.Concrete(a), convert_.Concrete(b));
    };
    // Variables either side changed, selected by the condition; those declared inside a branch go.
    LoweringState merged = other;
    for (const auto& [variable, value] : taken.variables) {
        auto found = other.variables.find(variable);
        // Nothing on the other side to select against: the variable came into being inside the
        // taken branch.
        if (found == other.variables.end()) {
            continue;
        }
        merged.variables[variable] =
            select_.Select(condition, convert_.Concrete(value), convert_.Concrete(found->second));
    }
    for (std::size_t k = 0; k < merged.frames.size() && k < taken.frames.size(); ++k) {
        merged.frames[k].done = flag(taken.frames[k].done, other.frames[k].done);
        merged.frames[k].returned = select_.Select(condition, convert_.Concrete(taken.frames[k].returned),
                                                   convert_.Concrete(other.frames[k].returned));
    }
    for (std::size_t k = 0; k < merged.loops.size() && k < taken.loops.size(); ++k) {
        // What the code after a loop sees: written on one side only, the other side's is the variable.
        std::map<const VarDecl*, Value> observed;
        for (const LoweringState* side : {&taken, &other}) {
            for (const auto& [variable, value] : side->loops[k].observed) {
                observed[variable];
            }
        }
        // The value a side shows after the loop: the one it recorded as observed, else the
        // variable's current value, else null, which leaves the variable out of the merge.
        const auto seen = [](const LoweringState& side, std::size_t loop,
                             const VarDecl* variable) -> const Value* {
            const auto o = side.loops[loop].observed.find(variable);
            if (o != side.loops[loop].observed.end()) {
                return &o->second;
            }
            const auto v = side.variables.find(variable);
            return v != side.variables.end() ? &v->second : nullptr;
        };
        merged.loops[k].observed.clear();
        for (const auto& [variable, unused] : observed) {
            const Value* a = seen(taken, k, variable);
            const Value* b = seen(other, k, variable);
            if (a != nullptr && b != nullptr) {
                merged.loops[k].observed[variable] =
                    select_.Select(condition, convert_.Concrete(*a), convert_.Concrete(*b));
            }
        }
        merged.loops[k].broken = flag(taken.loops[k].broken, other.loops[k].broken);
        merged.loops[k].continued = flag(taken.loops[k].continued, other.loops[k].continued);
    }
    state_ = std::move(merged);
}

} // namespace vorask::hlsl
