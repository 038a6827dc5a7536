#include "tools/hlsl/LoopUnrolling.h"

#include "tools/hlsl/FlowAnalysis.h"
#include "tools/hlsl/KeptFlow.h"
#include "tools/hlsl/Variables.h"

namespace vorask::hlsl {

using namespace shader;

namespace {

// The most iterations a loop is unrolled to before it is taken not to end.
constexpr int kUnrollLimit = 1024;
// The iterations in a row an attempt runs with its condition not known (a count a uniform sets) before the
// loop is kept instead, where the model keeps loops.
constexpr int kUnknownConditionPatience = 16;
// The instructions an iteration makes, at the least, of a loop model 3 keeps rather than unrolls.
constexpr std::size_t kKeptIterationSize = 10;
// The most instructions unrolling may make of a whole shader.
constexpr std::size_t kUnrolledInstructionLimit = 1 << 17;

} // namespace

LoopUnrolling::LoopUnrolling(LoweringContext& context)
    : cx_(context), builder_(context.builder), select_(context.select), types_(context.types),
      version_(context.version), state_(context.state) {}

void LoopUnrolling::Execute(const Stmt& s) {
    if (cx_.failed) {
        return;
    }
    const Attribute* unroll = FindAttribute(s, "unroll");
    if (s.kind == StmtKind::kFor && s.init) {
        cx_.Execute(*s.init);
    }
    // [loop] keeps the loop where the model can; otherwise it is unrolled, and kept only when it cannot
    // be (its count is a uniform), as Microsoft's compiler chooses.
    // Model 3 keeps the outer loop of a nest too, as Microsoft's compiler does, unrolling the inner ones.
    if (unroll == nullptr &&
        (FindAttribute(s, "loop") != nullptr || (version_.major >= 3 && ContainsLoop(s.then.get()))) &&
        cx_.kept->KeepLoop(s)) {
        return;
    }
    const LoweringState before = state_;
    const Builder::Checkpoint mark = builder_.Mark();
    // Where the loop may be kept instead, an attempt whose condition stays unknown (a uniform count) is
    // given up early: the loop is kept, as it would be after the whole attempt.
    const bool keepable = unroll == nullptr && (version_.IsVertex() || version_.major >= 3);
    if (!Unroll(s,
                unroll != nullptr && !unroll->arguments.empty() ? static_cast<int>(unroll->arguments[0])
                                                                : kUnrollLimit,
                keepable ? kUnknownConditionPatience : kUnrollLimit)) {
        // Model 3 keeps a loop whose every iteration is long, as Microsoft's compiler does (bodies of a few
        // instructions it unrolls), unless it indexes a uniform array, which a kept loop reads through a
        // chain of selections.
        // Preferring flow control keeps every such loop of two iterations or more.
        const std::size_t made = builder_.Program().code.size() - mark.instructions;
        if (unroll == nullptr && version_.major >= 3 && lastIterations_ >= 2 && !cx_.failed &&
            (made >= kKeptIterationSize * static_cast<std::size_t>(lastIterations_) ||
             cx_.preferFlowControl) &&
            !IndexesUniformArray(&s)) {
            state_ = before;
            builder_.Rewind(mark);
            if (!cx_.kept->KeepLoop(s)) {
                Unroll(s, kUnrollLimit, kUnrollLimit);
            }
        }
        return;
    }
    // A loop whose condition held on every iteration tried and whose body has no way out (while (true)
    // without a break) never ends: refused, not kept for 255 rounds.
    const bool endless = !conditionUnknown_ && !Jumps(s.then.get(), false);
    if (unroll == nullptr && !cx_.failed && !endless) {
        state_ = before;
        builder_.Rewind(mark);
        if (cx_.kept->KeepLoop(s)) {
            return;
        }
    }
    cx_.Fail(s.where, Diag::kCannotUnroll, {kUnrollLimit});
}

bool LoopUnrolling::Unroll(const Stmt& s, int limit, int patience) {
    bool unbounded = false;
    const std::map<const VarDecl*, Value> entry = state_.variables;
    LoopState loop;
    loop.broken = builder_.Literal(types_.Scalar(Base::kBool), 0);
    loop.continued = loop.broken;
    loop.unrolled = true;
    loop.frames = state_.frames.size();
    state_.loops.push_back(loop);
    bool first = true;
    int iterations = 0;
    conditionUnknown_ = false;
    int unknownRun = 0; // iterations in a row whose condition was not known
    for (;;) {
        if (cx_.failed) {
            break;
        }
        // An iteration that would index outside an array where it is not certain to run is taken for one
        // that never runs: the loop ends before it, as Microsoft's compiler bounds a loop by the arrays
        // it reads.
        const LoweringState iterationStart = state_;
        outOfBounds_ = false;
        if (!(s.kind == StmtKind::kDo && first) && s.expr) {
            const Value condition = cx_.Evaluate(*s.expr);
            const auto known = KnownBoolean(condition);
            if (known && !*known) {
                break;
            }
            unknownRun = known ? 0 : unknownRun + 1;
            conditionUnknown_ = conditionUnknown_ || !known;
            if (!known) {
                // Not known: the loop goes on where it holds, as if it broke where it does not.
                LoopState& l = state_.loops.back();
                l.broken = select_.Or(l.broken, select_.And(cx_.Reached(), select_.Not(condition)));
            }
        }
        first = false;
        if (const auto alive = KnownBoolean(cx_.Reached()); alive && !*alive) {
            break;
        }
        if (iterations >= limit) {
            unbounded = limit >= kUnrollLimit; // [unroll(n)]: n iterations at most
            break;
        }
        if (unknownRun > patience) {
            unbounded = true;
            break;
        }
        // Loops within loops multiply: the whole shader unrolls to a bounded size, or is refused.
        if (--iterationBudget_ < 0 || builder_.Program().code.size() > kUnrolledInstructionLimit) {
            unbounded = true;
            break;
        }
        ++iterations;
        lastIterations_ = iterations;
        cx_.Execute(*s.then);
        if (outOfBounds_) {
            outOfBounds_ = false;
            state_ = iterationStart;
            break;
        }
        LoopState& l = state_.loops.back();
        l.continued = builder_.Literal(types_.Scalar(Base::kBool), 0);
        if (const auto alive = KnownBoolean(cx_.Reached()); alive && !*alive) {
            break;
        }
        if (s.kind == StmtKind::kFor && s.step) {
            cx_.Evaluate(*s.step);
        }
    }
    const std::map<const VarDecl*, Value> observed = std::move(state_.loops.back().observed);
    state_.loops.pop_back();
    for (const auto& [variable, value] : observed) {
        if (state_.variables.count(variable) != 0) {
            // What the loop left is a write in a loop being unrolled around it.
            const auto was = entry.find(variable);
            cx_.variables->Observe(variable, was != entry.end() ? was->second : value, value);
            state_.variables[variable] = value;
        }
    }
    return unbounded;
}

bool LoopUnrolling::OutOfBoundsEndsLoop() {
    if (state_.loops.empty() || !state_.loops.back().unrolled ||
        KnownBoolean(cx_.Reached()).value_or(false)) {
        return false;
    }
    outOfBounds_ = true;
    return true;
}

} // namespace vorask::hlsl
