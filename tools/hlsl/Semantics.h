// The semantic pass: names resolved to variables and functions (overloads chosen by their arguments),
// every expression typed by HLSL's rules, implicit conversions made explicit (kConvert nodes, with the
// warning a truncation earns), intrinsic calls typed by their rows, l-values checked, and the entry point
// found and its signature checked. Errors are Microsoft's: X3004 undeclared identifier at the name, X3017
// a conversion that does not exist, X3025 a write to what cannot be written, X3013 a call with the wrong
// arguments, X3018 an invalid subscript, X3003 a redefinition, X3500 recursion, X3507 a missing return...
#pragma once

#include "formats/shader/Bytecode.h"
#include "tools/hlsl/Ast.h"
#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/IntrinsicTyping.h"
#include "tools/hlsl/Types.h"

#include <map>
#include <string>
#include <vector>

namespace vorask::hlsl {

class Semantics {
public:
    Semantics(Diagnostics& diagnostics, TypeContext& types, shader::Version target);
    // Checks the whole unit; the entry function, or null (with an error) when there is none to compile.
    FunctionDecl* Check(TranslationUnit& unit, const std::string& entry);

    // What the typing of calls (IntrinsicTyping) asks of the pass.
    // The common type of an arithmetic operation's operands (X3020 when there is none; warn: X3206 where
    // vectors of different sizes are truncated).
    const Type* ArithmeticType(const Type* a, const Type* b, const Expr& at, bool warn);
    // Converts expression to type, in place; false (after an error) when it cannot.
    // An error is reported at where, when given, or at the expression.
    bool Convert(ExprPtr& expression, const Type* type, bool explicitly = false, SourceLocation where = {});
    // X3025 unless the expression can be written.
    void RequireLvalue(const Expr& expression);

private:
    void Declare(VarDecl& variable);
    VarDecl* Lookup(const std::string& name);
    void CheckFunction(FunctionDecl& function);
    void CheckStatement(Stmt& statement);
    void CheckInitializer(VarDecl& variable);
    const Type* CheckExpression(ExprPtr& expression);
    const Type* CheckCall(Expr& call);
    const Type* CheckMember(Expr& member);
    const Type* CheckIndex(Expr& index);
    const Type* CheckConstruct(Expr& construct);
    bool IsLvalue(const Expr& expression, Diag& why) const;
    bool Returns(const Stmt& statement) const;
    void CheckRecursion(FunctionDecl* entry);

    Diagnostics& diagnostics_;
    TypeContext& types_;
    shader::Version target_;
    std::map<std::string, VarDecl*> globals_;
    std::multimap<std::string, FunctionDecl*> functions_;
    std::vector<std::map<std::string, VarDecl*>> scopes_;
    FunctionDecl* function_ = nullptr; // the function being checked
    int loops_ = 0;
    std::map<FunctionDecl*, std::vector<FunctionDecl*>> calls_;
    IntrinsicTyping intrinsics_;
};

} // namespace vorask::hlsl
