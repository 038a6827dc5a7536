/*
 * Checks a decoded shader, element by element, against the rules of its shader model and reports
 * the first one it breaks, together with the element and operand at fault. Validate builds a
 * Validator, whose Run first summarises what the subroutines write, then visits the instructions
 * in stream order and last checks what only the whole shader can show, such as the call graph. The
 * visits share state that grows as they go: registers declared, components written, blocks open
 * and calls made. A declaration or a write therefore counts only for what comes after it. The
 * current element, operand and mnemonic are also shared, and they must be set before a check,
 * since a failure takes its location from them.
 */
#include "formats/shader/Validator.h"

#include "formats/shader/Operations.h"
#include "formats/shader/ShaderModel.h"
#include "formats/shader/Syntax.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vorask::shader {

namespace {

// What a source operand of an instruction must be.
enum class Role {
    kFloat,     // an ordinary value: temporaries, inputs, constants, textures, vPos, vFace
    kInteger,   // i# of rep and loop
    kCondition, // b#, or p0 from 2_x on, of if and callnz
    kPredicate, // p0 of breakp
    kLoop,      // aL of loop
    kLabel,     // l# of call, callnz and label
    kSampler,   // s# of the texture loads
};

// The operand's position matters as well as the opcode: loop takes aL and then i#, callnz a label
// and then its condition, and a texture load has its sampler second. Opcodes without a case, kIfC
// and kBreakC among them, read ordinary values in every position.
Role RoleOf(const Instruction& instruction, std::size_t source) {
    switch (instruction.opcode) {
    case kRep:
        return Role::kInteger;
    case kLoop:
        return source == 0 ? Role::kLoop : Role::kInteger;
    case kIf:
        return Role::kCondition;
    case kCall:
    case kLabel:
        return Role::kLabel;
    case kCallNz:
        return source == 0 ? Role::kLabel : Role::kCondition;
    case kBreakP:
        return Role::kPredicate;
    case kTex:
    case kTexLdl:
    case kTexLdd:
        return source == 1 ? Role::kSampler : Role::kFloat;
    default:
        return Role::kFloat;
    }
}

// A swizzle holds two bits per lane, the lowest pair for the first lane, so a replicate has four
// equal pairs: 0x55 is 01 01 01 01, which is .yyyy.
bool IsReplicate(unsigned swizzle) {
    return swizzle == 0x00 || swizzle == 0x55 || swizzle == 0xAA || swizzle == 0xFF;
}

// Bit 0 is x and bit 3 is w, so a mask of 6 gives "yz". Higher bits are ignored, and an empty mask
// gives an empty string.
std::string ComponentNames(unsigned mask) {
    std::string names;
    for (unsigned c = 0; c < 4; ++c) {
        if (mask & (1u << c)) {
            names += "xyzw"[c];
        }
    }
    return names;
}

// Walks one shader once. Checks that return bool give true to go on and false once a failure is
// recorded; the void ones signal only through error_, which their callers look at.
class Validator {
public:
    explicit Validator(const Shader& shader)
        : shader_(shader), version_(shader.version), limits_(LimitsOf(shader.version)),
          slots_(shader.version) {}

    // Elements that are not instructions are passed over but still advance index_, so a reported
    // index is always one into the shader's element list. Visit returns nothing, hence the test of
    // error_ in the loop's condition. Finish runs only if every instruction passed.
    Status Run() {
        // Has to come before the visits: subroutines stand after the program's ret, so a call is
        // reached before the body whose writes it must count.
        SummariseSubroutines();
        for (index_ = 0; index_ < shader_.elements.size() && !error_; ++index_) {
            if (const auto* instruction = std::get_if<Instruction>(&shader_.elements[index_])) {
                Visit(*instruction);
            }
        }
        if (!error_) {
            Finish();
        }
        return error_ ? Status(*error_) : Status();
    }

private:
    enum class BlockKind { kIf, kRep, kLoop };
    // An open block. Only an if uses sawElse, to refuse a second else.
    struct Block {
        BlockKind kind;
        bool sawElse = false;
    };

    // Keeps the first failure and drops later ones. The location comes from index_ and operand_ as
    // they stand now, so a caller that knows the operand sets operand_ first. The result is always
    // false, which lets checks write "return Fail(...)" or "condition || Fail(...)".
    bool Fail(std::string message) {
        if (!error_) {
            error_ = Failure(std::move(message), Location::AtElement(index_, operand_));
        }
        return false;
    }

    bool Vertex() const { return version_.IsVertex(); }
    // Falls back to the type's number when the model has no name for the register, so that a
    // message never has a gap where the name belongs.
    std::string Name(RegisterType type, unsigned number) const {
        std::string name = FormatRegister(version_, type, number);
        return name.empty() ? "a register of type " + std::to_string(static_cast<int>(type)) : name;
    }

    // The checks go from the instruction as a whole to its predicate, destination and sources, and
    // later ones rely on earlier ones having passed. State that later instructions depend on
    // changes mostly at the end, once this instruction has been accepted.
    void Visit(const Instruction& instruction) {
        const InstructionInfo& info = *FindInstruction(instruction.opcode);
        mnemonic_ = std::string(info.mnemonic);
        operand_ = kWholeInstruction;
        // models is a set of bits and Model() the bit of this shader's version, so one test covers
        // every model the instruction table allows.
        if ((info.models & version_.Model()) == 0) {
            Fail(mnemonic_ + " is not an instruction of " + version_.Name());
            return;
        }
        // Flow sets programEnded_ at a ret outside every block and clears it at the next label, so
        // between the two nothing but a label gets through.
        if (programEnded_ && instruction.opcode != kLabel) {
            Fail(mnemonic_ +
                 " after the end of the program or subroutine: only a label may follow a ret there");
            return;
        }
        if (instruction.predicate && info.shape == Shape::kSources) {
            Fail(mnemonic_ + " cannot be predicated: flow control tests p0 with if, breakp and callnz");
            return;
        }
        // Moved along before each group of checks, so that a failure inside a helper points at the
        // predicate, the destination or the right source without the helper being told which.
        operand_ = kPredicateOperand;
        if (instruction.predicate && !CheckPredicateOperand(*instruction.predicate)) {
            return;
        }
        operand_ = kDestinationOperand;
        // Declarations and definitions leave here. They take no part in slot counting, temporary
        // tracking or block structure.
        switch (info.shape) {
        case Shape::kDeclaration:
            Declare(instruction);
            return;
        case Shape::kDefinition:
        case Shape::kBoolDefinition:
            Define(instruction);
            return;
        case Shape::kDestination:
        case Shape::kSources:
            break;
        }
        // The order counts: CheckDestination settles that the register may be written at all
        // before its modifiers are held against the model.
        if (instruction.destination && (!CheckDestination(instruction, *instruction.destination) ||
                                        !CheckResultModifiers(*instruction.destination))) {
            return;
        }
        for (std::size_t i = 0; i < instruction.sources.size(); ++i) {
            operand_ = kSourceOperand + i;
            if (!CheckSource(instruction, i) || !CheckSwizzle(instruction, info, i)) {
                return;
            }
        }
        // The checks below concern the operands together. Those that can blame a single operand
        // set operand_ again themselves.
        operand_ = kWholeInstruction;
        // ReadTemporaries comes after the source checks because it looks up the type of a texture
        // load's sampler, which CheckSource has by then found to be declared.
        if (!CheckReadPorts(instruction, info) || !CheckOperandRules(instruction, info) ||
            !CountSlots(info) || !ReadTemporaries(instruction, info)) {
            return;
        }
        // Writes are marked only after the reads were checked. Otherwise "add r0, r0, c0" would
        // satisfy its own read of an r0 that nothing had written.
        WriteTemporaries(instruction);
        Flow(instruction);
    }

    // Result modifiers the model has: _sat from vs_3_0 on and in every pixel model, _pp in pixel shaders.
    bool CheckResultModifiers(const Destination& d) {
        if ((d.resultModifiers & kResultSaturate) != 0 && !limits_.saturate) {
            return Fail("_sat is not a result modifier of " + version_.Name() +
                        " (vertex shaders saturate from 3_0 on)");
        }
        if ((d.resultModifiers & kResultPartialPrecision) != 0 && !limits_.lowPrecision) {
            return Fail("_pp is not a result modifier of " + version_.Name() +
                        ": vertex shaders compute at full precision");
        }
        // _centroid needs no test here: CheckDestination runs first and has already refused it.
        return true;
    }

    // Whether source i is an ordinary value, read through its swizzle.
    bool IsFloatSource(const Instruction& instruction, const InstructionInfo& info, std::size_t i) const {
        // Samplers, labels, integer constants, aL and conditions have no swizzle to judge and do
        // not count against the read ports.
        if (RoleOf(instruction, i) != Role::kFloat) {
            return false;
        }
        // Model 2's sincos constants and sgn scratch registers are not read as values.
        const bool model2Extra = version_.major < 3 && i > 0 &&
                                 (info.operands == Operands::kSinCos || info.operands == Operands::kSign);
        // Source 0 of both instructions stays an ordinary value. The extras escape the swizzle,
        // read-port and written-before checks, which ask here, but not CheckSource, which goes by
        // RoleOf and still checks their file and number.
        return !model2Extra;
    }

    // ps_2_0's swizzles, and the replicate swizzle of a source read as one component.
    bool CheckSwizzle(const Instruction& instruction, const InstructionInfo& info, std::size_t i) {
        const Source& s = instruction.sources[i];
        if (!IsFloatSource(instruction, info, i)) {
            return true;
        }
        // The three numbers are .yzxw, .zxyw and .wzyx, two bits per lane from the lowest up: 0xC9
        // is 11 00 10 01, which read from the right gives lanes 1, 2, 0, 3.
        if (!limits_.anySwizzle && s.swizzle != kIdentitySwizzle && !IsReplicate(s.swizzle) &&
            s.swizzle != 0xC9 && s.swizzle != 0xD2 && s.swizzle != 0x1B) {
            return Fail(
                mnemonic_ + ": " + version_.Name() +
                " swizzles a source only as .xyzw, a replicate (.x, .y, .z, .w), .yzxw, .zxyw or .wzyx");
        }
        // Which sources are read as a single component depends on the kind of instruction: every
        // source for kScalars, only the third for kDot2Add, only the first for kSinCos. The
        // identity swizzle fails for these, as it does not say which component is meant.
        const bool scalar = info.operands == Operands::kScalars ||
                            (info.operands == Operands::kDot2Add && i == 2) ||
                            (info.operands == Operands::kSinCos && i == 0);
        // vFace has a single value, so there is no component to choose and any swizzle passes.
        const bool oneComponent = s.type == RegisterType::MiscType && s.number == 1; // vFace
        if (scalar && !oneComponent && !IsReplicate(s.swizzle)) {
            return Fail(mnemonic_ + " reads one component of " + Name(s.type, s.number) +
                        ": name it with a replicate swizzle (.x, .y, .z or .w)");
        }
        return true;
    }

    // No more different registers of a file than its read ports.
    bool CheckReadPorts(const Instruction& instruction, const InstructionInfo& info) {
        // A set, so a register read twice counts once: "mad r0, c1, c1, c2" reads two constants.
        // The indexed flag keeps c3 and c3[a0.x] apart, since they may be different registers at
        // run time.
        std::map<RegisterType, std::set<std::pair<bool, unsigned>>> read; // (indexed, number) per file
        for (std::size_t i = 0; i < instruction.sources.size(); ++i) {
            const Source& s = instruction.sources[i];
            if (!IsFloatSource(instruction, info, i) || s.type == RegisterType::MiscType) {
                continue; // vPos and vFace are files of one register each
            }
            auto& registers = read[s.type];
            registers.insert({s.relative.has_value(), s.number});
            const unsigned ports = FileOf(version_, s.type).readPorts;
            // Tested after each insertion, so the failure points at the first source that goes
            // past the limit and not at the instruction as a whole.
            if (registers.size() > ports) {
                operand_ = kSourceOperand + i;
                return Fail(mnemonic_ + " reads " + std::to_string(registers.size()) + " different " +
                            Name(s.type, 0).substr(0, 1) + "# registers; " + version_.Name() + " reads " +
                            std::to_string(ports) + " at most in one instruction (its read ports)");
            }
        }
        return true;
    }

    // What some instructions ask of their operands besides their files.
    bool CheckOperandRules(const Instruction& instruction, const InstructionInfo& info) {
        // The rules below compare a destination with at least two sources. Without them there is
        // nothing to compare, and sources[1] would not exist.
        if (!instruction.destination || instruction.sources.size() < 2) {
            return true;
        }
        const Destination& d = *instruction.destination;
        // Compares whole registers and leaves out the write mask and swizzle, so "crs r0.x, r0,
        // r1" is refused even though only one component overlaps.
        const auto same = [&](const Source& s) { return s.type == d.type && s.number == d.number; };
        switch (info.operands) {
        case Operands::kMatrix: {
            const Source& matrix = instruction.sources[1];
            // The matrix operand stands for several consecutive registers, and a swizzle or
            // modifier other than the plain one is refused for all of them.
            if (matrix.swizzle != kIdentitySwizzle || matrix.modifier != kModNone) {
                operand_ = kSourceOperand + 1;
                return Fail(mnemonic_ + " takes its matrix " + Name(matrix.type, matrix.number) +
                            " whole: no swizzle or modifier");
            }
            // A matrix instruction is a dot product per row with the same vector, so a result
            // written into the vector's register would alter the vector for the rows after it.
            // Only the vector is compared, not the matrix rows.
            if (same(instruction.sources[0])) {
                operand_ = kDestinationOperand;
                return Fail(mnemonic_ + " cannot write the register its vector comes from (" +
                            Name(d.type, d.number) + ")");
            }
            return true;
        }
        case Operands::kCross:
            // Bit 8 of the mask is .w, a component a cross product does not have.
            if ((d.writeMask & 8) != 0) {
                operand_ = kDestinationOperand;
                return Fail("crs writes .x, .y and .z at most, never .w");
            }
            if (same(instruction.sources[0]) || same(instruction.sources[1])) {
                operand_ = kDestinationOperand;
                return Fail("crs cannot write a register it reads (" + Name(d.type, d.number) + ")");
            }
            return true;
        default:
            return true;
        }
    }

    // The model's instruction slots, with ps_2_0's texture instructions counted apart, and vs_2_0's static
    // flow-control instructions.
    bool CountSlots(const InstructionInfo& info) {
        const int slots = info.Slots(Vertex());
        // Add changes the count, so it must be called exactly once for each instruction. Its
        // result says which of the two counts, and so which limit, applies here.
        const bool texture = slots_.Add(info);
        const int used = texture ? slots_.Texture() : slots_.Arithmetic();
        const int limit = texture ? limits_.textureSlots : limits_.slots;
        // Filling the limit exactly is allowed; the first slot past it fails. An instruction that
        // takes no slots is never blamed for the count.
        if (slots > 0 && used > limit) {
            return Fail(mnemonic_ + " takes the shader past the " + std::to_string(limit) + " " +
                        (limits_.textureSlots > 0 ? (texture ? "texture " : "arithmetic ") : "") +
                        "instruction slots of " + version_.Name() + " (" + std::to_string(used) + ")");
        }
        const bool staticFlow = IsStaticFlow(info.opcode);
        // A limit of 0 means none. The increment stands after that test, so staticFlow_ moves only
        // in models that have a limit.
        if (staticFlow && limits_.staticFlow > 0 && ++staticFlow_ > limits_.staticFlow) {
            return Fail(mnemonic_ + " is static flow-control instruction " + std::to_string(staticFlow_) +
                        "; " + version_.Name() + " holds " + std::to_string(limits_.staticFlow) + " at most");
        }
        return true;
    }

    // An if counts whether its condition is a b# or p0. The comparing form kIfC and the breaks are
    // not counted.
    static bool IsStaticFlow(Opcode opcode) {
        return opcode == kIf || opcode == kCall || opcode == kCallNz || opcode == kRep || opcode == kLoop;
    }

    // The temporaries an instruction reads: each register's number and the components read (a mask), with
    // the operand that reads them (SIZE_MAX: texkill's own operand).
    void TemporariesRead(const Instruction& instruction, const InstructionInfo& info,
                         std::vector<std::pair<unsigned, unsigned>>& read,
                         std::vector<std::size_t>& sources) const {
        // PositionsRead is given the components written to work out the lanes read. An instruction
        // without a destination is treated as writing all four.
        const unsigned written = instruction.destination ? instruction.destination->writeMask : kFullMask;
        for (std::size_t i = 0; i < instruction.sources.size(); ++i) {
            const Source& s = instruction.sources[i];
            if (s.type != RegisterType::Temp || !IsFloatSource(instruction, info, i)) {
                continue;
            }
            // Cube and volume lookups take three coordinates where a 2D one takes two, so more of
            // the coordinate register has to be written beforehand.
            bool wide = false;
            if (info.operands == Operands::kTexture) {
                const auto type = samplerTypes_.find(instruction.sources[1].number);
                wide = type != samplerTypes_.end() && type->second != kTexture2D;
            }
            const unsigned lanes = PositionsRead(info.opcode, instruction.control, written, i, wide);
            // A matrix operand reads a run of registers: four rows starting at r2 read r2, r3, r4
            // and r5, each through the same lanes. Any other source is one register.
            const unsigned registers =
                info.operands == Operands::kMatrix && i == 1 ? MatrixRegisters(instruction.opcode) : 1;
            for (unsigned k = 0; k < registers && lanes != 0; ++k) {
                // The lanes are positions in the instruction. The swizzle turns them into
                // components of the register, and those are what written_ tracks: lanes x and y of
                // r0.zwxy are r0.z and r0.w.
                read.emplace_back(s.number + k, ComponentsAt(s.swizzle, lanes));
                sources.push_back(i);
            }
        }
        // texkill carries the register it tests as its destination, so the mask there says what is
        // read and not what is written.
        if (info.operands == Operands::kKill && instruction.destination &&
            instruction.destination->type == RegisterType::Temp) {
            read.emplace_back(instruction.destination->number, instruction.destination->writeMask);
            sources.push_back(SIZE_MAX);
        }
    }

    // No component of a temporary is read before something writes it.
    bool ReadTemporaries(const Instruction& instruction, const InstructionInfo& info) {
        // The two vectors run in parallel: sources[k] is the operand responsible for read[k]. A
        // matrix operand gives several entries with the same source.
        std::vector<std::pair<unsigned, unsigned>> read;
        std::vector<std::size_t> sources;
        TemporariesRead(instruction, info, read, sources);
        for (std::size_t k = 0; k < read.size(); ++k) {
            const auto [number, components] = read[k];
            // Only the components still lacking are named. If .xyz is read (7) and .x was written
            // (1), 7 & ~1 is 6 and the message says .yz.
            const unsigned missing = components & ~Written(number);
            if (missing != 0) {
                operand_ = sources[k] == SIZE_MAX ? kDestinationOperand : kSourceOperand + sources[k];
                return Fail(mnemonic_ + " reads r" + std::to_string(number) + "." + ComponentNames(missing) +
                            ", which nothing has written yet");
            }
        }
        return true;
    }

    // The marks only accumulate, in stream order. A write inside an if, a loop or a predicated
    // instruction counts for everything after it, and neither the end of a block nor a label takes
    // it back.
    void WriteTemporaries(const Instruction& instruction) {
        if (instruction.opcode == kCall || instruction.opcode == kCallNz) {
            // What the subroutine writes is written once it returns.
            if (auto found = subroutineWrites_.find(instruction.sources[0].number);
                found != subroutineWrites_.end()) {
                // The summary already includes the subroutines called in turn, so one level of
                // lookup is enough. Whether the label is defined at all is settled later, in
                // Finish.
                for (const auto& [number, mask] : found->second) {
                    MarkWritten(number, mask);
                }
            }
            return;
        }
        const auto& d = instruction.destination;
        // texkill's destination is read, so marking it would let later instructions read
        // components nothing has written.
        if (d && d->type == RegisterType::Temp && instruction.opcode != kTexKill) {
            MarkWritten(d->number, d->writeMask);
        }
    }

    // A number past the array reports every component as written, so it is never named as an
    // unwritten temporary. Judging whether a number is in range is CheckNumber's work.
    unsigned Written(unsigned number) const {
        return number < written_.size() ? written_[number] : kFullMask;
    }
    // The bounds test matters for calls: the marks come from a subroutine body that has not been
    // visited yet, so its register numbers have not been checked. Masks are combined, so writing
    // .x and later .yz leaves 7.
    void MarkWritten(unsigned number, unsigned mask) {
        if (number < written_.size()) {
            written_[number] |= static_cast<std::uint8_t>(mask);
        }
    }

    // Before the checks: the temporaries each subroutine writes, with those of the subroutines it calls, so
    // that a call counts as writing them.
    void SummariseSubroutines() {
        std::map<unsigned, std::map<unsigned, unsigned>> own; // label to its own writes
        std::map<unsigned, std::set<unsigned>> callees;
        // The subroutine the scan is in, empty while it is still in the program's own body.
        std::optional<unsigned> label;
        for (const Element& element : shader_.elements) {
            const auto* instruction = std::get_if<Instruction>(&element);
            if (instruction == nullptr) {
                continue;
            }
            // This scan sees instructions before any check has run, which is why it tests for
            // sources itself before using them.
            if (instruction->opcode == kLabel && !instruction->sources.empty()) {
                label = instruction->sources[0].number;
                // Creates an entry even for a subroutine that writes nothing itself, so that the
                // walk below still starts from it and collects what its callees write.
                own[*label];
                continue;
            }
            // The program's own writes need no summary: WriteTemporaries marks them as each
            // instruction is visited.
            if (!label) {
                continue;
            }
            if ((instruction->opcode == kCall || instruction->opcode == kCallNz) &&
                !instruction->sources.empty()) {
                callees[*label].insert(instruction->sources[0].number);
            } else if (instruction->destination && instruction->destination->type == RegisterType::Temp &&
                       instruction->opcode != kTexKill && instruction->opcode != kDcl) {
                // A register written several times gathers its masks. texkill and dcl are kept out
                // above because their destination is not a write.
                own[*label][instruction->destination->number] |= instruction->destination->writeMask;
            }
        }
        for (const auto& [start, writes] : own) {
            // Every subroutine reachable from this one, each once.
            std::set<unsigned> reached = {start};
            // If l1 writes r0.x and calls l2, which writes r1.y, the total for l1 becomes r0.x and
            // r1.y. A subroutine that calls itself does not keep the walk going, because reached
            // lets each label in only once; Finish refuses it later.
            std::vector<unsigned> pending = {start};
            auto& total = subroutineWrites_[start];
            while (!pending.empty()) {
                const unsigned at = pending.back();
                pending.pop_back();
                // Looking up a label that nothing defines adds an empty entry to own. Insertion
                // leaves the iterators of a std::map valid, so the loop over own is not disturbed.
                for (const auto& [number, mask] : own[at]) {
                    total[number] |= mask;
                }
                for (unsigned next : callees[at]) {
                    if (reached.insert(next).second) {
                        pending.push_back(next);
                    }
                }
            }
        }
    }

    // dcl: what the model lets a shader declare, once each.
    void Declare(const Instruction& instruction) {
        // Each failure returns at once. The register enters declared_ only near the end, so the
        // duplicate test sees only declarations that passed the checks before it.
        const Destination& d = *instruction.destination;
        const Declaration& declaration = instruction.declaration;
        const std::string name = Name(d.type, d.number);
        if (d.relative) {
            Fail("a declaration of an indexed register");
            return;
        }
        if ((d.resultModifiers & kResultSaturate) != 0) {
            Fail("dcl takes no _sat");
            return;
        }
        if ((d.resultModifiers & kResultPartialPrecision) != 0 && !limits_.lowPrecision) {
            Fail("_pp is not a result modifier of " + version_.Name() +
                 ": vertex shaders compute at full precision");
            return;
        }
        const bool model3 = version_.major >= 3;
        bool usage = false;   // the declaration names a usage
        bool sampler = false; // the declaration names a texture type
        // Settles which registers this model declares and which of the declaration's fields, usage
        // or texture type, belong to each. The checks below then treat a field that does not
        // belong as an error.
        switch (d.type) {
        case RegisterType::Input:
            // The inputs v# of a model-2 pixel shader are declared without a usage.
            usage = Vertex() || model3;
            break;
        case RegisterType::Output:
            if (!Vertex() || !model3) {
                Fail(name + " cannot be declared in " + version_.Name());
                return;
            }
            usage = true;
            break;
        case RegisterType::Address: // t# of a model-2 pixel shader
        case RegisterType::MiscType:
            // Vertex shaders fail outright. Otherwise the comparison refuses t# in model 3 and
            // vPos and vFace in model 2, leaving each to the one model that declares it.
            if (Vertex() || (d.type == RegisterType::Address) == model3) {
                Fail(name + " cannot be declared in " + version_.Name());
                return;
            }
            break;
        case RegisterType::Sampler:
            sampler = true;
            break;
        default:
            Fail(name + " cannot be declared in " + version_.Name());
            return;
        }
        if (!CheckNumber(d.type, d.number)) {
            return;
        }
        if (sampler) {
            // Kept for TemporariesRead, which needs to know whether a lookup takes two coordinates
            // or three.
            samplerTypes_[d.number] = declaration.textureType;
            if (TextureTypeName(declaration.textureType).empty()) {
                Fail("the sampler " + name + " is declared without a 2d, cube or volume texture type");
                return;
            }
        } else if (declaration.textureType != 0) {
            Fail(name + " is declared with a texture type, which only samplers have");
            return;
        }
        if (usage) {
            if (UsageName(declaration.usage).empty()) {
                Fail(name + " is declared with an unknown usage " + std::to_string(declaration.usage));
                return;
            }
        } else if (!sampler && (declaration.usage != 0 || declaration.usageIndex != 0)) {
            Fail(name + " takes no usage in " + version_.Name());
            return;
        }
        if ((d.resultModifiers & kResultCentroid) != 0 && (Vertex() || d.type == RegisterType::MiscType)) {
            Fail("only pixel inputs are sampled at the centroid");
            return;
        }
        if (d.writeMask == 0) {
            Fail(name + " is declared with no components");
            return;
        }
        // The insertion is both the duplicate test and the record that Declared consults, which is
        // why a dcl must stand before the first use of its register.
        if (!declared_.insert({d.type, d.number}).second) {
            Fail(name + " is declared twice");
            return;
        }
        // The flag picks the set, false for inputs and true for outputs. Vertex inputs are left
        // out, so two of them may share a usage and index.
        if (usage && (d.type == RegisterType::Output || !Vertex()) &&
            !semantics_[d.type == RegisterType::Output]
                 .insert({declaration.usage, declaration.usageIndex})
                 .second) {
            Fail("two registers are declared with the semantic " + std::string(UsageName(declaration.usage)) +
                 std::to_string(declaration.usageIndex));
            return;
        }
        // Only position with index 0 counts. Finish refuses a vs_3_0 shader in which this was
        // never set.
        if (d.type == RegisterType::Output && declaration.usage == kUsagePosition &&
            declaration.usageIndex == 0) {
            positionDeclared_ = true;
        }
    }

    // def, defi, defb: a literal into a constant of the instruction's own file.
    void Define(const Instruction& instruction) {
        const Destination& d = *instruction.destination;
        // def goes with c#, defi with i# and the one definition left, defb, with b#.
        const RegisterType wanted = instruction.opcode == kDef    ? RegisterType::Const
                                    : instruction.opcode == kDefI ? RegisterType::ConstInt
                                                                  : RegisterType::ConstBool;
        if (d.type != wanted || d.relative) {
            Fail(mnemonic_ + " defines " + Name(wanted, 0).substr(0, 1) + "# registers, not " +
                 Name(d.type, d.number));
            return;
        }
        // The result can be dropped: a failure is already in error_, and nothing follows that
        // would have to be skipped.
        CheckNumber(d.type, d.number);
    }

    // Numbers start at 0, so the count itself is already out of range: with the 12 temporaries of
    // ps_2_0, r11 passes and r12 fails. An empty file is tested first to get a message of its own.
    bool CheckNumber(RegisterType type, unsigned number) {
        const RegisterFile file = FileOf(version_, type);
        if (file.count == 0) {
            return Fail(mnemonic_ + ": " + version_.Name() + " has no " + Name(type, 0).substr(0, 1) +
                        "# registers");
        }
        if (number >= file.count) {
            return Fail(mnemonic_ + ": " + Name(type, number) + " is beyond the " +
                        std::to_string(file.count) + " registers of its file in " + version_.Name());
        }
        return true;
    }

    // mova, setp and texkill name registers that the access rule in the default case would refuse,
    // so each has its own test. Everything else goes by the access of the register's file. The
    // checks after the switch apply to all of them.
    bool CheckDestination(const Instruction& instruction, const Destination& d) {
        const RegisterFile file = FileOf(version_, d.type);
        const std::string name = Name(d.type, d.number);
        switch (instruction.opcode) {
        case kMova:
            if (d.type != RegisterType::Address) {
                return Fail("mova writes a0, not " + name);
            }
            break;
        case kSetP:
            if (d.type != RegisterType::Predicate) {
                return Fail("setp writes p0, not " + name);
            }
            break;
        case kTexKill: {
            // t# has the type Address, the same as a0 of a vertex shader, so the shader's stage
            // has to be tested along with the type.
            const bool allowed = d.type == RegisterType::Temp ||
                                 (!Vertex() && version_.major < 3 && d.type == RegisterType::Address) ||
                                 (!Vertex() && version_.major >= 3 && d.type == RegisterType::Input);
            if (!allowed) {
                return Fail("texkill tests a temporary or a texture coordinate, not " + name);
            }
            // A tested coordinate register is read, so it must be declared. A temporary is covered
            // by ReadTemporaries instead, which checks that its components were written.
            if (d.type != RegisterType::Temp && !Declared(d.type, d.number)) {
                return false;
            }
            break;
        }
        default:
            // Special files fail here too, so an ordinary instruction cannot write a0, p0 or aL.
            if (file.access != Access::kWrite && file.access != Access::kReadWrite) {
                return Fail(mnemonic_ + " cannot write " + name);
            }
            break;
        }
        if (!CheckNumber(d.type, d.number)) {
            return false;
        }
        if ((d.resultModifiers & kResultCentroid) != 0) {
            return Fail("_centroid belongs to declarations");
        }
        const bool special =
            instruction.opcode == kMova || instruction.opcode == kSetP || instruction.opcode == kTexKill;
        if (special && d.resultModifiers != 0) {
            return Fail(mnemonic_ + " takes no result modifier");
        }
        if (d.writeMask == 0) {
            return Fail(mnemonic_ + " writes no component");
        }
        // The masks 1, 2 and 3 are .x, .y and .xy.
        if (instruction.opcode == kSinCos && d.writeMask != 1 && d.writeMask != 2 && d.writeMask != 3) {
            return Fail("sincos writes .x, .y or .xy");
        }
        // An indexed write is not held against the declarations, because which output it reaches
        // is known only at run time. A write to a fixed vs_3_0 output must name a declared one.
        if (d.relative) {
            if (!(Vertex() && version_.major >= 3 && d.type == RegisterType::Output)) {
                return Fail(mnemonic_ + ": only vs_3_0 outputs are written through an index");
            }
            if (!CheckIndex(*d.relative)) {
                return false;
            }
        } else if (d.type == RegisterType::Output && Vertex() && version_.major >= 3 &&
                   !declared_.contains({d.type, d.number})) {
            return Fail(mnemonic_ + " writes " + name + ", which is not declared");
        }
        return true;
    }

    // Operands with a role of their own are settled in the switch and return from it. Only
    // ordinary values go on to the access, modifier, index, range and declaration checks below.
    bool CheckSource(const Instruction& instruction, std::size_t i) {
        const Source& s = instruction.sources[i];
        const std::string name = Name(s.type, s.number);
        const Role role = RoleOf(instruction, i);
        // The part the special operands share: the right file, no index, and a number the model
        // has. Modifiers are left to the caller, as conditions allow one that the others do not.
        const auto wantType = [&](RegisterType wanted, const char* what) {
            if (s.type != wanted) {
                return Fail(mnemonic_ + " takes " + what + " there, not " + name);
            }
            if (s.relative) {
                return Fail(mnemonic_ + ": " + name + " cannot be indexed");
            }
            return CheckNumber(s.type, s.number);
        };
        switch (role) {
        case Role::kInteger:
            return wantType(RegisterType::ConstInt, "an integer constant i#") && PlainModifier(s);
        case Role::kLoop:
            return wantType(RegisterType::Loop, "aL") && PlainModifier(s);
        case Role::kLabel:
            return wantType(RegisterType::Label, "a label l#") && PlainModifier(s);
        case Role::kSampler:
            // The declaration is also what gives TemporariesRead the sampler's texture type.
            return wantType(RegisterType::Sampler, "a sampler s#") && PlainModifier(s) &&
                   Declared(s.type, s.number);
        case Role::kPredicate:
            return CheckPredicateOperand(s);
        case Role::kCondition:
            // Models without a predicate register refuse p0 inside this call, since CheckNumber
            // finds their file empty.
            if (s.type == RegisterType::Predicate) {
                return CheckPredicateOperand(s);
            }
            return wantType(RegisterType::ConstBool, "a boolean constant b# or p0") &&
                   (s.modifier == kModNone || s.modifier == kModNot || Fail("a condition takes only !"));
        case Role::kFloat:
            break;
        }
        const RegisterFile file = FileOf(version_, s.type);
        // Outputs, special registers and files the model lacks are all stopped here.
        if (file.access != Access::kRead && file.access != Access::kReadWrite) {
            return Fail(mnemonic_ + " cannot read " + name);
        }
        if (!CheckModifier(s)) {
            return false;
        }
        // With an index the number is only an offset, and the register reached is known only at
        // run time, so the checks below, which need a fixed register, are passed over.
        if (s.relative) {
            return CheckRelativeSource(s, file);
        }
        // How many registers the operand covers: the rows of a matrix for the second source of a
        // matrix instruction.
        const unsigned span = i == 1 ? MatrixRegisters(instruction.opcode) : 1;
        // The end of a matrix must fit as well as its start: with 256 constants, four rows from
        // c252 end at 256 and pass, while from c253 they end at 257 and fail. Fail returns false,
        // so the negation turns a recorded failure into a true condition and the branch is taken.
        if (!CheckNumber(s.type, s.number) ||
            (span > 1 && s.number + span > file.count &&
             !Fail(mnemonic_ + ": the matrix " + name + " reaches past the registers of its file"))) {
            return false;
        }
        // Every register a matrix's rows take from the inputs must be declared, not only its first.
        const bool needsDeclaration = s.type == RegisterType::Input || s.type == RegisterType::MiscType ||
                                      (s.type == RegisterType::Address && !Vertex());
        for (unsigned k = 0; needsDeclaration && k < span; ++k) {
            if (!Declared(s.type, s.number + k)) {
                return false;
            }
        }
        return true;
    }

    // Expects s.relative to be set. The register's file and modifier have already passed in
    // CheckSource.
    bool CheckRelativeSource(const Source& s, const RegisterFile& file) {
        // Vertex shaders index their constants (and, from 3_0 on, their inputs); ps_3_0 only its inputs.
        const bool indexable = (s.type == RegisterType::Const && Vertex()) ||
                               (s.type == RegisterType::Input && version_.major >= 3);
        if (!indexable) {
            return Fail(mnemonic_ + ": " + Name(s.type, s.number) + " cannot be indexed in " +
                        version_.Name());
        }
        if (!Vertex() && s.relative->type != RegisterType::Loop) {
            return Fail(mnemonic_ + ": pixel shaders index registers through aL only");
        }
        // Tests the fixed part alone; the value the index adds is not known here.
        if (s.number >= file.count) {
            return Fail(mnemonic_ + ": the offset " + std::to_string(s.number) + " is beyond the " +
                        std::to_string(file.count) + " registers of its file");
        }
        return CheckIndex(*s.relative);
    }

    // Shared by indexed sources and indexed vs_3_0 outputs, so both follow the same rules for aL
    // and a0.
    bool CheckIndex(const RelativeAddress& index) {
        if (index.type == RegisterType::Loop) {
            if (FileOf(version_, RegisterType::Loop).count == 0) {
                return Fail(mnemonic_ + ": " + version_.Name() + " has no aL");
            }
            // A rep does not do, since only loop gives aL a value.
            if (!InsideLoop()) {
                return Fail(mnemonic_ + ": aL indexes only inside a loop");
            }
            return true;
        }
        if (!Vertex() || index.number != 0) {
            return Fail(mnemonic_ + ": only a0 of a vertex shader indexes registers");
        }
        return true;
    }

    // Applies to ordinary values only. Conditions, predicates and the operands that name a
    // register are checked elsewhere, with narrower rules.
    bool CheckModifier(const Source& s) {
        switch (s.modifier) {
        case kModNone:
        case kModNegate:
            return true;
        case kModAbs:
        case kModAbsNegate:
            return version_.major >= 3 || Fail("_abs is a modifier of shader model 3");
        case kModNot:
            return Fail("! applies to conditions, not to " + Name(s.type, s.number));
        default: {
            // Spells the modifier around a stand-for x: the prefix "1-" gives "1-x" and the suffix
            // "bx2" gives "x_bx2".
            const ModifierSpelling spelling = SpellModifier(s.modifier);
            return Fail(mnemonic_ + ": " + std::string(spelling.prefix) + "x" +
                        (spelling.suffix.empty() ? "" : "_" + std::string(spelling.suffix)) +
                        " is a source modifier of shader model 1");
        }
        }
    }

    // For operands that name a register instead of supplying a value, where even a negation is
    // refused.
    bool PlainModifier(const Source& s) {
        return s.modifier == kModNone ||
               Fail(mnemonic_ + ": " + Name(s.type, s.number) + " takes no modifier");
    }

    // Serves the predicate of any instruction, breakp's operand and p0 as the condition of if and
    // callnz. Models whose predicate file is empty fail at CheckNumber, so predication is refused
    // there without a separate test.
    bool CheckPredicateOperand(const Source& s) {
        if (s.type != RegisterType::Predicate || s.relative) {
            return Fail(mnemonic_ + ": a predicate is p0, not " + Name(s.type, s.number));
        }
        if (!CheckNumber(s.type, s.number)) {
            return false;
        }
        return s.modifier == kModNone || s.modifier == kModNot || Fail("a predicate takes only !");
    }

    // Records a failure when the answer is no, so it suits only places where a missing declaration
    // is an error of reading. CheckDestination looks in declared_ directly to word its message for
    // a write.
    bool Declared(RegisterType type, unsigned number) {
        return declared_.contains({type, number}) ||
               Fail(mnemonic_ + " reads " + Name(type, number) + ", which is not declared");
    }

    // Looks through every open block, so an if inside a loop still counts as inside it, while a
    // rep alone does not. A subroutine's body starts with no blocks open, so a loop around its
    // call does not count.
    bool InsideLoop() const {
        for (const Block& block : blocks_) {
            if (block.kind == BlockKind::kLoop) {
                return true;
            }
        }
        return false;
    }

    // Asked for kRep it counts loops as well, because the two share one nesting limit: a rep in a
    // loop in a rep is 3 deep, with any ifs between them left out.
    int Depth(BlockKind kind) const {
        int depth = 0;
        for (const Block& block : blocks_) {
            depth +=
                (block.kind == kind || (kind == BlockKind::kRep && block.kind == BlockKind::kLoop)) ? 1 : 0;
        }
        return depth;
    }

    // Unlike InsideLoop, this accepts rep too, as a break may leave either. A break within an if
    // inside the loop passes.
    bool InAnyLoop() const {
        for (const Block& block : blocks_) {
            if (block.kind != BlockKind::kIf) {
                return true;
            }
        }
        return false;
    }

    void Open(BlockKind kind) {
        // Pushed before counting, so the depth includes the new block: with a limit of 1, the
        // second nested block counts 2 and fails.
        blocks_.push_back({kind});
        const bool isIf = kind == BlockKind::kIf;
        const int depth = isIf ? Depth(kind) : Depth(BlockKind::kRep);
        const int limit = isIf ? limits_.ifNesting : limits_.loopNesting;
        if (depth > limit) {
            Fail(mnemonic_ + " nests " + (isIf ? "ifs " : "loops ") + std::to_string(depth) + " deep; " +
                 version_.Name() + " nests them " + std::to_string(limit) + " deep at most");
        }
    }

    // Only the innermost block can be closed, so blocks cannot cross: rep, if, endrep fails
    // because the if is still open.
    void Close(BlockKind kind) {
        if (blocks_.empty() || blocks_.back().kind != kind) {
            Fail(mnemonic_ + " closes a block it did not open");
            return;
        }
        blocks_.pop_back();
    }

    // Blocks, subroutines and calls.
    void Flow(const Instruction& instruction) {
        switch (instruction.opcode) {
        case kIf:
        case kIfC:
            Open(BlockKind::kIf);
            break;
        case kElse:
            // The else must belong to the innermost block, so one that stands in a loop inside the
            // if is refused, as is a second else of the same if.
            if (blocks_.empty() || blocks_.back().kind != BlockKind::kIf || blocks_.back().sawElse) {
                Fail("else without an if of its own");
                return;
            }
            blocks_.back().sawElse = true;
            break;
        case kEndIf:
            Close(BlockKind::kIf);
            break;
        case kRep:
            Open(BlockKind::kRep);
            break;
        case kEndRep:
            Close(BlockKind::kRep);
            break;
        case kLoop:
            Open(BlockKind::kLoop);
            break;
        case kEndLoop:
            Close(BlockKind::kLoop);
            break;
        case kBreak:
        case kBreakC:
        case kBreakP:
            if (!InAnyLoop()) {
                Fail(mnemonic_ + " outside a loop");
            }
            break;
        case kRet:
            // A ret inside a block is an early return and the code goes on after it. Only one
            // outside every block ends the program or subroutine.
            if (blocks_.empty()) {
                programEnded_ = true;
            }
            break;
        case kLabel: {
            const unsigned label = instruction.sources[0].number;
            if (!blocks_.empty() || !programEnded_) {
                Fail(
                    "label l" + std::to_string(label) +
                    " before the ret of the program or subroutine it follows: subroutines stand after a ret");
                return;
            }
            // Apart from the program's own entry, calls_ gains its keys only here, so a key means
            // that the label is defined. Finish relies on that to find calls of undefined labels.
            if (!calls_.emplace(label, std::set<unsigned>{}).second) {
                Fail("label l" + std::to_string(label) + " is defined twice");
                return;
            }
            // From here on calls belong to this subroutine, and it needs a ret of its own before
            // another label may follow. CheckSource has limited the label to the model's label
            // file, so it cannot be mistaken for kMain.
            section_ = static_cast<int>(label);
            programEnded_ = false;
            break;
        }
        case kCall:
        case kCallNz:
            // section_ is either the program or a label already entered at its definition, so this
            // extends an existing entry and does not define a label by accident.
            calls_[static_cast<unsigned>(section_ == kMain ? kMainLabel : section_)].insert(
                instruction.sources[0].number);
            called_.insert(instruction.sources[0].number);
            if (section_ == kMain) {
                // The element is kept so that Finish, long past the call, can still place an error
                // there.
                mainCalls_.emplace_back(index_, instruction.sources[0].number);
            }
            break;
        default:
            break;
        }
    }

    // Holds the checks that need every label and call to be known, since a subroutine may be
    // called before it is defined. Their order matters: undefined labels and cycles are ruled out
    // before the depth is measured.
    void Finish() {
        // These failures belong to no single instruction, so they are placed just past the last
        // element.
        index_ = shader_.elements.size();
        operand_ = kWholeInstruction;
        if (!blocks_.empty()) {
            Fail("a block is left open at the end of the shader");
            return;
        }
        // The program's own body may simply end with the shader; a subroutine must end with a ret
        // outside its blocks.
        if (section_ != kMain && !programEnded_) {
            Fail("subroutine l" + std::to_string(section_) + " does not end with ret");
            return;
        }
        for (unsigned label : called_) {
            if (!calls_.contains(label)) {
                Fail("a call of l" + std::to_string(label) + ", which no label defines");
                return;
            }
        }
        // No subroutine may reach itself; the calls nest only so deep.
        std::map<unsigned, int> depth; // the deepest call chain below each label, -1 while it is being walked
        // Walks from every label and not only from the program, so a cycle among subroutines that
        // nothing calls is refused as well.
        for (const auto& [label, callees] : calls_) {
            if (Deepest(label, depth) < 0) {
                Fail("subroutine l" + std::to_string(label) + " calls itself");
                return;
            }
        }
        // A chain too deep is refused at the call of the program's that starts it.
        for (const auto& [element, label] : mainCalls_) {
            // By now every depth is known and none is negative. The 1 is the program's own call:
            // if l1 calls l2 and l2 calls nothing, l1 has depth 1 and the call of l1 nests 2 deep.
            const int nested = 1 + Deepest(label, depth);
            if (nested > limits_.callNesting) {
                // Moves the location back from the end of the shader to the call that starts the
                // chain.
                index_ = element;
                mnemonic_ = "call";
                Fail("subroutine calls nest " + std::to_string(nested) + " deep from here; " +
                     version_.Name() + " nests them " + std::to_string(limits_.callNesting) +
                     " deep at most");
                return;
            }
        }
        if (Vertex() && version_.major >= 3 && !positionDeclared_) {
            Fail("vs_3_0 declares no position output (dcl_position o#)");
        }
    }

    // The length of the longest call chain from label, or -1 when it leads back to a label on its way.
    int Deepest(unsigned label, std::map<unsigned, int>& depth) const {
        // The map serves two ends: a finished value is reused, so a subroutine with many callers
        // is walked once, and a -1 means that the walk has come back to a label still on its path.
        if (auto found = depth.find(label); found != depth.end()) {
            return found->second;
        }
        // Must be set before the callees are walked, or a cycle would recurse without end.
        depth[label] = -1;
        int deepest = 0;
        if (auto callees = calls_.find(label); callees != calls_.end()) {
            for (unsigned callee : callees->second) {
                const int below = Deepest(callee, depth);
                if (below < 0) {
                    // The marks along the path stay at -1, so the map is of no use after a cycle;
                    // Finish stops there.
                    return -1;
                }
                deepest = std::max(deepest, below + 1);
            }
        }
        depth[label] = deepest;
        return deepest;
    }

    // section_'s value for the program's own body, negative so that it differs from every label.
    static constexpr int kMain = -1;
    static constexpr unsigned kMainLabel = 0xFFFFFFFF; // the program's own body in the call graph

    // Held by reference, so the shader must outlive the validator.
    const Shader& shader_;
    Version version_;
    ModelLimits limits_;
    // Together with operand_ and mnemonic_ this is the context of the current check, from which
    // failures take their place and wording.
    std::size_t index_ = 0;
    std::size_t operand_ = kWholeInstruction;
    std::string mnemonic_;
    // Empty for as long as the shader is valid; the first failure fills it and ends the walk.
    std::optional<Diagnostic> error_;

    SlotCount slots_;
    int staticFlow_ = 0;
    // As long as the largest temporary file of any model, with one mask per register, bit 0 for x.
    std::array<std::uint8_t, 32> written_{}; // the components of each temporary written so far
    std::map<unsigned, std::map<unsigned, unsigned>> subroutineWrites_; // label: register to components
    // Sampler number to the texture type its dcl gave.
    std::map<unsigned, unsigned> samplerTypes_;

    std::set<std::pair<RegisterType, unsigned>> declared_;
    std::set<std::pair<unsigned, unsigned>> semantics_[2]; // of inputs, of outputs
    bool positionDeclared_ = false;
    // The innermost block is last. It is empty at every label, because Flow refuses a label while
    // a block is open.
    std::vector<Block> blocks_;
    // True between a ret outside every block and the next label, for subroutines as well as for
    // the program.
    bool programEnded_ = false;
    int section_ = kMain;
    std::map<unsigned, std::set<unsigned>> calls_ = {{kMainLabel, {}}}; // who calls whom
    // Every label some call names, defined or not; Finish compares it with the keys of calls_.
    std::set<unsigned> called_;
    std::vector<std::pair<std::size_t, unsigned>> mainCalls_; // the program's calls: element, label
};

} // namespace

// Each call uses a fresh Validator, so nothing carries over from one shader to the next. Only the
// first failure is returned.
Status Validate(const Shader& shader) {
    return Validator(shader).Run();
}

} // namespace vorask::shader
