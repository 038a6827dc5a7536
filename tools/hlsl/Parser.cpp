/*
 * Turns the preprocessor's tokens into a TranslationUnit by recursive descent, with Peek and Take
 * as its one way to the token stream. ParseSourceFile opens the file and runs Parse, which calls
 * TopLevel until the end or the first error; from there declarations, statements and expressions
 * call down into each other. Names of types and constant integers are recorded as their
 * declarations are read, and later decisions depend on them, so source order matters. The first
 * error sets failed_, which makes Accept refuse and the loops end, so the half-built nodes unwind
 * without a second report.
 */
#include "tools/hlsl/Parser.h"

#include "tools/hlsl/EffectParser.h"
#include "tools/hlsl/Literals.h"
#include "tools/hlsl/SwitchStatement.h"
#include "tools/hlsl/TypeNames.h"

#include <cctype>
#include <cstdlib>
#include <utility>

namespace vorask::hlsl {

namespace {

// The operator a token spells among those of a kind; null for none.
const OperatorInfo* OperatorOf(const Token& t, OperatorKind kind) {
    // Only punctuators are looked up, so an identifier or a literal can never be taken for an
    // operator whatever its text.
    return t.kind == TokenKind::kPunctuator ? FindOperator(kind, t.text) : nullptr;
}

// ++ or -- after an operand; kNone for another token.
Operator StepOf(const Token& t) {
    const OperatorInfo* op = OperatorOf(t, OperatorKind::kUnary);
    return op != nullptr && (op->id == Operator::kIncrement || op->id == Operator::kDecrement)
               ? op->id
               : Operator::kNone;
}

bool IsModifier(const Token& t) {
    return t.kind == TokenKind::kIdentifier && FindModifier(t.text) != nullptr;
}

} // namespace

Parser::Parser(Preprocessor& tokens, Diagnostics& diagnostics, TypeContext& types, bool rowMajorByDefault)
    : tokens_(tokens), diagnostics_(diagnostics), types_(types), rowMajor_(rowMajorByDefault) {}

// Looks ahead without consuming, reading from the preprocessor only as far as asked. The reference
// points into ahead_: it holds while more tokens are queued behind it, but the Take that removes
// its token ends it, so callers copy what they need first.
const Token& Parser::Peek(std::size_t ahead) {
    while (ahead_.size() <= ahead) {
        Token t = tokens_.Next();
        // #pragma pack_matrix takes effect where it stands, between declarations.
        if (t.Is(kPackMatrixPragma)) {
            const Token argument = tokens_.Next();
            rowMajor_ = argument.IsIdentifier("row_major");
            continue;
        }
        ahead_.push_back(std::move(t));
        if (ahead_.back().kind == TokenKind::kEnd) {
            // Copies of the end token fill the queue up to the position asked for, so a lookahead
            // of several tokens near the end of the file finds kEnd instead of running off the
            // queue.
            end_ = ahead_.back();
            while (ahead_.size() <= ahead) {
                ahead_.push_back(end_);
            }
        }
    }
    return ahead_[ahead];
}

// Hands the token over by value, since its place in the queue is gone afterwards. It consumes even
// after a failure, unlike Accept, so a loop built on Take alone has to test failed_ or kEnd
// itself.
Token Parser::Take() {
    Peek();
    Token t = std::move(ahead_.front());
    ahead_.pop_front();
    return t;
}

// Answers false for everything once the parse has failed. A loop that waits for a closing token
// through Accept must therefore test failed_ too, or it would never end.
bool Parser::Accept(std::string_view punctuator) {
    if (!failed_ && Peek().Is(punctuator)) {
        Take();
        return true;
    }
    return false;
}

bool Parser::AcceptWord(std::string_view word) {
    if (!failed_ && Peek().IsIdentifier(word)) {
        Take();
        return true;
    }
    return false;
}

// Each recursive rule holds one of these while it runs, which bounds the parser's own use of the
// stack. The count includes the new level: kMaxNesting levels pass and the next one fails. The
// caller must look at deep and return, or otherwise stop on failed_, because the constructor can
// only record the failure.
Parser::Nesting::Nesting(Parser& p) : parser(p), deep(++p.depth_ > kMaxNesting) {
    if (deep && !p.failed_) {
        p.failed_ = true;
        p.diagnostics_.Report(p.Peek().where, Diag::kNestingTooDeep,
                              {"statements and expressions", std::to_string(kMaxNesting)});
    }
}

// Sets a node's height to one more than its tallest operand's, and must run after the operands are
// in place. Nesting does not see every deep tree: a + b + c + ... and a.b.c... are built in loops,
// each turn putting the old tree under a new node while the recursion stays flat. Whatever walks
// such a tree recursively, even its destruction, goes as deep as it is high.
void Parser::Grown(Expr& node) {
    int height = 0;
    for (const ExprPtr& operand : node.operands) {
        // An operand is null when its own parse failed; it counts as height 0 here.
        height = operand ? std::max(height, operand->height) : height;
    }
    node.height = height + 1;
    if (node.height > kMaxHeight && !failed_) {
        failed_ = true;
        diagnostics_.Report(Peek().where, Diag::kNestingTooDeep, {"expressions", std::to_string(kMaxHeight)});
    }
}

void Parser::Unexpected(const Token& token) {
    if (failed_) {
        return;
    }
    // Set before the preprocessor is asked, so that its error stops the parse as well, only
    // without a second message.
    failed_ = true;
    if (tokens_.Stopped()) {
        return; // the preprocessor's error is the one
    }
    if (token.kind == TokenKind::kEnd) {
        diagnostics_.Report(token.where, Diag::kUnexpectedEndOfFile);
    } else {
        diagnostics_.Report(token.where, Diag::kUnexpectedToken, {token.text});
    }
}

// Leaves the offending token in the queue and reports it. Many callers ignore the result, which is
// fine because failed_ stays set and stops whatever follows; those that check it would otherwise
// go on to use a value that was not read.
bool Parser::Expect(std::string_view punctuator) {
    if (Accept(punctuator)) {
        return true;
    }
    Unexpected(Peek());
    return false;
}

// Tells by one token, consuming nothing, whether a type may begin there. Modifiers do not count,
// so callers step over them first. The variables below only receive what SplitNumericName splits
// off; the answer is all that is used.
bool Parser::StartsType(std::size_t ahead) {
    const Token& t = Peek(ahead);
    if (t.kind != TokenKind::kIdentifier) {
        return false;
    }
    Base base;
    int rows, columns;
    bool matrix;
    if (SplitNumericName(t.text, base, rows, columns, matrix) || t.text == "void" || t.text == "vector" ||
        t.text == "matrix" || t.text == "struct" || typeNames_.contains(t.text)) {
        return true;
    }
    return ObjectBase(t.text).has_value();
}

// Parses at the level of Conditional, below assignment and comma, so the commas between an
// attribute's arguments stay for the caller. Constant integers declared earlier may appear by
// name. On failure it returns 0 with failed_ set, so a caller must not take 0 for a value without
// checking.
long long Parser::ConstantInteger(const char* what) {
    // Array sizes and template arguments: an integer literal, or a sum or product of them.
    ExprPtr e = Conditional();
    if (!e) {
        return 0;
    }
    const auto value = FoldInteger(*e, &integerConstants_);
    if (!value) {
        diagnostics_.Report(e->where, Diag::kNotALiteralInteger, {what});
        failed_ = true;
        return 0;
    }
    return *value;
}

// Gives how many structs are nested in a type, looking through arrays to their element. A type
// without a recorded struct counts 0.
int Parser::DepthOf(const Type* type) const {
    while (type->shape == Type::Shape::kArray) {
        type = type->element;
    }
    const auto found = type->structure != nullptr ? structDepths_.find(type->structure) : structDepths_.end();
    return found != structDepths_.end() ? found->second : 0;
}

// Counts scalars, vectors and matrices as one element each: struct { float4 a; float b[3]; } has 1
// + 3 = 4, and an array of ten of them 40. Each partial result is capped at kMaxElements + 1
// before it is multiplied or added to again, so the count cannot overflow and still shows that the
// limit is passed.
long long Parser::ElementsOf(const Type* type) const {
    if (type->shape == Type::Shape::kArray) {
        return std::min(kMaxElements + 1, type->length * ElementsOf(type->element));
    }
    if (type->shape == Type::Shape::kStruct) {
        long long sum = 0;
        for (const Field& field : type->structure->fields) {
            sum = std::min(kMaxElements + 1, sum + ElementsOf(field.type));
        }
        // An empty struct counts as one, or an array of them would count as nothing whatever its
        // length.
        return std::max(sum, 1LL);
    }
    return 1;
}

// Reads a definition, or the name of a struct defined before, and returns null only with failed_
// set. The fields go into the StructInfo the type already points to, so the type is complete once
// the closing brace is read.
const Type* Parser::StructDefinition() {
    // "struct" has been taken.
    const Nesting nesting(*this);
    if (nesting.deep) {
        return nullptr;
    }
    const SourceLocation at = Peek().where;
    std::string name;
    if (Peek().kind == TokenKind::kIdentifier && !Peek(0).Is("{")) {
        name = Take().text;
    }
    if (!Accept("{")) {
        if (auto found = typeNames_.find(name); found != typeNames_.end()) {
            return found->second; // "struct S" naming a struct already defined
        }
        Unexpected(Peek());
        return nullptr;
    }
    StructInfo* info = types_.NewStruct(name);
    const Type* type = types_.Struct(info);
    while (!failed_ && !Accept("}")) {
        int packing = 0;
        // Only the packing is kept from a field's modifiers; the storage bits are read and
        // dropped.
        const unsigned storage = Modifiers(packing);
        (void)storage;
        const SourceLocation typeWhere = Peek().where;
        const Type* fieldType = ParseType();
        if (fieldType == nullptr) {
            return nullptr;
        }
        do {
            const Token fieldName = Take();
            if (fieldName.kind != TokenKind::kIdentifier) {
                Unexpected(fieldName);
                return nullptr;
            }
            Field field;
            field.name = fieldName.text;
            field.type = ArraySuffix(fieldType);
            // A packing of 0 means that no word was given, so the default at this point holds; a
            // positive one is row major and a negative one column major. Declarators and Function
            // use the same rule.
            field.rowMajor = packing == 0 ? rowMajor_ : packing > 0;
            SourceLocation where;
            // With null for the bindings, a register clause on a field is still checked for its
            // form and then dropped.
            Semantics(field.semantic, where, nullptr);
            info->fields.push_back(std::move(field));
        } while (!failed_ && Accept(","));
        (void)typeWhere;
        Expect(";");
    }
    // A struct is one deeper than its deepest field: struct A { float x; } has depth 1, and struct
    // B { A a[2]; } depth 2. Since each struct records its depth when it is defined, only the
    // direct fields need looking at.
    int depth = 0;
    for (const Field& field : info->fields) {
        depth = std::max(depth, DepthOf(field.type));
    }
    structDepths_[info] = depth + 1;
    if (!failed_ && depth + 1 > kMaxStructDepth) {
        diagnostics_.Report(at, Diag::kNestingTooDeep, {"structs", std::to_string(kMaxStructDepth)});
        failed_ = true;
    } else if (!failed_ && ElementsOf(type) > kMaxElements) {
        // The fields may each be within the limit and their sum past it, so the whole struct is
        // measured again.
        diagnostics_.Report(at, Diag::kTypeTooLarge, {std::to_string(kMaxElements)});
        failed_ = true;
    }
    // The name is entered only after the body, so a struct cannot hold itself: inside S the name S
    // is still unknown, or means an earlier type. This keeps DepthOf and ElementsOf from recursing
    // for ever.
    if (!name.empty()) {
        typeNames_[name] = type;
    }
    return failed_ ? nullptr : type;
}

// Consumes a type with its template arguments or struct body, but not an array suffix, which
// stands after the declared name and belongs to ArraySuffix. Null comes only with failed_ set.
// Built-in names are tried before typeNames_, so a typedef cannot change what float4 means.
const Type* Parser::ParseType() {
    const Token t = Take();
    if (t.kind != TokenKind::kIdentifier) {
        Unexpected(t);
        return nullptr;
    }
    Base base;
    int rows, columns;
    bool matrix;
    if (t.text == "void") {
        return types_.Void();
    }
    if (SplitNumericName(t.text, base, rows, columns, matrix)) {
        return matrix ? types_.Matrix(base, rows, columns) : types_.Vector(base, columns);
    }
    if (t.text == "vector" || t.text == "matrix") {
        const bool isMatrix = t.text == "matrix";
        // Without arguments, vector is float4 and matrix is float4x4.
        if (!Accept("<")) {
            return isMatrix ? types_.Matrix(Base::kFloat, 4, 4) : types_.Vector(Base::kFloat, 4);
        }
        const Token element = Take();
        Base elementBase;
        int r, c;
        bool m;
        // The element has to be a scalar's name: float splits into 1 by 1 and passes, while float2
        // is refused.
        if (element.kind != TokenKind::kIdentifier || !SplitNumericName(element.text, elementBase, r, c, m) ||
            r != 1 || c != 1) {
            Unexpected(element);
            return nullptr;
        }
        Expect(",");
        // Template arguments are literals: a '>' ends them, not a comparison.
        const auto small = [&]() -> int {
            const Token n = Take();
            if (n.kind != TokenKind::kInteger) {
                Unexpected(n);
                return 1;
            }
            return std::atoi(n.text.c_str());
        };
        const int first = small();
        int second = 0;
        if (isMatrix) {
            Expect(",");
            second = small();
        }
        Expect(">");
        if (failed_) {
            return nullptr;
        }
        // matrix<float, 3, 4> gives first = 3 rows and second = 4 columns. For a vector, second
        // stays 0 and is not tested.
        if (first < 1 || first > 4 || (isMatrix && (second < 1 || second > 4))) {
            diagnostics_.Report(t.where, Diag::kDimensionRange);
            failed_ = true;
            return nullptr;
        }
        return isMatrix ? types_.Matrix(elementBase, first, second) : types_.Vector(elementBase, first);
    }
    if (t.text == "struct") {
        return StructDefinition();
    }
    if (const auto object = ObjectBase(t.text)) {
        return types_.Object(*object);
    }
    if (auto found = typeNames_.find(t.text); found != typeNames_.end()) {
        return found->second;
    }
    // Two identifiers in a row look like a declaration, so for "Foo bar;" the message names Foo as
    // unknown. Followed by anything else, the name is just an unexpected token.
    if (!failed_ && Peek().kind == TokenKind::kIdentifier) {
        // "Name variable": a declaration of a type never defined.
        failed_ = true;
        diagnostics_.Report(t.where, Diag::kUnrecognizedIdentifier, {t.text});
        return nullptr;
    }
    Unexpected(t);
    return nullptr;
}

// Wraps a type in the dimensions that follow a name, or returns it unchanged when there are none.
// After an error it returns the type as it stands, not null, so only failed_ tells the caller.
const Type* Parser::ArraySuffix(const Type* type) {
    std::vector<long long> lengths;
    while (!failed_ && Peek().Is("[")) {
        const Token open = Take();
        const long long length = ConstantInteger("an array size");
        // When the size could not be folded, failed_ makes this Expect fail, so the 0 that
        // ConstantInteger returned does not cause a second report below.
        if (!Expect("]")) {
            return type;
        }
        if (length < 1 || length > 65536 || lengths.size() >= kMaxDimensions) {
            diagnostics_.Report(open.where, Diag::kArrayDimension);
            failed_ = true;
            return type;
        }
        lengths.push_back(length);
    }
    const SourceLocation at = Peek().where;
    // The last dimension is the innermost, so the wrapping runs backwards: float a[2][3] becomes
    // an array of 3 floats first, then an array of 2 of those.
    for (auto length = lengths.rbegin(); length != lengths.rend(); ++length) {
        type = types_.Array(type, static_cast<int>(*length));
    }
    // Each dimension in range, and all of them together: a[65536][65536] is four billion elements.
    if (!lengths.empty() && ElementsOf(type) > kMaxElements) {
        diagnostics_.Report(at, Diag::kTypeTooLarge, {std::to_string(kMaxElements)});
        failed_ = true;
    }
    return type;
}

// Reads any number of ": word" clauses, so a semantic and several registers may stand in any
// order; of several semantics the last one holds. Nothing is touched when there is no colon. A
// null bindings makes register clauses be parsed and forgotten.
void Parser::Semantics(std::string& semantic, SourceLocation& where, std::vector<RegisterBinding>* bindings) {
    while (!failed_ && Peek().Is(":")) {
        Take();
        const Token word = Take();
        if (word.kind != TokenKind::kIdentifier) {
            Unexpected(word);
            return;
        }
        if (word.text == "register" && Peek().Is("(")) {
            Take();
            Token reg = Take();
            // register(vs, c0), register(ps_3_0, c1): for one stage or profile.
            std::string target;
            // Whether the first word was a target or the register shows only at the comma, so it
            // is read as the register and moved over if one follows.
            if (Accept(",")) {
                target = reg.text;
                reg = Take();
            }
            // A register is one character and then a digit, so "c" alone or "color" is refused
            // before the number is read.
            if (reg.kind != TokenKind::kIdentifier || reg.text.size() < 2 ||
                !std::isdigit(static_cast<unsigned char>(reg.text[1]))) {
                Unexpected(reg);
                return;
            }
            if (bindings != nullptr) {
                // A number past any register file stays past it (it never wraps to a small one).
                const long long number = std::strtoll(reg.text.c_str() + 1, nullptr, 10);
                // The letter is lowered and the number cut at 1 << 30, so C12 gives 'c' and 12;
                // the spelling in the source is kept beside them.
                bindings->push_back({static_cast<char>(std::tolower(static_cast<unsigned char>(reg.text[0]))),
                                     static_cast<int>(std::clamp<long long>(number, 0, 1 << 30)), reg.where,
                                     target, reg.text});
            }
            Expect(")");
            continue;
        }
        if (word.text == "packoffset") {
            Unexpected(word);
            return;
        }
        semantic = word.text;
        where = word.where;
    }
}

// Drops a <...> block after a declarator by counting brackets, without looking at what is inside.
// It relies on standing where no comparison can begin, before the initializer.
void Parser::SkipAnnotations() {
    if (!Peek().Is("<")) {
        return;
    }
    Take();
    for (int depth = 1; depth > 0 && !failed_;) {
        const Token t = Take();
        // The end token can be taken again and again, so an unclosed block would loop here for
        // ever without this test.
        if (t.kind == TokenKind::kEnd) {
            Unexpected(t);
            return;
        }
        depth += t.Is("<") ? 1 : t.Is(">") ? -1 : 0;
    }
}

// Takes all the modifiers in front of a type, in any order. Storage bits add up, while of several
// packing words the last one counts; packing is 0 if there was none.
unsigned Parser::Modifiers(int& packing) {
    unsigned storage = 0;
    packing = 0;
    while (IsModifier(Peek())) {
        const ModifierWord& modifier = *FindModifier(Take().text);
        storage |= modifier.storage;
        packing = modifier.packing != 0 ? modifier.packing : packing;
    }
    return storage;
}

// Reads the names that share one type, each with its own array suffix, semantic, annotations and
// initializer in that order. In "float a[2], b" only a is an array, since each suffix starts again
// from the shared type. The closing ';' is left to the caller, as a for loop needs it. A
// declaration is added to out only when it has been read to its end.
void Parser::Declarators(const Type* type, unsigned storage, int packing, SourceLocation typeWhere,
                         bool global, std::vector<std::unique_ptr<VarDecl>>& out) {
    do {
        const Token name = Take();
        if (name.kind != TokenKind::kIdentifier) {
            Unexpected(name);
            return;
        }
        auto decl = std::make_unique<VarDecl>();
        decl->name = name.text;
        decl->where = name.where;
        decl->type = ArraySuffix(type);
        decl->storage = storage;
        decl->rowMajor = packing == 0 ? rowMajor_ : packing > 0;
        decl->global = global;
        decl->typeWhere = typeWhere;
        Semantics(decl->semantic, decl->semanticWhere, &decl->bindings);
        SkipAnnotations();
        if (Accept("=")) {
            if (Peek().IsIdentifier("sampler_state")) {
                // An effect's sampler state: its settings are the effect framework's, not the shader's.
                Take();
                Expect("{");
                for (int depth = 1; depth > 0 && !failed_;) {
                    const Token t = Take();
                    if (t.kind == TokenKind::kEnd) {
                        Unexpected(t);
                        return;
                    }
                    depth += t.Is("{") ? 1 : t.Is("}") ? -1 : 0;
                }
            } else if (Peek().kind == TokenKind::kString && decl->type->base == Base::kString) {
                Take(); // a string's text is for the application (an effect's), never the shader's
            } else if (Peek().Is("{")) {
                decl->initializer = InitializerList();
            } else {
                // Assignment and not Expression, so that the comma after an initializer starts the
                // next declarator.
                decl->initializer = Assignment();
            }
        }
        // A constant integer may size an array after it.
        integerConstants_.erase(decl->name);
        if ((storage & kConst) != 0 && decl->initializer && decl->type->IsScalar() &&
            decl->type->IsNumeric()) {
            if (const auto value = FoldInteger(*decl->initializer, &integerConstants_)) {
                integerConstants_[decl->name] = *value;
            }
        }
        out.push_back(std::move(decl));
    } while (!failed_ && Accept(","));
}

// Collects the [name] and [name(1, 2)] groups in front of a function or a statement. The result is
// empty when there are none, so callers ask without looking first.
std::vector<Attribute> Parser::Attributes() {
    std::vector<Attribute> attributes;
    while (!failed_ && Peek().Is("[")) {
        Take();
        const Token name = Take();
        if (name.kind != TokenKind::kIdentifier) {
            Unexpected(name);
            return attributes;
        }
        Attribute attribute{name.text, {}, name.where};
        if (Accept("(")) {
            if (!Peek().Is(")")) {
                do {
                    attribute.arguments.push_back(ConstantInteger("an attribute's argument"));
                } while (!failed_ && Accept(","));
            }
            Expect(")");
        }
        Expect("]");
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

// Starts at the parameter list; TopLevel has read the return type and the name. It never returns
// null: after an error the function comes back incomplete, with failed_ set.
std::unique_ptr<FunctionDecl> Parser::Function(const Type* returnType, const Token& name) {
    auto function = std::make_unique<FunctionDecl>();
    function->name = name.text;
    function->where = name.where;
    function->returnType = returnType;
    Expect("(");
    // (void) means no parameters, but void is also a type's name, so the ')' after it has to be
    // seen before deciding.
    if (!Peek().Is(")") && !(Peek().IsIdentifier("void") && Peek(1).Is(")"))) {
        do {
            int packing = 0;
            const unsigned storage = Modifiers(packing);
            const SourceLocation typeWhere = Peek().where;
            const Type* type = ParseType();
            if (type == nullptr) {
                return function;
            }
            const Token parameterName = Take();
            if (parameterName.kind != TokenKind::kIdentifier) {
                Unexpected(parameterName);
                return function;
            }
            auto parameter = std::make_unique<VarDecl>();
            parameter->name = parameterName.text;
            parameter->where = parameterName.where;
            parameter->type = ArraySuffix(type);
            parameter->storage = storage;
            parameter->rowMajor = packing == 0 ? rowMajor_ : packing > 0;
            parameter->parameter = true;
            parameter->typeWhere = typeWhere;
            Semantics(parameter->semantic, parameter->semanticWhere, &parameter->bindings);
            SkipAnnotations();
            if (Accept("=")) {
                parameter->initializer = Assignment();
            }
            function->parameters.push_back(std::move(parameter));
        } while (!failed_ && Accept(","));
    } else if (Peek().IsIdentifier("void")) {
        Take();
    }
    Expect(")");
    // A register clause after the parameter list is accepted, and its binding is thrown away with
    // this vector.
    std::vector<RegisterBinding> ignored;
    Semantics(function->returnSemantic, function->returnSemanticWhere, &ignored);
    // A prototype: the function is returned with no body, which tells it from a definition.
    if (Accept(";")) {
        return function;
    }
    function->body = Block();
    return function;
}

// Reads one declaration of any kind into the unit. The order of the tests matters: effect parts,
// cbuffer and typedef begin with plain identifiers that ParseType would otherwise reject or
// misread. Attributes are read first for all of them but kept only for a function.
void Parser::TopLevel(TranslationUnit& unit) {
    std::vector<Attribute> attributes = Attributes();
    if (Accept(";")) {
        return;
    }
    // The effect parser works on this parser, so what it consumes is consumed here too.
    // StartsEffectPart is asked before anything else is taken.
    if (EffectParser effect(*this); effect.StartsEffectPart()) {
        effect.EffectPart(unit);
        return;
    }
    if (Peek().IsIdentifier("cbuffer") && Peek(1).kind == TokenKind::kIdentifier) {
        // cbuffer NAME [: register(bN)] { declarations }: for these models its members are globals like
        // any other, each in the constant table by its own name; the buffer's register means nothing here.
        Take();
        Take();
        std::string semantic;
        SourceLocation semanticWhere;
        Semantics(semantic, semanticWhere, nullptr);
        if (!Expect("{")) {
            return;
        }
        while (!failed_ && !Accept("}")) {
            if (Peek().kind == TokenKind::kEnd) {
                Unexpected(Peek());
                return;
            }
            int packing = 0;
            const unsigned storage = Modifiers(packing);
            const SourceLocation typeWhere = Peek().where;
            const Type* type = ParseType();
            if (type == nullptr) {
                return;
            }
            // A type followed directly by ';' declares no variable, as with a struct defined
            // inside the buffer.
            if (!Accept(";")) {
                Declarators(type, storage, packing, typeWhere, true, unit.globals);
                Expect(";");
            }
        }
        // The ';' after the closing brace is optional.
        Accept(";");
        return;
    }
    if (AcceptWord("typedef")) {
        int packing = 0;
        Modifiers(packing);
        const Type* type = ParseType();
        if (type == nullptr) {
            return;
        }
        do {
            const Token name = Take();
            if (name.kind != TokenKind::kIdentifier) {
                Unexpected(name);
                return;
            }
            // Each name takes its own suffix: "typedef float A[2], B" makes A an array and B a
            // plain float. A name entered again replaces its earlier meaning for what follows.
            typeNames_[name.text] = ArraySuffix(type);
        } while (!failed_ && Accept(","));
        Expect(";");
        return;
    }
    int packing = 0;
    const unsigned storage = Modifiers(packing);
    const SourceLocation typeWhere = Peek().where;
    const Type* type = ParseType();
    if (type == nullptr) {
        return;
    }
    if (Accept(";")) {
        return; // a struct definition alone
    }
    // Functions and variables begin alike; only the '(' after the name tells them apart. The
    // modifiers read before a function's return type are not passed on.
    if (Peek().kind == TokenKind::kIdentifier && Peek(1).Is("(")) {
        const Token name = Take();
        auto function = Function(type, name);
        function->attributes = std::move(attributes);
        unit.functions.push_back(std::move(function));
        return;
    }
    Declarators(type, storage, packing, typeWhere, true, unit.globals);
    Expect(";");
}

// Runs the whole parse of one file. It returns nothing if the file cannot be opened or if
// diagnostics holds any error, even one reported before this call. filesRead is filled once the
// file has opened, also when the parse fails. The unit's declarations point to types made by the
// TypeContext, so that has to outlive the unit.
std::optional<TranslationUnit> ParseSourceFile(const std::string& path, const PreprocessorOptions& options,
                                               bool rowMajorByDefault, const FileReader& reader,
                                               Diagnostics& diagnostics, TypeContext& types,
                                               std::vector<std::string>& filesRead) {
    Preprocessor preprocessor(diagnostics, reader, options);
    if (!preprocessor.Open(path)) {
        return std::nullopt;
    }
    Parser parser(preprocessor, diagnostics, types, rowMajorByDefault);
    TranslationUnit unit = parser.Parse();
    filesRead = preprocessor.FilesRead();
    if (diagnostics.HasErrors()) {
        return std::nullopt;
    }
    return unit;
}

// Each call of TopLevel either takes at least one token or fails, so the loop comes to an end.
TranslationUnit Parser::Parse() {
    TranslationUnit unit;
    while (!failed_ && Peek().kind != TokenKind::kEnd) {
        TopLevel(unit);
    }
    return unit;
}

// Returns a block even after an error, since Statement writes the attributes into it without a
// check.
StmtPtr Parser::Block() {
    auto block = std::make_unique<Stmt>();
    block->kind = StmtKind::kBlock;
    block->where = Peek().where;
    if (!Expect("{")) {
        return block;
    }
    while (!failed_ && !Peek().Is("}")) {
        if (Peek().kind == TokenKind::kEnd) {
            Unexpected(Peek());
            return block;
        }
        block->body.push_back(Statement());
    }
    Expect("}");
    return block;
}

// Reads a declaration or an expression but not the ';' after it, so a statement and the first part
// of a for loop can share it.
StmtPtr Parser::DeclarationOrExpression() {
    auto statement = std::make_unique<Stmt>();
    statement->where = Peek().where;
    // A type's name does not settle it: "float4(1, 2, 3, 4).x" begins with one and is an
    // expression. A '(' or a '.' after the name therefore rules out a declaration, whereas a
    // modifier always means one.
    if (IsModifier(Peek()) || (StartsType() && !Peek(1).Is("(") && !Peek(1).Is("."))) {
        statement->kind = StmtKind::kDecl;
        int packing = 0;
        const unsigned storage = Modifiers(packing);
        const SourceLocation typeWhere = Peek().where;
        const Type* type = ParseType();
        if (type == nullptr) {
            return statement;
        }
        if (Peek().Is(";") && type->shape == Type::Shape::kStruct) {
            // The struct has been entered in typeNames_ already, so what remains is a declaration
            // statement with no variables.
            return statement; // a local struct definition
        }
        Declarators(type, storage, packing, typeWhere, false, statement->decls);
        return statement;
    }
    statement->kind = StmtKind::kExpr;
    statement->expr = Expression();
    return statement;
}

// Gathers the body into groups of labels and the statements after them, then has SwitchStatement
// build the statement that replaces the switch. For "case 1: case 2: a; case 3: b;" the groups are
// {1, 2} with a and {3} with b.
StmtPtr Parser::Switch(StmtPtr statement) {
    Take();
    Expect("(");
    ExprPtr selector = Expression();
    Expect(")");
    Expect("{");
    std::vector<SwitchCase> cases;
    bool labelled = false; // the last group has had no statement yet
    bool hasDefault = false;
    while (!failed_ && !Accept("}")) {
        const Token& t = Peek();
        if (t.IsIdentifier("case") || t.IsIdentifier("default")) {
            const Token label = Take();
            // Only the first label after a statement opens a group; those that follow directly
            // join it.
            if (!labelled) {
                cases.emplace_back();
                cases.back().where = label.where;
                labelled = true;
            }
            if (label.text == "case") {
                cases.back().labels.push_back(ConstantInteger("a case label"));
            } else if (std::exchange(hasDefault, true)) {
                diagnostics_.Report(label.where, Diag::kDuplicateDefault);
                failed_ = true;
                return statement;
            } else {
                cases.back().isDefault = true;
            }
            Expect(":");
            continue;
        }
        // A statement before any label has no group to go into, and cases.back() below needs one
        // to exist.
        if (cases.empty() || t.kind == TokenKind::kEnd) {
            Unexpected(t);
            return statement;
        }
        labelled = false;
        cases.back().body.push_back(Statement());
    }
    // Only a switch read completely is lowered; the groups may be cut short after an error.
    if (failed_) {
        return statement;
    }
    // Each lowered switch gets a number of its own. Inner switches are lowered while the outer
    // body is read, so they have the smaller ones.
    return SwitchStatement(types_, diagnostics_)
        .Lower(std::move(selector), std::move(cases), std::move(statement->attributes), statement->where,
               switches_++);
}

// Reads one statement with its attributes and never returns null, so bodies can be stored
// unchecked. The token t is looked at in place; a branch that needs its text has to use it before
// Take.
StmtPtr Parser::Statement() {
    const Nesting nesting(*this);
    if (nesting.deep) {
        return std::make_unique<Stmt>();
    }
    std::vector<Attribute> attributes = Attributes();
    const Token& t = Peek();
    auto statement = std::make_unique<Stmt>();
    statement->where = t.where;
    statement->attributes = std::move(attributes);
    if (t.Is("{")) {
        auto block = Block();
        // Block makes its own node, so the attributes move over to it and the one prepared here is
        // dropped.
        block->attributes = std::move(statement->attributes);
        return block;
    }
    if (t.Is(";")) {
        Take();
        statement->kind = StmtKind::kEmpty;
        return statement;
    }
    if (t.IsIdentifier("if")) {
        Take();
        statement->kind = StmtKind::kIf;
        Expect("(");
        statement->expr = Expression();
        Expect(")");
        statement->then = Statement();
        // The inner Statement has had its chance at an else first, so each else goes to the
        // nearest if.
        if (AcceptWord("else")) {
            statement->otherwise = Statement();
        }
        return statement;
    }
    if (t.IsIdentifier("for")) {
        Take();
        statement->kind = StmtKind::kFor;
        Expect("(");
        // All three parts of the header may be missing: init, expr and step then stay null, and a
        // null expr means that no condition was written.
        if (!Accept(";")) {
            statement->init = DeclarationOrExpression();
            Expect(";");
        }
        if (!Peek().Is(";")) {
            statement->expr = Expression();
        }
        Expect(";");
        if (!Peek().Is(")")) {
            statement->step = Expression();
        }
        Expect(")");
        statement->then = Statement();
        return statement;
    }
    if (t.IsIdentifier("while")) {
        Take();
        statement->kind = StmtKind::kWhile;
        Expect("(");
        statement->expr = Expression();
        Expect(")");
        statement->then = Statement();
        return statement;
    }
    if (t.IsIdentifier("switch")) {
        return Switch(std::move(statement));
    }
    if (t.IsIdentifier("do")) {
        Take();
        statement->kind = StmtKind::kDo;
        statement->then = Statement();
        if (!AcceptWord("while")) {
            Unexpected(Peek());
            return statement;
        }
        Expect("(");
        statement->expr = Expression();
        Expect(")");
        Expect(";");
        return statement;
    }
    if (t.IsIdentifier("break") || t.IsIdentifier("continue") || t.IsIdentifier("discard")) {
        // The kind is chosen before Take, because t refers to the token that Take removes.
        statement->kind = t.text == "break"      ? StmtKind::kBreak
                          : t.text == "continue" ? StmtKind::kContinue
                                                 : StmtKind::kDiscard;
        Take();
        Expect(";");
        return statement;
    }
    if (t.IsIdentifier("return")) {
        Take();
        statement->kind = StmtKind::kReturn;
        if (!Peek().Is(";")) {
            statement->expr = Expression();
        }
        Expect(";");
        return statement;
    }
    // Primary accepts any identifier as a name, so a stray else would otherwise be read as a
    // variable.
    if (t.IsIdentifier("else")) {
        Unexpected(t);
        return statement;
    }
    auto inner = DeclarationOrExpression();
    inner->attributes = std::move(statement->attributes);
    Expect(";");
    return inner;
}

// The comma operator, grouped from the left: a, b, c becomes (a, b), c. Places where a comma
// separates things, such as arguments and initializers, call Assignment instead.
ExprPtr Parser::Expression() {
    ExprPtr left = Assignment();
    while (!failed_ && Peek().Is(",")) {
        const Token comma = Take();
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::kComma;
        e->where = left ? left->where : comma.where;
        e->operands.push_back(std::move(left));
        e->operands.push_back(Assignment());
        Grown(*e);
        left = std::move(e);
    }
    return left;
}

// Groups from the right by calling itself for the right side: a = b = c becomes a = (b = c). Null
// is returned only after an error. Parentheses, arguments and both branches of a conditional come
// through here, so this is where their nesting is counted.
ExprPtr Parser::Assignment() {
    const Nesting nesting(*this);
    if (nesting.deep) {
        return nullptr;
    }
    ExprPtr left = Conditional();
    if (failed_ || !left) {
        return left;
    }
    const Token& t = Peek();
    const OperatorInfo* op = OperatorOf(t, OperatorKind::kAssignment);
    if (op == nullptr) {
        return left;
    }
    Take();
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kAssign;
    e->op = op->id;
    e->where = left->where;
    e->operands.push_back(std::move(left));
    e->operands.push_back(Assignment());
    Grown(*e);
    return e;
}

// Both branches are read by Assignment, which comes back here, so a ? b : c ? d : e becomes a ? b
// : (c ? d : e).
ExprPtr Parser::Conditional() {
    ExprPtr condition = BinaryExpression(1);
    if (failed_ || !condition || !Peek().Is("?")) {
        return condition;
    }
    Take();
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kConditional;
    e->where = condition->where;
    e->operands.push_back(std::move(condition));
    e->operands.push_back(Assignment());
    Expect(":");
    e->operands.push_back(Assignment());
    Grown(*e);
    return e;
}

// Precedence climbing: takes operators that bind at least as tightly as asked and leaves looser
// ones to the caller. The right side is read one level higher, so operators of equal precedence
// group from the left: in a - b - c the inner call stops at the second '-', and the loop makes (a
// - b) - c. The calls nest no deeper than there are levels of precedence, so they need no Nesting
// of their own.
ExprPtr Parser::BinaryExpression(int precedence) {
    ExprPtr left = Unary();
    for (;;) {
        if (failed_ || !left) {
            return left;
        }
        const Token& t = Peek();
        const OperatorInfo* op = OperatorOf(t, OperatorKind::kBinary);
        if (op == nullptr || op->precedence < precedence) {
            return left;
        }
        Take();
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::kBinary;
        e->op = op->id;
        e->where = left->where;
        e->operands.push_back(std::move(left));
        e->operands.push_back(BinaryExpression(op->precedence + 1));
        Grown(*e);
        left = std::move(e);
    }
}

// Reads prefix operators and casts, both of which apply to another Unary. They thus bind tighter
// than any binary operator and looser than a postfix: (float)a.x + b converts a.x and then adds b.
ExprPtr Parser::Unary() {
    const Nesting nesting(*this);
    if (nesting.deep) {
        return nullptr;
    }
    const Token& t = Peek();
    if (const OperatorInfo* op = OperatorOf(t, OperatorKind::kUnary)) {
        const Token token = Take();
        auto e = std::make_unique<Expr>();
        const bool step = op->id == Operator::kIncrement || op->id == Operator::kDecrement;
        e->kind = step ? ExprKind::kIncDec : ExprKind::kUnary;
        e->op = op->id;
        e->prefix = step;
        e->where = token.where;
        e->operands.push_back(Unary());
        Grown(*e);
        return e;
    }
    // A cast: a type in parentheses (its modifiers, as const, change nothing of the value), then what it
    // converts.
    std::size_t modifiers = 0;
    // Counts the modifiers by looking only, since the '(' may still turn out to open an ordinary
    // expression. t stays in use while these calls queue more tokens, so ahead_ must keep
    // references valid when it grows at the back.
    while (t.Is("(") && IsModifier(Peek(1 + modifiers))) {
        ++modifiers;
    }
    if (t.Is("(") && StartsType(1 + modifiers)) {
        // The place after the type's name. For (float3)v that is 2, the ')'; for (const float3)v
        // it is 3. In (float3(1, 2, 3)) a '(' stands there, so it is a constructor in parentheses
        // and goes to Primary.
        const std::size_t k = 2 + modifiers;
        // float3x3 or a template: skip to the closing parenthesis only for a plain type name.
        if (Peek(k).Is(")") || Peek(k).Is("[") || Peek(k).Is("<")) {
            const Token open = Take();
            int packing = 0;
            Modifiers(packing);
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::kCast;
            e->where = open.where;
            e->target = ParseType();
            if (e->target == nullptr) {
                return e;
            }
            e->target = ArraySuffix(e->target);
            Expect(")");
            e->operands.push_back(Unary());
            Grown(*e);
            return e;
        }
    }
    return Postfix(Primary());
}

// Wraps the expression in one node for each suffix, from left to right, so a.b[1] is the index of
// the member b of a. Each node takes the old expression as its first operand and its position from
// it.
ExprPtr Parser::Postfix(ExprPtr expr) {
    for (;;) {
        if (failed_ || !expr) {
            return expr;
        }
        const Token& t = Peek();
        if (t.Is(".")) {
            Take();
            const Token member = Take();
            if (member.kind != TokenKind::kIdentifier) {
                Unexpected(member);
                return expr;
            }
            if (Peek().Is("(")) {
                // A method (t.Sample(s, uv)): the objects of these models have none.
                diagnostics_.Report(member.where, Diag::kInvalidSubscript, {member.text});
                failed_ = true;
                return expr;
            }
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::kMember;
            e->name = member.text;
            e->where = expr->where;
            e->operands.push_back(std::move(expr));
            Grown(*e);
            expr = std::move(e);
        } else if (t.Is("[")) {
            Take();
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::kIndex;
            e->where = expr->where;
            e->operands.push_back(std::move(expr));
            e->operands.push_back(Expression());
            Expect("]");
            Grown(*e);
            // The prefix flag is left unset here; Unary sets it, and that is what tells x++ from
            // ++x.
            expr = std::move(e);
        } else if (const Operator step = StepOf(t); step != Operator::kNone) {
            Take();
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::kIncDec;
            e->op = step;
            e->where = expr->where;
            e->operands.push_back(std::move(expr));
            Grown(*e);
            expr = std::move(e);
        } else if (t.Is("(") && expr->kind == ExprKind::kName) {
            Take();
            expr->kind = ExprKind::kCall;
            if (!Peek().Is(")")) {
                do {
                    expr->operands.push_back(Assignment());
                } while (!failed_ && Accept(","));
            }
            Expect(")");
            Grown(*expr);
        } else {
            return expr;
        }
    }
}

// The node is returned even when the number cannot be read. tooLarge picks the message: an integer
// out of range or text that is no number.
ExprPtr Parser::Literal(const Token& token) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kLiteral;
    e->where = token.where;
    bool tooLarge = false;
    if (!ReadNumber(token, e->value, e->literalBase, &tooLarge)) {
        diagnostics_.Report(token.where, tooLarge ? Diag::kIntegerTooLarge : Diag::kNotANumber, {token.text});
        failed_ = true;
    }
    return e;
}

// The caller has seen the '{'. Lists may nest, be empty or end in a comma, as {1, 2,} does, since
// the loop tests for '}' again after each comma. If the nesting is too deep, failed_ keeps the
// loop from running and Expect from reporting again.
ExprPtr Parser::InitializerList() {
    const Nesting nesting(*this);
    const Token open = Take(); // '{'
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kInitList;
    e->where = open.where;
    while (!failed_ && !Peek().Is("}")) {
        e->operands.push_back(Peek().Is("{") && !nesting.deep ? InitializerList() : Assignment());
        if (!Accept(",")) {
            break;
        }
    }
    Expect("}");
    Grown(*e);
    return e;
}

ExprPtr Parser::Primary() {
    // A copy, because the token is still needed after Take has removed it.
    const Token t = Peek();
    if (t.kind == TokenKind::kInteger || t.kind == TokenKind::kFloat) {
        Take();
        return Literal(t);
    }
    if (t.IsIdentifier("true") || t.IsIdentifier("false")) {
        Take();
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::kLiteral;
        e->where = t.where;
        e->value = t.text == "true" ? 1 : 0;
        e->literalBase = Base::kBool;
        return e;
    }
    if (t.Is("(")) {
        Take();
        // Parentheses leave no node of their own; the shape of the tree already holds the
        // grouping.
        ExprPtr inner = Expression();
        Expect(")");
        return inner;
    }
    if (t.Is("{")) {
        return InitializerList();
    }
    if (t.kind == TokenKind::kIdentifier) {
        // A built-in type's name always starts a constructor here. A name from typeNames_ does so
        // only if its type is numeric and a '(' follows; otherwise it is read as an ordinary name,
        // which Postfix may turn into a call.
        const auto named = typeNames_.find(t.text);
        const bool typedefNumeric =
            named != typeNames_.end() && named->second->IsNumeric() && Peek(1).Is("(");
        if ((StartsType() && named == typeNames_.end() && t.text != "struct") || typedefNumeric) {
            // A constructor: float4(a, b), vector<float, 2>(x, y).
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::kConstruct;
            e->where = t.where;
            e->target = ParseType();
            if (e->target == nullptr || !Expect("(")) {
                return e;
            }
            if (!Peek().Is(")")) {
                do {
                    e->operands.push_back(Assignment());
                } while (!failed_ && Accept(","));
            }
            Expect(")");
            Grown(*e);
            return e;
        }
        // Whether the name is declared is not checked here; the node records only its text and
        // position.
        Take();
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::kName;
        e->name = t.text;
        e->where = t.where;
        return e;
    }
    Take();
    Unexpected(t);
    return nullptr;
}

} // namespace vorask::hlsl
