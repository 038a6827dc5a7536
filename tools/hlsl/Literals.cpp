/*
 * Gives numbers their values in two separate steps. ReadNumber turns one token's spelling into a
 * value and a base, peeling off the suffix before the C library converts the digits. FoldInteger
 * works on parsed expressions instead, recursing through their operands, and returns empty as soon
 * as one part is not constant.
 */
#include "tools/hlsl/Literals.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vorask::hlsl {

// A float token always succeeds. tooLarge is only ever set to true, so the caller must clear it
// first.
bool ReadNumber(const Token& token, double& value, Base& base, bool* tooLarge) {
    std::string text = token.text;
    if (token.kind == TokenKind::kFloat) {
        base = Base::kFloat;
        while (!text.empty() && std::isalpha(static_cast<unsigned char>(text.back()))) {
            const char suffix = static_cast<char>(std::tolower(static_cast<unsigned char>(text.back())));
            base = suffix == 'h' ? Base::kHalf : suffix == 'l' ? Base::kDouble : base;
            text.pop_back();
        }
        value = std::strtod(text.c_str(), nullptr);
        return true;
    }
    base = Base::kInt;
    while (!text.empty() &&
           (text.back() == 'u' || text.back() == 'U' || text.back() == 'l' || text.back() == 'L')) {
        if (text.back() == 'u' || text.back() == 'U') {
            base = Base::kUint;
        }
        text.pop_back();
    }
    // 0x1F is read as 31 and 017 as 15. A lone 0 stays decimal, and a bare 0x falls to octal,
    // where the x stops the conversion and the token is refused.
    int radix = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text = text.substr(2);
    } else if (text.size() > 1 && text[0] == '0') {
        radix = 8;
    }
    char* end = nullptr;
    // strtoull sets errno on failure but does not clear it on success, so an old ERANGE would look
    // like an overflow.
    errno = 0;
    const unsigned long long whole = std::strtoull(text.c_str(), &end, radix);
    value = static_cast<double>(whole);
    if (errno == ERANGE && tooLarge != nullptr) {
        *tooLarge = true; // past 64 bits
        return false;
    }
    // Every character must be used: 08 stops at the 8, which is no octal digit, and gives false.
    return !(end == text.c_str() || *end != '\0');
}

std::optional<long long> FoldInteger(const Expr& x, const IntegerConstants* named) {
    if (x.kind == ExprKind::kName && named != nullptr) {
        const auto found = named->find(x.name);
        return found != named->end() ? std::optional(found->second) : std::nullopt;
    }
    if (x.kind == ExprKind::kLiteral) {
        // Beyond what any array or argument may be: not a size at all.
        if (!(std::fabs(x.value) < 1e15)) {
            return std::nullopt;
        }
        return static_cast<long long>(x.value);
    }
    for (const ExprPtr& operand : x.operands) {
        if (!operand) {
            return std::nullopt; // a part the parser could not read, already reported
        }
    }
    // Both sides fold first: for 4 * N + 1 with N = 3, the product gives 12 and the sum 13.
    if (x.kind == ExprKind::kBinary && x.operands.size() == 2) {
        const auto a = FoldInteger(*x.operands[0], named);
        const auto b = FoldInteger(*x.operands[1], named);
        if (!a || !b) {
            return std::nullopt;
        }
        long long r = 0;
        // The builtins return true on overflow, hence the negations; an overflowing result falls
        // through to the empty return at the end.
        if ((x.op == Operator::kAdd && !__builtin_add_overflow(*a, *b, &r)) ||
            (x.op == Operator::kSubtract && !__builtin_sub_overflow(*a, *b, &r)) ||
            (x.op == Operator::kMultiply && !__builtin_mul_overflow(*a, *b, &r))) {
            return r;
        }
        // Besides zero, -1 is refused, because the smallest long long divided by it overflows.
        if (x.op == Operator::kDivide && *b != 0 && *b != -1) {
            return *a / *b;
        }
    }
    if (x.kind == ExprKind::kUnary && x.op == Operator::kMinus && !x.operands.empty()) {
        const auto a = FoldInteger(*x.operands[0], named);
        return a ? std::optional(-*a) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace vorask::hlsl
