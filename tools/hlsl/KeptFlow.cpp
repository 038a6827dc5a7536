#include "tools/hlsl/KeptFlow.h"

#include "formats/shader/ShaderModel.h"
#include "tools/hlsl/ConstantPlacement.h"
#include "tools/hlsl/FlowAnalysis.h"
#include "tools/hlsl/Variables.h"

#include <algorithm>
#include <set>

namespace vorask::hlsl {

using namespace shader;

namespace {

// Direct3D's comparison control of a source comparison operator; 0 for none.
unsigned ComparisonControl(Operator op) {
    switch (op) {
    case Operator::kGreater:
        return kGt;
    case Operator::kEqual:
        return kEq;
    case Operator::kGreaterEqual:
        return kGe;
    case Operator::kLess:
        return kLt;
    case Operator::kNotEqual:
        return kNe;
    case Operator::kLessEqual:
        return kLe;
    default:
        return 0;
    }
}

} // namespace

KeptFlow::KeptFlow(LoweringContext& context)
    : cx_(context), builder_(context.builder), select_(context.select), convert_(context.convert),
      types_(context.types), version_(context.version), state_(context.state) {}

bool KeptFlow::KeepBranch(const Stmt& s, const Value& condition) {
    const bool hasFlow = version_.IsVertex() || version_.major >= 3;
    if (FindAttribute(s, "branch") != nullptr && !hasFlow) {
        cx_.Fail(s.where, Diag::kNoFlowControl);
        return false;
    }
    // A boolean register takes static flow control (if b#), which every model but ps_2_0 has; model 3 also
    // branches on a comparison (if_comp), when [branch] asks or a break of a kept loop is inside.
    bool boolRegister = !condition.comparison && condition.Size() == 1 &&
                        condition.components[0].kind == Component::Kind::kRegister &&
                        condition.components[0].file == ir::File::kConstBool &&
                        !condition.components[0].absolute;
    // [branch] on a bool uniform: it takes a boolean register, as Microsoft's compiler gives it one.
    Value tested = condition;
    if (!boolRegister && hasFlow && FindAttribute(s, "branch") != nullptr && !condition.comparison &&
        condition.Size() == 1) {
        if (const int index = cx_.constants->BoolRegisterAt(condition.components[0]); index >= 0) {
            tested.components[0] = Component::Register(ir::File::kConstBool, index, 0);
            boolRegister = true;
        }
    }
    const bool inKeptLoop = !keptLoops_.empty() && !state_.loops.empty() && !state_.loops.back().unrolled;
    // A break or continue of the loop around (Jumps tells them apart from what stays inside).
    const auto leavesLoop = [](const Stmt* b) { return Jumps(b, false) != Jumps(b, true); };
    const bool breaks = leavesLoop(s.then.get()) || leavesLoop(s.otherwise.get());
    const bool asked = FindAttribute(s, "branch") != nullptr;
    const bool wanted = boolRegister ? hasFlow : version_.major >= 3 && (asked || (inKeptLoop && breaks));
    // A return or continue cannot leave a kept block, nor a break one that is not a kept loop's.
    if (!wanted || FindAttribute(s, "flatten") != nullptr || LeavesButByBreak(s.then.get(), false) ||
        LeavesButByBreak(s.otherwise.get(), false) || (breaks && !inKeptLoop)) {
        return false;
    }
    if (keptBranches_ >= LimitsOf(version_).ifNesting) {
        return false; // if inside if as deep as the model nests them
    }
    std::vector<const VarDecl*> written;
    std::set<const FunctionDecl*> seen;
    Written(s.then.get(), written, seen);
    Written(s.otherwise.get(), written, seen);
    const std::map<const VarDecl*, Value> entry = state_.variables;
    const std::vector<Carried> carried = Carry(written);
    builder_.At(s.where);
    if (boolRegister) {
        ir::Operand flag;
        flag.file = ir::File::kConstBool;
        flag.index = tested.components[0].index;
        flag.negate = tested.components[0].negate;
        builder_.EmitEffect(kIf, {flag});
    } else {
        unsigned control = 0;
        ir::Operand left, right;
        ConditionOperands(condition, control, left, right);
        builder_.EmitEffect(kIfC, {left, right}, control);
    }
    const auto computed = builder_.Computed();
    const std::vector<LoopState> loops = state_.loops; // a break inside ends only its own branch
    ++keptBranches_;
    cx_.Execute(*s.then);
    WriteBack(carried);
    builder_.Forget(computed);
    state_.loops = loops;
    if (s.otherwise) {
        builder_.EmitEffect(kElse, {});
        Reload(carried);
        cx_.Execute(*s.otherwise);
        WriteBack(carried);
        builder_.Forget(computed);
        state_.loops = loops;
    }
    --keptBranches_;
    builder_.EmitEffect(kEndIf, {});
    Reload(carried);
    Observe(carried, entry);
    return true;
}

bool KeptFlow::KeepLoop(const Stmt& s) {
    // rep: every model but ps_2_0. Model 3 also leaves a loop where its condition fails or it breaks.
    if (!version_.IsVertex() && version_.major < 3) {
        return false;
    }
    const bool dynamic = version_.major >= 3;
    if (!dynamic && Jumps(s.then.get(), false)) {
        return false;
    }
    // rep inside rep as deep as the model nests them (vs_2_0 one).
    if (static_cast<int>(keptLoops_.size()) >= LimitsOf(version_).loopNesting) {
        return false;
    }
    // A continue has no instruction; a return leaves a model 3 loop by its break, where the function has
    // not returned before the loop.
    const bool returns = Jumps(s.then.get(), true);
    const auto returnedBefore =
        state_.frames.empty() ? std::optional(false) : KnownBoolean(state_.frames.back().done);
    if (ContinuesOutside(s.then.get(), false) ||
        (returns && !(dynamic && returnedBefore.has_value() && !*returnedBefore))) {
        return false;
    }
    const VarDecl* counter = CountedBy(s);
    const Expr* condition = s.expr ? Strip(s.expr.get()) : nullptr;
    const auto current = counter != nullptr ? state_.variables.find(counter) : state_.variables.end();
    const bool counted = counter != nullptr && condition != nullptr && condition->kind == ExprKind::kBinary &&
                         (condition->op == Operator::kLess || condition->op == Operator::kLessEqual) &&
                         RootOf(Strip(condition->operands[0].get())) == counter &&
                         Strip(condition->operands[0].get())->kind == ExprKind::kName &&
                         current != state_.variables.end() && AllLiteral(current->second) &&
                         current->second.Size() == 1;
    if (!counted) {
        return dynamic && KeepConditionLoop(s);
    }
    const int start = WholeNumber(current->second.components[0].value);
    const Expr* bound = Strip(condition->operands[1].get());
    int registerIndex = -1;
    std::optional<std::pair<int, int>> range; // the counter's values, where the count is known
    if (bound->kind == ExprKind::kName && bound->variable != nullptr && bound->variable->global &&
        (bound->variable->storage & kUniform) != 0 && bound->variable->type->IsScalar() &&
        bound->variable->type->IsIntegral()) {
        // A count the application sets: an integer register, as many times as it says.
        if (start != 0 || condition->op != Operator::kLess) {
            return false;
        }
        registerIndex = cx_.constants->IntegerRegisterFor(bound->variable);
    } else {
        const Value n = cx_.Evaluate(*condition->operands[1]);
        if (!AllLiteral(n) || n.Size() != 1) {
            return false;
        }
        const int count =
            WholeNumber(n.components[0].value) - start + (condition->op == Operator::kLessEqual ? 1 : 0);
        if (count <= 0) {
            return true; // it never runs
        }
        if (count > kMaxLoopCount) {
            return false; // more than an integer register counts
        }
        registerIndex = cx_.constants->IntegerLiteralRegister(count);
        range = {start, start + count - 1};
    }
    if (registerIndex < 0) {
        return false;
    }
    EmitKeptLoop(s, registerIndex, false, counter, range);
    return true;
}

const VarDecl* KeptFlow::CountedBy(const Stmt& s) {
    // A for loop's step, or a while loop's last statement (while (q < n) { ...; q++; }), advancing a
    // counter the rest of the body leaves alone.
    const Stmt* body = s.then.get();
    const VarDecl* counter = nullptr;
    std::size_t statements = 0; // of the body, before the while loop's step
    if (s.kind == StmtKind::kFor) {
        counter = CounterOf(s.step.get());
        statements = body != nullptr && body->kind == StmtKind::kBlock ? body->body.size() : 1;
    } else if (s.kind == StmtKind::kWhile && body != nullptr) {
        const Stmt* last =
            body->kind == StmtKind::kBlock && !body->body.empty() ? body->body.back().get() : body;
        counter = last->kind == StmtKind::kExpr ? CounterOf(last->expr.get()) : nullptr;
        statements = body->kind == StmtKind::kBlock ? body->body.size() - 1 : 0;
    }
    if (counter == nullptr || body == nullptr) {
        return nullptr;
    }
    std::vector<const VarDecl*> written;
    std::set<const FunctionDecl*> seen;
    for (std::size_t k = 0; k < statements; ++k) {
        Written(body->kind == StmtKind::kBlock ? body->body[k].get() : body, written, seen);
    }
    return std::find(written.begin(), written.end(), counter) == written.end() ? counter : nullptr;
}

bool KeptFlow::Break() {
    if (keptLoops_.empty() || state_.loops.empty() || state_.loops.back().unrolled) {
        return false;
    }
    // What the iteration changed goes to the loop's fixed temporaries before it is left.
    WriteBack(keptLoops_.back());
    builder_.EmitEffect(kBreak, {});
    state_.loops.back().broken = builder_.Literal(types_.Scalar(Base::kBool), 1); // nothing after it runs
    return true;
}

bool KeptFlow::KeepConditionLoop(const Stmt& s) {
    // As Microsoft's compiler keeps a loop it cannot count: at most 255 rounds, left where the condition
    // fails.
    const int registerIndex = cx_.constants->IntegerLiteralRegister(kMaxLoopCount);
    if (registerIndex < 0) {
        return false;
    }
    EmitKeptLoop(s, registerIndex, true, nullptr, std::nullopt);
    return true;
}

void KeptFlow::EmitKeptLoop(const Stmt& s, int registerIndex, bool testCondition, const VarDecl* counter,
                            std::optional<std::pair<int, int>> range) {
    std::vector<const VarDecl*> written;
    std::set<const FunctionDecl*> seen;
    Written(s.then.get(), written, seen);
    Written(s.step.get(), written, seen);
    Written(s.expr.get(), written, seen);
    const std::map<const VarDecl*, Value> entry = state_.variables;
    const bool returns = Jumps(s.then.get(), true);
    keptLoops_.push_back(Carry(written, returns));
    ir::Operand count;
    count.file = ir::File::kConstInt;
    count.index = registerIndex;
    builder_.At(s.where);
    builder_.EmitEffect(kRep, {count});
    const auto computed = builder_.Computed();
    LoopState loop;
    loop.broken = builder_.Literal(types_.Scalar(Base::kBool), 0);
    loop.continued = loop.broken;
    state_.loops.push_back(loop);
    if (testCondition && s.expr && s.kind != StmtKind::kDo) {
        LeaveUnless(cx_.Evaluate(*s.expr));
    }
    // The counter, which the body leaves alone, takes the loop's whole numbers there.
    std::optional<std::pair<int, int>> counterLane;
    if (counter != nullptr && range) {
        const Value& held = state_.variables[counter];
        const Component& c = held.components[0];
        if (held.Size() == 1 && c.kind == Component::Kind::kRegister && c.file == ir::File::kTemp &&
            c.relative < 0 && !c.negate && !c.absolute) {
            counterLane = {c.index, c.lane};
            cx_.counterRanges[*counterLane] = *range;
        }
    }
    cx_.Execute(*s.then);
    if (counterLane) {
        cx_.counterRanges.erase(*counterLane);
    }
    if (returns) {
        LeaveIfReturned();
    }
    if (s.step) {
        cx_.Evaluate(*s.step);
    }
    if (testCondition && s.expr && s.kind == StmtKind::kDo) {
        LeaveUnless(cx_.Evaluate(*s.expr));
    }
    state_.loops.pop_back();
    WriteBack(keptLoops_.back());
    builder_.EmitEffect(kEndRep, {});
    builder_.Forget(computed);
    Reload(keptLoops_.back(), true);
    Observe(keptLoops_.back(), entry);
    keptLoops_.pop_back();
}

void KeptFlow::LeaveIfReturned() {
    // The iteration has returned where the frame is done: the loop is left there, its value carried out.
    // The rest of the iteration runs only where it has not.
    FrameState& frame = state_.frames.back();
    const auto known = KnownBoolean(frame.done);
    if (known && !*known) {
        return;
    }
    if (known) {
        Break();
    } else {
        unsigned control = 0;
        ir::Operand left, right;
        ConditionOperands(frame.done, control, left, right);
        WriteBack(keptLoops_.back());
        Reload(keptLoops_.back());
        builder_.EmitEffect(kBreakC, {left, right}, control);
    }
    state_.frames.back().done = builder_.Literal(types_.Scalar(Base::kBool), 0);
}

Value& KeptFlow::Slot(const Carried& c) {
    if (c.variable != nullptr) {
        return state_.variables[c.variable];
    }
    FrameState& frame = state_.frames[static_cast<std::size_t>(c.frame)];
    return c.returned ? frame.returned : frame.done;
}

void KeptFlow::Observe(const std::vector<Carried>& carried, const std::map<const VarDecl*, Value>& entry) {
    // The block's variables now live in its temporaries: a loop being unrolled around it sees them there.
    for (const Carried& c : carried) {
        const auto was = entry.find(c.variable);
        const Value& now = state_.variables[c.variable];
        cx_.variables->Observe(c.variable, was != entry.end() ? was->second : now, now);
    }
}

void KeptFlow::LeaveUnless(const Value& condition) {
    if (const auto known = KnownBoolean(condition)) {
        if (!*known) {
            Break();
        }
        return;
    }
    // break_comp on the opposite comparison; the carried values are in place at the loop's top or end.
    unsigned control = 0;
    ir::Operand left, right;
    ConditionOperands(select_.Not(condition), control, left, right);
    WriteBack(keptLoops_.back());
    Reload(keptLoops_.back());
    builder_.EmitEffect(kBreakC, {left, right}, control);
}

void KeptFlow::ConditionOperands(const Value& condition, unsigned& control, ir::Operand& left,
                                 ir::Operand& right) {
    if (condition.comparison && condition.comparison->left.Size() == 1 &&
        condition.comparison->right.Size() == 1 && ComparisonControl(condition.comparison->op) != 0) {
        control = ComparisonControl(condition.comparison->op);
        left = builder_.Use(condition.comparison->left.components);
        right = builder_.Use(condition.comparison->right.components);
        return;
    }
    const Value flag = select_.Materialise(condition);
    control = kNe;
    left = builder_.Use({flag.components[0]});
    right = builder_.Use({Component::Literal(0)});
}

std::vector<KeptFlow::Carried> KeptFlow::Carry(const std::vector<const VarDecl*>& variables, bool returns) {
    std::vector<Carried> slots;
    for (const VarDecl* v : variables) {
        const bool already =
            std::any_of(slots.begin(), slots.end(), [&](const Carried& c) { return c.variable == v; });
        if (state_.variables.count(v) != 0 && !already) {
            slots.push_back({v, -1, false, {}});
        }
    }
    if (returns) {
        // Whether the function returned, and what: set before the loop is left by the return.
        const int frame = static_cast<int>(state_.frames.size()) - 1;
        slots.push_back({nullptr, frame, false, {}});
        slots.push_back({nullptr, frame, true, {}});
    }
    std::vector<Carried> carried;
    for (Carried& c : slots) {
        const Value value = convert_.Concrete(Slot(c));
        std::vector<Component> components;
        Flatten(value, components);
        if (components.empty()) {
            continue; // a sampler, a void function's value: nothing in registers
        }
        for (std::size_t first = 0; first < components.size(); first += 4) {
            const int temporary = builder_.NewTemporary();
            c.temporaries.push_back(temporary);
            std::vector<Component> part;
            unsigned mask = 0;
            for (std::size_t k = first; k < components.size() && k < first + 4; ++k) {
                part.push_back(components[k].IsUndefined() ? Component::Literal(0) : components[k]);
                mask |= 1u << (k - first);
            }
            builder_.EmitInto(temporary, mask, kMov, {builder_.Use(part)});
        }
        carried.push_back(std::move(c));
    }
    Reload(carried);
    return carried;
}

void KeptFlow::WriteBack(const std::vector<Carried>& carried) {
    struct Move {
        int temporary;
        unsigned mask;
        std::vector<Component> components;
    };
    std::set<int> fixed;
    for (const Carried& c : carried) {
        fixed.insert(c.temporaries.begin(), c.temporaries.end());
    }
    std::vector<Move> moves;
    for (const Carried& c : carried) {
        // Whether the function returned is false in the loop but where a return sets it: the register
        // holds false until the loop is left by the return.
        if (c.variable == nullptr && !c.returned && IsLiteral(Slot(c), 0)) {
            continue;
        }
        std::vector<Component> components;
        Flatten(convert_.Concrete(Slot(c)), components);
        for (std::size_t t = 0; t < c.temporaries.size(); ++t) {
            Move m{c.temporaries[t], 0, {}};
            for (std::size_t k = 4 * t; k < components.size() && k < 4 * t + 4; ++k) {
                const Component& x = components[k];
                const bool same = x.kind == Component::Kind::kRegister && x.file == ir::File::kTemp &&
                                  x.index == m.temporary && x.lane == k - 4 * t && !x.negate && !x.absolute &&
                                  x.relative < 0;
                if (!same && !x.IsUndefined()) {
                    m.mask |= 1u << (k - 4 * t);
                }
                m.components.push_back(x.IsUndefined() ? Component::Literal(0) : x);
            }
            if (m.mask != 0) {
                moves.push_back(std::move(m));
            }
        }
    }
    // A new value that reads another fixed temporary is copied first, so that no write-back reads what an
    // earlier one has overwritten.
    for (Move& m : moves) {
        const bool crosses = std::any_of(m.components.begin(), m.components.end(), [&](const Component& x) {
            return x.kind == Component::Kind::kRegister && x.file == ir::File::kTemp &&
                   x.index != m.temporary && fixed.count(x.index) != 0;
        });
        if (crosses && moves.size() > 1) {
            const int copy = builder_.NewTemporary();
            builder_.EmitInto(copy, 0xF, kMov, {builder_.Use(m.components)});
            for (std::size_t k = 0; k < m.components.size(); ++k) {
                m.components[k] = Component::Register(ir::File::kTemp, copy, static_cast<int>(k));
            }
        }
    }
    for (const Move& m : moves) {
        builder_.EmitInto(m.temporary, m.mask, kMov, {builder_.Use(m.components)});
    }
}

void KeptFlow::Reload(const std::vector<Carried>& carried, bool leaving) {
    for (const Carried& c : carried) {
        for (int temporary : c.temporaries) {
            builder_.Unrelate(temporary);
        }
        if (c.variable == nullptr && !c.returned && !leaving) {
            continue; // inside the loop the function has not returned
        }
        Value& value = Slot(c);
        std::vector<Component> components;
        Flatten(convert_.Concrete(value), components);
        for (std::size_t k = 0; k < components.size(); ++k) {
            components[k] =
                Component::Register(ir::File::kTemp, c.temporaries[k / 4], static_cast<int>(k % 4));
        }
        std::size_t at = 0;
        value = FromComponents(value.type, components, at);
    }
}

} // namespace vorask::hlsl
