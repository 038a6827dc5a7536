/*
 * Turns a checked entry point into an ir::Program and its interface by running the passes over one
 * shared LoweringContext. Lower's order matters: constants are allocated first, since the static
 * globals ask them what is reached; statics and parameters get their values before the body runs;
 * the outputs are emitted last, from the state the body leaves. PlaceConstants works on a program
 * that Lower has filled.
 */
#include "tools/hlsl/Lowering.h"

#include "tools/hlsl/BranchFlattening.h"
#include "tools/hlsl/ConstantPlacement.h"
#include "tools/hlsl/ExpressionLowering.h"
#include "tools/hlsl/Inlining.h"
#include "tools/hlsl/IntrinsicLowering.h"
#include "tools/hlsl/KeptFlow.h"
#include "tools/hlsl/LoopUnrolling.h"
#include "tools/hlsl/ShaderInterface.h"
#include "tools/hlsl/StatementLowering.h"
#include "tools/hlsl/Variables.h"

namespace vorask::hlsl {

Lowering::Lowering(Diagnostics& diagnostics, TypeContext& types, shader::Version version)
    : context_(diagnostics, types, version), constants_(std::make_unique<ConstantPlacement>(context_)),
      interface_(std::make_unique<ShaderInterface>(context_)),
      expressions_(std::make_unique<ExpressionLowering>(context_)),
      variables_(std::make_unique<Variables>(context_)),
      statements_(std::make_unique<StatementLowering>(context_)),
      branches_(std::make_unique<BranchFlattening>(context_)),
      loops_(std::make_unique<LoopUnrolling>(context_)), kept_(std::make_unique<KeptFlow>(context_)),
      inlining_(std::make_unique<Inlining>(context_)),
      intrinsics_(std::make_unique<IntrinsicLowering>(context_)) {
    // The passes were constructed while these pointers were still null, so a pass's constructor
    // may keep the context but must not call another pass through it.
    context_.constants = constants_.get();
    context_.interface = interface_.get();
    context_.expressions = expressions_.get();
    context_.variables = variables_.get();
    context_.statements = statements_.get();
    context_.branches = branches_.get();
    context_.loops = loops_.get();
    context_.kept = kept_.get();
    context_.inlining = inlining_.get();
    context_.intrinsics = intrinsics_.get();
}

// Defined here, where the passes are complete types: the header only forward-declares them, and
// unique_ptr needs the full type to delete one.
Lowering::~Lowering() = default;

bool Lowering::Lower(TranslationUnit& unit, FunctionDecl& entry, LoweredShader& out) {
    LoweringContext& cx = context_;
    cx.out = &out;
    cx.entry = &entry;
    constants_->Allocate(unit, entry);
    if (cx.failed) {
        return false;
    }
    // Static globals start as their initialisers, or zero.
    for (const auto& global : unit.globals) {
        // A static the constants do not report as reached gets no entry in the variables at all.
        if ((global->storage & kStatic) != 0 && constants_->Reaches(global.get())) {
            cx.state.variables[global.get()] =
                global->initializer ? expressions_->Initializer(*global) : cx.convert.Zero(global->type);
        }
    }
    if (!interface_->BindParameters(entry)) {
        return false;
    }
    // The entry point gets a frame in both stacks, like a called function. Its done flag starts as
    // a literal false, so Reached stays a known condition until a return is taken under an unknown
    // one.
    cx.frames.push_back({&entry, 0});
    FrameState frame;
    frame.done = cx.builder.Literal(cx.types.Scalar(Base::kBool), 0);
    frame.returned = Undefined(entry.returnType);
    cx.state.frames.push_back(frame);
    if (entry.body) {
        statements_->Execute(*entry.body);
    }
    // Only a done flag known to be true excuses a body that the tree does not show returning on
    // every path; an unknown one counts as false and is reported.
    if (!cx.failed && !entry.returnsOnEveryPath &&
        !KnownBoolean(cx.state.frames.back().done).value_or(false)) {
        cx.Fail(entry.where, Diag::kNotAllPathsReturn, {entry.name});
    }
    if (!cx.failed) {
        interface_->EmitOutputs();
    }
    // The program is moved out after an error too, so the result of Lower, not out.program, says
    // whether the code may be used.
    out.program = std::move(cx.builder.Program());
    return !cx.failed && !cx.diagnostics.HasErrors();
}

void Lowering::PlaceConstants(LoweredShader& out) {
    constants_->Place(out.program);
}

} // namespace vorask::hlsl
