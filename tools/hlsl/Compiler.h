// The HLSL compiler for Direct3D 9's shader models 2 and 3, one call from source to bytecode. The passes,
// each with one job: preprocessor, parser, semantic pass, lowering (inlining, flattening, unrolling),
// optimiser, literal pool, legaliser, register allocator, code writer; then the instruction-slot limits
// and the validator Direct3D's runtime would apply, so nothing is written that a device refuses.
//
// Contract: Compile never throws on any input and never reads a file but through the reader it is given.
// Messages are Microsoft's, in order, as "FILE:LINE:COLUMN: error X####: text"; a result with an error
// has no bytecode. Warnings leave the bytecode in place.
#pragma once

#include "formats/shader/Bytecode.h"
#include "tools/hlsl/Preprocessor.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorask::hlsl {

struct CompileOptions {
    std::string profile = "vs_2_0"; // vs_2_0, vs_3_0, ps_2_0, ps_3_0
    std::string entry = "main";
    std::vector<std::pair<std::string, std::string>> defines; // -D NAME=VALUE
    std::vector<std::string> includeFolders;                  // -I
    bool rowMajor = false;                                    // --pack-matrix row
    bool skipOptimization = false;                            // no mad forming, no copy merging
    bool preferFlowControl = false;                           // --prefer-flow-control, Microsoft's /Gfp
    // --optimization-level, Microsoft's /O0 to /O3 (its default 1): taken for the build lines that name it;
    // the code made is the same at every level (the engines' level-3 jobs are measured against it).
    int optimizationLevel = 1;
    std::string creator = "vorask-asset HLSL compiler";
};

struct CompileResult {
    bool succeeded = false;
    std::vector<std::string> messages; // errors and warnings, one line each
    std::vector<std::string> codes;    // each message's code ("X3004"; empty for #error), in their order
    shader::Shader shader;
    std::vector<shader::Token> bytecode;
    // The instruction slots the code takes, as Microsoft's compiler counts them ("approximately N
    // instruction slots used"): every instruction's slots from the instruction table, declarations none.
    int instructionSlots = 0;
    std::vector<std::string> filesRead; // the source and what it included, for a depfile
};

CompileResult Compile(const std::string& path, const CompileOptions& options, const FileReader& reader);

// The profiles the compiler takes: Direct3D 9's shader models 2 and 3, as Microsoft's compiler names them.
inline constexpr std::string_view kProfiles[] = {"vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0"};
bool IsProfile(std::string_view name);
// The profiles for a message, "vs_2_0, vs_3_0, ps_2_0 or ps_3_0" (each separated, the last by last).
std::string ProfileNames(std::string_view separator, std::string_view last);

// Reads files from the file system.
std::optional<std::string> ReadSourceFile(const std::string& path); // a regular file of at most 16 MiB

} // namespace vorask::hlsl
