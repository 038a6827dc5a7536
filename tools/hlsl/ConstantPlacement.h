// The shader's constants: the uniforms the entry point reaches (globals that are not static, and the entry
// point's uniform parameters), each in c registers (register(cN) taken as it stands, the rest placed once
// the code shows how many registers of each it reads, the largest first, into the registers left free), in
// b# or i# where register(bN) or register(iN) binds it, or in a free i# where a kept loop counts by it; the
// samplers in s registers (register(sN) honoured, the rest in order of declaration); and the literals
// integer registers must hold. Then every one of them as the constant table lists it, with its defaults.
#pragma once

#include "tools/hlsl/LoweringContext.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vorask::hlsl {

class ConstantPlacement {
public:
    explicit ConstantPlacement(LoweringContext& context);

    // The uniforms and samplers of the entry point, in provisional registers until Place.
    void Allocate(const TranslationUnit& unit, const FunctionDecl& entry);
    // Whether the entry point reaches a global.
    bool Reaches(const VarDecl* global) const;
    // A uniform's value (its registers), a sampler's register; null and empty for other variables.
    const Value* Uniform(const VarDecl& variable) const;
    std::optional<int> Sampler(const VarDecl& variable) const; // an array's first element's
    // The sampler registers a type takes: one, or one for each element of an array.
    static int SamplersIn(const Type* type);
    // The s registers the code reads.
    static std::set<int> SamplersRead(const ir::Program& program);
    // The integer register an int uniform a kept loop counts by takes, and one that holds a literal count;
    // -1 when every one is taken.
    int IntegerRegisterFor(const VarDecl* uniform);
    int IntegerLiteralRegister(int count);
    // The boolean register a bool uniform read as this component takes where a kept if tests it (if b#);
    // -1 when the component is not such a uniform's, or every register is taken.
    int BoolRegisterAt(const Component& component);
    // A lookup through an untyped sampler: its texture type follows (a cube where texCUBE reads it).
    void NoteLookup(int sampler, unsigned textureType) { lookups_[sampler] = textureType; }
    // The final registers in the code, and the constant table's entries (out->constants, out->samplers).
    void Place(ir::Program& program);

private:
    struct PlacedUniform {
        const VarDecl* variable = nullptr;
        int base = 0; // its provisional register
        int count = 0;
        bool bound = false; // by register(cN)
        int boundBase = 0;  // N
    };
    void CollectUses(const Stmt* statement, std::vector<const VarDecl*>& used,
                     std::vector<const FunctionDecl*>& seen);
    void CollectUses(const Expr* expression, std::vector<const VarDecl*>& used,
                     std::vector<const FunctionDecl*>& seen);
    Value UniformValue(const Type* type, int& nextRegister, bool rowMajor);
    int RegistersOf(const Type* type, bool rowMajor) const;
    std::vector<float> Defaults(const VarDecl& variable);
    void PlaceFloats(ir::Program& program);
    void PlaceSamplers(ir::Program& program);
    void ListSamplersAndIntegers(const ir::Program& program);
    int FreeIntegerRegister() const;
    void CheckBinding(const VarDecl& uniform); // its register(xN) within the model's file

    LoweringContext& cx_;
    Builder& builder_;
    std::map<const VarDecl*, Value> uniforms_;
    std::map<const VarDecl*, int> samplerRegisters_;
    std::vector<const VarDecl*> used_;              // the globals the entry point reaches
    std::vector<PlacedUniform> placed_;             // the uniforms in c registers
    std::map<const VarDecl*, int> integerUniforms_; // int uniforms a kept loop counts by, in i#
    std::map<const VarDecl*, int> boolUniforms_;    // bool uniforms a kept if tests, in b#
    std::map<int, unsigned> lookups_;               // untyped samplers' texture types, by register
};

} // namespace vorask::hlsl
