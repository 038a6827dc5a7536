/*
 * Translates a lowered program, its registers already assigned, into the element list of a
 * Direct3D 9 shader. Describe and Table turn uniforms into constant table entries, while Writer
 * maps the program's operands and instructions to their bytecode form. WriteShader drives both and
 * appends elements in their final order: table, literal definitions, declarations, code. Which
 * inputs are declared, and with which lanes, comes from a scan of the code, so the program must
 * not change between that scan and the writing of its instructions.
 */
#include "tools/hlsl/CodeWriter.h"

#include "formats/BitCast.h"
#include "formats/shader/ConstantTable.h"

#include <algorithm>
#include <map>

namespace vorask::hlsl {

using namespace shader;

namespace {

// A base without a case of its own is described as float. A struct is void because its members
// carry the types.
unsigned ParameterTypeOf(Base base) {
    switch (base) {
    case Base::kBool:
        return kTypeBool;
    case Base::kInt:
    case Base::kUint:
        return kTypeInt;
    case Base::kSampler:
        return kTypeSampler;
    case Base::kSampler1D:
        return kTypeSampler1D;
    case Base::kSampler2D:
        return kTypeSampler2D;
    case Base::kSampler3D:
        return kTypeSampler3D;
    case Base::kSamplerCube:
        return kTypeSamplerCube;
    case Base::kStruct:
        return kTypeVoid;
    default:
        return kTypeFloat;
    }
}

// A type as the constant table describes it: an array is its element's description with a count.
ConstantMember Describe(const Type* type, bool rowMajor) {
    // Works by recursion: an array descends to its element and a struct to its fields. A float4
    // array of length 3 comes back as a vector of 1 row and 4 columns with elements 3.
    ConstantMember d;
    d.elements = 1;
    if (type->shape == Type::Shape::kArray) {
        d = Describe(type->element, rowMajor);
        d.elements = static_cast<unsigned>(type->length);
        return d;
    }
    d.parameterType = ParameterTypeOf(type->base);
    switch (type->shape) {
    case Type::Shape::kScalar:
        d.parameterClass = kClassScalar;
        d.rows = d.columns = 1;
        break;
    case Type::Shape::kVector:
        d.parameterClass = kClassVector;
        d.rows = 1;
        d.columns = static_cast<unsigned>(type->columns);
        break;
    case Type::Shape::kMatrix:
        // Packing changes only the class; rows and columns stay as declared, so a float4x3 has 4
        // rows and 3 columns either way.
        d.parameterClass = rowMajor ? kClassMatrixRows : kClassMatrixColumns;
        d.rows = static_cast<unsigned>(type->rows);
        d.columns = static_cast<unsigned>(type->columns);
        break;
    case Type::Shape::kStruct: {
        d.parameterClass = kClassStruct;
        d.rows = 1;
        d.columns = 0;
        for (const Field& field : type->structure->fields) {
            // Each field brings its own packing, so one struct can mix row and column major
            // matrices; the rowMajor passed for the struct itself plays no part.
            ConstantMember member = Describe(field.type, field.rowMajor);
            member.name = field.name;
            // The struct's columns add up the scalars it holds: a float4 and a float3x3 array of
            // length 2 give 1 * 4 * 1 + 3 * 3 * 2 = 22. A nested struct adds its own total, since
            // its rows are 1.
            d.columns += member.rows * member.columns * member.elements;
            d.members.push_back(std::move(member));
        }
        break;
    }
    default:
        d.parameterClass = kClassObject;
        d.rows = d.columns = 1;
        break;
    }
    return d;
}

ConstantTable Table(const LoweredShader& lowered, const Version& version, const CodeWriterOptions& options) {
    ConstantTable table;
    table.creator = options.creator;
    table.target = version.Name();
    table.version = version.ToToken();
    table.flags = options.rowMajorDefault ? 0x108 : 0x100; // no preshader, and the packing asked for
    for (const ShaderConstant& c : lowered.constants) {
        // The flag is settled before this runs: DropUnreadConstants in Compiler.cpp clears it for
        // constants, samplers aside, that the final code does not read.
        if (!c.used) {
            continue;
        }
        ConstantMember type = Describe(c.type, c.rowMajor);
        // A plain sampler is described by the lookups it takes.
        if (c.registerSet == kSetSampler && type.parameterType == kTypeSampler) {
            // The sampler is matched by its register index. A texture type that is neither cube
            // nor volume counts as 2D, and without a match the plain sampler type stays.
            for (const ShaderSampler& s : lowered.samplers) {
                if (s.index == c.index) {
                    type.parameterType = s.textureType == kTextureCube     ? kTypeSamplerCube
                                         : s.textureType == kTextureVolume ? kTypeSampler3D
                                                                           : kTypeSampler2D;
                }
            }
        }
        ConstantInfo info;
        info.name = c.name;
        info.registerSet = c.registerSet;
        info.registerIndex = static_cast<unsigned>(c.index);
        info.registerCount = static_cast<unsigned>(c.count);
        info.parameterClass = type.parameterClass;
        info.parameterType = type.parameterType;
        info.rows = type.rows;
        info.columns = type.columns;
        info.elements = type.elements;
        info.members = type.members;
        // For an array of structs these are the members of one element, because Describe takes
        // over the element's description and changes only the count.
        info.structMembers = static_cast<unsigned>(type.members.size());
        for (float value : c.defaults) {
            // The table holds raw words, so a default keeps its float bits: 1.0 becomes
            // 0x3F800000, not the integer 1.
            info.defaultValue.push_back(BitCast<Token>(value));
        }
        info.hasDefaultValue = !info.defaultValue.empty();
        table.constants.push_back(std::move(info));
    }
    // D3DX's compiler lists the constants by name.
    std::stable_sort(table.constants.begin(), table.constants.end(),
                     [](const ConstantInfo& a, const ConstantInfo& b) { return a.name < b.name; });
    return table;
}

// Direct3D 9 gives the pixel shader's t# and the vertex shader's a0 the same type number, and puts
// vPos and vFace in one misc type. Files therefore merge here, and the shader kind or the register
// number tells them apart.
RegisterType TypeOf(ir::File file, bool vertex) {
    switch (file) {
    case ir::File::kTemp:
        return RegisterType::Temp;
    case ir::File::kInput:
        return RegisterType::Input;
    case ir::File::kTexture:
    case ir::File::kAddress:
        return RegisterType::Address;
    case ir::File::kConst:
        return RegisterType::Const;
    case ir::File::kConstInt:
        return RegisterType::ConstInt;
    case ir::File::kConstBool:
        return RegisterType::ConstBool;
    case ir::File::kPosition:
    case ir::File::kFace:
        return RegisterType::MiscType;
    case ir::File::kSampler:
        return RegisterType::Sampler;
    case ir::File::kLoop:
        return RegisterType::Loop;
    case ir::File::kPredicate:
        return RegisterType::Predicate;
    default:
        return vertex ? RegisterType::Output : RegisterType::ColorOut;
    }
}

// Packs two bits a lane, x lowest. The order wzyx (3, 2, 1, 0) gives 3 + 8 + 16 + 0 = 0x1B, and
// the identity gives 0xE4. Entries must be 0 to 3, or they spill into the next lane's bits.
unsigned SwizzleBits(const std::array<unsigned char, 4>& swizzle) {
    return static_cast<unsigned>(swizzle[0] | swizzle[1] << 2 | swizzle[2] << 4 | swizzle[3] << 6);
}

// Keeps a reference to the lowered shader and never changes it, so that shader must outlive the
// Writer.
class Writer {
public:
    Writer(const LoweredShader& lowered, const Version& version)
        : lowered_(lowered), vertex_(version.IsVertex()) {}

    // For kOutput, index is a position in the lowered shader's outputs, whose entry supplies the
    // real type and number. For other files it is already the register number, except that vPos
    // and vFace are fixed as 0 and 1 of the misc type.
    void Register(ir::File file, int index, RegisterType& type, unsigned& number) const {
        if (file == ir::File::kOutput) {
            const ShaderOutput& output = lowered_.outputs[static_cast<std::size_t>(index)];
            type = output.type;
            number = static_cast<unsigned>(output.number);
            return;
        }
        type = TypeOf(file, vertex_);
        number = file == ir::File::kFace       ? 1u
                 : file == ir::File::kPosition ? 0u
                                               : static_cast<unsigned>(index);
    }

    Source MakeSource(const ir::Operand& o) const {
        Source s;
        Register(o.file, o.index, s.type, s.number);
        s.swizzle = o.wholeRegister ? kIdentitySwizzle : SwizzleBits(o.swizzle);
        s.modifier = o.absolute ? (o.negate ? kModAbsNegate : kModAbs) : (o.negate ? kModNegate : kModNone);
        // A boolean register takes a logical not rather than a sign, so this replaces the modifier
        // chosen above and disregards absolute.
        if (o.file == ir::File::kConstBool) {
            s.modifier = o.negate ? kModNot : kModNone; // if !b0
        }
        // The value of relative is only tested for being set: the address register is written as
        // a0, with addressLane choosing its component. It is tested first, so it takes precedence
        // over the loop register.
        if (o.relative >= 0) {
            s.relative = RelativeAddress{RegisterType::Address, 0, o.addressLane};
        } else if (o.loopRelative) {
            s.relative = RelativeAddress{RegisterType::Loop, 0, 0};
        }
        return s;
    }

    Instruction Make(const ir::Instruction& i) const {
        Instruction out;
        out.opcode = i.opcode;
        out.control = i.control;
        const InstructionInfo* info = FindInstruction(i.opcode);
        std::size_t first = 0;
        if (i.opcode == kTexKill) {
            // texkill tests the components its destination's mask names.
            const ir::Operand& o = i.sources[0];
            // The first operand moves into the destination slot, and first = 1 keeps the loop
            // below from writing it again as a source. An operand reading just x and y gives the
            // mask 0b0011.
            Destination d;
            Register(o.file, o.index, d.type, d.number);
            d.writeMask = ir::LanesRead(o, 0xF);
            out.destination = d;
            first = 1;
        } else if (info != nullptr && info->HasDestination()) {
            Destination d;
            Register(i.destination, i.index, d.type, d.number);
            d.writeMask = i.mask;
            d.resultModifiers =
                (i.saturate ? kResultSaturate : 0) | (i.partialPrecision ? kResultPartialPrecision : 0);
            out.destination = d;
        }
        for (std::size_t k = first; k < i.sources.size(); ++k) {
            out.sources.push_back(MakeSource(i.sources[k]));
        }
        // Model 2's fog and point size, and depth, are written whole from one component.
        if (out.destination && out.destination->type == RegisterType::RastOut &&
            out.destination->number != 0) {
            // Finds the lowest lane written; an empty mask stops at the added bit 4, which & 3
            // turns into lane 0. For mask 0b0100 the lane is 2, so a source swizzled xyzw (0xE4)
            // yields component 2, and 2 * 0x55 = 0xAA reads it as zzzz.
            const unsigned lane =
                static_cast<unsigned>(std::countr_zero(out.destination->writeMask | 0x10u)) & 3u;
            out.destination->writeMask = kFullMask;
            for (Source& s : out.sources) {
                const unsigned component = (s.swizzle >> (2 * lane)) & 3u;
                s.swizzle = component * 0x55u;
            }
        }
        return out;
    }

    // The lanes of each input the code reads.
    std::map<std::pair<ir::File, int>, unsigned> InputLanes() const {
        std::map<std::pair<ir::File, int>, unsigned> lanes;
        for (const ir::Instruction& i : lowered_.program.code) {
            for (std::size_t k = 0; k < i.sources.size(); ++k) {
                const ir::Operand& o = i.sources[k];
                if (o.file == ir::File::kInput || o.file == ir::File::kTexture ||
                    o.file == ir::File::kPosition || o.file == ir::File::kFace) {
                    const unsigned positions =
                        i.opcode == kTexKill ? 0xFu : ir::PositionsRead(i, k, WideTexture(i));
                    // Reads accumulate over the whole program, so one instruction reading x and
                    // another reading z leave 0b0101 for that input.
                    lanes[{o.file, o.index}] |= o.wholeRegister ? 0xFu : ir::LanesRead(o, positions);
                }
            }
        }
        return lanes;
    }

private:
    // Whether a texture lookup's sampler takes three coordinates (a volume or a cube): a 2D lookup reads two.
    bool WideTexture(const ir::Instruction& i) const {
        // True is the cautious answer where no sampler settles the matter: it can only make an
        // input's declaration cover more lanes, never leave out one that is read.
        if (i.sources.size() < 2 || i.sources[1].file != ir::File::kSampler) {
            return true;
        }
        for (const ShaderSampler& sampler : lowered_.samplers) {
            if (sampler.index == i.sources[1].index) {
                return sampler.textureType != kTexture2D;
            }
        }
        return true;
    }

    const LoweredShader& lowered_;
    bool vertex_;
};

// Always fills in the destination, which lets callers dereference it to add modifiers.
Instruction Declare(RegisterType type, unsigned number, unsigned mask, Declaration declaration) {
    Instruction dcl;
    dcl.opcode = kDcl;
    dcl.declaration = declaration;
    Destination d;
    d.type = type;
    d.number = number;
    d.writeMask = mask;
    dcl.destination = d;
    return dcl;
}

} // namespace

Shader WriteShader(const LoweredShader& lowered, const std::vector<Definition>& definitions,
                   const Version& version, const CodeWriterOptions& options) {
    Shader shader;
    shader.version = version;
    shader.elements.emplace_back(WriteConstantTable(Table(lowered, version, options)));
    for (const Definition& d : definitions) {
        Instruction def;
        def.opcode = kDef;
        Destination dst;
        dst.type = RegisterType::Const;
        dst.number = static_cast<unsigned>(d.index);
        def.destination = dst;
        for (int k = 0; k < 4; ++k) {
            // Float literals go in as their bits, whereas the integer ones below are converted by
            // value.
            def.literal[static_cast<std::size_t>(k)] = BitCast<Token>(d.values[static_cast<std::size_t>(k)]);
        }
        shader.elements.emplace_back(def);
    }
    for (const IntegerLiteral& literal : lowered.integers) {
        Instruction defi;
        defi.opcode = kDefI;
        Destination dst;
        dst.type = RegisterType::ConstInt;
        dst.number = static_cast<unsigned>(literal.index);
        defi.destination = dst;
        for (int k = 0; k < 4; ++k) {
            defi.literal[static_cast<std::size_t>(k)] =
                static_cast<Token>(literal.values[static_cast<std::size_t>(k)]);
        }
        shader.elements.emplace_back(defi);
    }

    const Writer writer(lowered, version);
    const auto lanes = writer.InputLanes();
    const bool vertex = version.IsVertex();
    // Inputs: v# by register, then t#, then vPos and vFace.
    std::vector<const ShaderInput*> inputs;
    for (const ShaderInput& input : lowered.inputs) {
        const auto read = lanes.find({input.file, input.index});
        // An input the code never reads gets no declaration, which also makes the lanes.at lookup
        // below certain to succeed.
        if (read != lanes.end() && read->second != 0) {
            inputs.push_back(&input);
        }
    }
    // The order between files is that of ir::File's enumerators, so reordering that enum would
    // reorder the declarations.
    std::stable_sort(inputs.begin(), inputs.end(), [](const ShaderInput* a, const ShaderInput* b) {
        return a->file != b->file ? a->file < b->file : a->index < b->index;
    });
    for (const ShaderInput* input : inputs) {
        RegisterType type{};
        unsigned number = 0;
        writer.Register(input->file, input->index, type, number);
        // For a pixel shader these lanes set the declared mask: reading x and z gives 0b101, whose
        // bit width of 3 makes the mask 0b111, xyz.
        const unsigned read = lanes.at({input->file, input->index});
        Declaration declaration;
        // Pixel shaders before model 3 declare t# and v# without a usage, so theirs keeps the
        // default.
        if (version.major >= 3 || vertex) {
            declaration.usage = input->usage;
            declaration.usageIndex = input->usageIndex;
        }
        if (input->file == ir::File::kPosition || input->file == ir::File::kFace) {
            declaration = {};
        }
        // A vertex shader's inputs are declared whole; a pixel shader's by the lanes up to the last read.
        const unsigned mask =
            vertex || input->file == ir::File::kFace ? kFullMask : (1u << std::bit_width(read)) - 1u;
        Instruction dcl = Declare(type, number, mask, declaration);
        if (input->centroid) {
            dcl.destination->resultModifiers |= kResultCentroid;
        }
        shader.elements.emplace_back(dcl);
    }
    // Samplers are declared in the order they are listed, with no check against the code such as
    // inputs get.
    for (const ShaderSampler& sampler : lowered.samplers) {
        Declaration declaration;
        declaration.textureType = sampler.textureType;
        shader.elements.emplace_back(
            Declare(RegisterType::Sampler, static_cast<unsigned>(sampler.index), kFullMask, declaration));
    }
    // Only vs_3_0 has general output registers that need a usage; earlier vertex models name
    // position, colour and the rest by register type.
    if (vertex && version.major >= 3) {
        std::vector<const ShaderOutput*> outputs;
        for (const ShaderOutput& output : lowered.outputs) {
            outputs.push_back(&output);
        }
        // Outputs sharing a register number keep their listed order, each with a declaration for
        // its own mask.
        std::stable_sort(outputs.begin(), outputs.end(),
                         [](const ShaderOutput* a, const ShaderOutput* b) { return a->number < b->number; });
        for (const ShaderOutput* output : outputs) {
            Declaration declaration;
            declaration.usage = output->usage;
            declaration.usageIndex = output->usageIndex;
            shader.elements.emplace_back(Declare(RegisterType::Output, static_cast<unsigned>(output->number),
                                                 output->mask, declaration));
        }
    }
    // Each program instruction becomes exactly one element. CheckSlots in Compiler.cpp counts
    // slots on the program itself and depends on this.
    for (const ir::Instruction& i : lowered.program.code) {
        shader.elements.emplace_back(writer.Make(i));
    }
    return shader;
}

} // namespace vorask::hlsl
