// The syntax tree the parser builds and the semantic pass annotates: expressions and statements as one
// node type each (a kind and the fields that kind uses), variables, functions and the translation unit.
// Types are resolved while parsing (HLSL needs them to tell a cast from a parenthesis); what an expression
// refers to, its type and its conversions are filled in by the semantic pass (Semantics.h).
#pragma once

#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/Intrinsics.h"
#include "tools/hlsl/Operators.h"
#include "tools/hlsl/Types.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorask::hlsl {

struct VarDecl;
struct FunctionDecl;
struct Expr;
struct Stmt;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;

enum class ExprKind {
    kLiteral,     // number: value, literalBase
    kName,        // name -> variable
    kUnary,       // op: kMinus, kPlus, kLogicalNot, kBitNot ; operands[0]
    kIncDec,      // op: kIncrement, kDecrement, prefix ; operands[0]
    kBinary,      // op: a binary operator ; operands[0], operands[1]
    kAssign,      // op: kAssign, kAddAssign, ... ; operands[0] (the l-value), operands[1]
    kConditional, // operands[0] ? operands[1] : operands[2]
    kCall,        // name(operands): a function or an intrinsic
    kConstruct,   // target(operands): float4(a, b)
    kCast,        // (target)operands[0]
    kMember,      // operands[0].name: a field or a swizzle
    kIndex,       // operands[0][operands[1]]
    kInitList,    // { operands }
    kComma,       // operands[0], operands[1]
    kConvert,     // made by the semantic pass: operands[0] converted to type
};

struct Expr {
    ExprKind kind = ExprKind::kLiteral;
    SourceLocation where;
    std::string name; // a name, a member, a function
    Operator op = Operator::kNone;
    bool prefix = false;
    double value = 0;
    Base literalBase = Base::kInt;
    const Type* target = nullptr; // a construction's or cast's type
    std::vector<ExprPtr> operands;

    // Filled in by the semantic pass.
    const Type* type = nullptr;
    VarDecl* variable = nullptr;
    FunctionDecl* function = nullptr;
    std::optional<Intrinsic> intrinsic; // a call of an intrinsic function
    std::array<int, 4> swizzle{};       // a swizzle's components (a matrix swizzle's element indices)
    int swizzleSize = 0;                // 0 when a member is a field
    int field = -1;
    int height = 1; // the longest path from here to a leaf, which the parser bounds
};

struct Attribute {
    std::string name;
    std::vector<long long> arguments;
    SourceLocation where;
};

enum class StmtKind {
    kBlock,
    kDecl,
    kExpr,
    kIf,
    kFor,
    kWhile,
    kDo,
    kBreak,
    kContinue,
    kReturn,
    kDiscard,
    kEmpty
};

struct Stmt {
    StmtKind kind = StmtKind::kEmpty;
    SourceLocation where;
    std::vector<StmtPtr> body;                   // a block's statements
    std::vector<std::unique_ptr<VarDecl>> decls; // a declaration's variables
    ExprPtr expr;                                // an expression, a condition, a returned value
    ExprPtr step;                                // a for's step
    StmtPtr init;                                // a for's first statement
    StmtPtr then;                                // an if's first branch, a loop's body
    StmtPtr otherwise;
    std::vector<Attribute> attributes;
};

// What a declaration says of its variable.
enum Storage : unsigned {
    kStatic = 1,
    kConst = 2,
    kUniform = 4,
    kExtern = 8,
    kIn = 16,
    kOut = 32,
    kShared = 64,
};

struct RegisterBinding {
    char file = 0; // 'c', 's', 'b', 'i'; 0 when none
    int index = 0;
    SourceLocation where;
    std::string
        target; // register(vs, c0), register(ps_3_0, c1): the stage or profile it is for; empty for all
    std::string spelled; // "c4", as written
};

struct VarDecl {
    std::string name;
    SourceLocation where;
    const Type* type = nullptr;
    unsigned storage = 0;
    bool rowMajor = false; // a matrix's packing, as declared or by #pragma pack_matrix
    std::string semantic;  // "COLOR0", as written
    SourceLocation semanticWhere;
    std::vector<RegisterBinding> bindings; // as written
    RegisterBinding binding;               // the one for the target, chosen by the semantic pass
    ExprPtr initializer;
    bool global = false;
    bool parameter = false;
    SourceLocation typeWhere;
};

struct FunctionDecl {
    std::string name;
    SourceLocation where;
    const Type* returnType = nullptr;
    std::string returnSemantic;
    SourceLocation returnSemanticWhere;
    std::vector<std::unique_ptr<VarDecl>> parameters;
    StmtPtr body; // null for a prototype
    std::vector<Attribute> attributes;
    FunctionDecl* definition = nullptr; // a prototype's definition, found by the semantic pass
    bool returnsOnEveryPath = true;     // by the semantic pass: no path ends without a return
};

// An effect file's "compile PROFILE F(arguments)": a shader the effect's passes or shader arrays name.
struct EffectCompile {
    std::string profile;
    std::string function;
    std::vector<ExprPtr> arguments; // literal arguments, bound to the function's first parameters
    SourceLocation where;           // the function's name
};

// A pass's state assignment: NAME[index] = value;
struct EffectState {
    std::string name;
    SourceLocation where;
    int index = -1;                 // NAME[index], or -1
    int compile = -1;               // the value is compiles[compile]
    std::vector<std::string> words; // else its tokens as written (true, SrcColor, ( PS [ 1 ] ))
};

struct EffectPass {
    std::string name; // empty for an unnamed pass
    SourceLocation where;
    std::vector<EffectState> states;
};

struct EffectTechnique {
    std::string name;
    SourceLocation where;
    std::vector<EffectPass> passes;
};

// A global VertexShader or PixelShader object: its compiles (an array's, in order; -1 for an element
// that is no compile).
struct EffectShaderObject {
    std::string name;
    SourceLocation where;
    std::vector<int> compiles;
};

struct TranslationUnit {
    std::vector<std::unique_ptr<VarDecl>> globals;
    std::vector<std::unique_ptr<FunctionDecl>> functions;
    std::vector<EffectCompile> compiles; // an effect file's, wherever they appear
    std::vector<EffectTechnique> techniques;
    std::vector<EffectShaderObject> shaderObjects;
};

} // namespace vorask::hlsl
