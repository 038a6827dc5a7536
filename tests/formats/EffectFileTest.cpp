// The effect binary file as both the tools and the program's loader read it.
#include "formats/effect/EffectFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace vorask::effect {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ElementsAreArray;

TEST(EffectFile, FlagsFollowTheSecondNameUnaligned) {
    // Names of 3 and 5 bytes and their zero bytes fill 10 bytes, so the flags word starts at no
    // multiple of 4; padding would move it to 12. The three flags make 1 | 2 | 8 = 0x0B, stored
    // low byte first.
    const auto bytes = WriteEffectFile("abc", "defgh", Transparency | DepthTesting | FaceCulling);
    ASSERT_TRUE(bytes);
    const Bytes expected = {'a', 'b', 'c', 0, 'd', 'e', 'f', 'g', 'h', 0, 0x0B, 0, 0, 0};
    EXPECT_THAT(*bytes, ElementsAreArray(expected)); // the flags word at offsets 10 to 13
    const auto parsed = ParseEffectFile(*bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->vertexShader, "abc");
    EXPECT_EQ(parsed->fragmentShader, "defgh");
    EXPECT_EQ(parsed->flags, 11u);
}

TEST(EffectFile, NamesTheFormatCannotHoldAreNotWritten) {
    EXPECT_THAT(WriteEffectFile("", "b", 0).Error().message, testing::HasSubstr("empty"));
    // The length is passed because a string_view made from the bare literal would end at the zero
    // and hold just "a".
    EXPECT_THAT(WriteEffectFile(std::string_view("a\0b", 3), "c", 0).Error().message,
                testing::HasSubstr("holds a zero byte"));
}

TEST(EffectFile, TheReaderSaysWhatIsWrongAndWhere) {
    // A missing zero byte is reported at the end of the input.
    const auto noSecondZero = ParseEffectFile(Bytes{'a', 0, 'b'});
    EXPECT_EQ(noSecondZero.Error().Text(), "byte 3: the fragment-shader name has no zero byte");
    // A short flags word is reported where the word starts, not where the bytes run out.
    const auto shortFlags = ParseEffectFile(Bytes{'a', 0, 'b', 0, 1, 0});
    EXPECT_EQ(shortFlags.Error().Text(), "byte 4: the flags word is cut short: 2 of its 4 bytes are there");
    const auto trailing = ParseEffectFile(Bytes{'a', 0, 'b', 0, 6, 0, 0, 0, 9, 9});
    ASSERT_TRUE(trailing);
    EXPECT_EQ(trailing->flags, 6u);
    EXPECT_EQ(trailing->trailingBytes, 2u);
    EXPECT_TRUE(ParseEffectFile(Bytes{0, 0, 0, 0, 0, 0})) << "empty names are the loader's to resolve";
    EXPECT_EQ(FlagNames(0x13), "Transparency DepthTesting (ignored bits 0x10)");
}

} // namespace
} // namespace vorask::effect
