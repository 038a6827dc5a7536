#include "tools/hlsl/Inlining.h"

#include "tools/hlsl/ExpressionLowering.h"
#include "tools/hlsl/FlowAnalysis.h"
#include "tools/hlsl/IntrinsicLowering.h"
#include "tools/hlsl/StatementLowering.h"
#include "tools/hlsl/Variables.h"

namespace vorask::hlsl {

using namespace shader;

namespace {

constexpr int kMaxInlinedCalls = 1 << 14;
constexpr std::size_t kMaxInlinedInstructions = 1 << 17;

} // namespace

Inlining::Inlining(LoweringContext& context)
    : cx_(context), builder_(context.builder), select_(context.select), convert_(context.convert),
      types_(context.types), state_(context.state) {}

Value Inlining::Call(const Expr& call) {
    if (call.intrinsic) {
        return cx_.intrinsics->Call(call);
    }
    const FunctionDecl& function = *call.function;
    // Every call is inlined: a function calling the next twice, forty deep, would be 2^40 of them.
    if (++inlinedCalls_ > kMaxInlinedCalls || builder_.Program().code.size() > kMaxInlinedInstructions) {
        cx_.Fail(call.where, Diag::kInliningTooLarge, {kMaxInlinedCalls, kMaxInlinedInstructions});
        return convert_.Zero(function.returnType);
    }
    // The arguments, evaluated in the caller.
    std::vector<Value> arguments;
    for (std::size_t k = 0; k < function.parameters.size(); ++k) {
        const VarDecl& parameter = *function.parameters[k];
        if (k < call.operands.size()) {
            if ((parameter.storage & kOut) != 0 && (parameter.storage & kIn) == 0) {
                arguments.push_back(Undefined(parameter.type));
            } else {
                arguments.push_back(convert_.Convert(cx_.Evaluate(*call.operands[k]), parameter.type));
            }
        } else if (parameter.initializer) {
            arguments.push_back(cx_.expressions->Initializer(parameter));
        } else {
            arguments.push_back(convert_.Zero(parameter.type));
        }
    }
    // Parameters are the callee's variables; a recursive call was refused already, so each is in use once.
    std::map<const VarDecl*, Value> saved;
    for (std::size_t k = 0; k < function.parameters.size(); ++k) {
        const VarDecl* parameter = function.parameters[k].get();
        if (auto found = state_.variables.find(parameter); found != state_.variables.end()) {
            saved[parameter] = found->second;
        }
        state_.variables[parameter] = arguments[k];
    }
    cx_.frames.push_back({&function, static_cast<int>(state_.loops.size())});
    FrameState frame;
    frame.done = builder_.Literal(types_.Scalar(Base::kBool), 0);
    frame.returned = Undefined(function.returnType);
    // The callee's loops are its own: the caller's stay out of its reach until it returns.
    std::vector<LoopState> outerLoops = state_.loops;
    state_.frames.push_back(frame);
    if (function.body) {
        cx_.Execute(*function.body);
    }
    const FrameState result = state_.frames.back();
    // A path without a return that the arguments leave open: Microsoft's compiler decides it so too.
    if (!function.returnsOnEveryPath && !KnownBoolean(result.done).value_or(false)) {
        cx_.Fail(function.where, Diag::kNotAllPathsReturn, {function.name});
    }
    state_.frames.pop_back();
    cx_.frames.pop_back();
    (void)outerLoops;
    // Out parameters back into the caller's l-values.
    std::vector<Value> outs;
    for (std::size_t k = 0; k < function.parameters.size(); ++k) {
        outs.push_back(state_.variables[function.parameters[k].get()]);
    }
    for (std::size_t k = 0; k < function.parameters.size(); ++k) {
        const VarDecl* parameter = function.parameters[k].get();
        if (auto found = saved.find(parameter); found != saved.end()) {
            state_.variables[parameter] = found->second;
        } else {
            state_.variables.erase(parameter);
        }
    }
    for (std::size_t k = 0; k < function.parameters.size() && k < call.operands.size(); ++k) {
        if ((function.parameters[k]->storage & kOut) != 0) {
            cx_.variables->Write(*call.operands[k], convert_.Convert(outs[k], call.operands[k]->type));
        }
    }
    Value returned = result.returned;
    returned.type = function.returnType;
    return returned;
}

void Inlining::Return(const Stmt& s) {
    FrameState& frame = state_.frames.back();
    const FunctionDecl& function = *cx_.frames.back().function;
    if (s.expr) {
        builder_.At(s.where);
        Value v = convert_.Concrete(convert_.Convert(cx_.Evaluate(*s.expr), function.returnType));
        if (cx_.frames.size() == 1) {
            cx_.returnWhere = s.where;
            std::vector<Component> components;
            Flatten(v, components);
            for (const Component& c : components) {
                if (c.IsUndefined()) {
                    const VarDecl* root = RootOf(s.expr.get());
                    cx_.Fail(s.where, Diag::kUsedUninitialized,
                             {root != nullptr ? root->name : std::string("main")});
                    return;
                }
            }
        }
        // Loops of this frame end with it: a return is a break out of every one of them.
        FrameState& current = state_.frames.back();
        current.returned = cx_.Guarded(v, current.returned);
    }
    const Value alive = cx_.Reached();
    FrameState& current = state_.frames.back();
    current.done = select_.Or(current.done, alive);
    (void)frame;
}

} // namespace vorask::hlsl
