/*
 * Holds the state the passes share and answers whether the code being evaluated is reached.
 * Reached folds the flags of the open frames and loops into one condition, and Guarded uses it to
 * choose between a new value and the old one; Evaluate and Execute hand work to the passes, whose
 * pointers must be set first.
 */
#include "tools/hlsl/LoweringContext.h"

#include "tools/hlsl/ExpressionLowering.h"
#include "tools/hlsl/StatementLowering.h"

namespace vorask::hlsl {

LoweringContext::LoweringContext(Diagnostics& diagnostics, TypeContext& types, shader::Version version)
    : diagnostics(diagnostics), types(types), version(version), builder(version, types, diagnostics),
      select(builder), convert(builder, select) {}

void LoweringContext::Fail(SourceLocation where, Diag id,
                           std::initializer_list<DiagnosticArgument> arguments) {
    if (!failed) {
        diagnostics.Report(where, id, arguments);
    }
    failed = true;
}

Value LoweringContext::Reached() {
    Value alive = builder.Literal(types.Scalar(Base::kBool), 1);
    for (const FrameState& f : state.frames) {
        // A frame whose done is a literal false leaves alive a literal, provided the selector
        // folds literals.
        alive = select.And(alive, select.Not(f.done));
    }
    for (const LoopState& l : state.loops) {
        alive = select.And(alive, select.Not(select.Or(l.broken, l.continued)));
    }
    return alive;
}

Value LoweringContext::Guarded(const Value& fresh, const Value& old) {
    const Value alive = Reached();
    // A known condition needs no select: the chosen value is returned as it stands, and Concrete
    // is applied just when both values must meet in one.
    if (const auto known = KnownBoolean(alive)) {
        return *known ? fresh : old;
    }
    return select.Select(alive, convert.Concrete(fresh), convert.Concrete(old));
}

Value LoweringContext::Evaluate(const Expr& expression) {
    return expressions->Evaluate(expression);
}

void LoweringContext::Execute(const Stmt& statement) {
    statements->Execute(statement);
}

} // namespace vorask::hlsl
