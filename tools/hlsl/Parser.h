// A hand-written recursive-descent parser of HLSL as Direct3D 9 programs write it: structs, typedefs,
// global variables with their storage, packing, semantics, register bindings, initialisers and
// annotations, sampler_state blocks (skipped: only the sampler counts), functions and prototypes,
// statements with their attributes, and expressions by C's precedence. Type names are known while parsing,
// so a cast is told from a parenthesis. The first syntax error stops the parse: "syntax error: unexpected
// token 'return'" at the token, as Microsoft's compiler says it.
#pragma once

#include "tools/hlsl/Ast.h"
#include "tools/hlsl/Diagnostics.h"
#include "tools/hlsl/Literals.h"
#include "tools/hlsl/Preprocessor.h"
#include "tools/hlsl/Types.h"

#include <deque>
#include <map>
#include <optional>

namespace vorask::hlsl {

class EffectParser;

// A source file preprocessed (with the options' macros and include folders) and parsed: the tree, or
// nothing where the file cannot be opened or holds an error (reported). filesRead gets the source and what
// it included.
std::optional<TranslationUnit> ParseSourceFile(const std::string& path, const PreprocessorOptions& options,
                                               bool rowMajorByDefault, const FileReader& reader,
                                               Diagnostics& diagnostics, TypeContext& types,
                                               std::vector<std::string>& filesRead);

class Parser {
public:
    Parser(Preprocessor& tokens, Diagnostics& diagnostics, TypeContext& types, bool rowMajorByDefault);
    // The tree; empty of what follows the first syntax error.
    TranslationUnit Parse();

private:
    friend class EffectParser; // an effect file's techniques, passes and shader objects, in their own file

    const Token& Peek(std::size_t ahead = 0);
    Token Take();
    bool Accept(std::string_view punctuator);
    bool Expect(std::string_view punctuator);
    bool AcceptWord(std::string_view word);
    void Unexpected(const Token& token);
    bool Failed() const { return failed_; }

    // Types.
    bool StartsType(std::size_t ahead = 0);
    const Type* ParseType(); // null after an error
    const Type* StructDefinition();
    long long ConstantInteger(const char* what);

    // Declarations.
    void TopLevel(TranslationUnit& unit);
    unsigned Modifiers(int& packing);
    void Declarators(const Type* type, unsigned storage, int packing, SourceLocation typeWhere, bool global,
                     std::vector<std::unique_ptr<VarDecl>>& out);
    const Type* ArraySuffix(const Type* type);
    void Semantics(std::string& semantic, SourceLocation& where, std::vector<RegisterBinding>* bindings);
    void SkipAnnotations();
    std::unique_ptr<FunctionDecl> Function(const Type* returnType, const Token& name);
    std::vector<Attribute> Attributes();

    // Nesting: every recursion of the parser counts itself in, and past kMaxNesting it is an error at the
    // token it stands on; an expression node's height is bounded alike (kMaxHeight), so that every later
    // walk over the tree recurses a bounded depth.
    static constexpr int kMaxNesting = 256;
    static constexpr int kMaxHeight = 512;
    struct Nesting {
        explicit Nesting(Parser& parser);
        ~Nesting() { --parser.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        Parser& parser;
        bool deep;
    };
    // Sets an expression node's height from its operands'; an error past kMaxHeight.
    void Grown(Expr& node);
    // Types are bounded alike: structs nest at most kMaxStructDepth deep (every walk over a type recurses
    // that deep), arrays have at most kMaxDimensions, and no type holds more than kMaxElements leaves.
    static constexpr int kMaxStructDepth = 32;
    static constexpr std::size_t kMaxDimensions = 16;
    static constexpr long long kMaxElements = 65536;
    int DepthOf(const Type* type) const;
    long long ElementsOf(const Type* type) const; // kMaxElements + 1 for any more

    // Statements and expressions.
    StmtPtr Statement();
    StmtPtr Switch(StmtPtr statement); // at "switch"
    StmtPtr Block();
    StmtPtr DeclarationOrExpression();
    ExprPtr Expression(); // with the comma operator
    ExprPtr Assignment();
    ExprPtr Conditional();
    ExprPtr BinaryExpression(int precedence);
    ExprPtr Unary();
    ExprPtr Postfix(ExprPtr expr);
    ExprPtr Primary();
    ExprPtr InitializerList();
    ExprPtr Literal(const Token& token);

    Preprocessor& tokens_;
    Diagnostics& diagnostics_;
    TypeContext& types_;
    bool rowMajor_;
    std::deque<Token> ahead_;
    std::map<std::string, const Type*> typeNames_; // structs and typedefs
    int switches_ = 0;                             // switch statements so far, to name their variables
    IntegerConstants integerConstants_;            // const integers declared so far, by name
    bool failed_ = false;
    Token end_;
    int depth_ = 0; // statements and expressions being parsed inside one another
    std::map<const StructInfo*, int> structDepths_; // structs within structs, each struct's
};

} // namespace vorask::hlsl
