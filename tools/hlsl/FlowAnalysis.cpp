/*
 * Answers questions about control flow and about writes by walking the syntax tree, neither
 * changing it nor keeping state between calls. The statement walkers are recursive and take a null
 * child as nothing found, so optional parts such as an else branch are passed on unchecked. The
 * jump queries carry an inLoop flag downwards, which tells whether a break or continue they meet
 * belongs to a loop inside the block. Strip and RootOf reduce an expression to what lies beneath
 * its wrappers, and the write, counter and array queries build on them.
 */
#include "tools/hlsl/FlowAnalysis.h"

#include <algorithm>
#include <cctype>

namespace vorask::hlsl {

// The spelling in the source is lowered before comparing, so [Unroll] matches "unroll", while name
// must already be in lower case. The first match wins, and the pointer refers into the statement's
// own list.
const Attribute* FindAttribute(const Stmt& statement, const std::string& name) {
    for (const Attribute& a : statement.attributes) {
        std::string lower = a.name;
        // std::tolower is undefined for negative values other than EOF, hence the unsigned char
        // parameter.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == name) {
            return &a;
        }
    }
    return nullptr;
}

const Expr* Strip(const Expr* e) {
    while (e != nullptr && e->kind == ExprKind::kConvert && !e->operands.empty()) {
        e = e->operands[0].get();
    }
    return e;
}

// An expression that does not end at a name, such as a literal or a call's result, gives null, so
// callers must check.
const VarDecl* RootOf(const Expr* e) {
    while (e != nullptr &&
           (e->kind == ExprKind::kMember || e->kind == ExprKind::kIndex || e->kind == ExprKind::kConvert)) {
        e = e->operands.empty() ? nullptr : e->operands[0].get();
    }
    return e != nullptr && e->kind == ExprKind::kName ? e->variable : nullptr;
}

void Written(const Expr* e, std::vector<const VarDecl*>& out, std::set<const FunctionDecl*>& seen) {
    if (e == nullptr) {
        return;
    }
    const auto add = [&](const Expr* target) {
        if (const VarDecl* v = RootOf(target); v != nullptr) {
            out.push_back(v);
        }
    };
    if (e->kind == ExprKind::kAssign || e->kind == ExprKind::kIncDec) {
        add(e->operands[0].get());
    }
    if (e->kind == ExprKind::kCall) {
        // The definition is preferred to the declaration the call was bound to, since it carries
        // the body to follow.
        const FunctionDecl* f = e->function != nullptr && e->function->definition != nullptr
                                    ? e->function->definition
                                    : e->function;
        if (f != nullptr) {
            for (std::size_t k = 0; k < f->parameters.size() && k < e->operands.size(); ++k) {
                if ((f->parameters[k]->storage & kOut) != 0) {
                    add(e->operands[k].get());
                }
            }
            // seen keeps a body from being walked again at a second call, and would end a
            // recursion. Out arguments are still added at every call, because each call names its
            // own targets.
            if (f->body && seen.insert(f).second) {
                Written(f->body.get(), out, seen); // the globals it writes
            }
        } else if (e->intrinsic) {
            for (std::size_t k = 0; k < e->operands.size(); ++k) {
                if (InfoOf(*e->intrinsic).IsOut(k)) {
                    add(e->operands[k].get());
                }
            }
        }
    }
    // Operands can write too: a[i++] = b adds a above and then i here.
    for (const auto& o : e->operands) {
        Written(o.get(), out, seen);
    }
}

void Written(const Stmt* s, std::vector<const VarDecl*>& out, std::set<const FunctionDecl*>& seen) {
    if (s == nullptr) {
        return;
    }
    for (const auto& child : s->body) {
        Written(child.get(), out, seen);
    }
    for (const auto& d : s->decls) {
        Written(d->initializer.get(), out, seen);
    }
    Written(s->expr.get(), out, seen);
    Written(s->step.get(), out, seen);
    Written(s->init.get(), out, seen);
    Written(s->then.get(), out, seen);
    Written(s->otherwise.get(), out, seen);
}

bool Jumps(const Stmt* s, bool inLoop) {
    if (s == nullptr) {
        return false;
    }
    switch (s->kind) {
    case StmtKind::kReturn:
        return true;
    case StmtKind::kBreak:
    case StmtKind::kContinue:
        return !inLoop;
    default:
        break;
    }
    const bool loop = s->kind == StmtKind::kFor || s->kind == StmtKind::kWhile || s->kind == StmtKind::kDo;
    for (const auto& child : s->body) {
        if (Jumps(child.get(), inLoop || loop)) {
            return true;
        }
    }
    // The init runs before the loop begins, so it keeps the caller's inLoop, while the branches
    // and the body count as inside.
    return Jumps(s->init.get(), inLoop) || Jumps(s->then.get(), inLoop || loop) ||
           Jumps(s->otherwise.get(), inLoop || loop);
}

// A break never counts, at any depth: "if (x) break;" gives false and "if (x) return;" gives true.
bool LeavesButByBreak(const Stmt* s, bool inLoop) {
    if (s == nullptr) {
        return false;
    }
    if (s->kind == StmtKind::kReturn || (s->kind == StmtKind::kContinue && !inLoop)) {
        return true;
    }
    const bool loop = s->kind == StmtKind::kFor || s->kind == StmtKind::kWhile || s->kind == StmtKind::kDo;
    for (const auto& child : s->body) {
        if (LeavesButByBreak(child.get(), inLoop || loop)) {
            return true;
        }
    }
    return LeavesButByBreak(s->init.get(), inLoop) || LeavesButByBreak(s->then.get(), inLoop || loop) ||
           LeavesButByBreak(s->otherwise.get(), inLoop || loop);
}

// Unlike Jumps, this passes over returns and breaks.
bool ContinuesOutside(const Stmt* s, bool inLoop) {
    if (s == nullptr) {
        return false;
    }
    if (s->kind == StmtKind::kContinue && !inLoop) {
        return true;
    }
    const bool loop = s->kind == StmtKind::kFor || s->kind == StmtKind::kWhile || s->kind == StmtKind::kDo;
    for (const auto& child : s->body) {
        if (ContinuesOutside(child.get(), inLoop || loop)) {
            return true;
        }
    }
    return ContinuesOutside(s->init.get(), inLoop) || ContinuesOutside(s->then.get(), inLoop || loop) ||
           ContinuesOutside(s->otherwise.get(), inLoop || loop);
}

const VarDecl* CounterOf(const Expr* step) {
    step = Strip(step);
    if (step == nullptr) {
        return nullptr;
    }
    const Expr* target = step->operands.empty() ? nullptr : Strip(step->operands[0].get());
    // Only a plain name can be a counter: a.x++ and a[0] += 1 give null.
    if (target == nullptr || target->kind != ExprKind::kName) {
        return nullptr;
    }
    const bool increment = step->kind == ExprKind::kIncDec && step->op == Operator::kIncrement;
    const Expr* by = step->kind == ExprKind::kAssign && step->op == Operator::kAddAssign
                         ? Strip(step->operands[1].get())
                         : nullptr;
    // By this test i += 2, i-- and i = i + 1 have no counter. Conversions around the literal were
    // stripped, so a converted 1 still counts.
    return increment || (by != nullptr && by->kind == ExprKind::kLiteral && by->value == 1) ? target->variable
                                                                                            : nullptr;
}

namespace {

bool IndexesUniformArray(const Expr* e) {
    if (e == nullptr) {
        return false;
    }
    // Indexing a vector or matrix does not count by itself. In c[i][j], with c an array of
    // vectors, the outer index is passed over and the inner one is found through the operands.
    if (e->kind == ExprKind::kIndex && e->operands[0]->type != nullptr &&
        e->operands[0]->type->shape == Type::Shape::kArray) {
        const VarDecl* root = RootOf(e->operands[0].get());
        // A global counts as uniform unless it is static; other variables count only when declared
        // uniform.
        if (root != nullptr &&
            ((root->global && (root->storage & kStatic) == 0) || (root->storage & kUniform) != 0)) {
            return true;
        }
    }
    return std::any_of(e->operands.begin(), e->operands.end(),
                       [](const ExprPtr& operand) { return IndexesUniformArray(operand.get()); });
}

} // namespace

bool IndexesUniformArray(const Stmt* s) {
    if (s == nullptr) {
        return false;
    }
    for (const auto& decl : s->decls) {
        if (IndexesUniformArray(decl->initializer.get())) {
            return true;
        }
    }
    return std::any_of(s->body.begin(), s->body.end(),
                       [](const StmtPtr& c) { return IndexesUniformArray(c.get()); }) ||
           IndexesUniformArray(s->expr.get()) || IndexesUniformArray(s->step.get()) ||
           IndexesUniformArray(s->init.get()) || IndexesUniformArray(s->then.get()) ||
           IndexesUniformArray(s->otherwise.get());
}

bool ContainsLoop(const Stmt* s) {
    if (s == nullptr) {
        return false;
    }
    if (s->kind == StmtKind::kFor || s->kind == StmtKind::kWhile || s->kind == StmtKind::kDo) {
        return true;
    }
    for (const auto& child : s->body) {
        if (ContainsLoop(child.get())) {
            return true;
        }
    }
    return ContainsLoop(s->then.get()) || ContainsLoop(s->otherwise.get());
}

} // namespace vorask::hlsl
