/*
 * Executes a parsed shader in software, with one lane for a vertex shader and four for any other,
 * all sharing one program counter and a bit mask of active lanes. Prepare first loads the shader's
 * own constants and finds its labels and block ends. Run then hands each instruction to Step,
 * which computes register results through Read and Write and passes control flow to Flow. Flow
 * keeps open ifs, loops and calls on a stack of frames and changes the mask or the next
 * instruction, so lanes that branch differently still step through the code together.
 */
#include "tools/interpreter/Interpreter.h"

#include "formats/shader/Operations.h"
#include "formats/shader/ShaderModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <variant>
#include <vector>

namespace vorask::shader {

namespace {

// A run longer than this is taken for a shader that does not end.
constexpr std::size_t kMaxInstructions = 1u << 22;

// Where each output register's written bits start in LaneOutputs::written.
enum Slot : unsigned {
    // The gaps are the register counts Write clamps to: two colors from 3, eight texture
    // coordinates from 5, twelve outputs from 13, four color outputs from 25. A wider range in
    // Write needs the later starts moved up, or two registers would share a slot.
    kSlotPosition = 0,
    kSlotFog = 1,
    kSlotPointSize = 2,
    kSlotColors = 3,
    kSlotTexcoords = 5,
    kSlotOutputs = 13,
    kSlotColorOuts = 25,
    kSlotDepth = 29,
};

// One open block on the stack; which fields matter depends on kind. Flow fills kind, parent and
// condition by position, so these three must stay first and in this order.
struct Frame {
    enum class Kind { kIf, kLoop, kCall } kind;
    unsigned parent = 0;      // the lanes active where the block began
    unsigned condition = 0;   // an if's lanes that took the first branch
    std::size_t start = 0;    // a loop's first instruction
    int remaining = 0;        // a loop's iterations to go
    int step = 0;             // loop's aL step
    int savedLoopCounter = 0; // aL of the loop around this one
    unsigned broken = 0;      // lanes a break took out of the loop
    std::size_t returnTo = 0; // a call's next instruction
};

class Machine {
public:
    // The constants are copied because Prepare overwrites some of them with the shader's
    // definitions. code_ keeps only the instructions, so a pc counts instructions and not
    // elements, and it points into shader, which must outlive the machine.
    Machine(const Shader& shader, const InterpreterInputs& in) : shader_(shader), in_(in) {
        lanes_ = shader.version.IsVertex() ? 1 : 4;
        floats_ = in.floats;
        ints_ = in.ints;
        bools_ = in.bools;
        for (const Element& element : shader.elements) {
            if (const auto* instruction = std::get_if<Instruction>(&element)) {
                code_.push_back(instruction);
            }
        }
        Prepare();
    }

    Result<InterpreterOutputs> Run() {
        unsigned active = lanes_ == 1 ? 1u : 0xFu;
        for (std::size_t pc = 0; pc < code_.size();) {
            // The count rises once per instruction however many lanes are active. Calls count too,
            // so endless recursion is stopped as well as an endless loop. Past the limit the
            // caller gets a failure, not the outputs so far.
            if (++out_.instructionsRun > kMaxInstructions) {
                return Failure("the shader runs past " + std::to_string(kMaxInstructions) + " instructions");
            }
            const Instruction& i = *code_[pc];
            std::size_t next = pc + 1;
            if (!Step(i, pc, next, active)) {
                break; // the program's ret
            }
            pc = next;
        }
        return out_;
    }

private:
    // Runs before execution, so a definition holds for the whole program wherever it stands and
    // replaces the value from the inputs; of two for one register the later wins. Labels and block
    // ends are found ahead because calls and skipped loops jump forward to them.
    void Prepare() {
        std::vector<std::size_t> open;
        for (std::size_t pc = 0; pc < code_.size(); ++pc) {
            const Instruction& i = *code_[pc];
            switch (i.opcode) {
            case kDef:
                floats_[std::min<unsigned>(i.destination->number, 255)] = {
                    BitsToFloat(i.literal[0]), BitsToFloat(i.literal[1]), BitsToFloat(i.literal[2]),
                    BitsToFloat(i.literal[3])};
                break;
            case kDefI:
                ints_[std::min<unsigned>(i.destination->number, 15)] = {
                    static_cast<int>(i.literal[0]), static_cast<int>(i.literal[1]),
                    static_cast<int>(i.literal[2]), static_cast<int>(i.literal[3])};
                break;
            case kDefB:
                bools_[std::min<unsigned>(i.destination->number, 15)] = i.literal[0] != 0;
                break;
            case kLabel:
                labels_[i.sources[0].number] = pc;
                break;
            case kIf:
            case kIfC:
            case kRep:
            case kLoop:
                open.push_back(pc);
                break;
            case kEndIf:
            case kEndRep:
            case kEndLoop:
                // An end closes the block opened last. With a loop at 2, an if at 4, its end at 6
                // and the loop's end at 8, end_ maps 4 to 6 and 2 to 8. An end with nothing open
                // is ignored.
                if (!open.empty()) {
                    end_[open.back()] = pc;
                    open.pop_back();
                }
                break;
            default:
                break;
            }
        }
    }

    static float BitsToFloat(Token bits) {
        float value;
        static_assert(sizeof value == sizeof bits);
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    int Index(const std::optional<RelativeAddress>& relative, int lane) const {
        if (!relative) {
            return 0;
        }
        // The loop counter is one value for all lanes, while each lane has its own address
        // register, so lanes can reach different registers in the same instruction.
        return relative->type == RegisterType::Loop ? loopCounter_ : address_[lane][relative->component & 3];
    }

    Vec4 Fetch(const Source& s, int lane) const {
        // A relative offset can carry the number out of range; clamping keeps the access inside
        // the array. Constant 250 with offset 10 reads 255, and constant 3 with offset -5 reads 0.
        const int offset = static_cast<int>(s.number) + Index(s.relative, lane);
        const auto at = [](int index, int count) {
            return static_cast<std::size_t>(std::clamp(index, 0, count - 1));
        };
        switch (s.type) {
        case RegisterType::Temp:
            return temps_[lane][at(offset, 32)];
        case RegisterType::Input:
            return in_.inputs[static_cast<std::size_t>(lane)][at(offset, 16)];
        case RegisterType::Const:
            return floats_[at(offset, 256)];
        case RegisterType::Address: // t# of a pixel shader
            return in_.textures[static_cast<std::size_t>(lane)][at(offset, 8)];
        case RegisterType::MiscType:
            if (s.number == 0) {
                return in_.position[static_cast<std::size_t>(lane)];
            } else {
                const float face = in_.face[static_cast<std::size_t>(lane)];
                return {face, face, face, face};
            }
        case RegisterType::ConstInt: {
            const auto& i = ints_[at(offset, 16)];
            return {static_cast<float>(i[0]), static_cast<float>(i[1]), static_cast<float>(i[2]),
                    static_cast<float>(i[3])};
        }
        case RegisterType::ConstBool: {
            const float b = bools_[at(offset, 16)] ? 1.0f : 0.0f;
            return {b, b, b, b};
        }
        case RegisterType::Loop: {
            const auto l = static_cast<float>(loopCounter_);
            return {l, l, l, l};
        }
        default:
            return {};
        }
    }

    Vec4 Read(const Source& s, int lane) const {
        const Vec4 raw = Fetch(s, lane);
        // The swizzle comes first and the modifier works on its result. It holds two bits per
        // component, x lowest: 0xE4 keeps the order, 0 copies x to all four.
        Vec4 value;
        for (unsigned c = 0; c < 4; ++c) {
            value[c] = raw[(s.swizzle >> (2 * c)) & 3];
        }
        for (float& x : value) {
            switch (s.modifier) {
            case kModNegate:
                x = -x;
                break;
            case kModAbs:
                x = std::fabs(x);
                break;
            case kModAbsNegate:
                x = -std::fabs(x);
                break;
            case kModBias:
                x = x - 0.5f;
                break;
            case kModBiasNegate:
                x = -(x - 0.5f);
                break;
            case kModSign:
                x = 2 * x - 1;
                break;
            case kModSignNegate:
                x = -(2 * x - 1);
                break;
            case kModComplement:
                x = 1 - x;
                break;
            case kModX2:
                x = 2 * x;
                break;
            case kModX2Negate:
                x = -2 * x;
                break;
            default:
                break;
            }
        }
        if (s.modifier == kModDivideZ || s.modifier == kModDivideW) {
            // The divisor is copied out before the loop, because the loop also overwrites the
            // component it came from. (4, 2, 2, 1) divided by z gives (2, 1, 1, 0.5).
            const float d = value[s.modifier == kModDivideZ ? 2 : 3];
            for (float& x : value) {
                x /= d;
            }
        }
        return value;
    }

    // The predicate's lanes for each component of a write, or all when not predicated.
    unsigned PredicateMask(const Instruction& i, int lane) const {
        if (!i.predicate) {
            return 0xF;
        }
        // With the predicate at (true, false, true, false) and a swizzle that keeps the order, the
        // mask is 0x5, or 0xA when negated.
        unsigned mask = 0;
        for (unsigned c = 0; c < 4; ++c) {
            bool p = predicate_[lane][(i.predicate->swizzle >> (2 * c)) & 3];
            if (i.predicate->modifier == kModNot) {
                p = !p;
            }
            mask |= p ? 1u << c : 0;
        }
        return mask;
    }

    // Components outside the combined write and predicate mask keep their earlier value, and their
    // written bits are not set.
    void Write(const Instruction& i, const Vec4& value, int lane) {
        const Destination& d = *i.destination;
        const unsigned mask = d.writeMask & PredicateMask(i, lane);
        Vec4 v = value;
        if (d.resultModifiers & kResultSaturate) {
            for (float& x : v) {
                // std::clamp lets a NaN through, since both its comparisons are false, so NaN is
                // turned into 0 first.
                x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
            }
        }
        LaneOutputs& o = out_.lanes[static_cast<std::size_t>(lane)];
        const auto store = [&](Vec4& target, unsigned slot) {
            for (unsigned c = 0; c < 4; ++c) {
                if (mask & (1u << c)) {
                    target[c] = v[c];
                }
            }
            // A slot at or past the size of written records nothing. Temps are not outputs and
            // pass 99, above every slot of the enum.
            if (slot < o.written.size()) {
                o.written[slot] |= mask;
            }
        };
        const int offset = static_cast<int>(d.number) + Index(d.relative, lane);
        const auto at = [](int index, int count) {
            return static_cast<unsigned>(std::clamp(index, 0, count - 1));
        };
        switch (d.type) {
        case RegisterType::Temp:
            store(temps_[lane][at(offset, 32)], 99);
            break;
        case RegisterType::RastOut:
            store(d.number == 0   ? o.position
                  : d.number == 1 ? o.fog
                                  : o.pointSize,
                  d.number == 0   ? kSlotPosition
                  : d.number == 1 ? kSlotFog
                                  : kSlotPointSize);
            break;
        case RegisterType::AttrOut:
            store(o.colors[at(offset, 2)], kSlotColors + at(offset, 2));
            break;
        case RegisterType::Output:
            // The same register type means general outputs from major version 3 on and texture
            // coordinates before it, so array, range and slots all depend on the version.
            if (shader_.version.major >= 3) {
                store(o.outputs[at(offset, 12)], kSlotOutputs + at(offset, 12));
            } else {
                store(o.texcoords[at(offset, 8)], kSlotTexcoords + at(offset, 8));
            }
            break;
        case RegisterType::ColorOut:
            store(o.colorOuts[at(offset, 4)], kSlotColorOuts + at(offset, 4));
            break;
        case RegisterType::DepthOut:
            store(o.depth, kSlotDepth);
            break;
        default:
            break;
        }
    }

    // Runs one instruction for the active lanes; false at the program's end.
    bool Step(const Instruction& i, std::size_t pc, std::size_t& next, unsigned& active) {
        const auto lanes = [&](auto&& body) {
            for (int lane = 0; lane < lanes_; ++lane) {
                if (active & (1u << lane)) {
                    body(lane);
                }
            }
        };
        const auto src = [&](std::size_t k, int lane) { return Read(i.sources[k], lane); };
        // All sources of a lane are read before its Write, so an instruction may write a register
        // it also reads. Sources it lacks are passed as zero.
        const auto each = [&](auto&& f) {
            lanes([&](int lane) {
                Vec4 r{};
                const std::size_t count = i.sources.size();
                const Vec4 a = count > 0 ? src(0, lane) : Vec4{};
                const Vec4 b = count > 1 ? src(1, lane) : Vec4{};
                const Vec4 c = count > 2 ? src(2, lane) : Vec4{};
                for (unsigned k = 0; k < 4; ++k) {
                    r[k] = f(a[k], b[k], c[k]);
                }
                Write(i, r, lane);
            });
        };
        const auto scalar = [&](auto&& f) {
            lanes([&](int lane) {
                const float x = f(src(0, lane)[0], i.sources.size() > 1 ? src(1, lane)[0] : 0.0f);
                Write(i, {x, x, x, x}, lane);
            });
        };
        switch (i.opcode) {
        case kNop:
        case kDcl:
        case kDef:
        case kDefI:
        case kDefB:
            return true;
        case kMov:
        case kAdd:
        case kSub:
        case kMad:
        case kMul:
        case kMin:
        case kMax:
        case kSlt:
        case kSge:
        case kFrc:
        case kAbs:
        case kLrp:
        case kCmp:
        case kSgn:
            each([&](float a, float b, float c) { return *LaneResult(i.opcode, a, b, c); });
            return true;
        case kRcp:
        case kRsq:
        case kExp:
        case kExpP:
        case kLog:
        case kLogP:
        case kPow:
            scalar([&](float a, float b) { return *LaneResult(i.opcode, a, b); });
            return true;
        case kDp3:
            lanes([&](int lane) {
                const Vec4 a = src(0, lane), b = src(1, lane);
                const float x = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
                Write(i, {x, x, x, x}, lane);
            });
            return true;
        case kDp4:
            lanes([&](int lane) {
                const Vec4 a = src(0, lane), b = src(1, lane);
                const float x = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
                Write(i, {x, x, x, x}, lane);
            });
            return true;
        case kDp2Add:
            lanes([&](int lane) {
                const Vec4 a = src(0, lane), b = src(1, lane), c = src(2, lane);
                const float x = a[0] * b[0] + a[1] * b[1] + c[0];
                Write(i, {x, x, x, x}, lane);
            });
            return true;
        case kCrs:
            lanes([&](int lane) {
                const Vec4 a = src(0, lane), b = src(1, lane);
                Write(i, {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0},
                      lane);
            });
            return true;
        case kNrm:
            lanes([&](int lane) {
                const Vec4 a = src(0, lane);
                float f = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
                // A zero vector would give 1 / 0, and 0 times infinity is NaN; with FLT_MAX its x,
                // y and z stay 0. w takes no part in the length but is scaled as well.
                f = f != 0 ? 1 / std::sqrt(f) : FLT_MAX;
                Write(i, {a[0] * f, a[1] * f, a[2] * f, a[3] * f}, lane);
            });
            return true;
        case kLit:
            lanes([&](int lane) {
                const Vec4 a = src(0, lane);
                const float power = std::clamp(a[3], -128.0f + 1.0f / 256, 128.0f - 1.0f / 256);
                // z needs both a[0] and a[1] above 0, which also keeps pow away from a zero or
                // negative base. (0.5, 0.5, 0, 2) gives (1, 0.5, 0.25, 1).
                Vec4 r{1, 0, 0, 1};
                if (a[0] > 0) {
                    r[1] = a[0];
                    if (a[1] > 0) {
                        r[2] = std::pow(a[1], power);
                    }
                }
                Write(i, r, lane);
            });
            return true;
        case kDst:
            lanes([&](int lane) {
                const Vec4 a = src(0, lane), b = src(1, lane);
                Write(i, {1, a[1] * b[1], a[2], b[3]}, lane);
            });
            return true;
        case kSinCos:
            lanes([&](int lane) {
                const float x = src(0, lane)[0];
                Write(i, {std::cos(x), std::sin(x), 0, 0}, lane);
            });
            return true;
        case kM4x4:
        case kM4x3:
        case kM3x4:
        case kM3x3:
        case kM3x2: {
            const bool four = i.opcode == kM4x4 || i.opcode == kM4x3;
            const unsigned rows = MatrixRegisters(i.opcode);
            lanes([&](int lane) {
                const Vec4 a = src(0, lane);
                Vec4 r{};
                // Each row is the second source with its number moved on by k, so the swizzle,
                // modifier and relative address apply to every row. The three-wide forms leave out
                // the w product, and components past the last row stay 0.
                for (unsigned k = 0; k < rows; ++k) {
                    Source row = i.sources[1];
                    row.number += k;
                    const Vec4 m = Read(row, lane);
                    r[k] = a[0] * m[0] + a[1] * m[1] + a[2] * m[2] + (four ? a[3] * m[3] : 0.0f);
                }
                Write(i, r, lane);
            });
            return true;
        }
        case kMova:
            lanes([&](int lane) {
                const Vec4 a = src(0, lane);
                for (unsigned k = 0; k < 4; ++k) {
                    if (i.destination->writeMask & (1u << k)) {
                        // Rounds to the nearest integer with halves going up: 2.5 becomes 3 and
                        // -1.5 becomes -1.
                        address_[lane][k] = static_cast<int>(std::floor(a[k] + 0.5f));
                    }
                }
            });
            return true;
        case kSetP:
            lanes([&](int lane) {
                const Vec4 a = src(0, lane), b = src(1, lane);
                for (unsigned k = 0; k < 4; ++k) {
                    if (i.destination->writeMask & PredicateMask(i, lane) & (1u << k)) {
                        predicate_[lane][k] = Compare(i.control, a[k], b[k]);
                    }
                }
            });
            return true;
        case kDsx:
        case kDsy: {
            // The source is read for every lane, active or not, because a difference needs the
            // neighbor's value even when a branch has left that neighbor out.
            std::array<Vec4, 4> values{};
            for (int lane = 0; lane < lanes_; ++lane) {
                values[static_cast<std::size_t>(lane)] = src(0, lane);
            }
            const unsigned bit = i.opcode == kDsx ? 1 : 2;
            lanes([&](int lane) {
                const auto l = static_cast<unsigned>(lane);
                Vec4 r;
                for (unsigned k = 0; k < 4; ++k) {
                    // The four lanes form a 2 by 2 quad, bit 0 giving the column and bit 1 the
                    // row. For dsx, lanes 2 and 3 both get lane 3 minus lane 2; for dsy, lanes 1
                    // and 3 both get lane 3 minus lane 1. A single lane has no neighbor and gets
                    // 0.
                    r[k] = lanes_ == 1 ? 0.0f : values[l | bit][k] - values[l & ~bit][k];
                }
                Write(i, r, lane);
            });
            return true;
        }
        case kTexKill:
            lanes([&](int lane) {
                // The tested register stands in the destination, so a plain source is built for
                // Fetch. One masked component below 0 is enough; 0 and NaN do not kill. The lane
                // stays active afterwards, as only the flag in its outputs changes.
                Source s;
                s.type = i.destination->type;
                s.number = i.destination->number;
                const Vec4 v = Fetch(s, lane);
                for (unsigned k = 0; k < 4; ++k) {
                    if ((i.destination->writeMask & (1u << k)) && v[k] < 0) {
                        out_.lanes[static_cast<std::size_t>(lane)].killed = true;
                    }
                }
            });
            return true;
        case kTex:
        case kTexLdl:
        case kTexLdd:
            lanes([&](int lane) {
                Vec4 coordinate = src(0, lane);
                Lookup lookup = Lookup::kPlain;
                if (i.opcode == kTexLdl) {
                    lookup = Lookup::kLevel;
                } else if (i.opcode == kTexLdd) {
                    lookup = Lookup::kGradient;
                } else if (i.control == kTexBias) {
                    lookup = Lookup::kBias;
                } else if (i.control == kTexProject) {
                    // The projective divide is done here, so the callback sees a plain lookup: (2,
                    // 4, 0, 2) becomes (1, 2, 0, 2). w itself is not divided.
                    const float w = coordinate[3];
                    for (unsigned k = 0; k < 3; ++k) {
                        coordinate[k] /= w;
                    }
                }
                const Vec4 value =
                    in_.sample ? in_.sample(i.sources[1].number, coordinate, lookup) : Vec4{0, 0, 0, 0};
                Write(i, value, lane);
            });
            return true;
        default:
            return Flow(i, pc, next, active);
        }
    }

    // A NaN on either side fails every test but kNe, and a comparison code not listed here holds
    // for no lane.
    static bool Compare(unsigned comparison, float a, float b) {
        switch (comparison) {
        case kGt:
            return a > b;
        case kEq:
            return a == b;
        case kGe:
            return a >= b;
        case kLt:
            return a < b;
        case kNe:
            return a != b;
        case kLe:
            return a <= b;
        default:
            return false;
        }
    }

    // The lanes for which a condition operand (b#, p0 with its swizzle and !) holds.
    unsigned ConditionLanes(const Source& s, unsigned active) const {
        // A predicate can differ between lanes and gives one component, picked by the swizzle's
        // lowest two bits; a bool constant is the same for all lanes. Negation comes before the
        // mask with active, so a not cannot bring back a lane that is already out.
        unsigned lanes = 0;
        for (int lane = 0; lane < lanes_; ++lane) {
            bool value = false;
            if (s.type == RegisterType::Predicate) {
                value = predicate_[lane][s.swizzle & 3];
            } else {
                value = bools_[std::min<unsigned>(s.number, 15)];
            }
            if (s.modifier == kModNot) {
                value = !value;
            }
            lanes |= value ? 1u << lane : 0;
        }
        return lanes & active;
    }

    unsigned ComparisonLanes(const Instruction& i, unsigned active) const {
        unsigned lanes = 0;
        for (int lane = 0; lane < lanes_; ++lane) {
            if (Compare(i.control, Read(i.sources[0], lane)[0], Read(i.sources[1], lane)[0])) {
                lanes |= 1u << lane;
            }
        }
        return lanes & active;
    }

    // Takes lanes out of the innermost loop: out of every block inside it too, until the loop ends.
    void BreakLanes(unsigned taken, unsigned& active) {
        // An else or endif takes its lanes from the frame, so the lanes must leave the inner
        // frames as well as active. With lanes 0xF and an if taken by 0x3, a break there leaves
        // parent 0xC and condition 0, and the else runs for 0xC. The loop's own parent stays whole
        // so that the lanes can resume after the loop.
        for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
            if (frame->kind == Frame::Kind::kLoop) {
                frame->broken |= taken;
                break;
            }
            frame->parent &= ~taken;
            frame->condition &= ~taken;
        }
        active &= ~taken;
    }

    // A block whose end was not found leads to the end of the code, which finishes the run.
    std::size_t After(std::size_t pc) const {
        const auto found = end_.find(pc);
        return found != end_.end() ? found->second + 1 : code_.size();
    }

    bool Flow(const Instruction& i, std::size_t pc, std::size_t& next, unsigned& active) {
        switch (i.opcode) {
        case kIf:
        case kIfC: {
            const unsigned taken =
                i.opcode == kIf ? ConditionLanes(i.sources[0], active) : ComparisonLanes(i, active);
            // There is no jump when no lane takes the branch: its instructions are still stepped
            // through with active 0, so that the else and endif meet this frame.
            frames_.push_back({Frame::Kind::kIf, active, taken});
            active = taken;
            return true;
        }
        case kElse:
            if (!frames_.empty()) {
                active = frames_.back().parent & ~frames_.back().condition;
            }
            return true;
        case kEndIf:
            if (!frames_.empty()) {
                active = frames_.back().parent;
                frames_.pop_back();
            }
            return true;
        case kRep:
        case kLoop: {
            // x of the integer constant is the count, and for kLoop y is the counter's start and z
            // its step: (3, 10, 2) runs the body three times with 10, 12 and 14.
            const auto& counter = ints_[std::min<unsigned>(i.sources[i.opcode == kLoop ? 1 : 0].number, 15)];
            const int count = std::clamp(counter[0], 0, kMaxLoopCount);
            // The jump goes past the end instruction, because no frame was pushed and that
            // instruction would otherwise act on the frame of an outer block.
            if (count == 0 || active == 0) {
                next = After(pc);
                return true;
            }
            Frame frame{Frame::Kind::kLoop, active};
            frame.start = pc + 1;
            frame.remaining = count;
            // Saved for kRep too, whose step stays 0, so its body goes on seeing the counter of
            // the loop around it.
            frame.savedLoopCounter = loopCounter_;
            if (i.opcode == kLoop) {
                loopCounter_ = counter[1];
                frame.step = counter[2];
            }
            frames_.push_back(frame);
            return true;
        }
        case kEndRep:
        case kEndLoop: {
            if (frames_.empty()) {
                return true;
            }
            Frame& frame = frames_.back();
            loopCounter_ += frame.step;
            const unsigned going = frame.parent & ~frame.broken;
            // Lanes that broke out stay out of the next iteration, and the loop ends early once
            // none is left. The count is lowered before the test: from 3 it jumps back at 2 and at
            // 1 and leaves at 0.
            if (--frame.remaining > 0 && going != 0) {
                active = going;
                next = frame.start;
                return true;
            }
            // Lanes that broke out become active again here. frame refers into frames_, so it must
            // be read before the pop.
            active = frame.parent;
            loopCounter_ = frame.savedLoopCounter;
            frames_.pop_back();
            return true;
        }
        case kBreak:
            BreakLanes(active, active);
            return true;
        case kBreakC:
            BreakLanes(ComparisonLanes(i, active), active);
            return true;
        case kBreakP:
            BreakLanes(ConditionLanes(i.sources[0], active), active);
            return true;
        case kCall:
        case kCallNz: {
            // Lanes that fail the condition of kCallNz wait in the frame's parent mask until the
            // return restores it. With no lane taken or no such label, the call is passed over.
            const unsigned taken = i.opcode == kCall ? active : ConditionLanes(i.sources[1], active);
            const auto label = labels_.find(i.sources[0].number);
            if (taken == 0 || label == labels_.end()) {
                return true;
            }
            Frame frame{Frame::Kind::kCall, active};
            frame.returnTo = pc + 1;
            frames_.push_back(frame);
            active = taken;
            // Execution starts after the label, as reaching a label itself ends the program.
            next = label->second + 1;
            return true;
        }
        case kRet:
            // Drops the ifs and loops opened since the call. When no call is left on the stack,
            // the return is the program's own.
            while (!frames_.empty() && frames_.back().kind != Frame::Kind::kCall) {
                frames_.pop_back();
            }
            if (frames_.empty()) {
                return false; // the program's end
            }
            active = frames_.back().parent;
            next = frames_.back().returnTo;
            frames_.pop_back();
            return true;
        case kLabel:
            return false; // the program's code ends where its subroutines begin
        // An opcode with no case here or in Step is passed over without an error.
        default:
            return true;
        }
    }

    const Shader& shader_;
    const InterpreterInputs& in_;
    int lanes_ = 1;
    std::vector<const Instruction*> code_;
    std::map<unsigned, std::size_t> labels_;
    std::map<std::size_t, std::size_t> end_; // a block's first instruction to its last
    std::array<Vec4, 256> floats_;
    std::array<std::array<int, 4>, 16> ints_;
    std::array<bool, 16> bools_;
    // The lane is the first index here and in the two arrays below. Temps start at zero, so
    // reading one before it is written gives zero.
    std::array<std::array<Vec4, 32>, 4> temps_{};
    std::array<std::array<int, 4>, 4> address_{};
    std::array<std::array<bool, 4>, 4> predicate_{};
    int loopCounter_ = 0;
    std::vector<Frame> frames_;
    InterpreterOutputs out_;
};

} // namespace

// Each call builds a new machine, so no register or output carries over from one run to the next.
Result<InterpreterOutputs> Interpret(const Shader& shader, const InterpreterInputs& inputs) {
    return Machine(shader, inputs).Run();
}

} // namespace vorask::shader
