/*
 * Parses techniques, passes, state assignments and shader objects by recursive descent over the
 * parser's tokens, writing into the translation unit as it goes. A technique or pass is appended
 * before its body is read, so the inner methods find their parent at the back of the unit's lists.
 * Compiles go into one flat list, and states and shader objects refer to them by index. After a
 * failure the loops stop at their next test of the parser.
 */
#include "tools/hlsl/EffectParser.h"

#include "tools/hlsl/Parser.h"

#include <cctype>

namespace vorask::hlsl {

// Only the token's letters are lowered, so the word must be given in lower case. The cast to
// unsigned char is needed because tolower is undefined for negative character values.
bool IsWordInAnyCase(const Token& token, std::string_view word) {
    if (token.kind != TokenKind::kIdentifier || token.text.size() != word.size()) {
        return false;
    }
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(token.text[k])) != word[k]) {
            return false;
        }
    }
    return true;
}

namespace {

bool IsTechnique(const Token& t) {
    return IsWordInAnyCase(t, "technique") || IsWordInAnyCase(t, "technique10") ||
           IsWordInAnyCase(t, "technique11");
}

bool IsShaderType(const Token& t) {
    return IsWordInAnyCase(t, "vertexshader") || IsWordInAnyCase(t, "pixelshader");
}

} // namespace

EffectParser::EffectParser(Parser& parser) : p_(parser) {}

bool EffectParser::StartsEffectPart() {
    const Token& t = p_.Peek();
    // A shader object is declared by its type and a name; "VertexShader" alone is no declaration.
    return IsTechnique(t) || (IsShaderType(t) && p_.Peek(1).kind == TokenKind::kIdentifier);
}

void EffectParser::EffectPart(TranslationUnit& unit) {
    if (IsTechnique(p_.Peek())) {
        Technique(unit);
    } else {
        ShaderObject(unit);
    }
}

void EffectParser::Technique(TranslationUnit& unit) {
    EffectTechnique technique;
    // The keyword's place stands in for a technique without a name; a name, where present,
    // replaces it.
    technique.where = p_.Take().where; // technique
    if (p_.Peek().kind == TokenKind::kIdentifier) {
        const Token name = p_.Take();
        technique.name = name.text;
        technique.where = name.where;
    }
    // It must be in the unit before the passes are parsed, since Pass appends to the last
    // technique.
    unit.techniques.push_back(std::move(technique));
    p_.SkipAnnotations();
    if (!p_.Expect("{")) {
        return;
    }
    while (!p_.Failed() && !p_.Accept("}")) {
        if (!IsWordInAnyCase(p_.Peek(), "pass")) {
            p_.Unexpected(p_.Peek());
            return;
        }
        Pass(unit);
    }
}

void EffectParser::Pass(TranslationUnit& unit) {
    EffectPass pass;
    pass.where = p_.Take().where; // pass
    if (p_.Peek().kind == TokenKind::kIdentifier) {
        const Token name = p_.Take();
        pass.name = name.text;
        pass.where = name.where;
    }
    // StateAssignment adds to the last pass of the last technique, so the pass is stored before
    // its braces are read.
    unit.techniques.back().passes.push_back(std::move(pass));
    p_.SkipAnnotations();
    if (!p_.Expect("{")) {
        return;
    }
    while (!p_.Failed() && !p_.Accept("}")) {
        StateAssignment(unit);
    }
}

void EffectParser::StateAssignment(TranslationUnit& unit) {
    const Token state = p_.Take();
    if (state.kind != TokenKind::kIdentifier) {
        p_.Unexpected(state);
        return;
    }
    EffectState assigned;
    assigned.name = state.text;
    assigned.where = state.where;
    if (p_.Accept("[")) {
        assigned.index = static_cast<int>(p_.ConstantInteger("a state's index"));
        p_.Expect("]");
    }
    if (!p_.Expect("=")) {
        return;
    }
    if (IsWordInAnyCase(p_.Peek(), "compile")) {
        // Compile appends to the end of the list, so its size beforehand is the index the new
        // compile will have.
        assigned.compile = static_cast<int>(unit.compiles.size());
        Compile(unit);
    } else {
        SkipValue(&assigned.words);
    }
    p_.Expect(";");
    if (!unit.techniques.empty() && !unit.techniques.back().passes.empty()) {
        unit.techniques.back().passes.back().states.push_back(std::move(assigned));
    }
}

void EffectParser::ShaderObject(TranslationUnit& unit) {
    p_.Take(); // VertexShader or PixelShader
    const Token name = p_.Take();
    if (name.kind != TokenKind::kIdentifier) {
        p_.Unexpected(name);
        return;
    }
    EffectShaderObject object{name.text, name.where, {}};
    // Call this with true only straight after Compile, as it takes the last compile's index. An
    // element that is no compile is kept as -1 to hold its position: with no earlier compiles, {
    // compile A, other, compile B } gives 0, -1, 1.
    const auto keep = [&](bool compiled) {
        object.compiles.push_back(compiled ? static_cast<int>(unit.compiles.size()) - 1 : -1);
    };
    while (!p_.Failed() && p_.Accept("[")) {
        if (!p_.Peek().Is("]")) {
            // The size is parsed and dropped; the object's entries are counted by its initializer
            // alone.
            p_.ConstantInteger("an array size");
        }
        p_.Expect("]");
    }
    p_.SkipAnnotations();
    if (p_.Accept("=")) {
        if (p_.Accept("{")) {
            // A shader array: compiles (or other values) separated by commas, a last comma allowed.
            while (!p_.Failed() && !p_.Accept("}")) {
                if (IsWordInAnyCase(p_.Peek(), "compile")) {
                    Compile(unit);
                    keep(true);
                } else {
                    p_.Assignment();
                    keep(false);
                }
                if (!p_.Peek().Is("}")) {
                    p_.Expect(",");
                }
            }
        } else if (IsWordInAnyCase(p_.Peek(), "compile")) {
            Compile(unit);
            keep(true);
        } else {
            // A single value that is not a compile leaves the object's list empty, unlike such a
            // value inside braces, which adds a -1.
            SkipValue();
        }
    }
    p_.Expect(";");
    unit.shaderObjects.push_back(std::move(object));
}

void EffectParser::Compile(TranslationUnit& unit) {
    p_.Take(); // compile
    const Token profile = p_.Take();
    const Token function = p_.Take();
    if (profile.kind != TokenKind::kIdentifier || function.kind != TokenKind::kIdentifier) {
        // All three tokens are taken before the check, and the first wrong one is reported.
        p_.Unexpected(profile.kind != TokenKind::kIdentifier ? profile : function);
        return;
    }
    EffectCompile compile{profile.text, function.text, {}, function.where};
    if (!p_.Expect("(")) {
        return;
    }
    if (!p_.Peek().Is(")")) {
        do {
            // Each argument is parsed as an assignment expression, so a comma at this level
            // separates arguments and is not read as the comma operator.
            compile.arguments.push_back(p_.Assignment());
        } while (!p_.Failed() && p_.Accept(","));
    }
    p_.Expect(")");
    unit.compiles.push_back(std::move(compile));
}

void EffectParser::SkipValue(std::vector<std::string>* words) {
    for (int depth = 0; !p_.Failed();) {
        const Token& t = p_.Peek();
        // The ending ';' or '}' is left for the caller, and either ends the value only outside
        // brackets. For (PSArray[i]); the depth goes 1, 2, 1, 0 and the six tokens before the
        // semicolon are kept.
        if (t.kind == TokenKind::kEnd || (depth == 0 && (t.Is(";") || t.Is("}")))) {
            return;
        }
        depth += t.Is("(") || t.Is("{") || t.Is("[") ? 1 : t.Is(")") || t.Is("}") || t.Is("]") ? -1 : 0;
        const Token taken = p_.Take();
        if (words != nullptr) {
            words->push_back(taken.text);
        }
    }
}

} // namespace vorask::hlsl
