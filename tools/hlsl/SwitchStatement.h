// A switch statement as the statements the rest of the compiler knows, as models 2 and 3 run it: the
// selector is evaluated once into a variable, and each case is an if on it. Where no case falls into the next
// and none breaks but at its end, the cases are an if/else chain (the default the last else); otherwise the
// cases run inside a loop that runs once, each entered where an earlier one fell through or its labels match,
// so that a break anywhere leaves the switch.
#pragma once

#include "tools/hlsl/Ast.h"
#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/Types.h"

#include <vector>

namespace vorask::hlsl {

// One group of labels and the statements after them.
struct SwitchCase {
    std::vector<long long> labels; // case LABEL:
    bool isDefault = false;        // default: among them
    std::vector<StmtPtr> body;
    SourceLocation where;
};

class SwitchStatement {
public:
    SwitchStatement(TypeContext& types, Diagnostics& diagnostics)
        : types_(types), diagnostics_(diagnostics) {}

    // The statement for switch (selector) { cases }; number makes its variables' names its own.
    StmtPtr Lower(ExprPtr selector, std::vector<SwitchCase> cases, std::vector<Attribute> attributes,
                  SourceLocation where, int number);

private:
    StmtPtr Chain(std::vector<SwitchCase>& cases, const std::vector<Attribute>& attributes);
    StmtPtr Entered(std::vector<SwitchCase>& cases, const std::vector<Attribute>& attributes);
    // selector == each label, joined by ||; for the default, != every label of every case, joined by &&.
    ExprPtr Matches(const SwitchCase& group, const std::vector<SwitchCase>& cases) const;

    TypeContext& types_;
    Diagnostics& diagnostics_;
    std::string selector_, entered_;
    SourceLocation where_;
};

} // namespace vorask::hlsl
