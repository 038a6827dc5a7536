// What the builder has computed already, by what it computes: an instruction's opcode, control, width,
// saturation and operands, or the components a gather puts together. The same computation asked for again
// is the temporary that holds it, so each is emitted once while it is in reach (a block's are forgotten
// after it, Builder::Forget).
#pragma once

#include "tools/hlsl/Ir.h"
#include "tools/hlsl/Value.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorask::hlsl {

class CommonSubexpressions {
public:
    using Table = std::map<std::string, int>;

    // An instruction's computation; kind tells apart the builder's ways of making one ("" for Emit's,
    // "inplace" for ps_2_0's lanes in place, "sincos" for the shared sincos, whose mask may still widen).
    static std::string InstructionKey(std::string_view kind, shader::Opcode opcode, unsigned control,
                                      unsigned width, bool saturate, const std::vector<ir::Operand>& sources);
    static std::string GatherKey(const std::vector<Component>& components);
    static std::string ComponentKey(const Component& component);

    // A gather's temporary holds each of its components in a lane: where all of another set of components
    // are held in one temporary, they are read from there (no gather of their own).
    void RememberHeld(const std::vector<Component>& components, int temporary);
    std::optional<std::vector<Component>> Held(const std::vector<Component>& components) const;

    std::optional<int> Find(const std::string& key) const;
    void Remember(const std::string& key, int temporary) { table_[key] = temporary; }
    const Table& Known() const { return table_; }
    void Restore(Table table) { table_ = std::move(table); }

private:
    Table table_;
};

} // namespace vorask::hlsl
