/*
 * Resolves an l-value to a root variable and a list of steps, then rebuilds that variable's value
 * with the named part replaced. Write drives this: Path collects the steps, Read supplies the
 * value held now, WritePath recurses along the steps and returns a new whole, and the result goes
 * back into the variable map of the lowering state, guarded by a condition. Inside a loop being
 * unrolled, Observe also keeps a second value per variable in the loop's state, for the code after
 * the loop.
 */
#include "tools/hlsl/Variables.h"

#include "tools/hlsl/ConstantPlacement.h"
#include "tools/hlsl/ExpressionLowering.h"
#include "tools/hlsl/LoopUnrolling.h"

#include <algorithm>

namespace vorask::hlsl {

using namespace shader;

Variables::Variables(LoweringContext& context)
    : cx_(context), builder_(context.builder), select_(context.select), convert_(context.convert),
      state_(context.state) {}

// Recurses into the base first, so the steps come out in the order they apply to the root:
// a.b[2].xy gives field b, index 2, swizzle xy. Returns null when the expression does not start at
// a named variable; steps may have been added even then.
const VarDecl* Variables::Path(const Expr& e, std::vector<Step>& steps) {
    switch (e.kind) {
    case ExprKind::kName:
        return e.variable;
    case ExprKind::kMember: {
        const VarDecl* root = Path(*e.operands[0], steps);
        Step s;
        s.type = e.type;
        if (e.swizzleSize > 0) {
            s.kind = Step::Kind::kSwizzle;
            s.swizzle = e.swizzle;
            s.size = e.swizzleSize;
        } else {
            s.kind = Step::Kind::kField;
            s.field = e.field;
        }
        steps.push_back(s);
        return root;
    }
    case ExprKind::kIndex: {
        const VarDecl* root = Path(*e.operands[0], steps);
        Step s;
        s.kind = Step::Kind::kIndex;
        s.type = e.type;
        // The index is evaluated once, here, and kept in the step, because WritePath may need it
        // several times for each element.
        s.index = convert_.Concrete(cx_.Evaluate(*e.operands[1]));
        steps.push_back(s);
        return root;
    }
    // A conversion around the target adds no step; WritePath converts the new value to the type of
    // the part it replaces.
    case ExprKind::kConvert:
        return Path(*e.operands[0], steps);
    default:
        return nullptr;
    }
}

Value Variables::ReadPath(const Value& value, const std::vector<Step>& steps, std::size_t at) {
    if (at == steps.size()) {
        return value;
    }
    const Step& s = steps[at];
    Value part;
    switch (s.kind) {
    case Step::Kind::kField:
        part = value.elements[static_cast<std::size_t>(s.field)];
        break;
    case Step::Kind::kSwizzle:
        part.type = s.type;
        for (int k = 0; k < s.size; ++k) {
            part.components.push_back(value.components[static_cast<std::size_t>(
                std::min(s.swizzle[static_cast<std::size_t>(k)], value.Size() - 1))]);
        }
        break;
    case Step::Kind::kIndex:
        part = cx_.expressions->Element(value, value.type, s.index, s.type, {});
        break;
    }
    return ReadPath(part, steps, at + 1);
}

// Goes down the steps to the named part and, on the way back, puts each changed part into a copy
// of the value around it. whole is left as it was, so Write still has the old value to select
// against.
Value Variables::WritePath(const Value& whole, const std::vector<Step>& steps, std::size_t at,
                           const Value& part) {
    if (at == steps.size()) {
        return convert_.Convert(convert_.Concrete(part), whole.type);
    }
    const Step& s = steps[at];
    Value out = whole;
    switch (s.kind) {
    case Step::Kind::kField: {
        Value& field = out.elements[static_cast<std::size_t>(s.field)];
        field = WritePath(field, steps, at + 1, part);
        break;
    }
    case Step::Kind::kSwizzle: {
        Value current = ReadPath(whole, steps, at);
        // The picked lanes form a value of their own so that a further step can work on them. For
        // v.zyx.x = 5 it is (z, y, x); the inner step makes it (5, y, x), and writing back to
        // lanes 2, 1, 0 puts 5 in z.
        Value selected;
        selected.type = s.type;
        for (int k = 0; k < s.size; ++k) {
            selected.components.push_back(whole.components[static_cast<std::size_t>(
                std::min(s.swizzle[static_cast<std::size_t>(k)], whole.Size() - 1))]);
        }
        (void)current;
        const Value written = convert_.Concrete(WritePath(selected, steps, at + 1, part));
        for (int k = 0; k < s.size; ++k) {
            const auto lane = static_cast<std::size_t>(s.swizzle[static_cast<std::size_t>(k)]);
            if (lane < out.components.size()) {
                out.components[lane] = written.components[static_cast<std::size_t>(k)];
            }
        }
        break;
    }
    case Step::Kind::kIndex: {
        const Type* type = whole.type;
        const int count = type->shape == Type::Shape::kArray ? type->length
                          : type->IsMatrix()                 ? type->rows
                                                             : type->columns;
        const auto writeElement = [&](Value& into, int k, const Value& element) {
            if (type->shape == Type::Shape::kArray) {
                into.elements[static_cast<std::size_t>(k)] = element;
            } else if (type->IsMatrix()) {
                // Matrix components lie row after row: with 4 columns, row 1 is components 4 to 7.
                for (int c = 0; c < type->columns; ++c) {
                    into.components[static_cast<std::size_t>(k * type->columns + c)] =
                        element.components[static_cast<std::size_t>(c)];
                }
            } else {
                into.components[static_cast<std::size_t>(k)] = element.components[0];
            }
        };
        if (AllLiteral(s.index)) {
            const int k = WholeNumber(s.index.components[0].value);
            if (k < 0 || k >= count) {
                // If loops answers that such an index ends the loop, the value comes back
                // unchanged and nothing is reported; otherwise it is an error.
                if (cx_.loops->OutOfBoundsEndsLoop()) {
                    return whole;
                }
                cx_.Fail(builder_.Where(), Diag::kIndexOutOfBounds);
                return whole;
            }
            const Value element = cx_.expressions->Element(whole, type, s.index, s.type, {});
            writeElement(out, k, convert_.Concrete(WritePath(element, steps, at + 1, part)));
            break;
        }
        // The index is not known, so every element becomes a select between its new and old value.
        // Element k matches from k - 0.5 up to but not including k + 0.5, so 2.3 writes element 2.
        // The first element has no lower bound and the last no upper one: with 4 elements, index 7
        // passes only 7 >= 2.5 and writes element 3.
        for (int k = 0; k < count; ++k) {
            const Value literal = builder_.Literal(s.index.type, static_cast<float>(k));
            const Value element = cx_.expressions->Element(whole, type, literal, s.type, {});
            const Value written = convert_.Concrete(WritePath(element, steps, at + 1, part));
            const Value low = select_.Compare(Operator::kGreaterEqual, s.index,
                                              builder_.Literal(s.index.type, static_cast<float>(k) - 0.5f));
            const Value high = select_.Compare(Operator::kLess, s.index,
                                               builder_.Literal(s.index.type, static_cast<float>(k) + 0.5f));
            const Value is = k == 0 ? high : k == count - 1 ? low : select_.And(low, high);
            writeElement(out, k, select_.Select(is, written, element));
        }
        break;
    }
    }
    return out;
}

Value Variables::Read(const VarDecl& variable) {
    if (auto found = state_.variables.find(&variable); found != state_.variables.end()) {
        return found->second;
    }
    if (const Value* uniform = cx_.constants->Uniform(variable)) {
        return *uniform;
    }
    if (const auto sampler = cx_.constants->Sampler(variable)) {
        // An aggregate of samplers takes consecutive registers in the order WalkType reaches its
        // leaves: three samplers from register 4 get 4, 5 and 6.
        int next = *sampler;
        return WalkType(
            variable.type, false,
            [&](const Type* leaf, bool) {
                Value v;
                v.type = leaf;
                v.sampler = next++;
                return v;
            },
            [](const Type* aggregate, std::vector<Value>&& elements) {
                Value v;
                v.type = aggregate;
                v.elements = std::move(elements);
                return v;
            });
    }
    // A static global the collection did not see (used only through an initialiser): its value now.
    if (variable.global && variable.initializer) {
        return cx_.expressions->Initializer(variable);
    }
    return convert_.Zero(variable.type);
}

// Keeps the variable's value from the last change that was reached, starting from old at the first
// one. A reach condition known now picks updated or prior outright; an unknown one becomes a
// select of the two.
void Variables::Observe(const VarDecl* root, const Value& old, const Value& updated) {
    if (state_.loops.empty() || !state_.loops.back().unrolled) {
        return;
    }
    LoopState& loop = state_.loops.back();
    const auto seen = loop.observed.find(root);
    const Value prior = seen != loop.observed.end() ? seen->second : old;
    const Value alive = cx_.Reached();
    const auto known = KnownBoolean(alive);
    loop.observed[root] = known ? (*known ? updated : prior)
                                : select_.Select(alive, convert_.Concrete(updated), convert_.Concrete(prior));
}

void Variables::Write(const Expr& target, const Value& value) {
    std::vector<Step> steps;
    const VarDecl* root = Path(target, steps);
    if (root == nullptr) {
        return;
    }
    const Value old = Read(*root);
    Value part = value;
    part.assigned = target.where;
    const Value updated = WritePath(old, steps, 0, part);
    if (!state_.loops.empty() && state_.loops.back().unrolled) {
        // In a loop being unrolled a write needs no guard by the loop's break, nor by a return that leaves
        // it: no code that runs after them reads it there. So counters stay known and the loop unrolls.
        // Code after the loop sees what it held when the loop was left.
        LoopState& loop = state_.loops.back();
        Observe(root, old, updated);
        if (!AllLiteral(updated)) {
            // Only what stays known gains by it; the rest is guarded as anywhere, which the code after
            // the loop shares.
            state_.variables[root] = cx_.Guarded(updated, old);
            return;
        }
        // A continue, or a return from a frame at index loop.frames or above, still guards the
        // write, since later code in the loop can run after those and read the variable. With
        // loop.frames 1 and three frames, frames 1 and 2 are tested.
        Value running = select_.Not(loop.continued);
        for (std::size_t k = loop.frames; k < state_.frames.size(); ++k) {
            running = select_.And(running, select_.Not(state_.frames[k].done));
        }
        const auto certain = KnownBoolean(running);
        state_.variables[root] =
            certain ? (*certain ? updated : old)
                    : select_.Select(running, convert_.Concrete(updated), convert_.Concrete(old));
        return;
    }
    state_.variables[root] = cx_.Guarded(updated, old);
}

void Variables::Store(const Expr& target, const Value& value) {
    Write(target, value);
}

} // namespace vorask::hlsl
