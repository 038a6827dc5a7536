#include "tools/hlsl/Compiler.h"

#include "formats/shader/ConstantTable.h"
#include "formats/shader/Encoder.h"
#include "formats/shader/ShaderModel.h"
#include "formats/shader/Validator.h"
#include "tools/files/RegularFile.h"
#include "tools/hlsl/CodeWriter.h"
#include "tools/hlsl/Legalizer.h"
#include "tools/hlsl/LiteralPool.h"
#include "tools/hlsl/Lowering.h"
#include "tools/hlsl/Optimizer.h"
#include "tools/hlsl/Parser.h"
#include "tools/hlsl/RegisterAllocator.h"
#include "tools/hlsl/Semantics.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace vorask::hlsl {

using namespace shader;

namespace {

// The largest source file (an #include's too) read: far beyond any shader, far below what would exhaust
// memory once lexed.
constexpr std::size_t kMaxSourceBytes = 16u << 20;

// Microsoft's X5608: more slots of a kind than the model has. The message points at the first instruction
// past the limit (an output's final copy points back at the code before it). The slots are the shader's:
// the code writer writes one instruction for each of the program's, and declarations take none.
bool CheckSlots(const ir::Program& program, const Version& version, Diagnostics& diagnostics, int& slots) {
    SlotCount count(version);
    SourceLocation previous, over;
    for (const ir::Instruction& i : program.code) {
        const InstructionInfo* info = FindInstruction(i.opcode);
        if (info == nullptr) {
            continue;
        }
        count.Add(*info);
        const bool outputCopy = i.opcode == kMov && i.destination == ir::File::kOutput;
        const SourceLocation here = outputCopy || !i.where.Known() ? previous : i.where;
        if (!over.Known() && (count.OverArithmetic() || count.OverTexture())) {
            over = here;
        }
        previous = here;
    }
    slots = count.Total();
    const ModelLimits& limits = count.Limits();
    const auto refuse = [&](const char* kind, int used, int allowed) {
        diagnostics.Report(over, Diag::kTooManySlots, {kind, used, version.Name(), allowed});
        return false;
    };
    if (count.OverArithmetic()) {
        return refuse(limits.textureSlots > 0 ? "arithmetic " : "", count.Arithmetic(), limits.slots);
    }
    if (count.OverTexture()) {
        return refuse("texture ", count.Texture(), limits.textureSlots);
    }
    return true;
}

// An input the profile has no register for is refused where the final code reads it (X4502).
// The c registers the code reads: each one it names, and all of a uniform it indexes.
std::set<int> ConstantsRead(const LoweredShader& lowered) {
    std::set<int> read;
    for (const ir::Instruction& i : lowered.program.code) {
        for (const ir::Operand& o : i.sources) {
            if (o.file != ir::File::kConst) {
                continue;
            }
            read.insert(o.index);
            if (o.relative < 0 && !o.loopRelative) {
                continue;
            }
            for (const ShaderConstant& c : lowered.constants) {
                if (c.registerSet == kSetFloat4 && c.index <= o.index && o.index < c.index + c.count) {
                    for (int k = 0; k < c.count; ++k) {
                        read.insert(c.index + k);
                    }
                }
            }
        }
    }
    return read;
}

bool CheckUnavailableInputs(const LoweredShader& lowered, Diagnostics& diagnostics) {
    for (const ir::Instruction& i : lowered.program.code) {
        for (const ir::Operand& o : i.sources) {
            if (o.file == ir::File::kUnavailable) {
                const UnavailableInput& input = lowered.unavailable[static_cast<std::size_t>(o.index)];
                diagnostics.Report(input.where, Diag::kInputSemanticIndices,
                                   {input.semantic, input.legalIndex});
                return false;
            }
        }
    }
    return true;
}

// A uniform the optimiser left unread is not in the table: the application need not set it.
void DropUnreadConstants(LoweredShader& lowered) {
    // This can only clear the flag: samplers and constants already marked unused are passed over.
    // It has to run after the optimiser, which may have removed the last read.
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
                // The range is half open: a constant at index 4 with count 3 is read by registers
                // 4, 5 and 6, not by 7.
                read = read || (o.file == file && o.index >= c.index && o.index < c.index + c.count);
            }
        }
        c.used = read;
    }
}

} // namespace

bool IsProfile(std::string_view name) {
    return std::find(std::begin(kProfiles), std::end(kProfiles), name) != std::end(kProfiles);
}

std::string ProfileNames(std::string_view separator, std::string_view last) {
    std::string names;
    for (std::size_t k = 0; k < std::size(kProfiles); ++k) {
        names += k == 0 ? "" : k + 1 == std::size(kProfiles) ? last : separator;
        names += kProfiles[k];
    }
    return names;
}

namespace {

// A literal the code reads that is infinite or NaN (1e999999, a fold that overflows): no def may hold one.
bool CheckFiniteLiterals(const ir::Program& program, Diagnostics& diagnostics) {
    for (const ir::Instruction& i : program.code) {
        for (const ir::Operand& o : i.sources) {
            if (o.file == ir::File::kLiteral &&
                !std::all_of(o.literal.begin(), o.literal.end(), [](float v) { return std::isfinite(v); })) {
                diagnostics.Report(i.where, Diag::kNonFiniteLiteral);
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::optional<std::string> ReadSourceFile(const std::string& path) {
    // A regular file only (a FIFO, a device, a folder or /proc/self/mem cannot be opened as source), and
    // none larger than a source can sensibly be.
    auto text = files::ReadRegularFile(path, kMaxSourceBytes);
    return text ? std::optional<std::string>(std::move(*text)) : std::nullopt;
}

CompileResult Compile(const std::string& path, const CompileOptions& options, const FileReader& reader) {
    CompileResult result;
    Diagnostics diagnostics;
    const auto finish = [&]() -> CompileResult& {
        for (const Message& message : diagnostics.Messages()) {
            result.messages.push_back(diagnostics.Format(message));
            result.codes.push_back(message.code);
        }
        if (diagnostics.HasErrors()) {
            result.succeeded = false;
            result.bytecode.clear();
        }
        return result;
    };
    const auto version = IsProfile(options.profile) ? Version::FromName(options.profile) : std::nullopt;
    if (!version) {
        diagnostics.Report({}, Diag::kUnknownProfile, {options.profile, ProfileNames(", ", " or ")});
        return finish();
    }
    TypeContext types;
    std::optional<TranslationUnit> parsed =
        ParseSourceFile(path, {options.defines, options.includeFolders}, options.rowMajor, reader,
                        diagnostics, types, result.filesRead);
    if (!parsed) {
        return finish();
    }
    TranslationUnit& unit = *parsed;
    Semantics semantics(diagnostics, types, *version);
    FunctionDecl* entry = semantics.Check(unit, options.entry);
    if (entry == nullptr || diagnostics.HasErrors()) {
        return finish();
    }
    LoweredShader lowered;
    Lowering lowering(diagnostics, types, *version);
    if (options.preferFlowControl) {
        lowering.PreferFlowControl();
    }
    if (!lowering.Lower(unit, *entry, lowered) || diagnostics.HasErrors()) {
        return finish();
    }
    if (options.skipOptimization) {
        RemoveDeadCode(lowered.program);
        CoalesceCopies(lowered.program, *version, true);
    } else {
        Optimize(lowered.program, *version);
    }
    if (!CheckUnavailableInputs(lowered, diagnostics)) {
        return finish();
    }
    lowering.PlaceConstants(lowered);
    if (diagnostics.HasErrors()) {
        return finish(); // bindings whose registers the code reads overlap
    }
    if (!CheckFiniteLiterals(lowered.program, diagnostics)) {
        return finish();
    }
    LiteralPool pool(*version, lowered.literalBase, ConstantsRead(lowered));
    const std::vector<Definition> definitions = pool.Place(lowered.program);
    std::set<int> literalRegisters;
    for (const Definition& d : definitions) {
        literalRegisters.insert(d.index);
    }
    ir::Program unlegalised = lowered.program;
    Legalize(lowered.program, *version, literalRegisters, true);
    DropUnreadConstants(lowered);
    int slots = 0;
    if (!CheckSlots(lowered.program, *version, diagnostics, slots)) {
        return finish();
    }
    if (Diagnostics trial; !AllocateRegisters(lowered.program, *version, trial)) {
        // A literal register's copy shared by the code after it keeps a temporary live; where the
        // temporaries then do not fit, every instruction copies what it reads for itself.
        lowered.program = std::move(unlegalised);
        Legalize(lowered.program, *version);
        if (!CheckSlots(lowered.program, *version, diagnostics, slots) ||
            !AllocateRegisters(lowered.program, *version, diagnostics)) {
            return finish();
        }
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
    result.instructionSlots = slots;
    result.succeeded = true;
    return finish();
}

} // namespace vorask::hlsl
