/*
 * Builds one constant table of operators from Operators.def and answers questions about them.
 * InfoOf indexes the table by enumerator, while FindOperator scans it by kind and spelling. The
 * remaining functions are switches over enumerators, and IsBitwise consults the table first.
 * Nothing here changes state.
 */
#include "tools/hlsl/Operators.h"

namespace vorask::hlsl {

namespace {

// The enum expands the same Operators.def after its own kNone, so row k describes enumerator k.
// The kNone row must stay first, or InfoOf would return a neighbour's row.
constexpr OperatorInfo kOperators[] = {
    {Operator::kNone, OperatorKind::kUnary, "", 0, Operator::kNone},
#define VORASK_HLSL_BINARY_OPERATOR(name, spelling, precedence)                                              \
    {Operator::k##name, OperatorKind::kBinary, spelling, precedence, Operator::kNone},
#define VORASK_HLSL_UNARY_OPERATOR(name, spelling)                                                           \
    {Operator::k##name, OperatorKind::kUnary, spelling, 0, Operator::kNone},
#define VORASK_HLSL_ASSIGNMENT_OPERATOR(name, spelling, binary)                                              \
    {Operator::k##name, OperatorKind::kAssignment, spelling, 0, Operator::k##binary},
#include "tools/hlsl/Operators.def"
};

} // namespace

const OperatorInfo* FindOperator(OperatorKind kind, std::string_view spelling) {
    for (const OperatorInfo& info : kOperators) {
        // The kind matters because one spelling can serve two kinds, as - does for negation and
        // subtraction; the id test keeps the placeholder row from being returned.
        if (info.kind == kind && info.spelling == spelling && info.id != Operator::kNone) {
            return &info;
        }
    }
    return nullptr;
}

const OperatorInfo& InfoOf(Operator op) {
    return kOperators[static_cast<std::size_t>(op)];
}

bool IsComparison(Operator op) {
    switch (op) {
    case Operator::kLess:
    case Operator::kLessEqual:
    case Operator::kGreater:
    case Operator::kGreaterEqual:
    case Operator::kEqual:
    case Operator::kNotEqual:
        return true;
    default:
        return false;
    }
}

Operator Swapped(Operator comparison) {
    switch (comparison) {
    case Operator::kLess:
        return Operator::kGreater;
    case Operator::kGreater:
        return Operator::kLess;
    case Operator::kLessEqual:
        return Operator::kGreaterEqual;
    case Operator::kGreaterEqual:
        return Operator::kLessEqual;
    default:
        return comparison;
    }
}

Operator Inverse(Operator comparison) {
    switch (comparison) {
    case Operator::kLess:
        return Operator::kGreaterEqual;
    case Operator::kGreaterEqual:
        return Operator::kLess;
    case Operator::kGreater:
        return Operator::kLessEqual;
    case Operator::kLessEqual:
        return Operator::kGreater;
    case Operator::kEqual:
        return Operator::kNotEqual;
    // This is the case of !=. Callers must pass a comparison, since anything else gives == as
    // well.
    default:
        return Operator::kEqual;
    }
}

bool IsBitwise(Operator op) {
    // A compound assignment is judged by the operation it applies: <<= is looked up as kShiftLeft
    // and so counts.
    const Operator operation = InfoOf(op).kind == OperatorKind::kAssignment ? InfoOf(op).binary : op;
    switch (operation) {
    case Operator::kBitAnd:
    case Operator::kBitOr:
    case Operator::kBitXor:
    case Operator::kShiftLeft:
    case Operator::kShiftRight:
        return true;
    default:
        return false;
    }
}

} // namespace vorask::hlsl
