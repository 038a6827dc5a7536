/*
 * Converts between the raw words of a CTAB comment and a ConstantTable, and maps register set and
 * class numbers to names. Reading goes through a bounds-checked byte view in which a failed read
 * makes the whole table fail, so no partly filled table is returned. Writing fills a growing byte
 * buffer front to back: header and infos go down first with zeros for offsets not yet known, and
 * those slots are patched once names, types and strings have their places. Both directions count
 * offsets from the word after the fourcc, so the fourcc stays outside the byte view and the byte
 * buffer.
 */
#include "formats/shader/ConstantTable.h"

#include <cstring>

namespace vorask::shader {

namespace {

constexpr std::size_t kHeaderSize = 28;
constexpr std::size_t kInfoSize = 20;
constexpr std::size_t kTypeInfoSize = 16;

// A byte-addressed view of the words that owns nothing, so the words must outlive it. Bytes are
// taken out by shifting, lowest first, which gives the same result on any host, and offsets need
// no alignment.
class TableBytes {
public:
    explicit TableBytes(std::span<const Token> words) : words_(words) {}

    std::size_t Size() const { return words_.size() * 4; }

    bool Byte(std::size_t offset, unsigned& value) const {
        if (offset >= Size()) {
            return false;
        }
        // Offset 5 is word 1 shifted right by 8, its second-lowest byte.
        value = (words_[offset / 4] >> (8 * (offset % 4))) & 0xFF;
        return true;
    }

    bool Word16(std::size_t offset, unsigned& value) const {
        unsigned low = 0, high = 0;
        // Wider reads are built from Byte, so a value that straddles the table's end fails as a
        // whole and leaves the output untouched.
        if (!Byte(offset, low) || !Byte(offset + 1, high)) {
            return false;
        }
        value = low | high << 8;
        return true;
    }

    bool Word32(std::size_t offset, Token& value) const {
        unsigned low = 0, high = 0;
        if (!Word16(offset, low) || !Word16(offset + 2, high)) {
            return false;
        }
        value = low | high << 16;
        return true;
    }

    // Copies up to the NUL, which is left out of the text. On failure the text holds whatever was
    // read before the end, so callers must drop it.
    bool String(std::size_t offset, std::string& text) const {
        text.clear();
        for (unsigned c = 0;; ++offset) {
            if (!Byte(offset, c)) {
                return false; // no terminator inside the table
            }
            if (c == 0) {
                return true;
            }
            text += static_cast<char>(c);
        }
    }

private:
    std::span<const Token> words_;
};

// Collects the table as bytes, so that Size() is at once the length so far and the offset of
// whatever is written next. Callers take Size() just before writing a thing they must point to.
class TableWriter {
public:
    std::size_t Size() const { return bytes_.size(); }
    void Word16(unsigned value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void Word32(Token value) {
        Word16(value & 0xFFFF);
        Word16(value >> 16);
    }
    // Overwrites four bytes that were already written; it never grows the buffer, so the slot must
    // have been reserved with Word32 first.
    void Patch32(std::size_t offset, Token value) {
        for (int i = 0; i < 4; ++i) {
            bytes_[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    // A NUL-terminated string padded with 0xAB to a whole word, as D3DX's compiler pads.
    void String(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        // Pads the whole buffer, not the string alone, which keeps the next item word-aligned.
        // "abc" and its NUL fill four bytes and need no padding; "abcd" takes eight, the NUL and
        // three pad bytes included.
        while (bytes_.size() % 4 != 0) {
            bytes_.push_back(0xAB);
        }
    }
    std::vector<Token> Words() const {
        // The division drops a trailing partial word, so writers must end on a word boundary:
        // strings pad to it and the 16-bit fields come in even numbers. The copy gives the byte
        // order TableBytes expects on a little-endian host.
        std::vector<Token> words(bytes_.size() / 4);
        std::memcpy(words.data(), bytes_.data(), words.size() * 4);
        return words;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// A type info, after the names and type infos of its members and the table of them, as D3DX lays them
// out; members of the same type share one type info. Returns the type info's offset.
Token WriteTypeInfo(TableWriter& writer, const ConstantMember& type, unsigned memberCount) {
    std::vector<std::pair<Token, Token>> members; // name, type info
    // Type infos already written for this struct's own members. The list is local to the call, so
    // nothing is shared between nesting levels or between constants, and its pointers stay good
    // because type.members does not change meanwhile.
    std::vector<std::pair<const ConstantMember*, Token>> written;
    for (const ConstantMember& member : type.members) {
        const Token name = static_cast<Token>(writer.Size());
        writer.String(member.name);
        Token info = 0;
        for (const auto& [earlier, at] : written) {
            // Only members without members of their own are shared; a nested struct gets its own
            // type info even when an equal one exists.
            if (earlier->members.empty() && member.members.empty() &&
                earlier->parameterClass == member.parameterClass &&
                earlier->parameterType == member.parameterType && earlier->rows == member.rows &&
                earlier->columns == member.columns && earlier->elements == member.elements) {
                info = at;
            }
        }
        // Zero can mean "not found" because the header occupies offset 0, so no type info can
        // start there.
        if (info == 0) {
            info = WriteTypeInfo(writer, member, static_cast<unsigned>(member.members.size()));
            written.emplace_back(&member, info);
        }
        members.emplace_back(name, info);
    }
    // For a struct starting at offset 100 with float4 members "a" and "b": name "a" at 100, its
    // type info at 104, name "b" at 120 sharing 104, the member table at 124 with (100, 104) and
    // (120, 104), and the struct's type info at 140, which is returned.
    const Token memberTable = members.empty() ? 0 : static_cast<Token>(writer.Size());
    for (const auto& [name, info] : members) {
        writer.Word32(name);
        writer.Word32(info);
    }
    const Token at = static_cast<Token>(writer.Size());
    writer.Word16(type.parameterClass);
    writer.Word16(type.parameterType);
    writer.Word16(type.rows);
    writer.Word16(type.columns);
    writer.Word16(type.elements);
    // The actual members decide the count when there are any; otherwise the caller's number is
    // kept, so a table from the reader, which has only the count, keeps it when written again.
    writer.Word16(type.members.empty() ? memberCount : static_cast<unsigned>(type.members.size()));
    writer.Word32(memberTable);
    static_assert(kTypeInfoSize == 16);
    return at;
}

} // namespace

Result<ConstantTable> ReadConstantTable(std::span<const Token> payload) {
    if (payload.empty() || payload[0] != kCtabFourcc) {
        return Failure("not a constant table");
    }
    const TableBytes bytes(payload.subspan(1));
    Token size = 0, creator = 0, count = 0, infos = 0, target = 0;
    ConstantTable table;
    if (!bytes.Word32(0, size) || size != kHeaderSize || !bytes.Word32(4, creator) ||
        !bytes.Word32(8, table.version) || !bytes.Word32(12, count) || !bytes.Word32(16, infos) ||
        !bytes.Word32(20, table.flags) || !bytes.Word32(24, target)) {
        return Failure("the constant table's header is not 28 bytes", Location::AtByte(0));
    }
    if (!bytes.String(creator, table.creator) || !bytes.String(target, table.target)) {
        return Failure("the constant table's creator or target lies outside it", Location::AtByte(4));
    }
    // Bounds the loop by the data before it starts: a table of 100 bytes can claim at most 5
    // infos. Each info is still checked on its own, since the infos may start anywhere.
    if (count > bytes.Size() / kInfoSize) {
        return Failure("the constant table claims more constants than it holds", Location::AtByte(12));
    }
    std::size_t nameBytes = 0;
    for (Token i = 0; i < count; ++i) {
        const std::size_t at = infos + std::size_t{i} * kInfoSize;
        ConstantInfo constant;
        Token name = 0, typeInfo = 0, defaultValue = 0;
        unsigned reserved = 0;
        if (!bytes.Word32(at, name) || !bytes.Word16(at + 4, constant.registerSet) ||
            !bytes.Word16(at + 6, constant.registerIndex) || !bytes.Word16(at + 8, constant.registerCount) ||
            !bytes.Word16(at + 10, reserved) || !bytes.Word32(at + 12, typeInfo) ||
            !bytes.Word32(at + 16, defaultValue) || !bytes.String(name, constant.name)) {
            return Failure("constant " + std::to_string(i) + " lies outside the table", Location::AtByte(at));
        }
        // Names of their own add up to less than the table; names shared by many constants would make the
        // copies grow far beyond it, so the work stays bounded by the table's size.
        nameBytes += constant.name.size() + 1;
        // In a table of 200 bytes, constants that all point to one name of 49 characters count 50
        // each: four pass with exactly 200, the fifth makes 250 and is refused.
        if (nameBytes > bytes.Size()) {
            return Failure("the constants' names add up to more than the table holds", Location::AtByte(at));
        }
        // Read only to prove that the type info's last field lies inside the table; the member
        // table it points to is not followed.
        Token members = 0;
        if (!bytes.Word16(typeInfo, constant.parameterClass) ||
            !bytes.Word16(typeInfo + 2, constant.parameterType) ||
            !bytes.Word16(typeInfo + 4, constant.rows) || !bytes.Word16(typeInfo + 6, constant.columns) ||
            !bytes.Word16(typeInfo + 8, constant.elements) ||
            !bytes.Word16(typeInfo + 10, constant.structMembers) || !bytes.Word32(typeInfo + 12, members)) {
            return Failure("the type of constant \"" + constant.name + "\" lies outside the table",
                           Location::AtByte(at + 12));
        }
        // Guarantees that RegisterSetName and RegisterSetType find an entry for every constant of
        // a table read here. The parameter class gets no such check, so its name may come back
        // empty.
        if (constant.registerSet > kSetSampler) {
            return Failure("constant \"" + constant.name + "\" has an unknown register set",
                           Location::AtByte(at + 4));
        }
        // Offset 0 stands for no default; the values behind another offset are not read.
        constant.hasDefaultValue = defaultValue != 0;
        table.constants.push_back(std::move(constant));
    }
    return table;
}

Result<ConstantTable> FindConstantTable(const Shader& shader) {
    for (const Element& element : shader.elements) {
        const auto* comment = std::get_if<Comment>(&element);
        if (comment != nullptr && !comment->payload.empty() && comment->payload[0] == kCtabFourcc) {
            // The first CTAB comment decides: if it is malformed, its error is returned and later
            // comments are not tried.
            return ReadConstantTable(comment->payload);
        }
    }
    return Failure("the shader has no constant table");
}

Comment WriteConstantTable(const ConstantTable& table) {
    TableWriter writer;
    writer.Word32(kHeaderSize);
    writer.Word32(0); // creator, patched below
    writer.Word32(table.version);
    writer.Word32(static_cast<Token>(table.constants.size()));
    // The infos start right behind the header, so their offset equals the header's size.
    writer.Word32(kHeaderSize);
    writer.Word32(table.flags);
    writer.Word32(0); // target, patched below

    const std::size_t infos = writer.Size();
    for (std::size_t i = 0; i < table.constants.size(); ++i) {
        // Five zero words make one 20-byte info. All infos are reserved together because the
        // reader steps through them as an array, with names and types after them.
        for (int word = 0; word < 5; ++word) {
            writer.Word32(0);
        }
    }
    for (std::size_t i = 0; i < table.constants.size(); ++i) {
        const ConstantInfo& constant = table.constants[i];
        const std::size_t info = infos + i * kInfoSize;
        writer.Patch32(info, static_cast<Token>(writer.Size()));
        writer.String(constant.name);
        // Two 16-bit fields patched as one word, the set in the low half: set 2 and index 5 give
        // 0x00050002. Both must fit 16 bits.
        writer.Patch32(info + 4, constant.registerSet | constant.registerIndex << 16);
        writer.Patch32(info + 8, constant.registerCount);
        ConstantMember type;
        type.parameterClass = constant.parameterClass;
        type.parameterType = constant.parameterType;
        type.rows = constant.rows;
        type.columns = constant.columns;
        type.elements = constant.elements;
        type.members = constant.members;
        writer.Patch32(info + 12, WriteTypeInfo(writer, type, constant.structMembers));
        // The words themselves, not hasDefaultValue, decide whether a default is written. Without
        // them the offset keeps its reserved 0, which the reader takes as no default.
        if (!constant.defaultValue.empty()) {
            writer.Patch32(info + 16, static_cast<Token>(writer.Size()));
            for (Token word : constant.defaultValue) {
                writer.Word32(word);
            }
        }
    }
    // Bytes 24 and 4 are the header's target and creator slots, left at 0 above.
    writer.Patch32(24, static_cast<Token>(writer.Size()));
    writer.String(table.target);
    writer.Patch32(4, static_cast<Token>(writer.Size()));
    writer.String(table.creator);

    Comment comment;
    comment.payload.push_back(kCtabFourcc);
    for (Token word : writer.Words()) {
        comment.payload.push_back(word);
    }
    return comment;
}

namespace {

struct RegisterSetEntry {
    std::string_view name;
    RegisterType type;
};
// Indexed by register set number, so the order must follow the RegisterSet enum.
constexpr RegisterSetEntry kRegisterSets[] = {{"bool", RegisterType::ConstBool},
                                              {"int4", RegisterType::ConstInt},
                                              {"float4", RegisterType::Const},
                                              {"sampler", RegisterType::Sampler}};
// Indexed by parameter class number, so the order must follow the ParameterClass enum.
constexpr std::string_view kParameterClasses[] = {"scalar",         "vector", "matrix_rows",
                                                  "matrix_columns", "object", "struct"};

} // namespace

std::string_view RegisterSetName(unsigned registerSet) {
    return registerSet < std::size(kRegisterSets) ? kRegisterSets[registerSet].name : std::string_view{};
}

// An unknown set falls back to the float constant file, whereas RegisterSetName answers it with an
// empty name.
RegisterType RegisterSetType(unsigned registerSet) {
    return registerSet < std::size(kRegisterSets) ? kRegisterSets[registerSet].type : RegisterType::Const;
}

std::string_view ParameterClassName(unsigned parameterClass) {
    return parameterClass < std::size(kParameterClasses) ? kParameterClasses[parameterClass]
                                                         : std::string_view{};
}

} // namespace vorask::shader
