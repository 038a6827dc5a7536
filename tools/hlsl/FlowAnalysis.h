// What the lowering asks of the tree about flow: a statement's attributes, whether it holds a loop, which
// variables a block writes, whether it leaves the block other than at its end, and what counts a for loop.
// None looks into the functions a statement calls but Written, which follows them for the globals they
// write.
#pragma once

#include "tools/hlsl/Ast.h"

#include <set>
#include <string>
#include <vector>

namespace vorask::hlsl {

// A statement's attribute by its name in lower case ("unroll", "loop", "branch"); null when it has none.
const Attribute* FindAttribute(const Stmt& statement, const std::string& name);

// Whether a statement holds a loop (not looking into the functions it calls).
bool ContainsLoop(const Stmt* statement);
// Whether a statement reads an element of a uniform array (not looking into the functions it calls).
bool IndexesUniformArray(const Stmt* statement);

// An expression without the conversions the semantic pass wrapped around it.
const Expr* Strip(const Expr* expression);
// The variable an l-value writes: a[i].x writes a.
const VarDecl* RootOf(const Expr* expression);

// The variables a statement or expression writes (assignments, increments, out arguments, and the globals
// the functions it calls write), in the order they are written; seen holds the functions followed.
void Written(const Stmt* statement, std::vector<const VarDecl*>& out, std::set<const FunctionDecl*>& seen);
void Written(const Expr* expression, std::vector<const VarDecl*>& out, std::set<const FunctionDecl*>& seen);

// Whether the statement leaves the block other than at its end: a return anywhere, a break or continue
// that is not inside a loop of its own.
bool Jumps(const Stmt* statement, bool inLoop);
// Whether the statement leaves the block but by a break of the loop being kept: a return anywhere, a
// continue of that loop (which Direct3D 9 has no instruction for).
bool LeavesButByBreak(const Stmt* statement, bool inLoop);

// Whether the statement has a continue that is not inside a loop of its own.
bool ContinuesOutside(const Stmt* statement, bool inLoop);

// The counter a for loop's step advances by one (i++, ++i, i += 1); null for any other step.
const VarDecl* CounterOf(const Expr* step);

} // namespace vorask::hlsl
