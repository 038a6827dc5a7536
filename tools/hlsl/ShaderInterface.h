// The shader's inputs and outputs: each semantic's usage and index (the SV_ names of model 4 read as their
// model 3 meaning, the usage names Direct3D's declarations use), and the register it takes in the model (v#
// in vertex shaders and ps_3_0, v# and t# in ps_2_0, vPos and vFace; oPos, oFog, oPts, oD# and oT# in
// vs_2_0, o# in vs_3_0, oC# and oDepth in pixel shaders), within the model's register files; a struct's
// members, an array's elements and a matrix's columns (its rows where it is row_major) each their own. What a
// profile does not offer is refused with Microsoft's error.
#pragma once

#include "tools/hlsl/LoweringContext.h"

#include <string>

namespace vorask::hlsl {

// The usage and index a semantic names ("TEXCOORD3": texcoord, 3); false for none Direct3D 9 has.
bool ParseSemantic(const std::string& semantic, unsigned& usage, unsigned& index);

class ShaderInterface {
public:
    explicit ShaderInterface(LoweringContext& context);

    // The entry point's parameters as its variables: the inputs in their registers, the outputs undefined;
    // false after an error.
    bool BindParameters(const FunctionDecl& entry);
    // The value of an input of the type, by its semantic; a matrix a register a row (rowMajor) or a column,
    // at consecutive indices of its semantic.
    Value Input(const Type* type, const std::string& semantic, SourceLocation where, bool rowMajor = false);
    // The entry point's returned value and out parameters to the outputs their semantics name; vs_3_0's
    // output registers numbered, the position first.
    void EmitOutputs();

private:
    void WriteOutput(const Value& value, const Type* type, const std::string& semantic, SourceLocation where,
                     const std::string& name, bool rowMajor = false);
    // An input the profile has no register for, an error only where the code reads it.
    Value Unavailable(const Type* type, const std::string& semantic, SourceLocation where,
                      unsigned legalIndex);

    LoweringContext& cx_;
    Builder& builder_;
    Conversions& convert_;
    TypeContext& types_;
    const shader::Version version_;
    LoweringState& state_;
    int nextInput_ = 0;
};

} // namespace vorask::hlsl
