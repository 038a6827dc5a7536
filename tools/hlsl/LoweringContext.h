// What the lowering's passes share while they evaluate the entry point into code: the builder and the
// selector the code is made with, the conversions of values, the state of the variables and of the flow
// around the code being evaluated (the frames of the functions being inlined, the loops being unrolled or
// kept, the conditions of the flattened branches), the shader's interface as it is made, and the passes
// themselves, so that one can hand a statement or an expression to another. The Lowering owns it and the
// passes; a pass keeps a reference for its whole life.
#pragma once

#include "tools/hlsl/Ast.h"
#include "tools/hlsl/Builder.h"
#include "tools/hlsl/Conversions.h"
#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/LoweredShader.h"
#include "tools/hlsl/Selector.h"

#include <initializer_list>
#include <map>
#include <vector>

namespace vorask::hlsl {

class BranchFlattening;
class ConstantPlacement;
class ExpressionLowering;
class Inlining;
class IntrinsicLowering;
class KeptFlow;
class LoopUnrolling;
class ShaderInterface;
class StatementLowering;
class Variables;

// A function being inlined, as the code after a return in it sees it.
struct FrameState {
    Value done;     // a return was taken
    Value returned; // what it returned
};

// A loop being unrolled or kept.
struct LoopState {
    Value broken;    // a break was taken
    Value continued; // a continue was taken in this iteration
    bool unrolled = false;
    std::size_t frames = 0; // the frames open when it began
    // An unrolled loop's variables as the code after it sees them (Variables::Write).
    std::map<const VarDecl*, Value> observed;
};

// What a flattened branch changes and its merge selects.
struct LoweringState {
    std::map<const VarDecl*, Value> variables;
    std::vector<FrameState> frames;
    std::vector<LoopState> loops;
};

struct Frame {
    const FunctionDecl* function = nullptr;
    int loopDepth = 0; // the loops open when it was called
};

struct LoweringContext {
    LoweringContext(Diagnostics& diagnostics, TypeContext& types, shader::Version version);

    Diagnostics& diagnostics;
    TypeContext& types;
    shader::Version version;
    Builder builder;
    Selector select;
    Conversions convert;
    LoweredShader* out = nullptr;
    const FunctionDecl* entry = nullptr;
    LoweringState state;
    std::vector<Frame> frames;
    std::vector<Value> path;    // the conditions of the flattened branches being evaluated
    SourceLocation returnWhere; // the entry point's last return
    bool failed = false;        // after the first error the rest is not evaluated
    bool preferFlowControl =
        false; // loops kept and branches taken where the model can, as [loop] and [branch]
    // The whole numbers a kept loop's counter takes in its body, by the temporary and lane holding it.
    std::map<std::pair<int, int>, std::pair<int, int>> counterRanges;

    ConstantPlacement* constants = nullptr;
    ShaderInterface* interface = nullptr;
    ExpressionLowering* expressions = nullptr;
    Variables* variables = nullptr;
    StatementLowering* statements = nullptr;
    BranchFlattening* branches = nullptr;
    LoopUnrolling* loops = nullptr;
    KeptFlow* kept = nullptr;
    Inlining* inlining = nullptr;
    IntrinsicLowering* intrinsics = nullptr;

    // The first error is reported; everything after it fails quietly.
    void Fail(SourceLocation where, Diag id, std::initializer_list<DiagnosticArgument> arguments = {});
    // The condition under which the code being evaluated runs (breaks, continues and returns taken).
    Value Reached();
    // fresh where the code is reached, old where it is not.
    Value Guarded(const Value& fresh, const Value& old);
    // The value of an expression, the effect of a statement (ExpressionLowering, StatementLowering).
    Value Evaluate(const Expr& expression);
    void Execute(const Stmt& statement);
};

} // namespace vorask::hlsl
