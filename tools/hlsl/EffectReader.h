// An effect file's techniques, passes and shader objects, read as the compiler reads the file (its
// preprocessor with the given macros and include folders, its parser, the semantic pass's check that every
// compile names a function of the file), so that a pass's shaders can then be compiled from it.
//
// Contract: ReadEffect never throws on any input and reads files only through the reader; messages are the
// compiler's ("FILE:LINE:COLUMN: error X####: text"). Where() spells a part's place as FILE:LINE:COLUMN.
#pragma once

#include "tools/hlsl/Ast.h"
#include "tools/hlsl/Compiler.h"

#include <string>
#include <vector>

namespace vorask::hlsl {

struct EffectShader {
    std::string profile;
    std::string function;
    int arguments = 0; // literal arguments the compile binds to the function's first parameters
    SourceLocation where;
};

struct EffectParts {
    bool succeeded = false;
    std::vector<std::string> messages;
    std::vector<std::string> filesRead;
    std::vector<EffectShader> compiles; // as the states and shader objects number them
    std::vector<EffectTechnique> techniques;
    std::vector<EffectShaderObject> shaderObjects;
    std::vector<std::string> fileNames; // SourceLocation::file's names

    std::string Where(const SourceLocation& where) const;
};

// options: the macros and include folders (the profile and entry are not used).
EffectParts ReadEffect(const std::string& path, const CompileOptions& options, const FileReader& reader);

} // namespace vorask::hlsl
