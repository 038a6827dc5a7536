// The lowering: the checked tree of the entry point, evaluated into instructions. Functions are inlined;
// variables are values, so copies, swizzles and constructors cost nothing; an if whose condition is not
// known is flattened (both branches evaluated, each variable they change selected by the condition);
// loops are unrolled while their condition is known, and break, continue and return inside them become
// conditions on what follows. Where the model has flow control and the source asks for it ([branch],
// [loop], a loop bounded by a uniform), the branch or loop is kept, its variables in fixed temporaries.
// The shader's interface comes out with the code: the inputs and outputs with their semantics and
// registers, the constants with their registers (register(cN) honoured), the samplers.
#pragma once

#include "formats/shader/Bytecode.h"
#include "tools/hlsl/Ast.h"
#include "tools/hlsl/Builder.h"
#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/Ir.h"
#include "tools/hlsl/Selector.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorask::hlsl {

struct ShaderInput {
    unsigned usage = 0;
    unsigned usageIndex = 0;
    ir::File file = ir::File::kInput; // v#, t# (ps_2_0), vPos, vFace
    int index = 0;
    unsigned mask = 0; // the components the code reads, found once the code is final
    bool centroid = false;
};

struct ShaderOutput {
    unsigned usage = 0;
    unsigned usageIndex = 0;
    shader::RegisterType type = shader::RegisterType::Output;
    int number = 0;
    unsigned mask = 0xF; // the components the type has
    SourceLocation where;
};

// One uniform as the constant table lists it; members for a struct, each with its own registers.
struct ShaderConstant {
    std::string name;
    const Type* type = nullptr;
    bool rowMajor = false;
    unsigned registerSet = 2; // D3DXRS_FLOAT4
    int index = 0;
    int count = 1;
    bool used = true;
    std::vector<float> defaults; // four floats per register, when the variable has an initialiser
};

struct ShaderSampler {
    int index = 0;
    unsigned textureType = shader::kTexture2D;
};

// A literal an integer or boolean register must hold: a loop's count, a defb.
struct IntegerLiteral {
    int index = 0;
    std::array<int, 4> values{};
};

struct LoweredShader {
    ir::Program program;
    std::vector<ShaderInput> inputs;
    std::vector<ShaderOutput> outputs;
    std::vector<ShaderConstant> constants;
    std::vector<ShaderSampler> samplers;
    std::vector<IntegerLiteral> integers; // defi
    int literalBase = 0;                  // the first c register free for literals
};

class IntrinsicLowering;

class Lowering {
public:
    Lowering(Diagnostics& diagnostics, TypeContext& types, shader::Version version);
    ~Lowering();
    // The entry point's code and interface; false after an error.
    bool Lower(TranslationUnit& unit, FunctionDecl& entry, LoweredShader& out);

    Builder& Build() { return builder_; }
    Selector& Selection() { return select_; }
    shader::Version Target() const { return version_; }
    Value Evaluate(const Expr& expression);
    // For the intrinsics' out parameters (sincos, modf, frexp).
    void Store(const Expr& target, const Value& value);
    void Fail(SourceLocation where, Diag id, std::initializer_list<DiagnosticArgument> arguments = {});
    bool Failed() const { return failed_; }
    // The condition under which the code being evaluated runs (flattened branches, breaks, returns).
    Value Reached();
    // The branch conditions alone: whether a discard or a gradient is inside a flattened branch.
    bool InBranch() const { return !path_.empty(); }
    // texkill of x where the code is reached: the pixel goes when a component is below zero.
    void Kill(const Value& x);

private:
    struct FrameState {
        Value done;     // a return was taken
        Value returned; // what it returned
    };
    struct LoopState {
        Value broken;    // a break was taken
        Value continued; // a continue was taken in this iteration
        bool unrolled = false;
        std::size_t frames = 0; // the frames open when it began
        // An unrolled loop's variables as the code after it sees them (Write).
        std::map<const VarDecl*, Value> observed;
    };
    // What a flattened branch changes and its merge selects.
    struct State {
        std::map<const VarDecl*, Value> variables;
        std::vector<FrameState> frames;
        std::vector<LoopState> loops;
    };
    struct Frame {
        const FunctionDecl* function = nullptr;
        int loopDepth = 0; // the loops open when it was called
    };
    struct PlacedUniform {
        const VarDecl* variable = nullptr;
        int base = 0; // its register, or a provisional one
        int count = 0;
        bool bound = false; // by register(cN)
    };
    // One step from a variable to the part an l-value names.
    struct Step {
        enum class Kind { kField, kIndex, kSwizzle } kind = Kind::kField;
        int field = 0;
        Value index;
        std::array<int, 4> swizzle{};
        int size = 0;
        const Type* type = nullptr; // the part's type after the step
    };

    // The interface.
    void CollectUses(const Stmt* statement, std::vector<const VarDecl*>& used,
                     std::vector<const FunctionDecl*>& seen);
    void CollectUses(const Expr* expression, std::vector<const VarDecl*>& used,
                     std::vector<const FunctionDecl*>& seen);
    void AllocateConstants(TranslationUnit& unit, FunctionDecl& entry);
    void PlaceConstants(ir::Program& program);
    Value UniformValue(const Type* type, int& nextRegister, bool rowMajor);
    int RegistersOf(const Type* type, bool rowMajor) const;
    std::vector<float> Defaults(const VarDecl& variable);
    Value InputValue(const Type* type, const std::string& semantic, SourceLocation where);
    void WriteOutput(const Value& value, const Type* type, const std::string& semantic, SourceLocation where,
                     const std::string& name);
    void EmitOutputs();

    // Statements.
    void Execute(const Stmt& statement);
    void ExecuteIf(const Stmt& statement);
    void ExecuteLoop(const Stmt& statement);
    // Whether an index outside its array ends the loop being unrolled rather than being an error.
    bool OutOfBoundsEndsLoop();
    // Unrolls; true when the loop did not end within the limit.
    bool UnrollLoop(const Stmt& statement, int limit);
    // Kept flow control (KeptFlow.cpp): a branch on a boolean register, a loop counted by an integer
    // register, each with the variables it writes carried in fixed temporaries.
    bool BranchKept(const Stmt& statement, const Value& condition);
    bool KeepLoop(const Stmt& statement);
    bool KeepConditionLoop(const Stmt& statement);
    void EmitKeptLoop(const Stmt& statement, int countRegister, bool testCondition);
    void LeaveUnless(const Value& condition);
    // A break of a kept loop: its values written back, then the instruction; false outside one.
    bool KeptBreak();
    void ConditionOperands(const Value& condition, unsigned& control, ir::Operand& left, ir::Operand& right);
    struct Carried {
        const VarDecl* variable = nullptr;
        std::vector<int> temporaries; // four components each, in the order the value flattens
    };
    std::vector<Carried> Carry(const std::vector<const VarDecl*>& variables);
    void WriteBack(const std::vector<Carried>& carried);
    void Reload(const std::vector<Carried>& carried);
    int IntegerRegisterFor(const VarDecl* uniform);
    int IntegerLiteralRegister(int count);
    int FreeIntegerRegister() const;
    void Declare(const VarDecl& variable);
    void Return(const Stmt& statement);

    // Expressions.
    Value EvaluateCall(const Expr& call);
    Value Convert(const Value& value, const Type* to);
    Value Concrete(const Value& value);
    Value Initializer(const VarDecl& variable);
    Value InitializerList(const Type* type, const Expr& list);
    Value Zero(const Type* type);
    Value Arithmetic(Operator op, const Value& a, const Value& b, const Type* type);
    Value Element(const Value& aggregate, const Type* type, const Value& index, const Type* elementType,
                  SourceLocation where);

    // L-values.
    const VarDecl* Path(const Expr& target, std::vector<Step>& steps);
    Value ReadPath(const Value& value, const std::vector<Step>& steps, std::size_t at);
    Value WritePath(const Value& whole, const std::vector<Step>& steps, std::size_t at, const Value& part);
    Value Variable(const VarDecl& variable);
    void Write(const Expr& target, const Value& value);
    Value Guarded(const Value& fresh, const Value& old);

    // Flattened branches.
    void Merge(const Value& condition, const State& taken, const State& other);

    Diagnostics& diagnostics_;
    TypeContext& types_;
    shader::Version version_;
    Builder builder_;
    Selector select_;
    std::unique_ptr<IntrinsicLowering> intrinsics_;
    LoweredShader* out_ = nullptr;
    FunctionDecl* entry_ = nullptr;
    State state_;
    std::vector<Frame> frames_;
    std::vector<Value> path_;                     // the conditions of the flattened branches being evaluated
    std::vector<std::vector<Carried>> keptLoops_; // the kept loops being written, innermost last
    std::map<const VarDecl*, int> integerUniforms_; // int uniforms a kept loop counts by, in i#
    bool outOfBounds_ = false;
    int iterationBudget_ = 1 << 16; // loop iterations unrolled in the whole shader // an iteration indexed
                                    // outside an array (OutOfBoundsEndsLoop)
    std::map<const VarDecl*, Value> uniforms_;
    std::map<const VarDecl*, int> samplerRegisters_;
    std::vector<const VarDecl*> used_; // the globals the entry point reaches
    std::vector<PlacedUniform> placed_;
    int nextInput_ = 0;
    bool failed_ = false;
    SourceLocation returnWhere_;
};

// A statement's attribute by its name in lower case ("unroll", "loop", "branch"); null when it has none.
const Attribute* FindAttribute(const Stmt& statement, const std::string& name);

// Whether a statement holds a loop (not looking into the functions it calls).
bool ContainsLoop(const Stmt* statement);

// The usage and index a semantic names ("TEXCOORD3": texcoord, 3); false for none Direct3D 9 has.
bool ParseSemantic(const std::string& semantic, unsigned& usage, unsigned& index);

} // namespace vorask::hlsl
