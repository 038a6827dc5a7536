#include "tools/hlsl/Compiler.h"

#include "formats/shader/ConstantTable.h"
#include "formats/shader/Encoder.h"
#include "formats/shader/ShaderModel.h"
#include "formats/shader/Validator.h"
#include "tools/hlsl/CodeWriter.h"
#include "tools/hlsl/Legalizer.h"
#include "tools/hlsl/LiteralPool.h"
#include "tools/hlsl/Lowering.h"
#include "tools/hlsl/Optimizer.h"
#include "tools/hlsl/Parser.h"
#include "tools/hlsl/RegisterAllocator.h"
#include "tools/hlsl/Semantics.h"

#include <fstream>
#include <sstream>

namespace vorask::hlsl {

using namespace shader;

namespace {

// Microsoft's X5608: more slots of a kind than the model has. The message points at the first instruction
// past the limit (an output's final copy points back at the code before it).
bool CheckSlots(const ir::Program& program, const Version& version, Diagnostics& diagnostics) {
    const ModelLimits limits = LimitsOf(version);
    const bool vertex = version.IsVertex();
    int arithmetic = 0;
    int texture = 0;
    SourceLocation previous, over;
    for (const ir::Instruction& i : program.code) {
        const InstructionInfo* info = FindInstruction(i.opcode);
        if (info == nullptr) {
            continue;
        }
        const bool isTexture = limits.textureSlots > 0 && info->family == Family::kTexture;
        (isTexture ? texture : arithmetic) += info->Slots(vertex);
        const bool outputCopy = i.opcode == kMov && i.destination == ir::File::kOutput;
        const SourceLocation here = outputCopy || !i.where.Known() ? previous : i.where;
        if (!over.Known() &&
            (arithmetic > limits.slots || (limits.textureSlots > 0 && texture > limits.textureSlots))) {
            over = here;
        }
        previous = here;
    }
    const SourceLocation last = over;
    const auto refuse = [&](const char* kind, int used, int allowed) {
        diagnostics.Report(last, Diag::kTooManySlots, {kind, used, version.Name(), allowed});
        return false;
    };
    if (arithmetic > limits.slots) {
        return refuse(limits.textureSlots > 0 ? "arithmetic " : "", arithmetic, limits.slots);
    }
    if (limits.textureSlots > 0 && texture > limits.textureSlots) {
        return refuse("texture ", texture, limits.textureSlots);
    }
    return true;
}

// A uniform the optimiser left unread is not in the table: the application need not set it.
void DropUnreadConstants(LoweredShader& lowered) {
    for (ShaderConstant& c : lowered.constants) {
        if (c.registerSet == kSetSampler || !c.used) {
            continue;
        }
        const ir::File file = c.registerSet == kSetBool   ? ir::File::kConstBool
                              : c.registerSet == kSetInt4 ? ir::File::kConstInt
                                                          : ir::File::kConst;
        bool read = false;
        for (const ir::Instruction& i : lowered.program.code) {
            for (const ir::Operand& o : i.sources) {
                read = read || (o.file == file && o.index >= c.index && o.index < c.index + c.count);
            }
        }
        c.used = read;
    }
}

} // namespace

std::optional<std::string> ReadSourceFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return file.bad() ? std::nullopt : std::optional<std::string>(text.str());
}

CompileResult Compile(const std::string& path, const CompileOptions& options, const FileReader& reader) {
    CompileResult result;
    Diagnostics diagnostics;
    const auto finish = [&]() -> CompileResult& {
        for (const Message& message : diagnostics.Messages()) {
            result.messages.push_back(diagnostics.Format(message));
        }
        if (diagnostics.HasErrors()) {
            result.succeeded = false;
            result.bytecode.clear();
        }
        return result;
    };
    const auto version = Version::FromName(options.profile);
    if (!version || version->minor != 0) {
        diagnostics.Report({}, Diag::kUnknownProfile, {options.profile, "vs_2_0, vs_3_0, ps_2_0 or ps_3_0"});
        return finish();
    }
    Preprocessor preprocessor(diagnostics, reader, {options.defines, options.includeFolders});
    if (!preprocessor.Open(path)) {
        return finish();
    }
    TypeContext types;
    Parser parser(preprocessor, diagnostics, types, options.rowMajor);
    TranslationUnit unit = parser.Parse();
    result.filesRead = preprocessor.FilesRead();
    if (diagnostics.HasErrors()) {
        return finish();
    }
    Semantics semantics(diagnostics, types, *version);
    FunctionDecl* entry = semantics.Check(unit, options.entry);
    if (entry == nullptr || diagnostics.HasErrors()) {
        return finish();
    }
    LoweredShader lowered;
    Lowering lowering(diagnostics, types, *version);
    if (!lowering.Lower(unit, *entry, lowered) || diagnostics.HasErrors()) {
        return finish();
    }
    if (options.skipOptimization) {
        RemoveDeadCode(lowered.program);
    } else {
        Optimize(lowered.program, *version);
    }
    LiteralPool pool(*version, lowered.literalBase);
    const std::vector<Definition> definitions = pool.Place(lowered.program);
    Legalize(lowered.program, *version);
    DropUnreadConstants(lowered);
    if (!CheckSlots(lowered.program, *version, diagnostics) ||
        !AllocateRegisters(lowered.program, *version, diagnostics)) {
        return finish();
    }
    result.shader = WriteShader(lowered, definitions, *version, {options.creator, options.rowMajor});
    if (const Status valid = Validate(result.shader); !valid) {
        diagnostics.Report({}, Diag::kInvalidCodeMade, {version->Name(), valid.Error().message});
        return finish();
    }
    auto words = Encode(result.shader);
    if (!words) {
        diagnostics.Report({}, Diag::kInternalError, {words.Error().message});
        return finish();
    }
    result.bytecode = std::move(*words);
    result.instructionSlots = InstructionSlots(result.shader);
    result.succeeded = true;
    return finish();
}

} // namespace vorask::hlsl
