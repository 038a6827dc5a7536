// The assembly spelling of the bytecode's enums: one name table per enum, read by both the assembler
// (parsing) and the disassembler (printing), and by whoever names a register in a message.
#pragma once

#include "formats/shader/Bytecode.h"

#include <optional>
#include <string>
#include <string_view>

namespace vorask::shader {

// "position" .. "sample"; empty when unknown.
std::string_view UsageName(unsigned usage);
std::optional<unsigned> ParseUsage(std::string_view name);

// "2d", "cube", "volume"; empty when unknown.
std::string_view TextureTypeName(unsigned textureType);
std::optional<unsigned> ParseTextureType(std::string_view name);

// "gt", "eq", "ge", "lt", "ne", "le"; empty when unknown.
std::string_view ComparisonName(unsigned comparison);
std::optional<unsigned> ParseComparison(std::string_view name);

// A source modifier as text around the register: prefix "-", "1-" or "!", suffix "_bias", "_bx2", "_x2",
// "_dz", "_dw" or "_abs" (without the underscore here).
struct ModifierSpelling {
    std::string_view prefix;
    std::string_view suffix;
};
ModifierSpelling SpellModifier(unsigned modifier);
std::optional<unsigned> ParseModifier(std::string_view prefix, std::string_view suffix);

// The result modifiers' suffixes in token-bit order: "sat", "pp", "centroid".
struct ResultModifierName {
    unsigned bit;
    std::string_view name;
};
inline constexpr ResultModifierName kResultModifierNames[] = {
    {kResultSaturate, "sat"}, {kResultPartialPrecision, "pp"}, {kResultCentroid, "centroid"}};
// "_sat_pp" for the bits given.
std::string ResultModifierSuffix(unsigned modifiers);

// A register and its number as the assembly names it.
struct RegisterName {
    RegisterType type;
    unsigned number;
};

// "r3", "oPos", "vFace", "c2050" for a register of this shader model; empty when the model has no name
// for it.
std::string FormatRegister(const Version& version, RegisterType type, unsigned number);

// The letters of a register file before an index: "c" of c[a0.x], "o" of o[a0.x], "v" of v[aL]; empty when
// the model has no such file.
std::string RegisterFileName(const Version& version, RegisterType type);

// The register a name stands for (letters and a number, or a fixed name); empty when unknown here.
std::optional<RegisterName> ParseRegister(const Version& version, std::string_view name);

} // namespace vorask::shader
