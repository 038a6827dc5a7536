/*
 * Judges whether two decoded shaders do the same, by running them and by their constant tables.
 * CompareShaders reads what each declares through InterfaceOf, then in each trial fills two sets
 * of random inputs, one per shader, giving equal values to equal names and usages though the
 * register numbers may differ. Both run on the interpreter, and the first output that differs from
 * the reference's ends the comparison and is told in words. ConstantTableDifference runs nothing
 * and compares the tables field by field. In CompareShaders the reference leads: its interface
 * decides which values are drawn and which outputs are looked at.
 */
#include "tools/hlsl/ShaderComparison.h"

#include "formats/shader/ConstantTable.h"
#include "tools/interpreter/Interpreter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>

namespace vorask::testing_support {

using namespace shader;

namespace {

// What one shader declares: its inputs (key: usage and index, or register for ps_2_0), its vs_3_0 outputs
// (o# by usage) and its constants by name.
struct Interface {
    std::map<std::pair<unsigned, unsigned>, std::pair<RegisterType, unsigned>> inputs;
    std::map<std::pair<unsigned, unsigned>, unsigned> outputs;
    std::map<std::string, ConstantInfo> constants;
    std::map<unsigned, unsigned> textureTypes; // s#: its declared texture type
};

// Gathers the dcl instructions and the constant table. Without a table the constants stay empty,
// and CompareShaders then has no names by which to set that shader's registers.
Interface InterfaceOf(const Shader& shader) {
    Interface face;
    // Before model 3 a pixel shader's dcl of an input carries no usage, so only the register can
    // identify it.
    const bool keyedByRegister = shader.version.type == ShaderType::Pixel && shader.version.major < 3;
    for (const Element& element : shader.elements) {
        const auto* i = std::get_if<Instruction>(&element);
        if (i == nullptr || i->opcode != kDcl || !i->destination) {
            continue;
        }
        const Destination& d = *i->destination;
        if (d.type == RegisterType::Sampler) {
            face.textureTypes[d.number] = i->declaration.textureType;
        }
        if (d.type == RegisterType::Output && shader.version.major >= 3) {
            face.outputs[{i->declaration.usage, i->declaration.usageIndex}] = d.number;
        } else if (d.type == RegisterType::Input || d.type == RegisterType::Address ||
                   d.type == RegisterType::MiscType) {
            // Register keys are the type plus 100 with the number, which keeps them apart from
            // usages, numbered from 0 to 13 in Direct3D 9. The position and face registers
            // (MiscType) have no usage in model 3 either.
            const auto key =
                keyedByRegister || d.type == RegisterType::MiscType
                    ? std::pair<unsigned, unsigned>{100 + static_cast<unsigned>(d.type), d.number}
                    : std::pair<unsigned, unsigned>{i->declaration.usage, i->declaration.usageIndex};
            face.inputs[key] = {d.type, d.number};
        }
    }
    if (auto table = FindConstantTable(shader)) {
        for (const ConstantInfo& c : table->constants) {
            face.constants[c.name] = c;
        }
    }
    return face;
}

// A texture of smooth colours, different per sampler and per lookup level.
Vec4 Texel(unsigned sampler, bool wide, const Vec4& coordinate, Lookup lookup) {
    // A 2D texture reads two coordinates, a cube or volume three.
    const float z = wide ? coordinate[2] : 0.0f;
    // Only the lookups that give w a meaning of their own let it shift the colour; a plain or
    // gradient lookup may leave anything there.
    const float level = lookup == Lookup::kPlain || lookup == Lookup::kGradient ? 0.0f : coordinate[3] * 0.1f;
    Vec4 texel{};
    for (unsigned k = 0; k < 4; ++k) {
        // Depends on nothing but the arguments, so equal lookups give both shaders equal colours,
        // from 0 to 1. The component and the sampler number shift the phase: at coordinate 0,
        // sampler 0 gives x 0.5 and y about 0.98, and sampler 1 gives x about 0.92, so a swapped
        // lane or sampler shows.
        texel[k] = 0.5f + 0.5f * std::sin(1.7f * coordinate[0] + 2.3f * coordinate[1] + 0.9f * z +
                                          1.3f * static_cast<float>(k) + static_cast<float>(sampler) + level);
    }
    return texel;
}

bool Close(float a, float b, float tolerance) {
    // NaN equals nothing in C++, itself included, so two of them are matched here by hand; NaN
    // against a number is a difference.
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    if (std::isinf(a) || std::isinf(b)) {
        return a == b || std::fabs(a - b) <= tolerance * std::max(std::fabs(a), std::fabs(b));
    }
    // Relative above 1 and absolute below it, so that tiny values need not agree in every digit.
    // With a tolerance of 0.002, 100 and 100.19 agree (0.2 allowed), and so do 0.001 and 0.0025.
    return std::fabs(a - b) <= tolerance * std::max(1.0f, std::max(std::fabs(a), std::fabs(b)));
}

} // namespace

// Equal results over the trials are evidence and not proof, as only the drawn inputs are tried.
// The sides are not interchangeable: what only ours declares or writes is not reported.
Comparison CompareShaders(const Shader& ours, const Shader& reference, int trials, unsigned seed) {
    const Interface mine = InterfaceOf(ours);
    const Interface theirs = InterfaceOf(reference);
    const bool vertex = reference.version.IsVertex();
    std::mt19937 random(seed);
    // The standard leaves a distribution's algorithm to the library, so a seed repeats its inputs
    // only with the same standard library.
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::uniform_int_distribution<int> small(0, 5);
    Comparison result;
    for (int trial = 0; trial < trials && result.same; ++trial) {
        InterpreterInputs a, b;
        // A sampler without a dcl counts as 2D, so its third coordinate is ignored.
        const auto wide = [](const Interface& face, unsigned s) {
            const auto type = face.textureTypes.find(s);
            return type != face.textureTypes.end() && type->second != kTexture2D;
        };
        a.sample = [&](unsigned s, const Vec4& c, Lookup l) { return Texel(s, wide(theirs, s), c, l); };
        // Our sampler s# gets the texture of the reference's sampler of the same name.
        std::map<unsigned, unsigned> samplerOf;
        for (const auto& [name, c] : mine.constants) {
            const auto other = theirs.constants.find(name);
            if (c.registerSet == kSetSampler && other != theirs.constants.end()) {
                // An array of samplers covers several registers, paired one by one: ours from s2
                // against the reference's from s0 maps 2 to 0 and 3 to 1.
                for (unsigned k = 0; k < c.registerCount; ++k) {
                    samplerOf[c.registerIndex + k] = other->second.registerIndex + k;
                }
            }
        }
        b.sample = [&, samplerOf](unsigned s, const Vec4& c, Lookup l) {
            const auto mapped = samplerOf.find(s);
            // The colours go by the reference's number, but the width by our own declaration,
            // which is kept under our number. A sampler with no partner gets s + 100 and so
            // colours of its own, which makes a lookup through it show.
            return Texel(mapped == samplerOf.end() ? s + 100 : mapped->second, wide(mine, s), c, l);
        };
        // The map goes by name, so the order of draws depends on the reference alone. A constant
        // only ours has is given no value here.
        for (const auto& [name, c] : theirs.constants) {
            const auto other = mine.constants.find(name);
            for (unsigned k = 0; k < c.registerCount; ++k) {
                Vec4 v{};
                // An integer register steers a loop by its count, start and step: here a count
                // from 0 to 5, a start from -2 to 3 and a step of 1 or 2, so that loops are short
                // and also run zero times.
                std::array<int, 4> n{small(random), small(random) - 2, 1 + small(random) % 2, 0};
                const bool flag = small(random) % 2 == 1;
                for (float& x : v) {
                    // A bool or int constant may lie in float registers, where it must still hold
                    // what an application could set: 0 or 1 for a bool, a whole number from -1 to
                    // 4 for an int.
                    x = c.parameterType == kTypeBool  ? static_cast<float>(small(random) % 2)
                        : c.parameterType == kTypeInt ? static_cast<float>(small(random) - 1)
                                                      : value(random);
                }
                const unsigned at = c.registerIndex + k;
                const unsigned mineAt = other == mine.constants.end() ? ~0u : other->second.registerIndex + k;
                // Ours may hold fewer registers of the constant than the reference; those past its
                // count are not set, as they could belong to another constant. mineAt means
                // something only when this is true.
                const bool mineHas = other != mine.constants.end() && k < other->second.registerCount;
                // The reference's register set picks the bank for both shaders; only the index is
                // looked up in ours.
                switch (c.registerSet) {
                case kSetFloat4:
                    a.floats.at(at) = v;
                    if (mineHas) {
                        b.floats.at(mineAt) = v;
                    }
                    break;
                case kSetInt4:
                    a.ints.at(at) = n;
                    if (mineHas) {
                        b.ints.at(mineAt) = n;
                    }
                    break;
                case kSetBool:
                    a.bools.at(at) = flag;
                    if (mineHas) {
                        b.bools.at(mineAt) = flag;
                    }
                    break;
                default:
                    break;
                }
            }
        }
        for (const auto& [key, where] : theirs.inputs) {
            const auto other = mine.inputs.find(key);
            for (int lane = 0; lane < 4; ++lane) {
                Vec4 v{};
                for (float& x : v) {
                    x = value(random);
                }
                // A pixel shader's colours arrive clamped to [0, 1], and compilers count on it.
                if (!vertex && key.first == kUsageColor && reference.version.major >= 3) {
                    for (float& x : v) {
                        x = std::fabs(x) / 2;
                    }
                }
                // Model 2 inputs are keyed by register, so colours are known by their type, v#;
                // texture coordinates keep the full range from -2 to 2. Halving the absolute value
                // takes -1.5 to 0.75.
                if (!vertex && reference.version.major < 3 && where.first == RegisterType::Input) {
                    for (float& x : v) {
                        x = std::fabs(x) / 2;
                    }
                }
                // A vertex's blend indices are whole numbers from 0, as skinning reads bones by them.
                if (vertex && key.first == kUsageBlendIndices) {
                    for (float& x : v) {
                        x = static_cast<float>(small(random) % 4);
                    }
                }
                // MiscType register 0 is the pixel's position, which is made of whole numbers from
                // 0: in lane 3, draws of 2 and 4 give x 15 and y 21.
                if (where.first == RegisterType::MiscType && where.second == 0) {
                    v = {static_cast<float>(small(random) * 7 + (lane & 1)),
                         static_cast<float>(small(random) * 5 + lane / 2), 0, 1};
                }
                // Stores the lane's value in the bank of the register's type. InterfaceOf lets in
                // only Input, Address and MiscType, so the last two branches are the position and
                // the face, which is 1 or -1 by the sign of x.
                const auto put = [&](InterpreterInputs& in, RegisterType type, unsigned number) {
                    const auto l = static_cast<std::size_t>(lane);
                    if (type == RegisterType::Input) {
                        in.inputs[l].at(number) = v;
                    } else if (type == RegisterType::Address) {
                        in.textures[l].at(number) = v;
                    } else if (number == 0) {
                        in.position[l] = v;
                    } else {
                        in.face[l] = v[0] < 0 ? -1.0f : 1.0f;
                    }
                };
                put(a, where.first, where.second);
                // The reference may declare an input ours has no use for; one it reads in earnest
                // shows in the outputs.
                if (other != mine.inputs.end()) {
                    put(b, other->second.first, other->second.second);
                }
            }
        }
        const auto expected = Interpret(reference, a);
        const auto got = Interpret(ours, b);
        if (!expected || !got) {
            // A shader that does not run counts as a difference, even if neither does; the
            // reference's error is then the one told.
            result.same = false;
            result.difference = !expected ? "the reference does not run: " + expected.Error().message
                                          : "ours does not run: " + got.Error().message;
            return result;
        }
        // mask holds the components the reference wrote, and only these are looked at. One that
        // ours left unwritten is a difference whatever value its slot holds, and components only
        // ours wrote pass.
        const auto compare = [&](const char* what, int lane, const Vec4& e, const Vec4& g, unsigned mask,
                                 unsigned gotMask) {
            for (unsigned k = 0; k < 4 && result.same; ++k) {
                if (!(mask & (1u << k))) {
                    continue;
                }
                const float tolerance = 2e-3f;
                if (!(gotMask & (1u << k)) || !Close(e[k], g[k], tolerance)) {
                    std::ostringstream text;
                    // The wording for the reference's value is fixed, also where
                    // HlslRandomProgramTest passes the unoptimised compile as the reference.
                    text << what << " lane " << lane << " component "
                         << "xyzw"[k] << ": Microsoft's " << e[k] << ", ours "
                         << (gotMask & (1u << k) ? std::to_string(g[k]) : "not written") << " (trial "
                         << trial << ", seed " << seed << ")";
                    result.same = false;
                    result.difference = text.str();
                }
            }
        };
        // A pixel shader runs on four pixels at once and all four are compared; for a vertex
        // shader the first lane is enough.
        for (int lane = 0; lane < (vertex ? 1 : 4) && result.same; ++lane) {
            const LaneOutputs& e = expected->lanes[static_cast<std::size_t>(lane)];
            const LaneOutputs& g = got->lanes[static_cast<std::size_t>(lane)];
            if (vertex) {
                // written has one mask per output: 0 position, 1 fog, 2 point size, from 3 two
                // colours, from 5 eight texture coordinates, from 13 the model 3 outputs, from 25
                // four pixel colours, and 29 depth. Fog, point size and depth are single numbers,
                // hence the & 1.
                compare("position", lane, e.position, g.position, e.written[0], g.written[0]);
                compare("fog", lane, e.fog, g.fog, e.written[1] & 1, g.written[1]);
                compare("point size", lane, e.pointSize, g.pointSize, e.written[2] & 1, g.written[2]);
                for (unsigned k = 0; k < 2; ++k) {
                    compare("colour", lane, e.colors[k], g.colors[k], e.written[3 + k], g.written[3 + k]);
                }
                for (unsigned k = 0; k < 8; ++k) {
                    compare("texcoord", lane, e.texcoords[k], g.texcoords[k], e.written[5 + k],
                            g.written[5 + k]);
                }
                // Model 3 outputs have no fixed register, so they are paired by usage and each
                // side's mask is found by its own number. For earlier models this map is empty.
                for (const auto& [key, number] : theirs.outputs) {
                    const auto other = mine.outputs.find(key);
                    if (other == mine.outputs.end()) {
                        result.same = false;
                        result.difference = "ours declares no output of usage " + std::to_string(key.first) +
                                            " index " + std::to_string(key.second);
                        break;
                    }
                    const unsigned mask = e.written[13 + number];
                    // Model 3's fog and point size are read as one component.
                    const unsigned wanted = key.first == 11 || key.first == 4 ? mask & 1 : mask;
                    compare("output", lane, e.outputs[number], g.outputs[other->second], wanted,
                            g.written[13 + other->second]);
                }
            } else {
                if (e.killed != g.killed) {
                    result.same = false;
                    result.difference = std::string("lane ") + std::to_string(lane) +
                                        (e.killed ? ": Microsoft's kills the pixel, ours does not"
                                                  : ": ours kills the pixel, Microsoft's does not");
                    break;
                }
                // Both kill this pixel, so its colours and depth go nowhere and may differ.
                if (e.killed) {
                    continue;
                }
                for (unsigned k = 0; k < 4; ++k) {
                    compare("colour out", lane, e.colorOuts[k], g.colorOuts[k], e.written[25 + k],
                            g.written[25 + k]);
                }
                // Depth is clamped to [0, 1] on its way to the depth test.
                const auto clamped = [](Vec4 d) {
                    // Two depths beyond the same end count as equal: 1.5 and 3.0 both become 1.
                    d[0] = std::clamp(d[0], 0.0f, 1.0f);
                    return d;
                };
                compare("depth", lane, clamped(e.depth), clamped(g.depth), e.written[29] & 1, g.written[29]);
            }
        }
    }
    return result;
}

// Returns the first difference in words, or an empty string if the tables agree. Constants are
// paired by name, so their order in the table does not count. Of a default value only its presence
// is compared, and of a struct only the number of members.
std::string ConstantTableDifference(const Shader& ours, const Shader& reference) {
    const auto mine = FindConstantTable(ours);
    const auto theirs = FindConstantTable(reference);
    if (mine.Ok() != theirs.Ok()) {
        return mine ? "a constant table where the reference has none" : "no constant table";
    }
    // The check above leaves both tables present or both absent, so here neither shader has one,
    // and past this point both can be read.
    if (!theirs) {
        return "";
    }
    for (const ConstantInfo& expected : theirs->constants) {
        const auto found = std::find_if(mine->constants.begin(), mine->constants.end(),
                                        [&](const ConstantInfo& c) { return c.name == expected.name; });
        if (found == mine->constants.end()) {
            return "no constant '" + expected.name + "'";
        }
        // Each pair is ours and then the reference's, in the order of kNames below, which supplies
        // the word for the message; a field added here needs its name at the same place there.
        // Ours at register 4 and the reference's at 10 reads: 'c1': register 4, the reference's
        // 10.
        const std::pair<unsigned, unsigned> fields[] = {{found->registerSet, expected.registerSet},
                                                        {found->registerIndex, expected.registerIndex},
                                                        {found->registerCount, expected.registerCount},
                                                        {found->parameterClass, expected.parameterClass},
                                                        {found->parameterType, expected.parameterType},
                                                        {found->rows, expected.rows},
                                                        {found->columns, expected.columns},
                                                        {found->elements, expected.elements},
                                                        {found->structMembers, expected.structMembers},
                                                        {found->hasDefaultValue, expected.hasDefaultValue}};
        constexpr const char* kNames[] = {"register set",   "register",     "register count", "class",
                                          "type",           "rows",         "columns",        "elements",
                                          "struct members", "default value"};
        for (std::size_t k = 0; k < std::size(fields); ++k) {
            if (fields[k].first != fields[k].second) {
                return "'" + expected.name + "': " + kNames[k] + " " + std::to_string(fields[k].first) +
                       ", the reference's " + std::to_string(fields[k].second);
            }
        }
    }
    // The loop above sees only the reference's names, so a constant that ours alone has must be
    // sought the other way round.
    for (const ConstantInfo& c : mine->constants) {
        const auto found = std::find_if(theirs->constants.begin(), theirs->constants.end(),
                                        [&](const ConstantInfo& t) { return t.name == c.name; });
        if (found == theirs->constants.end()) {
            return "a constant '" + c.name + "' the reference has not";
        }
    }
    return "";
}

} // namespace vorask::testing_support
