#include "tools/hlsl/EffectParser.h"

#include "tools/hlsl/Parser.h"

#include <cctype>

namespace vorask::hlsl {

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
    p_.Take(); // technique
    if (p_.Peek().kind == TokenKind::kIdentifier) {
        p_.Take(); // its name
    }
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
    p_.Take(); // pass
    if (p_.Peek().kind == TokenKind::kIdentifier) {
        p_.Take(); // its name
    }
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
    if (p_.Accept("[")) {
        p_.ConstantInteger("a state's index");
        p_.Expect("]");
    }
    if (!p_.Expect("=")) {
        return;
    }
    if (IsWordInAnyCase(p_.Peek(), "compile")) {
        Compile(unit);
    } else {
        SkipValue();
    }
    p_.Expect(";");
}

void EffectParser::ShaderObject(TranslationUnit& unit) {
    p_.Take(); // VertexShader or PixelShader
    const Token name = p_.Take();
    if (name.kind != TokenKind::kIdentifier) {
        p_.Unexpected(name);
        return;
    }
    while (!p_.Failed() && p_.Accept("[")) {
        if (!p_.Peek().Is("]")) {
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
                } else {
                    p_.Assignment();
                }
                if (!p_.Peek().Is("}")) {
                    p_.Expect(",");
                }
            }
        } else if (IsWordInAnyCase(p_.Peek(), "compile")) {
            Compile(unit);
        } else {
            SkipValue();
        }
    }
    p_.Expect(";");
}

void EffectParser::Compile(TranslationUnit& unit) {
    p_.Take(); // compile
    const Token profile = p_.Take();
    const Token function = p_.Take();
    if (profile.kind != TokenKind::kIdentifier || function.kind != TokenKind::kIdentifier) {
        p_.Unexpected(profile.kind != TokenKind::kIdentifier ? profile : function);
        return;
    }
    EffectCompile compile{profile.text, function.text, {}, function.where};
    if (!p_.Expect("(")) {
        return;
    }
    if (!p_.Peek().Is(")")) {
        do {
            compile.arguments.push_back(p_.Assignment());
        } while (!p_.Failed() && p_.Accept(","));
    }
    p_.Expect(")");
    unit.compiles.push_back(std::move(compile));
}

void EffectParser::SkipValue() {
    for (int depth = 0; !p_.Failed();) {
        const Token& t = p_.Peek();
        if (t.kind == TokenKind::kEnd || (depth == 0 && (t.Is(";") || t.Is("}")))) {
            return;
        }
        depth += t.Is("(") || t.Is("{") || t.Is("[") ? 1 : t.Is(")") || t.Is("}") || t.Is("]") ? -1 : 0;
        p_.Take();
    }
}

} // namespace vorask::hlsl
