#include "formats/effect/EffectFile.h"
#include "formats/icon/IconFile.h"
#include "tools/asset/EffectDescription.h"
#include "tools/asset/IconWriter.h"
#include "tools/asset/MeshBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorask::asset {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ElementsAreArray;

Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(EffectDescription, NamesShadersAndFlags) {
    const auto parsed =
        ParseEffectDescription("# opaque\nvertex a.vs\nfragment b.ps\nflags DepthTesting DepthWriting\n");
    ASSERT_TRUE(parsed) << parsed.Error().Text();
    EXPECT_EQ(parsed->vertexShader, "a.vs");
    EXPECT_EQ(parsed->fragmentShader, "b.ps");
    EXPECT_EQ(parsed->flags, effect::DepthTesting | effect::DepthWriting);

    const auto unknown = ParseEffectDescription("vertex a\nfragment b\nflags DepthTesting Shiny\n");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.Error().Text(),
              "3:20: unknown flag 'Shiny': Transparency, DepthTesting, DepthWriting or FaceCulling");
}

// Every triangle of a mesh runs counter-clockwise seen from the side its outward direction points to.
void ExpectFacing(const Mesh& mesh, const std::function<std::array<float, 3>(const mesh::Vertex&)>& outward) {
    ASSERT_FALSE(mesh.indices.empty());
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const mesh::Vertex& a = mesh.vertices[mesh.indices[i]];
        const mesh::Vertex& b = mesh.vertices[mesh.indices[i + 1]];
        const mesh::Vertex& c = mesh.vertices[mesh.indices[i + 2]];
        const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const float v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const float normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
        const auto out = outward(a);
        ASSERT_GT(normal[0] * out[0] + normal[1] * out[1] + normal[2] * out[2], 0.0f) << "triangle " << i / 3;
    }
}

TEST(MeshBuilder, SpheresAndFloorsFaceOutward) {
    const Mesh sphere = BuildSphere(1.0f, 12, {0.2f, 0.35f, 1.0f});
    EXPECT_TRUE(mesh::CheckMesh(sphere));
    ExpectFacing(sphere, [](const mesh::Vertex& v) { return std::array{v.x, v.y, v.z}; });
    for (const mesh::Vertex& v : sphere.vertices) {
        ASSERT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-5f);
    }

    const Mesh floor = BuildFloor(10.0f, 2, {1, 1, 1}, {0, 0, 0});
    EXPECT_EQ(floor.vertices.size(), 16u);
    EXPECT_EQ(floor.indices.size(), 24u);
    ExpectFacing(floor, [](const mesh::Vertex&) { return std::array{0.0f, 1.0f, 0.0f}; });
    EXPECT_EQ(floor.vertices[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(floor.vertices[4].color, 0xFF000000u) << "the neighbouring tile takes the second colour";
}

TEST(MeshBuilder, SphereLightFallsFromTheUpperLeftFront) {
    const Mesh sphere = BuildSphere(1.0f, 16, {1, 1, 1});
    const auto brightness = [](std::uint32_t c) {
        return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
    };
    const mesh::Vertex* lit = nullptr;
    const mesh::Vertex* dark = nullptr;
    for (const mesh::Vertex& v : sphere.vertices) {
        if (!lit || brightness(v.color) > brightness(lit->color)) {
            lit = &v;
        }
        if (!dark || brightness(v.color) < brightness(dark->color)) {
            dark = &v;
        }
    }
    EXPECT_LT(lit->x, 0.0f);
    EXPECT_GT(lit->y, 0.0f);
    EXPECT_GT(lit->z, 0.0f);
    EXPECT_GT(brightness(dark->color), 0u) << "the shadowed side keeps some ambient light";
}

TEST(MeshBuilder, ImportsObjWithVertexColoursAndRefusesBadIndices) {
    const auto folder = std::filesystem::path(testing::TempDir()) / "obj-import";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "quad.obj")
        << "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 1 0 1 1 1\nf 1 2 3 4\n";
    const auto built = BuildMesh("obj quad.obj color 1 1 0.5", folder.string());
    ASSERT_TRUE(built) << built.Error().Text();
    const Mesh& mesh = *built;
    ASSERT_EQ(mesh.vertices.size(), 4u);
    ASSERT_EQ(mesh.indices.size(), 6u) << "the quad in two triangles";
    EXPECT_THAT(mesh.indices, testing::IsSupersetOf({0u, 1u, 2u, 3u}));
    EXPECT_EQ(mesh.vertices[0].color, 0xFFFF0000u);
    EXPECT_EQ(mesh.vertices[2].color, 0xFF000080u) << "vertex colour times the description's";
    ExpectFacing(mesh, [](const mesh::Vertex&) { return std::array{0.0f, 0.0f, 1.0f}; });

    std::ofstream(folder / "bad.obj") << "v 0 0 0\nv 1 0 0\nf 1 2 7\n";
    const auto bad = BuildMesh("obj bad.obj", folder.string());
    ASSERT_FALSE(bad);
    EXPECT_THAT(bad.Error().message, testing::HasSubstr("vertex"));
}

TEST(Icon, HoldsTheNineImagesInTheirSizesAndDepths) {
    const Bytes file = WriteIconFile();
    const auto directory = icon::ReadIconDirectory(file);
    ASSERT_TRUE(directory) << directory.Error().Text();
    struct Expected {
        int size, bits;
        bool png;
    };
    const std::vector<Expected> expected = {{256, 8, true},  {48, 8, false},  {32, 8, false},
                                            {16, 8, false},  {256, 32, true}, {64, 32, false},
                                            {48, 32, false}, {32, 32, false}, {16, 32, false}};
    ASSERT_EQ(directory->entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const icon::IconEntry& entry = directory->entries[i];
        EXPECT_EQ(entry.width, expected[i].size) << i;
        EXPECT_EQ(entry.height, expected[i].size) << i;
        EXPECT_EQ(entry.bitCount, expected[i].bits) << i;
        EXPECT_EQ(entry.png, expected[i].png) << i;
        if (!entry.png) {
            const auto rgba = icon::DecodeDibImage(file, entry);
            ASSERT_TRUE(rgba) << rgba.Error().Text();
            const auto alpha = [&](int x, int y) {
                return (*rgba)[static_cast<std::size_t>(y * entry.width + x) * 4 + 3];
            };
            EXPECT_EQ(alpha(0, 0), 0) << "the corner is transparent, image " << i;
            EXPECT_EQ(alpha(entry.width * 2 / 5, entry.height * 9 / 20), 255)
                << "the blue sphere is opaque, image " << i;
        }
    }
}

TEST(Icon, CommittedFileIsWhatTheGeneratorMakes) {
    EXPECT_EQ(ReadBytes(VORASK_RESOURCES_DIRECTORY "/vorask.ico"), WriteIconFile())
        << "regenerate it: vorask-asset icon -o resources/vorask.ico";
}

} // namespace
} // namespace vorask::asset
