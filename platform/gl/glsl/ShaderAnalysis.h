// The translator's first pass: what a shader declares, defines and touches, before any GLSL is written.
// The declarations the GLSL needs (inputs, outputs, samplers, temporaries, literals) and the devices's view
// of the shader (its inputs and samplers) come from here; so does every refusal of a construct the
// translation does not offer.
#pragma once

#include "formats/Result.h"
#include "formats/shader/Bytecode.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorask::gl::glsl {

struct ShaderInput {
    unsigned registerNumber;
    unsigned usage;
    unsigned usageIndex;
};

struct ShaderSampler {
    unsigned registerNumber;
    unsigned textureType;
};

// A pixel shader's input v#: the varying it reads, and whether it is sampled at the centroid.
struct PixelInput {
    std::string varying;
    bool centroid = false;
};

struct ShaderAnalysis {
    shader::Version version;
    unsigned floatConstants = 0; // the size of the c[] file
    unsigned constantsRead = 0;  // one past the highest c# read (the whole file when an index reads it)

    std::vector<ShaderInput> inputs;    // vertex shaders: the declared v# and their semantics
    std::vector<ShaderInput> outputs;   // vs_3_0: the declared o# and their semantics
    std::set<unsigned> outputRegisters; // vs_3_0: every o# declared or written
    std::map<unsigned, PixelInput> pixelInputs;
    std::map<unsigned, bool> textureInputs; // model-2 pixel shaders: t#, and whether centroid
    std::vector<ShaderSampler> samplers;

    std::map<unsigned, std::array<shader::Token, 4>> floatDefinitions;
    std::map<unsigned, std::array<shader::Token, 4>> intDefinitions;
    std::map<unsigned, bool> boolDefinitions;
    std::set<unsigned> labels;
    std::set<unsigned> temps;
    std::set<unsigned> colorOutputs;

    bool depthOutput = false;
    bool usesIntegers = false;
    bool usesBools = false;
    bool usesAddress = false;
    bool usesLoop = false;
    bool usesPredicate = false;
    bool relativeConstants = false;
    bool relativeInputs = false; // v# read through an index: the inputs are read from an array then

    // The register files the GLSL holds as arrays: vs_3_0 outputs always (they may be written through a0),
    // inputs when an index reads them.
    unsigned InputCount() const;
    unsigned OutputCount() const;

    bool Vertex() const { return version.IsVertex(); }
    // The texture type s# was declared with (2D when undeclared).
    unsigned SamplerType(unsigned number) const;
    // Relative addressing of a file that also has def constants needs a copy of the file with them in place.
    bool NeedsConstantCopy() const { return relativeConstants && !floatDefinitions.empty(); }
};

Result<ShaderAnalysis> Analyse(const shader::Shader& shader);

} // namespace vorask::gl::glsl
