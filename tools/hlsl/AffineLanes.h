// What the builder knows of lanes computed as scale * base + offset of one lane of one register (by mov,
// mul, add or mad with literals), so that a vector of such lanes (and literals) is made by one instruction
// over the register itself, arithmetic that keeps every lane so folds to literals where the register drops
// out (x - x, x * 0), and a lane computed already is read where it is.
#pragma once

#include "tools/hlsl/Ir.h"
#include "tools/hlsl/Value.h"

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vorask::hlsl {

class Builder;

class AffineLanes {
public:
    struct Affine {
        ir::File file = ir::File::kNone; // kLiteral: the lane is offset alone
        int index = 0;
        unsigned char lane = 0;
        float scale = 1;
        float offset = 0;
    };
    // By (temporary, lane), and the same lanes by the register they are of, so that what an instruction
    // overwrites, and a lane computed already, are found without a walk over every lane known.
    struct Facts {
        std::map<std::pair<int, int>, Affine> lanes;
        std::map<std::pair<ir::File, int>, std::set<std::pair<int, int>>> bySource;
    };

    explicit AffineLanes(Builder& builder);

    // What an instruction just emitted makes known of the lanes it writes, and unknown of what was derived
    // from them.
    void Note(const ir::Instruction& instruction);
    // Nothing known of how a temporary was computed holds any more.
    void Unrelate(int temporary);
    const Facts& Known() const { return facts_; }
    void Restore(Facts facts) { facts_ = std::move(facts); }

    // Components (two to four) of one register's lanes and literals as one instruction: the temporary made.
    std::optional<int> Gather(const std::vector<Component>& components);
    // add, mul or mad whose every lane stays scale * base + offset of one register: folded to literals
    // where the register drops out, else one instruction over the register itself.
    std::optional<std::vector<Component>> Map(shader::Opcode opcode,
                                              const std::vector<std::vector<Component>>& spread, int count);
    // What is known of a component: a literal (file kLiteral, its value the offset), or scale * base + offset
    // of a register's lane; empty for an undefined one, or one read with _abs or through an index.
    std::optional<Affine> Of(const Component& component) const;

private:
    // The lanes as one instruction over the base register; literalsApart: the literal lanes written apart,
    // by a mov of the literals.
    std::optional<int> EmitLanes(const std::vector<Affine>& lanes, const Affine& base, bool literalsApart);

    void Set(std::pair<int, int> lane, const Affine& affine);
    void Erase(std::pair<int, int> lane);
    void EraseDerivedFrom(int temporary); // every lane known in terms of the temporary
    const Affine* Find(std::pair<int, int> lane) const;

    Builder& b_;
    Facts facts_;
};

} // namespace vorask::hlsl
