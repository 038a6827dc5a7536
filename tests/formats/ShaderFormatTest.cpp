// The shader bytecode format's readers against input built to make them work too hard or read too much.
#include "formats/LittleEndian.h"
#include "formats/shader/ConstantTable.h"
#include "formats/shader/Decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vorask::shader {
namespace {

using testing::HasSubstr;

// Thousands of constants sharing one long name would copy it thousands of times: the reader refuses to
// copy more name bytes than the table holds.
TEST(ConstantTableReader, NamesSharedByManyConstantsAreRefusedNotCopied) {
    std::vector<std::uint8_t> bytes;
    const std::uint32_t count = 3275, infos = 28, nameAt = infos + count * 20, nameLength = 65000;
    const std::uint32_t typeAt = nameAt + nameLength + 4, stringsAt = typeAt + 16;
    for (std::uint32_t value : {28u, stringsAt, 0xFFFE0200u, count, infos, 0u, stringsAt}) {
        Append32(bytes, value);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::uint32_t value : {nameAt, 2 | i << 16, 1u, typeAt, 0u}) {
            Append32(bytes, value);
        }
    }
    bytes.insert(bytes.end(), nameLength, 'n');
    bytes.resize(typeAt + 24, 0);
    std::vector<Token> payload(1 + bytes.size() / 4, kCtabFourcc);
    std::memcpy(payload.data() + 1, bytes.data(), bytes.size());
    const auto table = ReadConstantTable(payload);
    ASSERT_FALSE(table);
    EXPECT_THAT(table.Error().message, HasSubstr("names add up to more than the table holds"));
}

// A stream handed over without its length is followed for at most 2^20 words, and a longer one is refused
// saying so, not as a stream without a version.
TEST(TokenStream, ALongerStreamThanIsTakenWithoutALengthSaysWhatTheLimitIs) {
    std::vector<Token> words = {0xFFFE0200};
    while (words.size() < kMaxStreamWords + 16) {
        words.push_back(0x7FFFFFFE); // the longest comments
        words.resize(words.size() + 0x7FFF, 0);
    }
    const auto stream = TokenStreamAt(words.data());
    ASSERT_FALSE(stream);
    EXPECT_THAT(stream.Error().message, HasSubstr("no end token within the first 1048576 words"));
}

// Bits the format reserves would be lost on the way back to words: a stream that sets them is refused.
TEST(ShaderDecoder, RefusesReservedBitsAndControlBitsAnInstructionDoesNotTake) {
    const std::vector<std::pair<std::vector<Token>, const char*>> cases = {
        {{0xFFFE0200, 0x02000001, 0x800F4000, 0x80E40000, 0x0000FFFF}, "reserved bits"},
        {{0xFFFE0200, 0x02000001, 0x800F0000, 0x80E48000, 0x0000FFFF}, "reserved bits"},
        {{0xFFFE0200, 0x02050001, 0x800F0000, 0x80E40000, 0x0000FFFF}, "control bits 5"},
        {{0xFFFE0200, 0x0200001F, 0x80000020, 0x900F0000, 0x0000FFFF}, "reserved bits"},
        {{0xFFFE0200, 0x1200001F, 0x80000000, 0x900F0000, 0x0000FFFF}, "cannot be predicated"},
        {{0xFFFE0200, 0x05000051, 0xA01F0000, 0, 0, 0, 0, 0x0000FFFF}, "a result modifier"},
        {{0xFFFE0200, 0x02000001, 0x808F0000, 0x80E40000, 0x0000FFFF}, "unknown result modifier"},
        {{0xFFFE0200, 0x03000001, 0x800F0000, 0xA0E42000, 0xB0E40000, 0x0000FFFF}, "index register token"},
        {{0xFFFE0200, 0x22000001, 0x800F0000, 0x80E40000, 0x0000FFFF}, "not an instruction token"},
    };
    for (const auto& [words, reason] : cases) {
        const auto decoded = Decode(words);
        ASSERT_FALSE(decoded) << reason;
        EXPECT_THAT(decoded.Error().message, HasSubstr(reason));
    }
}

} // namespace
} // namespace vorask::shader
