/*
 * Walks a shader's elements once, in order, and returns either a filled ShaderAnalysis or the
 * first refusal met. Declarations and def constants are stored as they stand, while other
 * instructions pass their destination and sources to Touch, which turns register types into sets
 * and flags. Both paths write to the same ShaderAnalysis, whose version has to be set before the
 * first instruction because it decides how a register type is read. Indexed constants are settled
 * only after the walk, when the count of constants read may grow to the whole file.
 */
#include "platform/gl/glsl/ShaderAnalysis.h"

#include <algorithm>

#include "formats/shader/ShaderModel.h"
#include "platform/gl/glsl/GlslInterface.h"

#include <variant>

namespace vorask::gl::glsl {

using namespace shader;

namespace {

// Good for one run: Run moves the result out of analysis_, so each shader needs an Analyser of its
// own.
class Analyser {
public:
    explicit Analyser(const Shader& shader) {
        analysis_.version = shader.version;
        analysis_.floatConstants = FloatConstantCount(shader.version);
    }

    Result<ShaderAnalysis> Run(const Shader& shader) {
        for (const Element& element : shader.elements) {
            if (const auto* instruction = std::get_if<Instruction>(&element)) {
                Visit(*instruction);
            }
            // Fail only records, so this check is what stops the walk, once the failing
            // instruction has been visited to its end.
            if (error_) {
                return *error_;
            }
        }
        if (analysis_.relativeConstants) {
            analysis_.constantsRead = analysis_.floatConstants; // an index may reach any of them
        }
        // The move has to be spelled out: a member, unlike a local variable, would be copied here.
        return std::move(analysis_);
    }

private:
    void Fail(std::string message) {
        if (!error_) {
            error_ = Failure(std::move(message));
        }
    }

    bool Vertex() const { return analysis_.Vertex(); }
    int Major() const { return analysis_.version.major; }

    void Visit(const Instruction& instruction) {
        switch (instruction.opcode) {
        case kDcl:
            Declare(instruction);
            return;
        case kDef:
            // Returning before Touch keeps a definition from counting as a read: def c20 alone
            // leaves constantsRead as it was. A second def of the same register replaces the
            // first.
            analysis_.floatDefinitions[instruction.destination->number] = instruction.literal;
            return;
        case kDefI:
            analysis_.intDefinitions[instruction.destination->number] = instruction.literal;
            return;
        case kDefB:
            analysis_.boolDefinitions[instruction.destination->number] = instruction.literal[0] != 0;
            return;
        case kLabel:
            analysis_.labels.insert(instruction.sources[0].number);
            break;
        default:
            break;
        }
        if (instruction.destination) {
            Touch(*instruction.destination);
        }
        for (const Source& source : instruction.sources) {
            Touch(source);
        }
        // A matrix macro reads the registers after its second source's too, whether or not they were written.
        if (const unsigned rows = shader::MatrixRegisters(instruction.opcode);
            rows > 1 && !instruction.sources[1].relative) {
            // The first row was touched with the other sources. With three rows from c10 this adds
            // c11 and c12, so constantsRead reaches at least 13 if the file is that large. A
            // relative source can skip this, since Run then counts the whole constant file.
            for (unsigned k = 1; k < rows; ++k) {
                Source row = instruction.sources[1];
                row.number += k;
                Touch(row);
            }
        }
        if (instruction.predicate) {
            // The predicate guarding an instruction is held apart from its sources, so the loop
            // above does not see it.
            analysis_.usesPredicate = true;
        }
    }

    void Declare(const Instruction& instruction) {
        const Destination& d = *instruction.destination;
        const Declaration& declaration = instruction.declaration;
        switch (d.type) {
        case RegisterType::Input:
            if (Vertex()) {
                analysis_.inputs.push_back({d.number, declaration.usage, declaration.usageIndex});
            } else if (Major() >= 3) {
                analysis_.pixelInputs[d.number] = {VaryingName(declaration.usage, declaration.usageIndex),
                                                   (d.resultModifiers & kResultCentroid) != 0};
            } else {
                // Before model 3 the register number itself picks the colour: v1 reads the varying
                // of colour 1, whatever usage the declaration carries.
                analysis_.pixelInputs[d.number] = {VaryingName(kUsageColor, d.number), false};
            }
            break;
        case RegisterType::Address: // t# of a model-2 pixel shader
            if (!Vertex()) {
                analysis_.textureInputs[d.number] = (d.resultModifiers & kResultCentroid) != 0;
            }
            break;
        case RegisterType::Output:
            if (Vertex() && Major() >= 3) {
                analysis_.outputs.push_back({d.number, declaration.usage, declaration.usageIndex});
            }
            break;
        case RegisterType::Sampler:
            analysis_.samplers.push_back({d.number, declaration.textureType});
            break;
        case RegisterType::MiscType:
            break;
        default:
            Fail("a declaration of an unexpected register type");
        }
    }

    void TouchIndex(const RelativeAddress& index) {
        (index.type == RegisterType::Loop ? analysis_.usesLoop : analysis_.usesAddress) = true;
    }

    void Touch(const Destination& destination) {
        if (destination.relative) {
            TouchIndex(*destination.relative); // vs_3_0 outputs, which are an array anyway
        }
        Touch(destination.type, destination.number);
    }

    void Touch(const Source& source) {
        // The flag follows the file being indexed, not the index register, which TouchIndex
        // records separately.
        if (source.relative) {
            TouchIndex(*source.relative);
            (source.type == RegisterType::Input ? analysis_.relativeInputs : analysis_.relativeConstants) =
                true;
        }
        Touch(source.type, source.number);
    }

    void Touch(RegisterType type, unsigned number) {
        switch (type) {
        case RegisterType::Temp:
            analysis_.temps.insert(number);
            break;
        case RegisterType::ColorOut:
            analysis_.colorOutputs.insert(number);
            break;
        case RegisterType::DepthOut:
            analysis_.depthOutput = true;
            break;
        case RegisterType::ConstInt:
            analysis_.usesIntegers = true;
            break;
        case RegisterType::ConstBool:
            analysis_.usesBools = true;
            break;
        case RegisterType::Address:
            // The same type value means a0 in a vertex shader and t# in a pixel shader; only a0
            // counts as the address register.
            if (Vertex()) {
                analysis_.usesAddress = true;
            }
            break;
        case RegisterType::Loop:
            analysis_.usesLoop = true;
            break;
        case RegisterType::Predicate:
            analysis_.usesPredicate = true;
            break;
        case RegisterType::Const:
            // One past the highest register, never beyond the file: with 256 constants, c7 gives
            // 8, c300 gives 256, and a later c2 leaves it at 256.
            analysis_.constantsRead =
                std::max(analysis_.constantsRead, std::min(number + 1, analysis_.floatConstants));
            break;
        case RegisterType::Const2:
        case RegisterType::Const3:
        case RegisterType::Const4:
        case RegisterType::TempFloat16:
            Fail("a register file this translator does not offer");
            break;
        // Inputs and samplers land here because their declarations already recorded them.
        default:
            break;
        }
    }

    ShaderAnalysis analysis_;
    std::optional<Diagnostic> error_;
};

} // namespace

// The size is that of the version's register file, not the number of declared inputs, so an array
// of this size has a place for every register number in the file.
unsigned ShaderAnalysis::InputCount() const {
    return FileOf(version, RegisterType::Input).count;
}

unsigned ShaderAnalysis::OutputCount() const {
    return FileOf(version, RegisterType::Output).count;
}

unsigned ShaderAnalysis::SamplerType(unsigned number) const {
    unsigned type = kTexture2D;
    // The loop runs to the end, so when a sampler is declared twice the last declaration wins.
    for (const ShaderSampler& declared : samplers) {
        if (declared.registerNumber == number) {
            type = declared.textureType;
        }
    }
    return type;
}

Result<ShaderAnalysis> Analyse(const Shader& shader) {
    return Analyser(shader).Run(shader);
}

} // namespace vorask::gl::glsl
