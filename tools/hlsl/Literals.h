// The parser's numbers: a number token's value and base (a float's suffix h half, l double, f float; an
// integer's u unsigned, l ignored, in decimal, hex after 0x or octal after 0), and the value of an integer
// constant expression (array sizes, attribute arguments).
#pragma once

#include "tools/hlsl/Ast.h"
#include "tools/hlsl/Lexer.h"

#include <map>
#include <optional>
#include <string>

namespace vorask::hlsl {

// The token's value and base; false when its digits are not a number (value and base are then what they
// were read as).
bool ReadNumber(const Token& token, double& value, Base& base, bool* tooLarge = nullptr);

// Named integer constants an integer constant expression may read (static const int N = 4).
using IntegerConstants = std::map<std::string, long long, std::less<>>;

// A literal or a named constant, or sums, differences, products and quotients of them that do not overflow;
// empty for any other expression, and for a literal beyond what any size or argument may be.
std::optional<long long> FoldInteger(const Expr& expression, const IntegerConstants* named = nullptr);

} // namespace vorask::hlsl
