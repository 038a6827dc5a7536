// The instructions the lowering's values (Value.h) cost. Operations on values fold literals (by the
// instructions' own semantics, formats/shader/Operations.h), share what was computed already (the same
// instruction on the same operands gives the same temporary), and emit an instruction only when something
// is left to compute: so a copy, a swizzle or a constructor costs nothing until an instruction needs its
// components together in one register. Booleans and selects are the Selector's.
#pragma once

#include "formats/shader/Bytecode.h"
#include "tools/hlsl/AffineLanes.h"
#include "tools/hlsl/CommonSubexpressions.h"
#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/Ir.h"
#include "tools/hlsl/Types.h"
#include "tools/hlsl/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorask::hlsl {

class Builder {
public:
    Builder(shader::Version version, TypeContext& types, Diagnostics& diagnostics);

    ir::Program& Program() { return program_; }
    const shader::Version& Version() const { return version_; }
    bool Pixel() const { return !version_.IsVertex(); }
    bool Model3() const { return version_.major >= 3; }
    TypeContext& Types() { return types_; }
    void At(SourceLocation where) { where_ = where; }
    SourceLocation Where() const { return where_; }
    // Errors the builder finds (an undefined component used) are reported once.
    void UseOfUndefined();
    // The variable whose value was read last with a part not written, for that error's message.
    void NoteUndefined(const std::string& name) { undefinedName_ = name; }

    // Where the code stands, to go back to when an attempt (unrolling a loop) is given up.
    struct Checkpoint {
        std::size_t instructions = 0;
        CommonSubexpressions::Table computed;
        AffineLanes::Facts affine;
    };
    Checkpoint Mark() const { return {program_.code.size(), computed_.Known(), affine_.Known()}; }
    void Rewind(const Checkpoint& mark) {
        program_.code.resize(mark.instructions);
        computed_.Restore(mark.computed);
        affine_.Restore(mark.affine);
    }
    // What a block computed is not there after it: common subexpressions found inside are forgotten, and
    // what was known of lanes computed there.
    struct Knowledge {
        CommonSubexpressions::Table computed;
        AffineLanes::Facts affine;
    };
    Knowledge Computed() const { return {computed_.Known(), affine_.Known()}; }
    void Forget(Knowledge known) {
        computed_.Restore(std::move(known.computed));
        affine_.Restore(std::move(known.affine));
    }

    // A temporary whose value changes where the code runs again or elsewhere (a loop's or branch's fixed
    // temporary): nothing known of how it was computed holds everywhere it is read.
    void Unrelate(int temporary) { affine_.Unrelate(temporary); }

    // Values.
    Value Literal(const Type* type, float value);
    Value Literals(const Type* type, const std::vector<float>& values);
    Value Registers(const Type* type, ir::File file, int index); // components in lanes 0..n-1
    // A value of another shape made from the components (no instruction).
    Value Reshape(const Value& v, const Type* type);

    // An operand reading components (at most four), materialised into one temporary when they lie in
    // several registers.
    ir::Operand Use(const std::vector<Component>& components);
    // Components gathered into one temporary (lanes 0..n-1), as an instruction needs them.
    std::vector<Component> Gather(const std::vector<Component>& components);
    int NewTemporary();
    // Emits one instruction writing width components of a new temporary; returns its components.
    std::vector<Component> Emit(shader::Opcode opcode, int width, std::vector<ir::Operand> sources,
                                unsigned control = 0, bool saturate = false);
    // Emits into lanes of an existing temporary (mask in its lanes).
    void EmitInto(int temporary, unsigned mask, shader::Opcode opcode, std::vector<ir::Operand> sources,
                  unsigned control = 0, bool saturate = false);
    void EmitEffect(shader::Opcode opcode, std::vector<ir::Operand> sources, unsigned control = 0);
    // sincos of an operand into a temporary's lanes (x the cosine, y the sine): one instruction for an
    // operand whose sine and cosine are both asked for, its mask widened when the other lane is.
    int SinCos(std::vector<ir::Operand> sources, unsigned mask);
    void EmitOutput(int output, unsigned mask, const std::vector<Component>& components);

    // Arithmetic on values of one shape (a scalar operand spreads). Literal operands fold.
    Value Map(shader::Opcode opcode, const std::vector<Value>& operands, bool saturate = false);
    // A scalar instruction (rcp, rsq, exp, log) applied to each component.
    Value MapScalar(shader::Opcode opcode, const Value& a);
    Value Negate(const Value& a);
    Value Add(const Value& a, const Value& b);
    Value Subtract(const Value& a, const Value& b);
    Value Multiply(const Value& a, const Value& b);
    Value MultiplyAdd(const Value& a, const Value& b, const Value& c);
    Value Divide(const Value& a, const Value& b);
    Value Dot(const Value& a, const Value& b); // a scalar
    // Whether a component is known never to be negative: a literal that is not, an _abs read, or the lane
    // of what pow, exp, frc, rsq, a saturated instruction or x * x wrote (what Microsoft's compiler proves
    // of a comparison, as pow(x, y) < 0).
    bool NonNegative(const Component& component) const;
    // Dot products of three or four lanes, each into its lane of one temporary (a vector times a matrix's
    // lines), so that the result reads as one register; the same products asked for again are that one.
    std::vector<Component>
    DotLanes(const std::vector<std::pair<std::vector<Component>, std::vector<Component>>>& pairs);
    Value Saturate(const Value& a);
    Value Floor(const Value& a);
    Value Truncate(const Value& a); // toward zero, as a float-to-int conversion
    Value Absolute(const Value& a);

private:
    std::optional<float> Fold(shader::Opcode opcode, const std::vector<float>& lanes) const;
    // The lanes of a map over more than four, as its instructions compute them.
    static std::vector<std::vector<int>> WideGroups(const std::vector<std::vector<Component>>& spread,
                                                    int count);
    // ps_2_0: per-lane arithmetic computed in the lanes its operands are in, when its swizzles could not
    // bring them into place.
    // x * y where x's lanes are literals times a uniform's and y's a uniform's: the uniforms' product, then
    // the literals.
    // A gather whose lanes come from fewer registers when computed lanes are taken from what they were
    // computed from (scale * base + offset), one instruction a register; empty where that is no gain.
    std::optional<int> GatherByBase(const std::vector<Component>& components);
    std::optional<std::vector<Component>> MultiplyScaledOut(const std::vector<std::vector<Component>>& spread,
                                                            int count);
    std::optional<std::vector<Component>> MapInPlace(shader::Opcode opcode,
                                                     const std::vector<std::vector<Component>>& spread,
                                                     int count, bool saturate);
    ir::Operand LiteralOperand(const std::vector<Component>& components) const;

    shader::Version version_;
    TypeContext& types_;
    Diagnostics& diagnostics_;
    ir::Program program_;
    SourceLocation where_;
    bool reportedUndefined_ = false;
    std::string undefinedName_;
    // Instructions already emitted, by what they compute: their temporary's number.
    CommonSubexpressions computed_;
    AffineLanes affine_;
};

} // namespace vorask::hlsl
