/*
 * Rewrites a switch into statements of kinds that exist without it: a block that declares the
 * selector's variable, followed by either an if/else chain or a do loop of one pass. Lower stores
 * the position and the two variable names in members, which Chain, Entered and Matches then read,
 * so it has to run before them. It scans the cases once to choose the form, and the form chosen
 * moves the bodies out of the cases while their labels stay readable for Matches. The small
 * builders at the top make the tree nodes, each with a source position so that later messages can
 * point into the switch.
 */
#include "tools/hlsl/SwitchStatement.h"

#include <string>

namespace vorask::hlsl {

namespace {

ExprPtr Name(const std::string& name, SourceLocation where) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kName;
    e->name = name;
    e->where = where;
    return e;
}

// The base is int even where the literal stands for a truth value: 0 and 1 serve as the flag's
// values, the default's condition and the loop's condition.
ExprPtr Number(double value, SourceLocation where) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kLiteral;
    e->value = value;
    e->literalBase = Base::kInt;
    e->where = where;
    return e;
}

ExprPtr Binary(Operator op, ExprPtr a, ExprPtr b) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kBinary;
    e->op = op;
    // Taken before a is moved into the operands; after the move a is null.
    e->where = a->where;
    e->operands.push_back(std::move(a));
    e->operands.push_back(std::move(b));
    return e;
}

StmtPtr Statement(StmtKind kind, SourceLocation where) {
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->where = where;
    return s;
}

StmtPtr Block(std::vector<StmtPtr> body, SourceLocation where) {
    StmtPtr block = Statement(StmtKind::kBlock, where);
    block->body = std::move(body);
    return block;
}

StmtPtr Declare(const std::string& name, const Type* type, ExprPtr initializer, SourceLocation where) {
    StmtPtr s = Statement(StmtKind::kDecl, where);
    auto decl = std::make_unique<VarDecl>();
    decl->name = name;
    decl->where = where;
    decl->typeWhere = where;
    decl->type = type;
    decl->initializer = std::move(initializer);
    s->decls.push_back(std::move(decl));
    return s;
}

StmtPtr Assign(const std::string& name, ExprPtr value, SourceLocation where) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kAssign;
    e->op = Operator::kAssign;
    e->where = where;
    e->operands.push_back(Name(name, where));
    e->operands.push_back(std::move(value));
    StmtPtr s = Statement(StmtKind::kExpr, where);
    s->expr = std::move(e);
    return s;
}

// Whether a statement has a break (or a continue) that leaves the switch rather than a loop inside it.
bool Leaves(const Stmt& s, StmtKind kind) {
    // Tested before the loop check, so a bare break or continue counts as leaving by itself.
    if (s.kind == kind) {
        return true;
    }
    // A break or continue in here binds to this loop. That covers a nested switch already lowered
    // to its do loop as well, whose breaks are then invisible to the outer one.
    if (s.kind == StmtKind::kFor || s.kind == StmtKind::kWhile || s.kind == StmtKind::kDo) {
        return false;
    }
    for (const StmtPtr& inner : s.body) {
        if (inner && Leaves(*inner, kind)) {
            return true;
        }
    }
    return (s.then && Leaves(*s.then, kind)) || (s.otherwise && Leaves(*s.otherwise, kind));
}

// Whether control never runs past the end of the statements: a break or return last.
bool EndsInBreakOrReturn(const std::vector<StmtPtr>& body) {
    // Looks at the kind of the last statement and no deeper: a body that is one braced block
    // ending in break, or an if that returns on both sides, gives false, and the switch then takes
    // the loop form unless that case is the last.
    return !body.empty() && (body.back()->kind == StmtKind::kBreak || body.back()->kind == StmtKind::kReturn);
}

} // namespace

StmtPtr SwitchStatement::Lower(ExprPtr selector, std::vector<SwitchCase> cases,
                               std::vector<Attribute> attributes, SourceLocation where, int number) {
    where_ = where;
    selector_ = "switch$" + std::to_string(number);
    entered_ = "entered$" + std::to_string(number);
    std::vector<StmtPtr> body;
    body.push_back(Declare(selector_, types_.Scalar(Base::kInt), std::move(selector), where));
    // A chain where every case but the last ends in its break or a return, and no other break leaves the
    // switch; its trailing breaks are then dropped.
    bool chain = true, continues = false;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::vector<StmtPtr>& statements = cases[k].body;
        // The last case has nothing to fall into, so it may end without a break.
        chain = chain && (k + 1 == cases.size() || EndsInBreakOrReturn(statements));
        for (std::size_t j = 0; j < statements.size(); ++j) {
            // Bodies { a; break; } { return; } { b; } keep chain true. With { if (c) break; a;
            // break; } the first statement already leaves the switch from the middle, which an
            // if/else chain cannot express, so chain becomes false.
            const bool trailing = j + 1 == statements.size() && statements[j]->kind == StmtKind::kBreak;
            chain = chain && (trailing || !Leaves(*statements[j], StmtKind::kBreak));
            continues = continues || Leaves(*statements[j], StmtKind::kContinue);
        }
    }
    // In a chain the cases sit in plain ifs, so a continue still reaches the loop around the
    // switch. In the other form it would bind to the added do loop, hence the report; lowering
    // goes on after it all the same.
    if (!chain && continues) {
        diagnostics_.Report(where, Diag::kContinueInSwitch);
    }
    body.push_back(chain ? Chain(cases, attributes) : Entered(cases, attributes));
    return Block(std::move(body), where);
}

// Builds fresh nodes at each call, since every expression owns its operands. A group that is not
// the default needs at least one label, or the result is null.
ExprPtr SwitchStatement::Matches(const SwitchCase& group, const std::vector<SwitchCase>& cases) const {
    ExprPtr condition;
    // Joins to the left: labels 1, 2, 3 give ((s == 1 || s == 2) || s == 3).
    const auto join = [&](Operator op, ExprPtr term) {
        condition = condition ? Binary(op, std::move(condition), std::move(term)) : std::move(term);
    };
    if (group.isDefault) {
        // Labels of later cases count too: a default standing before case 5 must not be entered
        // when the selector is 5.
        for (const SwitchCase& other : cases) {
            for (long long label : other.labels) {
                join(Operator::kLogicalAnd, Binary(Operator::kNotEqual, Name(selector_, group.where),
                                                   Number(static_cast<double>(label), group.where)));
            }
        }
        // With no label in the whole switch the default is entered unconditionally.
        return condition ? std::move(condition) : Number(1, group.where);
    }
    for (long long label : group.labels) {
        join(Operator::kLogicalOr, Binary(Operator::kEqual, Name(selector_, group.where),
                                          Number(static_cast<double>(label), group.where)));
    }
    return condition;
}

StmtPtr SwitchStatement::Chain(std::vector<SwitchCase>& cases, const std::vector<Attribute>& attributes) {
    // The default is the last else, wherever it stands; its own labels, if any, join it there.
    StmtPtr otherwise;
    std::vector<SwitchCase*> labelled;
    for (SwitchCase& group : cases) {
        // No loop stands for the switch in this form, so a break left here would leave whatever
        // loop encloses it. A trailing return stays.
        if (!group.body.empty() && group.body.back()->kind == StmtKind::kBreak) {
            group.body.pop_back();
        }
        if (group.isDefault) {
            otherwise = Block(std::move(group.body), group.where);
        } else {
            labelled.push_back(&group);
        }
    }
    // Built from the last case to the first, because each if takes what is built so far as its
    // else. For cases 1, 2 and default: the default's block, then if (s == 2) around it, then if
    // (s == 1) around both.
    for (auto it = labelled.rbegin(); it != labelled.rend(); ++it) {
        SwitchCase& group = **it;
        StmtPtr s = Statement(StmtKind::kIf, group.where);
        s->attributes = attributes;
        s->expr = Matches(group, cases);
        s->then = Block(std::move(group.body), group.where);
        s->otherwise = std::move(otherwise);
        otherwise = std::move(s);
    }
    // A switch without cases leaves an empty statement; its selector is still evaluated by the
    // declaration Lower put before it.
    return otherwise ? std::move(otherwise) : Statement(StmtKind::kEmpty, where_);
}

StmtPtr SwitchStatement::Entered(std::vector<SwitchCase>& cases, const std::vector<Attribute>& attributes) {
    // do { if (entered || matches) { entered = true; body } ... } while (false): a case falls into the
    // next by the flag, and a break leaves the loop, which is the switch.
    std::vector<StmtPtr> inside;
    // Declared inside the loop body, ahead of the first if that reads it.
    inside.push_back(Declare(entered_, types_.Scalar(Base::kBool), Number(0, where_), where_));
    for (SwitchCase& group : cases) {
        StmtPtr s = Statement(StmtKind::kIf, group.where);
        s->attributes = attributes;
        // With case 1 falling into case 2 and a selector of 1, the first if matches and sets the
        // flag; the second is entered by the flag although s == 2 is false; its break then skips
        // every if after it.
        s->expr = Binary(Operator::kLogicalOr, Name(entered_, group.where), Matches(group, cases));
        std::vector<StmtPtr> body;
        body.push_back(Assign(entered_, Number(1, group.where), group.where));
        for (StmtPtr& statement : group.body) {
            body.push_back(std::move(statement));
        }
        s->then = Block(std::move(body), group.where);
        inside.push_back(std::move(s));
    }
    StmtPtr loop = Statement(StmtKind::kDo, where_);
    loop->then = Block(std::move(inside), where_);
    // A condition of 0 ends the loop after its first pass, for a selector that matched nothing or
    // a last case without a break.
    loop->expr = Number(0, where_);
    return loop;
}

} // namespace vorask::hlsl
