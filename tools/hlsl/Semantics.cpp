/*
 * Checks a parsed shader and annotates its tree in place: expressions get their types, names their
 * declarations, calls their functions, and implicit conversions become nodes of their own. Check
 * drives it all, entering globals first, then functions, then walking each body through
 * CheckFunction, CheckStatement and CheckExpression, and finally examining the entry point. The
 * scope stack, the current function and the loop count carry the walk's context, and the calls
 * recorded on the way feed CheckRecursion. A failed expression takes the error type, which later
 * checks pass along quietly so that one mistake does not set off a string of reports.
 */
#include "tools/hlsl/Semantics.h"

#include "tools/hlsl/Intrinsics.h"
#include "tools/hlsl/TypeRules.h"

#include <algorithm>
#include <functional>
#include <set>

namespace vorask::hlsl {

namespace {

// The deepest chain of calls, each inlined into its caller.
constexpr std::size_t kMaxCallDepth = 128;

ExprPtr Wrap(ExprPtr inner, ExprKind kind, const Type* type) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    // The location must be read before inner is moved into the operands below, which leaves it
    // null.
    e->where = inner->where;
    e->type = type;
    e->operands.push_back(std::move(inner));
    return e;
}

} // namespace

Semantics::Semantics(Diagnostics& diagnostics, TypeContext& types, shader::Version target)
    : diagnostics_(diagnostics), types_(types), target_(target), intrinsics_(*this, diagnostics, types) {}

// Searches from the innermost scope outward and the globals last, so an inner declaration hides an
// outer one. Nothing is reported on a miss; that is left to the caller.
VarDecl* Semantics::Lookup(const std::string& name) {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
        if (auto found = scope->find(name); found != scope->end()) {
            return found->second;
        }
    }
    if (auto found = globals_.find(name); found != globals_.end()) {
        return found->second;
    }
    return nullptr;
}

void Semantics::Declare(VarDecl& variable) {
    // The register binding for the target: one for its profile or stage (register(ps_2_0, c1),
    // register(ps, c1)) before one for every target, the last of each written.
    const RegisterBinding* general = nullptr;
    // A specific binding wins wherever it stands in the list: for a pixel target, register(ps, c1)
    // followed by register(c5) still gives c1. A binding for another target is skipped, and if
    // none applies variable.binding keeps what it had.
    const RegisterBinding* specific = nullptr;
    const std::string profile = target_.Name();
    const std::string stage = target_.IsVertex() ? "vs" : "ps";
    for (const RegisterBinding& b : variable.bindings) {
        if (b.target.empty()) {
            general = &b;
        } else if (b.target == profile || b.target == stage) {
            specific = &b;
        }
    }
    if (specific != nullptr || general != nullptr) {
        variable.binding = specific != nullptr ? *specific : *general;
    }
    // Only names in the same scope collide. With no scope open, as while Check enters the globals,
    // the name goes to the global table. The tables hold plain pointers, so the declarations must
    // outlive them, and a redefinition leaves the first one in place.
    auto& scope = scopes_.empty() ? globals_ : scopes_.back();
    if (scope.contains(variable.name)) {
        diagnostics_.Report(variable.where, Diag::kRedefinition, {variable.name});
        return;
    }
    scope[variable.name] = &variable;
}

// Returns null only when no function of the entry's name has a body. After other errors it still
// returns the entry, so a caller must consult the diagnostics and not the pointer alone.
FunctionDecl* Semantics::Check(TranslationUnit& unit, const std::string& entry) {
    for (auto& global : unit.globals) {
        // A global is a constant the application sets unless it is static.
        if ((global->storage & kStatic) == 0) {
            global->storage |= kUniform;
            // Arrays are peeled down to their element type, so an array of half arrays is caught
            // like a single half.
            const Type* base = global->type;
            while (base->shape == Type::Shape::kArray) {
                base = base->element;
            }
            if (!target_.IsVertex() && base->base == Base::kHalf) {
                diagnostics_.Report(global->where, Diag::kHalfGlobal, {global->name, target_.Name()});
            }
        }
        // The initializer is checked before the name is declared, so a global cannot refer to
        // itself. The unit's functions are entered only after this loop, so an initializer here
        // cannot call them either.
        CheckInitializer(*global);
        Declare(*global);
    }
    // Functions: definitions and prototypes; a second definition of one signature is a redefinition.
    for (auto& function : unit.functions) {
        // Signatures match on parameter count and types. Types are compared by pointer here and
        // throughout, which relies on the TypeContext giving one object for each type.
        bool defined = false;
        const auto range = functions_.equal_range(function->name);
        for (auto it = range.first; it != range.second; ++it) {
            FunctionDecl* other = it->second;
            if (other->parameters.size() != function->parameters.size()) {
                continue;
            }
            bool same = true;
            for (std::size_t k = 0; k < other->parameters.size(); ++k) {
                same = same && other->parameters[k]->type == function->parameters[k]->type;
            }
            if (!same) {
                continue;
            }
            if (other->body && function->body) {
                diagnostics_.Report(function->where, Diag::kRedefinition, {function->name});
                defined = true;
            } else if (function->body) {
                // A call may resolve to the prototype, which came first; this link is how
                // CheckCall reaches the body from there.
                other->definition = function.get();
                defined = true;
            } else {
                // A prototype after the definition points back at it. After another prototype it
                // copies a link that may still be null, and is then left out of the table, so the
                // earlier prototype stands for both.
                function->definition = other->body ? other : other->definition;
                defined = true;
            }
        }
        // Definitions are entered even when a prototype matched, so both can sit in one overload
        // set. They cost the same in CheckCall, and either leads to the same body.
        if (!defined || function->body) {
            functions_.emplace(function->name, function.get());
        }
    }
    // Bodies are walked only once every function is entered, so a body may call one defined
    // further down without a prototype.
    for (auto& function : unit.functions) {
        if (function->body) {
            CheckFunction(*function);
        }
    }
    // An effect's compiles name functions of the file.
    for (const EffectCompile& compile : unit.compiles) {
        if (functions_.count(compile.function) == 0) {
            diagnostics_.Report(compile.where, Diag::kUndeclaredIdentifier, {compile.function});
        }
    }
    FunctionDecl* main = nullptr;
    const auto range = functions_.equal_range(entry);
    // Prototypes are passed over. With several overloads defined under the entry's name, the last
    // one in the range is taken.
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->body) {
            main = it->second;
        }
    }
    if (main == nullptr) {
        diagnostics_.Report({}, Diag::kEntryPointNotFound, {entry});
        return nullptr;
    }
    // The checks below need complete types and a complete call graph, which a program with errors
    // may not have.
    if (diagnostics_.HasErrors()) {
        return main;
    }
    CheckRecursion(main);
    // The entry point's signature: every value in or out names its semantic.
    const std::function<bool(const Type*)> membersHaveSemantics = [&](const Type* type) {
        // Anything but a struct has no members to carry a semantic and counts only by its own. In
        // a struct, each field needs a semantic or must be a struct that passes the same test, so
        // one bare float nested two levels down fails the whole.
        if (type->shape != Type::Shape::kStruct) {
            return false;
        }
        for (const Field& field : type->structure->fields) {
            if (field.semantic.empty() && !membersHaveSemantics(field.type)) {
                return false;
            }
        }
        return true;
    };
    for (auto& parameter : main->parameters) {
        if ((parameter->storage & kUniform) != 0 || !parameter->semantic.empty() ||
            membersHaveSemantics(parameter->type)) {
            continue;
        }
        // An inout parameter has both flags and is reported as an input; only a pure out is
        // reported as an output.
        const bool output = (parameter->storage & kOut) != 0 && (parameter->storage & kIn) == 0;
        diagnostics_.Report(parameter->where,
                            output ? Diag::kOutputMissingSemantics : Diag::kInputMissingSemantics,
                            {main->name, parameter->name});
    }
    if (main->returnType != types_.Void() && main->returnSemantic.empty() &&
        !membersHaveSemantics(main->returnType)) {
        diagnostics_.Report(main->where, Diag::kReturnMissingSemantics, {main->name});
    }
    return main;
}

// Walks the call graph depth first from the entry. The path holds the chain now being followed,
// and done the functions whose callees have all been walked. The first failure returns false
// through every level, so at most one error is reported, and functions the entry cannot reach are
// not examined.
void Semantics::CheckRecursion(FunctionDecl* entry) {
    std::set<FunctionDecl*> done;
    std::vector<FunctionDecl*> path;
    std::function<bool(FunctionDecl*)> visit = [&](FunctionDecl* f) {
        if (std::find(path.begin(), path.end(), f) != path.end()) {
            diagnostics_.Report(f->where, Diag::kRecursion, {f->name});
            return false;
        }
        // Without this, a helper shared by many callers would be walked again for each, which
        // grows exponentially when such helpers are stacked.
        if (done.contains(f)) {
            return true;
        }
        // The entry counts as the first link: with 128 functions on the path, the 129th is
        // refused.
        if (path.size() >= kMaxCallDepth) {
            // Calls are inlined one inside another: the chain is bounded as the parser bounds nesting.
            diagnostics_.Report(f->where, Diag::kNestingTooDeep, {"calls", std::to_string(kMaxCallDepth)});
            return false;
        }
        path.push_back(f);
        // Looking up a callee that calls nothing inserts an empty list while this loop still
        // refers to another one, so the container must keep references to its elements valid on
        // insertion.
        for (FunctionDecl* callee : calls_[f]) {
            if (!visit(callee)) {
                return false;
            }
        }
        path.pop_back();
        done.insert(f);
        return true;
    };
    visit(entry);
}

// Tells whether control cannot run past the statement, judged by its form and not by the values of
// conditions. An if needs both branches to return, since without an else there is a way around it.
// A for or while is never enough, as its body may not run at all, whereas the body of a do runs at
// least once.
bool Semantics::Returns(const Stmt& s) const {
    switch (s.kind) {
    case StmtKind::kReturn:
        return true;
    case StmtKind::kBlock:
        return std::any_of(s.body.begin(), s.body.end(),
                           [&](const StmtPtr& inner) { return inner && Returns(*inner); });
    case StmtKind::kIf:
        return s.then && s.otherwise && Returns(*s.then) && Returns(*s.otherwise);
    case StmtKind::kDo:
        return s.then && Returns(*s.then);
    default:
        return false;
    }
}

void Semantics::CheckFunction(FunctionDecl& function) {
    // Return statements read the expected type from here, and CheckCall records its calls under
    // this function, so it must be set before anything in the function is checked.
    function_ = &function;
    scopes_.emplace_back();
    for (auto& parameter : function.parameters) {
        // A default value is checked before its own parameter is declared, so it can name globals
        // and earlier parameters but not itself.
        if (parameter->initializer && !CheckExpression(parameter->initializer)->IsError()) {
            Convert(parameter->initializer, parameter->type);
        }
        Declare(*parameter);
    }
    // A body that is a block opens a further scope inside the parameters' one, so a local there
    // may reuse a parameter's name and hide it.
    CheckStatement(*function.body);
    scopes_.pop_back();
    // Where a path may end without a return, the lowering decides with the arguments known (X3507 where
    // such a path is reached).
    function.returnsOnEveryPath = function.returnType == types_.Void() || Returns(*function.body);
    function_ = nullptr;
}

// Must run before Declare on the same variable, so that the variable's own name is not yet visible
// in its initializer.
void Semantics::CheckInitializer(VarDecl& variable) {
    if (!variable.initializer) {
        return;
    }
    // The initializer of a sampler or texture is dropped unchecked, and nothing after this finds
    // one on the variable.
    if (variable.type->IsSampler() || variable.type->base == Base::kTexture) {
        variable.initializer.reset();
        return;
    }
    if (variable.initializer->kind != ExprKind::kInitList) {
        if (!CheckExpression(variable.initializer)->IsError()) {
            // Passing the variable's location puts a failed conversion at the declaration; a
            // truncation warning still points at the expression.
            Convert(variable.initializer, variable.type, false, variable.where);
        }
        return;
    }
    // A list of values fills the variable's components in order, through nested lists.
    std::vector<ExprPtr*> leaves;
    // Collects the addresses of the owning pointers, not the nodes, because CheckExpression takes
    // the owner. They stay valid since the operand lists do not grow meanwhile.
    std::function<void(ExprPtr&)> gather = [&](ExprPtr& e) {
        if (e->kind == ExprKind::kInitList) {
            for (auto& operand : e->operands) {
                gather(operand);
            }
        } else {
            leaves.push_back(&e);
        }
    };
    gather(variable.initializer);
    int count = 0;
    for (ExprPtr* leaf : leaves) {
        const Type* type = CheckExpression(*leaf);
        if (type->IsError()) {
            return;
        }
        // Components are counted, not entries: float4 v = {float2(1, 2), 3, 4} gives 2 + 1 + 1 =
        // 4, which matches.
        count += ComponentCount(type);
    }
    const int wanted = ComponentCount(variable.type);
    if (count != wanted) {
        diagnostics_.Report(variable.initializer->where, Diag::kInitializerMismatch,
                            {count, TypeName(variable.type), wanted});
    }
    // The list is typed here directly, since CheckExpression rejects a list wherever it meets one.
    // Its leaves keep their own types, with no conversion nodes added.
    variable.initializer->type = variable.type;
}

void Semantics::CheckStatement(Stmt& s) {
    switch (s.kind) {
    case StmtKind::kBlock:
        scopes_.emplace_back();
        for (auto& inner : s.body) {
            CheckStatement(*inner);
        }
        scopes_.pop_back();
        return;
    case StmtKind::kDecl:
        for (auto& variable : s.decls) {
            // Variables are checked and declared one at a time: in float a = 1, b = a; the second
            // sees the first, while float a = a; looks for an outer a.
            CheckInitializer(*variable);
            Declare(*variable);
        }
        return;
    case StmtKind::kExpr:
        if (s.expr) {
            CheckExpression(s.expr);
        }
        return;
    case StmtKind::kIf: {
        const Type* type = CheckExpression(s.expr);
        if (!type->IsError()) {
            Convert(s.expr, types_.Scalar(Base::kBool));
        }
        // A branch is a scope of its own, a declaration standing alone as one too: what it declares is
        // not seen after it.
        scopes_.emplace_back();
        CheckStatement(*s.then);
        scopes_.pop_back();
        if (s.otherwise) {
            scopes_.emplace_back();
            CheckStatement(*s.otherwise);
            scopes_.pop_back();
        }
        return;
    }
    case StmtKind::kFor:
        // The scope opens before the init statement, so the loop variable is visible to the
        // condition, the step and the body, and gone after the loop.
        scopes_.emplace_back();
        if (s.init) {
            CheckStatement(*s.init);
        }
        if (s.expr && !CheckExpression(s.expr)->IsError()) {
            Convert(s.expr, types_.Scalar(Base::kBool));
        }
        if (s.step) {
            CheckExpression(s.step);
        }
        // The count covers only the body and goes up and down in pairs, so nested loops work and a
        // break after the inner loop still belongs to the outer one.
        ++loops_;
        CheckStatement(*s.then);
        --loops_;
        scopes_.pop_back();
        return;
    case StmtKind::kWhile:
    case StmtKind::kDo:
        // The condition is checked outside the body's scope, for do as well, so a variable
        // declared in the body is not visible in the condition that follows it.
        if (!CheckExpression(s.expr)->IsError()) {
            Convert(s.expr, types_.Scalar(Base::kBool));
        }
        ++loops_;
        scopes_.emplace_back();
        CheckStatement(*s.then);
        scopes_.pop_back();
        --loops_;
        return;
    case StmtKind::kBreak:
    case StmtKind::kContinue:
        if (loops_ == 0) {
            diagnostics_.Report(s.where, Diag::kOutsideLoop,
                                {s.kind == StmtKind::kBreak ? "break" : "continue"});
        }
        return;
    case StmtKind::kReturn:
        if (function_->returnType == types_.Void()) {
            // The returned expression is not examined once this is reported, so mistakes inside it
            // stay unreported.
            if (s.expr) {
                diagnostics_.Report(s.where, Diag::kVoidReturnsValue, {function_->name});
            }
            return;
        }
        if (!s.expr) {
            diagnostics_.Report(s.where, Diag::kMustReturnValue, {function_->name});
            return;
        }
        if (!CheckExpression(s.expr)->IsError()) {
            Convert(s.expr, function_->returnType);
        }
        return;
    case StmtKind::kDiscard:
        if (target_.IsVertex()) {
            diagnostics_.Report(s.where, Diag::kDiscardInVertexShader);
        }
        return;
    case StmtKind::kEmpty:
        return;
    }
}

// Gives e the type wanted by replacing it with a conversion node that owns the old expression.
// True means e now has that type or needed no change. An operand wrapped this way is no longer an
// lvalue, so RequireLvalue must come before it.
bool Semantics::Convert(ExprPtr& e, const Type* to, bool explicitly, SourceLocation where) {
    const Type* from = e->type;
    if (from == to || to == nullptr) {
        return true;
    }
    // Fails without a report, because whatever produced the error type has already made one.
    if (from->IsError() || to->IsError()) {
        return false;
    }
    if (!Convertible(from, to, explicitly)) {
        diagnostics_.Report(where.Known() ? where : e->where,
                            explicitly ? Diag::kCannotConvert : Diag::kCannotImplicitlyConvert,
                            {TypeName(from), TypeName(to)});
        // The failed expression is marked as an error, so that checks reading its type afterwards
        // stay quiet.
        e->type = types_.Error();
        return false;
    }
    // float4 to float3 warns, as 4 components become 3. A scalar spread over a vector loses
    // nothing, and an explicit cast has asked for the loss.
    if (!explicitly && from->IsNumeric() && to->IsNumeric() && !from->IsScalar() &&
        to->Components() < from->Components()) {
        diagnostics_.Report(e->where, Diag::kImplicitTruncation);
    }
    e = Wrap(std::move(e), ExprKind::kConvert, to);
    return true;
}

// Finds the type two operands meet in, without converting either; callers do that with Convert.
// The expression passed in serves only to place reports, and warn silences the truncation warnings
// but not a type mismatch.
const Type* Semantics::ArithmeticType(const Type* a, const Type* b, const Expr& at, bool warn) {
    if (a->IsError() || b->IsError()) {
        return types_.Error();
    }
    if (!a->IsNumeric() || !b->IsNumeric()) {
        diagnostics_.Report(at.where, Diag::kTypeMismatch, {TypeName(a), TypeName(b)});
        return types_.Error();
    }
    Base base = HigherBase(a->base, b->base);
    // Arithmetic on two booleans is done in int, so true + true has somewhere to put 2.
    if (base == Base::kBool) {
        base = Base::kInt;
    }
    // A scalar takes the other side's shape and only the base is settled between them: a float
    // with an int3 works as three components.
    if (a->IsScalar()) {
        return types_.WithBase(b, base);
    }
    if (b->IsScalar()) {
        return types_.WithBase(a, base);
    }
    if (a->IsVector() && b->IsVector()) {
        if (a->columns != b->columns && warn) {
            diagnostics_.Report(at.where, Diag::kImplicitTruncation);
        }
        // The shorter length wins: float4 + float3 has 3 components, with a warning if asked for.
        return types_.Vector(base, std::min(a->columns, b->columns));
    }
    if (a->IsMatrix() && b->IsMatrix()) {
        if ((a->rows != b->rows || a->columns != b->columns) && warn) {
            diagnostics_.Report(at.where, Diag::kImplicitTruncation);
        }
        // Rows and columns are cut separately, so a 4x3 with a 3x4 meets in a 3x3, smaller than
        // either.
        return types_.Matrix(base, std::min(a->rows, b->rows), std::min(a->columns, b->columns));
    }
    // A vector with a matrix of one row or column works as two vectors; of as many components, as two
    // matrices.
    const Type* matrix = a->IsMatrix() ? a : b;
    const Type* vector = a->IsMatrix() ? b : a;
    // A 1x3 matrix with a float4 works as vectors of min(4, 3) = 3 components. A 2x2 with a float4
    // has 4 components on each side and becomes a 2x2, while a 3x3 with a float3 is a mismatch, 9
    // against 3.
    if (matrix->rows == 1 || matrix->columns == 1) {
        return types_.Vector(base, std::min(vector->columns, matrix->Components()));
    }
    if (matrix->Components() == vector->columns) {
        return types_.WithBase(matrix, base);
    }
    diagnostics_.Report(at.where, Diag::kTypeMismatch, {TypeName(a), TypeName(b)});
    return types_.Error();
}

// Follows members and indexes down to the name underneath, which decides. The reason is written
// only where one is found here, so the caller must set it beforehand, as RequireLvalue does.
bool Semantics::IsLvalue(const Expr& e, Diag& why) const {
    switch (e.kind) {
    case ExprKind::kName:
        if (e.variable == nullptr) {
            return false;
        }
        // A global that is not static is set by the application and read-only to the shader, the
        // same as a const; a uniform parameter is refused just below on the same ground.
        if ((e.variable->storage & kConst) != 0 ||
            (e.variable->global && (e.variable->storage & kStatic) == 0)) {
            why = Diag::kLvalueConst;
            return false;
        }
        if (e.variable->parameter && (e.variable->storage & kUniform) != 0) {
            why = Diag::kLvalueConst;
            return false;
        }
        return true;
    case ExprKind::kMember:
        if (e.swizzleSize > 0) {
            // A component named twice would receive two values, so v.xy can be written and v.xx
            // cannot. A struct field has no swizzle and skips this.
            for (int i = 0; i < e.swizzleSize; ++i) {
                for (int j = 0; j < i; ++j) {
                    if (e.swizzle[static_cast<std::size_t>(i)] == e.swizzle[static_cast<std::size_t>(j)]) {
                        why = Diag::kLvalueConst;
                        return false;
                    }
                }
            }
        }
        return IsLvalue(*e.operands[0], why);
    case ExprKind::kIndex:
        return IsLvalue(*e.operands[0], why);
    default:
        why = Diag::kLvalueRequired;
        return false;
    }
}

void Semantics::RequireLvalue(const Expr& e) {
    Diag why = Diag::kLvalueRequired;
    // An operand of error type is passed over, since its failure was reported when it was checked.
    if (!e.type->IsError() && !IsLvalue(e, why)) {
        diagnostics_.Report(e.where, why);
    }
}

const Type* Semantics::CheckExpression(ExprPtr& ep) {
    Expr& e = *ep;
    const auto result = [&](const Type* type) {
        e.type = type;
        return type;
    };
    switch (e.kind) {
    case ExprKind::kLiteral:
        return result(types_.Scalar(e.literalBase));
    case ExprKind::kName: {
        VarDecl* variable = Lookup(e.name);
        if (variable == nullptr) {
            diagnostics_.Report(e.where, Diag::kUndeclaredIdentifier, {e.name});
            return result(types_.Error());
        }
        e.variable = variable;
        return result(variable->type);
    }
    case ExprKind::kUnary: {
        const Type* type = CheckExpression(e.operands[0]);
        if (type->IsError()) {
            return result(type);
        }
        if (e.op == Operator::kBitNot) {
            diagnostics_.Report(e.where, Diag::kBitwiseOnLegacy);
            return result(types_.Error());
        }
        if (!type->IsNumeric()) {
            diagnostics_.Report(e.where, Diag::kNotNumeric);
            return result(types_.Error());
        }
        if (e.op == Operator::kLogicalNot) {
            // The negation works by component: a float3 operand is converted to a bool3, and the
            // result is a bool3.
            const Type* boolean = types_.WithBase(type, Base::kBool);
            Convert(e.operands[0], boolean);
            return result(boolean);
        }
        // A sign on a boolean gives an int, the same promotion ArithmeticType makes.
        return result(type->base == Base::kBool ? types_.WithBase(type, Base::kInt) : type);
    }
    case ExprKind::kIncDec: {
        const Type* type = CheckExpression(e.operands[0]);
        if (!type->IsError() && !type->IsNumeric()) {
            // An array, a struct or a sampler has no value to step.
            diagnostics_.Report(e.where, Diag::kNotNumeric);
            return result(types_.Error());
        }
        RequireLvalue(*e.operands[0]);
        return result(type);
    }
    case ExprKind::kBinary: {
        // Both sides are checked before either is tested for an error, so mistakes on both are
        // reported in one run.
        const Type* a = CheckExpression(e.operands[0]);
        const Type* b = CheckExpression(e.operands[1]);
        if (a->IsError() || b->IsError()) {
            return result(types_.Error());
        }
        const Operator op = e.op;
        if (IsBitwise(op)) {
            diagnostics_.Report(e.where, Diag::kBitwiseOnLegacy);
            return result(types_.Error());
        }
        const Type* common = ArithmeticType(a, b, e, true);
        if (common->IsError()) {
            return result(common);
        }
        if (op == Operator::kLogicalAnd || op == Operator::kLogicalOr) {
            // Only the shape of the common type matters here; its base gives way to bool on both
            // sides.
            const Type* boolean = types_.WithBase(common, Base::kBool);
            Convert(e.operands[0], boolean);
            Convert(e.operands[1], boolean);
            return result(boolean);
        }
        // Literal integers take the other side's float base without a conversion of their own.
        Convert(e.operands[0], common);
        Convert(e.operands[1], common);
        if (IsComparison(op)) {
            // The operands meet in the common type, but the answer is a bool for each component:
            // float3 < float gives a bool3.
            return result(types_.WithBase(common, Base::kBool));
        }
        return result(common);
    }
    case ExprKind::kAssign: {
        const Type* target = CheckExpression(e.operands[0]);
        const Type* value = CheckExpression(e.operands[1]);
        RequireLvalue(*e.operands[0]);
        if (target->IsError() || value->IsError()) {
            return result(types_.Error());
        }
        if (e.op != Operator::kAssign) {
            if (IsBitwise(e.op)) {
                diagnostics_.Report(e.where, Diag::kBitwiseOnLegacy);
                return result(types_.Error());
            }
            // Called only to learn whether the two types can meet. The target's own type decides
            // the result, so no truncation is reported from here; Convert below still warns if the
            // value is cut.
            const Type* common = ArithmeticType(target, value, e, false);
            if (common->IsError()) {
                return result(common);
            }
            // The value takes the target's base. A scalar stays a scalar, so in v *= 2 on a float3
            // the 2 becomes one float, while a vector or matrix is converted to the target's full
            // shape.
            Convert(e.operands[1], value->IsScalar() ? types_.WithBase(value, target->base)
                                                     : types_.WithBase(target, target->base));
            return result(target);
        }
        Convert(e.operands[1], target);
        return result(target);
    }
    case ExprKind::kConditional: {
        const Type* condition = CheckExpression(e.operands[0]);
        const Type* a = CheckExpression(e.operands[1]);
        const Type* b = CheckExpression(e.operands[2]);
        if (condition->IsError() || a->IsError() || b->IsError()) {
            return result(types_.Error());
        }
        // Two sides of one type skip ArithmeticType, which would refuse two structs and turn two
        // bools into int.
        const Type* common = a == b ? a : ArithmeticType(a, b, e, true);
        if (common->IsError()) {
            return result(common);
        }
        // A condition of several components shapes the result too: a bool3 choosing between two
        // scalar floats gives 3 components, and between two float4 values cuts them to 3.
        if (!condition->IsScalar() && common->IsNumeric() && condition->IsNumeric() &&
            condition->Components() != common->Components()) {
            common = ArithmeticType(common, condition, e, true);
        }
        Convert(e.operands[0],
                condition->IsScalar() ? types_.Scalar(Base::kBool) : types_.WithBase(common, Base::kBool));
        Convert(e.operands[1], common);
        Convert(e.operands[2], common);
        return result(common);
    }
    case ExprKind::kCall:
        return result(CheckCall(e));
    case ExprKind::kConstruct:
        return result(CheckConstruct(e));
    case ExprKind::kCast: {
        const Type* from = CheckExpression(e.operands[0]);
        if (from->IsError()) {
            return result(from);
        }
        if (!Convert(e.operands[0], e.target, true)) {
            return result(types_.Error());
        }
        return result(e.target);
    }
    case ExprKind::kMember:
        return result(CheckMember(e));
    case ExprKind::kIndex:
        return result(CheckIndex(e));
    case ExprKind::kComma:
        // The first operand's type is ignored, even an error, because only the second gives the
        // expression its value; its mistakes are still reported.
        CheckExpression(e.operands[0]);
        return result(CheckExpression(e.operands[1]));
    case ExprKind::kInitList:
        // Lists that initialize a variable are taken apart in CheckInitializer and do not come
        // this way, so one met here stands where no list may.
        diagnostics_.Report(e.where, Diag::kUnexpectedToken, {"{"});
        return result(types_.Error());
    case ExprKind::kConvert:
        // Convert set this type when it made the node, so checking a converted expression again
        // changes nothing.
        return e.type;
    }
    return result(types_.Error());
}

const Type* Semantics::CheckConstruct(Expr& e) {
    int count = 0;
    for (auto& operand : e.operands) {
        const Type* type = CheckExpression(operand);
        if (type->IsError()) {
            return types_.Error();
        }
        if (!type->IsNumeric()) {
            diagnostics_.Report(operand->where, Diag::kCannotConvert, {TypeName(type), TypeName(e.target)});
            return types_.Error();
        }
        count += type->Components();
    }
    const int wanted = e.target->Components();
    // The components must add up exactly, as float4(float3, float) does with 3 + 1 = 4. The one
    // exception is a single argument of one component, accepted for a target of any size, as in
    // float3(0).
    if (!(count == wanted || (e.operands.size() == 1 && count == 1))) {
        diagnostics_.Report(e.where, Diag::kConstructorArguments);
        return types_.Error();
    }
    return e.target;
}

// Leaves on the node what the name resolved to: a field index for a struct, the component list and
// its size for a scalar, vector or matrix. IsLvalue tells the two apart by the size.
const Type* Semantics::CheckMember(Expr& e) {
    const Type* type = CheckExpression(e.operands[0]);
    if (type->IsError()) {
        return type;
    }
    if (type->shape == Type::Shape::kStruct) {
        const auto& fields = type->structure->fields;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (fields[k].name == e.name) {
                e.field = static_cast<int>(k);
                return fields[k].type;
            }
        }
    } else if (type->IsScalar() || type->IsVector()) {
        if (ParseSwizzle(e.name, type->IsScalar() ? 1 : type->columns, e.swizzle, e.swizzleSize)) {
            return types_.Vector(type->base, e.swizzleSize);
        }
    } else if (type->IsMatrix()) {
        if (ParseMatrixSwizzle(e.name, type->rows, type->columns, e.swizzle, e.swizzleSize)) {
            return types_.Vector(type->base, e.swizzleSize);
        }
    }
    // Reached by an unknown field, a swizzle that does not parse, and a type with no members at
    // all, such as an array.
    diagnostics_.Report(e.where, Diag::kInvalidSubscript, {e.name});
    return types_.Error();
}

const Type* Semantics::CheckIndex(Expr& e) {
    const Type* type = CheckExpression(e.operands[0]);
    const Type* index = CheckExpression(e.operands[1]);
    if (type->IsError() || index->IsError()) {
        return types_.Error();
    }
    if (!index->IsScalar() || !index->IsNumeric()) {
        diagnostics_.Report(e.operands[1]->where, Diag::kIndexNotScalar);
        return types_.Error();
    }
    int length = 0;
    const Type* element = nullptr;
    if (type->shape == Type::Shape::kArray) {
        length = type->length;
        element = type->element;
    } else if (type->IsVector()) {
        length = type->columns;
        element = types_.Scalar(type->base);
    } else if (type->IsMatrix()) {
        // Indexing a matrix gives a row: on a float4x3 the index runs from 0 to 3 and the element
        // has 3 components.
        length = type->rows;
        element = types_.Vector(type->base, type->columns);
    } else {
        diagnostics_.Report(e.where, Diag::kNotIndexable);
        return types_.Error();
    }
    // Only a literal index can be judged here: 3 on a float3 is refused, as 3 >= 3. This has to
    // precede the Convert below, which may wrap the literal in a conversion node and hide its
    // kind.
    if (e.operands[1]->kind == ExprKind::kLiteral &&
        (e.operands[1]->value < 0 || e.operands[1]->value >= length)) {
        diagnostics_.Report(e.where, Diag::kIndexOutOfBounds);
        return types_.Error();
    }
    Convert(e.operands[1], types_.Scalar(Base::kInt));
    return element;
}

const Type* Semantics::CheckCall(Expr& e) {
    std::vector<const Type*> arguments;
    for (auto& operand : e.operands) {
        arguments.push_back(CheckExpression(operand));
        if (arguments.back()->IsError()) {
            return types_.Error();
        }
    }
    // The shader's own functions come first: an intrinsic is looked for only when no function has
    // the name, so declaring one hides the intrinsic for every argument list.
    const auto range = functions_.equal_range(e.name);
    if (range.first == range.second) {
        if (const IntrinsicInfo* info = FindIntrinsic(e.name)) {
            return intrinsics_.Check(e, *info);
        }
        if (Lookup(e.name) != nullptr) {
            diagnostics_.Report(e.where, Diag::kNotAFunction, {e.name});
        } else {
            diagnostics_.Report(e.where, Diag::kUndeclaredIdentifier, {e.name});
        }
        return types_.Error();
    }
    // The overload needing the fewest conversions; an argument must convert to its parameter.
    FunctionDecl* best = nullptr;
    int bestCost = 0;
    bool countMatched = false;
    for (auto it = range.first; it != range.second; ++it) {
        FunctionDecl* f = it->second;
        std::size_t required = 0;
        for (const auto& parameter : f->parameters) {
            // Parameters with a default value may be left out: f(float a, float b = 1) takes one
            // argument or two.
            required += parameter->initializer ? 0 : 1;
        }
        if (arguments.size() < required || arguments.size() > f->parameters.size()) {
            continue;
        }
        countMatched = true;
        int cost = 0;
        bool viable = true;
        for (std::size_t k = 0; k < arguments.size() && viable; ++k) {
            const Type* parameter = f->parameters[k]->type;
            if (arguments[k] == parameter) {
                continue;
            }
            viable = Convertible(arguments[k], parameter, false);
            // An exact match costs 0, a change of shape alone 1 and a change of base 2, with 4
            // more when the component counts differ. A float3 argument thus prefers half3 at 2
            // over float at 1 + 4 = 5.
            cost += arguments[k]->base == parameter->base ? 1 : 2;
            if (arguments[k]->IsNumeric() && parameter->IsNumeric() &&
                arguments[k]->Components() != parameter->Components()) {
                cost += 4;
            }
        }
        // The strict comparison keeps the first candidate on a tie, so equal costs are settled by
        // table order and not reported as ambiguous.
        if (viable && (best == nullptr || cost < bestCost)) {
            best = f;
            bestCost = cost;
        }
    }
    if (best == nullptr) {
        // Separates a call with the wrong number of arguments from one where the number fits some
        // overload but the types fit none.
        if (!countMatched) {
            diagnostics_.Report(e.where, Diag::kNoMatchingFunction, {e.name, arguments.size()});
        } else {
            diagnostics_.Report(e.where, Diag::kNoMatchingOverload, {e.name});
        }
        return types_.Error();
    }
    // A prototype stands in for its body only through the link Check made. It is null when the
    // function was declared and never defined.
    e.function = best->body ? best : best->definition;
    if (e.function == nullptr) {
        diagnostics_.Report(e.where, Diag::kDeclaredNeverDefined, {e.name});
        return types_.Error();
    }
    // Each call site adds an entry, repeats included; CheckRecursion passes quickly over those it
    // has finished. Outside a function there is no caller to record.
    if (function_ != nullptr) {
        calls_[function_].push_back(e.function);
    }
    for (std::size_t k = 0; k < e.operands.size(); ++k) {
        const VarDecl& parameter = *e.function->parameters[k];
        // An out argument, inout included, is never wrapped by Convert, since a conversion node
        // cannot be written to. Its type is compared instead, and a float4 passed for an out
        // float3 is refused because the component counts differ.
        if ((parameter.storage & kOut) != 0) {
            RequireLvalue(*e.operands[k]);
            // The argument takes the parameter's value back: a type it converts to and from (a half for a
            // float), as Microsoft's compiler takes it.
            const Type* argument = e.operands[k]->type;
            if (argument != parameter.type && !argument->IsError() &&
                !(argument->IsNumeric() && parameter.type->IsNumeric() &&
                  argument->Components() == parameter.type->Components() &&
                  Convertible(parameter.type, argument, false) &&
                  Convertible(argument, parameter.type, false))) {
                diagnostics_.Report(
                    e.operands[k]->where, Diag::kOutParameterType,
                    {parameter.name, TypeName(parameter.type), TypeName(e.operands[k]->type)});
            }
        } else {
            Convert(e.operands[k], parameter.type);
        }
    }
    return e.function->returnType;
}

} // namespace vorask::hlsl
