// HLSL's operators as the tree names them: one enumerator per row of Operators.def, with the row's
// spelling, its precedence (binary operators) and the operation a compound assignment applies. The
// parser and the preprocessor find operators by spelling here; every later pass compares enumerators.
#pragma once

#include <string_view>

namespace vorask::hlsl {

enum class Operator : unsigned char {
    kNone,
#define VORASK_HLSL_BINARY_OPERATOR(name, spelling, precedence) k##name,
#define VORASK_HLSL_UNARY_OPERATOR(name, spelling) k##name,
#define VORASK_HLSL_ASSIGNMENT_OPERATOR(name, spelling, binary) k##name,
#include "tools/hlsl/Operators.def"
};

enum class OperatorKind : unsigned char { kBinary, kUnary, kAssignment };

struct OperatorInfo {
    Operator id;
    OperatorKind kind;
    std::string_view spelling;
    int precedence;  // binary operators: 1 (||) to 10 (* / %); 0 for the others
    Operator binary; // a compound assignment's operation; kNone for the others
};

// The row of a spelling among the operators of one kind; null when none is spelt so.
const OperatorInfo* FindOperator(OperatorKind kind, std::string_view spelling);
const OperatorInfo& InfoOf(Operator op);

inline std::string_view Spelling(Operator op) {
    return InfoOf(op).spelling;
}

// < <= > >= == !=.
bool IsComparison(Operator op);
// The comparison that holds exactly where this one does not: < and >=, > and <=, == and !=.
Operator Inverse(Operator comparison);
// The comparison with its sides swapped: a < b is b > a; == and != stay.
Operator Swapped(Operator comparison);
// & | ^ << >> and their assignments, which shader models 2 and 3 do not have.
bool IsBitwise(Operator op);

} // namespace vorask::hlsl
