// The mesh binary file as both the tools and the program's loader read it.
#include "formats/mesh/MeshFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace vorask::mesh {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ElementsAreArray;
using testing::HasSubstr;

TEST(MeshFile, VerticesKeepColourBytesInBlueGreenRedAlphaOrder) {
    Mesh mesh;
    mesh.vertices = {{1.0f, 0, 0, 0xFF112233}, {0, 1.0f, 0, ColorFromFloats(1, 0, 0)}, {0, 0, -2.0f, 0}};
    mesh.indices = {0, 1, 2};
    const auto bytes = WriteMeshFile(mesh);
    ASSERT_TRUE(bytes) << bytes.Error().Text();
    // A vertex takes 16 bytes, three floats and a colour word, so the file has 8 + 3 * 16 + 3 * 4
    // = 68. The colour 0xFF112233 is written low byte first, which puts blue in front;
    // ColorFromFloats given no alpha yields 0xFF.
    const Bytes expected = {3,    0,    0,    0,    3, 0, 0,    0,                // V = 3, I = 3
                            0,    0,    0x80, 0x3F, 0, 0, 0,    0,    0, 0, 0, 0, // (1, 0, 0)
                            0x33, 0x22, 0x11, 0xFF,                               // blue, green, red, alpha
                            0,    0,    0,    0,    0, 0, 0x80, 0x3F, 0, 0, 0, 0, // (0, 1, 0)
                            0,    0,    0xFF, 0xFF,                               // opaque red
                            0,    0,    0,    0,    0, 0, 0,    0,    0, 0, 0, 0xC0, // (0, 0, -2)
                            0,    0,    0,    0,                                     // transparent black
                            0,    0,    0,    0,    1, 0, 0,    0,    2, 0, 0, 0};   // the triangle
    EXPECT_THAT(*bytes, ElementsAreArray(expected));
    const auto read = ReadMeshFile(*bytes);
    ASSERT_TRUE(read) << read.Error().Text();
    EXPECT_EQ(read->vertices, mesh.vertices);
    EXPECT_EQ(read->indices, mesh.indices);
}

TEST(MeshFile, MeshesTheFormatCannotHoldAreNotWritten) {
    const std::vector<Vertex> triangle = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    EXPECT_THAT(WriteMeshFile({triangle, {0, 1, 3}}).Error().message,
                HasSubstr("index 2 is 3, beyond the 3 vertices"));
    // Every index here is in range, so the count of four is the sole reason to refuse.
    EXPECT_THAT(WriteMeshFile({triangle, {0, 1, 2, 0}}).Error().message,
                HasSubstr("not a whole number of triangles"));
    // The division gives infinity. With no indices, zero triangles, nothing but the coordinate is
    // at fault.
    EXPECT_THAT(WriteMeshFile({{{0, 0, 1.0f / 0.0f, 0}}, {}}).Error().message,
                HasSubstr("not a finite number"));
}

TEST(MeshFile, TheReaderRefusesWhatALoaderMustNotReadWithTheByteOffset) {
    struct Case {
        Bytes bytes;
        const char* problem;
        std::size_t offset;
    };
    // The second row needs 8 + 2 * 16 + 3 * 4 = 52 bytes and is reported at the file's end. In the
    // next two, 2^28 vertices of 16 bytes or 2^30 indices of 4 come to 2^32 bytes, which wraps to
    // 0 in 32 bits and would make an 8-byte file look complete; the limit must therefore be
    // reported before the size. The last row's index follows the counts and one vertex, at 8 + 16
    // = 24.
    const std::vector<Case> cases = {
        {{1, 2, 3}, "fewer than the 8 of its two counts", 0},
        {{2, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3},
         "the counts say 2 vertices and 3 indices, 52 bytes, but the file has 11",
         11},
        {{0, 0, 0, 0x10, 0, 0, 0, 0}, "the format holds fewer than 2^28", 0},
        {{0, 0, 0, 0, 0, 0, 0, 0x40}, "the format holds fewer than 2^30", 4},
        {{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
         "index 0 is 1, beyond the 1 vertices",
         24},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseMeshFile(c.bytes);
        // This stops the test if a row parses, since the lines below read its error.
        ASSERT_FALSE(parsed) << c.problem;
        EXPECT_THAT(parsed.Error().message, HasSubstr(c.problem));
        EXPECT_EQ(parsed.Error().where, Location::AtByte(c.offset)) << c.problem;
    }
}

TEST(MeshFile, BytesAfterTheIndicesAndAPartialTriangleAreTheLoadersBusiness) {
    // One vertex and two indices end at 8 + 16 + 8 = 32, leaving the two 7s over. The parser
    // counts them and accepts two indices, a number WriteMeshFile would refuse.
    const Bytes bytes = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7};
    const auto parsed = ParseMeshFile(bytes);
    ASSERT_TRUE(parsed) << parsed.Error().Text();
    EXPECT_EQ(parsed->indexCount, 2u);
    EXPECT_EQ(parsed->trailingBytes, 2u);
}

} // namespace
} // namespace vorask::mesh
