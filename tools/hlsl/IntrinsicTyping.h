// The semantic pass's typing of intrinsic calls, by the row's signature (Intrinsics.h): the arguments'
// count checked against the row, each argument converted to the shape the function takes (the common
// arithmetic type of them all, a float or integer base as the signature says), out parameters required to
// be l-values, and the call's type; texture lookups by their dimension and lookup. Errors are Microsoft's:
// X3013 a call with no matching intrinsic, X3017 an argument that does not convert.
#pragma once

#include "tools/hlsl/Ast.h"
#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/Intrinsics.h"
#include "tools/hlsl/Types.h"

#include <vector>

namespace vorask::hlsl {

class Semantics;

class IntrinsicTyping {
public:
    IntrinsicTyping(Semantics& semantics, Diagnostics& diagnostics, TypeContext& types);

    // The call's type; the error type after an error.
    const Type* Check(Expr& call, const IntrinsicInfo& info);

private:
    using Arguments = std::vector<const Type*>;
    // The shape every argument takes: the common arithmetic type of them all, with its base (bool as int)
    // or as float (half kept).
    const Type* Common(Expr& call, const Arguments& types, bool keepBase);
    const Type* Map(Expr& call, const Arguments& types, bool keepBase);
    const Type* SignOf(Expr& call, const Arguments& types);
    const Type* Dot(Expr& call, const Arguments& types);
    const Type* Cross(Expr& call);
    const Type* Length(Expr& call, const Arguments& types);
    const Type* Test(Expr& call, const Arguments& types, const IntrinsicInfo& info);
    const Type* Mul(Expr& call, const Arguments& types);
    const Type* Lit(Expr& call);
    const Type* Determinant(Expr& call, const Arguments& types);
    const Type* Transpose(const Arguments& types);
    const Type* Clip(Expr& call, const Arguments& types);
    const Type* SinCos(Expr& call, const Arguments& types);
    const Type* WithOut(Expr& call, const Arguments& types);
    const Type* Texture(Expr& call, const Arguments& types, const IntrinsicInfo& info);

    Semantics& semantics_;
    Diagnostics& diagnostics_;
    TypeContext& types_;
};

} // namespace vorask::hlsl
