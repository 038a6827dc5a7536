/*
 * Builds text keys that describe computations and looks them up in one table. Two kinds of entry
 * share that table: Remember stores a plain temporary number, while RememberHeld stores a
 * temporary and lane packed together under keys starting with "held|". The prefix keeps them
 * apart, and Held alone unpacks the second kind.
 */
#include "tools/hlsl/CommonSubexpressions.h"

#include <cstdint>
#include <cstring>

namespace vorask::hlsl {

namespace {

// Literals enter by their bits, so 0.0 and -0.0 differ. Index 3 read as xxyy without modifiers
// ends in ":3:0011+".
std::string OperandKey(const ir::Operand& o) {
    std::string key = std::to_string(static_cast<int>(o.file)) + ":" + std::to_string(o.index) + ":";
    for (unsigned char s : o.swizzle) {
        key += static_cast<char>('0' + s);
    }
    key += o.negate ? "-" : "+";
    key += o.absolute ? "a" : "";
    if (o.file == ir::File::kLiteral) {
        for (float f : o.literal) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            key += "," + std::to_string(bits);
        }
    }
    if (o.relative >= 0) {
        key += "[" + std::to_string(o.relative) + "." + std::to_string(o.relativeLane) + "]";
    }
    if (o.loopRelative) {
        key += "[aL]";
    }
    return key;
}

} // namespace

std::string CommonSubexpressions::InstructionKey(std::string_view kind, shader::Opcode opcode,
                                                 unsigned control, unsigned width, bool saturate,
                                                 const std::vector<ir::Operand>& sources) {
    std::string key = std::string(kind) + "/" + std::to_string(opcode) + "/" + std::to_string(control) + "/" +
                      std::to_string(width) + (saturate ? "s" : "");
    // Operands are keyed in order, so a + b and b + a are different computations here.
    for (const ir::Operand& o : sources) {
        key += "|" + OperandKey(o);
    }
    return key;
}

std::string CommonSubexpressions::ComponentKey(const Component& c) {
    // A literal by its bits: literals that print alike (1e-7 and 2e-7 as "0.000000") are not the same.
    std::uint32_t bits;
    std::memcpy(&bits, &c.value, sizeof bits);
    return std::to_string(static_cast<int>(c.kind)) + ":" + std::to_string(static_cast<int>(c.file)) + ":" +
           std::to_string(c.index) + ":" + std::to_string(c.lane) + (c.negate ? "-" : "+") +
           (c.absolute ? "a" : "") + std::to_string(bits) + ":" + std::to_string(c.relative) + ":" +
           std::to_string(c.relativeLane) + (c.loopRelative ? "L" : "");
}

std::string CommonSubexpressions::GatherKey(const std::vector<Component>& components) {
    std::string key = "gather";
    for (const Component& c : components) {
        key += "|" + ComponentKey(c);
    }
    return key;
}

// Packs temporary 7, lane 2 as 7 * 4 + 2 = 30, which Held splits again by / 4 and % 4. More than
// four components would run into the next temporary's numbers. As emplace leaves existing entries
// alone, the first temporary to hold a component stays its recorded holder.
void CommonSubexpressions::RememberHeld(const std::vector<Component>& components, int temporary) {
    for (std::size_t k = 0; k < components.size(); ++k) {
        table_.emplace("held|" + ComponentKey(components[k]), temporary * 4 + static_cast<int>(k));
    }
}

std::optional<std::vector<Component>>
CommonSubexpressions::Held(const std::vector<Component>& components) const {
    std::vector<Component> out;
    for (const Component& c : components) {
        const auto found = table_.find("held|" + ComponentKey(c));
        // One component missing, or recorded in a different temporary from the first, fails the
        // whole set. An empty set succeeds with an empty result.
        if (found == table_.end() || (!out.empty() && out[0].index != found->second / 4)) {
            return std::nullopt;
        }
        // The result carries no negate or absolute, because those are part of the key and so of
        // the value held.
        out.push_back(Component::Register(ir::File::kTemp, found->second / 4, found->second % 4));
    }
    return out;
}

std::optional<int> CommonSubexpressions::Find(const std::string& key) const {
    const auto found = table_.find(key);
    return found != table_.end() ? std::optional<int>(found->second) : std::nullopt;
}

} // namespace vorask::hlsl
