/*
 * Lowers statements one at a time, handing branches, loops and returns to the context's helpers.
 * Jumps that are not kept as real flow become conditions: break and continue add to flags in the
 * innermost LoopState, and Execute asks cx_.Reached() before each statement whether it can still
 * run. Kill applies that same condition, joined with the enclosing path, to a discard.
 */
#include "tools/hlsl/StatementLowering.h"

#include "tools/hlsl/BranchFlattening.h"
#include "tools/hlsl/ExpressionLowering.h"
#include "tools/hlsl/Inlining.h"
#include "tools/hlsl/KeptFlow.h"
#include "tools/hlsl/LoopUnrolling.h"

namespace vorask::hlsl {

using namespace shader;

StatementLowering::StatementLowering(LoweringContext& context)
    : cx_(context), builder_(context.builder), select_(context.select), convert_(context.convert),
      types_(context.types), version_(context.version), state_(context.state) {}

void StatementLowering::Execute(const Stmt& s) {
    if (cx_.failed) {
        return;
    }
    // Code after a return, break or continue that is certain is not reached.
    if (const auto alive = KnownBoolean(cx_.Reached()); alive && !*alive) {
        return;
    }
    builder_.At(s.where);
    switch (s.kind) {
    case StmtKind::kBlock:
        for (const auto& child : s.body) {
            Execute(*child);
        }
        break;
    case StmtKind::kDecl:
        for (const auto& decl : s.decls) {
            Declare(*decl);
        }
        break;
    case StmtKind::kExpr:
        cx_.Evaluate(*s.expr);
        break;
    case StmtKind::kIf:
        cx_.branches->Execute(s);
        break;
    case StmtKind::kFor:
    case StmtKind::kWhile:
    case StmtKind::kDo:
        cx_.loops->Execute(s);
        break;
    case StmtKind::kBreak: {
        // When Break() reports the jump handled, no flag is needed. Otherwise the flag is widened
        // by Or, so an earlier conditional break is kept.
        if (cx_.kept->Break()) {
            break;
        }
        LoopState& l = state_.loops.back();
        l.broken = select_.Or(l.broken, cx_.Reached());
        break;
    }
    case StmtKind::kContinue: {
        LoopState& l = state_.loops.back();
        l.continued = select_.Or(l.continued, cx_.Reached());
        break;
    }
    case StmtKind::kReturn:
        cx_.inlining->Return(s);
        break;
    case StmtKind::kDiscard:
        if (version_.IsVertex()) {
            cx_.Fail(s.where, Diag::kDiscardOnlyInPixel);
            break;
        }
        // texkill discards on a negative lane, so -1 always kills once its condition holds.
        Kill(builder_.Literal(types_.Scalar(Base::kFloat), -1));
        break;
    case StmtKind::kEmpty:
        break;
    }
}

// Runs each time the declaration is executed and overwrites the previous value. Without an
// initializer a static starts at zero and other variables start undefined.
void StatementLowering::Declare(const VarDecl& variable) {
    if (variable.initializer) {
        state_.variables[&variable] = cx_.expressions->Initializer(variable);
        return;
    }
    if ((variable.storage & kStatic) != 0) {
        state_.variables[&variable] = convert_.Zero(variable.type);
        return;
    }
    state_.variables[&variable] = Undefined(variable.type);
}

void StatementLowering::Kill(const Value& x) {
    Value condition = cx_.Reached();
    for (const Value& p : cx_.path) {
        condition = select_.And(condition, p);
    }
    // Known false emits nothing, known true tests x directly, and otherwise 0 is selected when the
    // condition fails.
    const auto known = KnownBoolean(condition);
    if (known && !*known) {
        return;
    }
    const Type* float1 = types_.Scalar(Base::kFloat);
    const Value value = known ? convert_.Concrete(x)
                              : select_.Select(condition, convert_.Concrete(x), builder_.Literal(float1, 0));
    // texkill tests four lanes: those the value lacks are 0, which kills nothing.
    std::vector<Component> lanes = value.components;
    lanes.resize(4, Component::Literal(0));
    // A scalar is spread over the four lanes, while a float2 becomes (x, y, 0, 0).
    const auto gathered = builder_.Gather(value.Size() == 1 ? Spread(value, 4) : lanes);
    ir::Operand o;
    o.file = ir::File::kTemp;
    // The operand names one register, so Gather must have put the lanes together in a single
    // temporary.
    o.index = gathered[0].index;
    builder_.EmitEffect(kTexKill, {o});
}

} // namespace vorask::hlsl
