// The parts of an effect file (.fx) around its HLSL: technique blocks (technique, technique10, technique11)
// with their passes and state assignments (VertexShader = compile vs_2_0 VS(); AlphaBlendEnable = true;
// PixelShader = (PSArray[i]);), and the shader objects of the global scope (VertexShader X[2] = { compile
// vs_2_0 A(), compile vs_2_0 B() };), each with the annotations < string UIName = "..."; > it may carry.
// Keywords, state names and the shader types are read in any letter case, as Microsoft's compiler reads
// them. The effect's parts are parsed, kept in the unit (its techniques, passes, states and shader objects)
// and checked (the functions its compiles name exist: the semantic pass); the effect command builds a
// pass's shaders from them, one compile of the file each.
#pragma once

#include "tools/hlsl/Ast.h"

#include <string>
#include <vector>

namespace vorask::hlsl {

class Parser;
struct Token;

class EffectParser {
public:
    explicit EffectParser(Parser& parser);

    // Whether the tokens ahead begin an effect's part at the global scope.
    bool StartsEffectPart();
    // Parses it, keeping its compiles in unit.
    void EffectPart(TranslationUnit& unit);

private:
    void Technique(TranslationUnit& unit);
    void Pass(TranslationUnit& unit);
    void StateAssignment(TranslationUnit& unit);
    void ShaderObject(TranslationUnit& unit);
    // "compile PROFILE F(arguments)", the word compile next.
    void Compile(TranslationUnit& unit);
    // A state's value other than a compile: its tokens to the ';' that ends it, nested brackets kept whole,
    // kept in words where given.
    void SkipValue(std::vector<std::string>* words = nullptr);

    Parser& p_;
};

// Whether a token is the word, in any letter case.
bool IsWordInAnyCase(const Token& token, std::string_view word);

} // namespace vorask::hlsl
