// Base-colour textures baked into imported models: sampling and wrap modes, bounded decoding, the texture
// detail's splitting (the checker's squares survive, no cracks, the winding kept), and what the command
// says of a texture it cannot use.
#include "player/ChildProcess.h"
#include "tools/asset/ContainedImport.h"
#include "tools/asset/Texture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace vorask::asset {
namespace {

namespace fs = std::filesystem;

const std::string kAssimpModels = "/usr/share/assimp/models";

// An uncompressed 24-bit TGA, rows bottom-up, of colour(x, y) with y counted from the top.
std::string Tga(int width, int height, const std::function<std::array<std::uint8_t, 3>(int, int)>& colour) {
    std::string file(18, '\0');
    file[2] = 2; // true colour
    file[12] = static_cast<char>(width & 0xFF), file[13] = static_cast<char>(width >> 8);
    file[14] = static_cast<char>(height & 0xFF), file[15] = static_cast<char>(height >> 8);
    file[16] = 24;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const auto [r, g, b] = colour(x, y);
            file += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
        }
    }
    return file;
}

// The colour a vertex was given, each channel 0 to 255.
std::array<int, 3> ColourOf(const mesh::Vertex& v) {
    return {static_cast<int>((v.color >> 16) & 0xFF), static_cast<int>((v.color >> 8) & 0xFF),
            static_cast<int>(v.color & 0xFF)};
}

TEST(TextureSampling, WrapModesDecideWhatLiesOutsideTheTexture) {
    // Two texels, red then blue: their centres are at u = 0.25 and 0.75.
    const Texture texture{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
    struct Case {
        float u;
        Wrap wrap;
        float red; // blue is 1 - red
    };
    const Case cases[] = {
        {0.25f, Wrap::kRepeat, 1.0f},  {0.75f, Wrap::kRepeat, 0.0f},    {0.5f, Wrap::kRepeat, 0.5f},
        {1.25f, Wrap::kRepeat, 1.0f},  {-0.25f, Wrap::kRepeat, 0.0f},   {1.25f, Wrap::kClamp, 0.0f},
        {-3.0f, Wrap::kClamp, 1.0f},   {1.25f, Wrap::kMirror, 0.0f},    {1.75f, Wrap::kMirror, 1.0f},
        {-0.25f, Wrap::kMirror, 1.0f}, {1024.25f, Wrap::kRepeat, 1.0f},
    };
    for (const Case& c : cases) {
        const Rgb sampled = Sample(texture, c.u, 0.5f, c.wrap, Wrap::kClamp);
        EXPECT_NEAR(sampled.red, c.red, 1e-4f) << "u = " << c.u << ", wrap " << static_cast<int>(c.wrap);
        EXPECT_NEAR(sampled.blue, 1.0f - c.red, 1e-4f) << "u = " << c.u;
        EXPECT_NEAR(sampled.green, 0.0f, 1e-4f);
    }
    // v = 0 is the image's bottom row (assimp's convention), its top row at v = 1.
    const Texture column{1, 2, {255, 255, 255, 255, 0, 0, 0, 255}};
    EXPECT_NEAR(Sample(column, 0.5f, 0.75f, Wrap::kClamp, Wrap::kClamp).red, 1.0f, 1e-4f);
    EXPECT_NEAR(Sample(column, 0.5f, 0.25f, Wrap::kClamp, Wrap::kClamp).red, 0.0f, 1e-4f);
}

// An empty image-data chunk adds nothing to a PNG; the decoder would copy the first one to a null pointer.
TEST(TextureDecoding, APngWithAnEmptyFirstImageDataChunkDecodesAsWithoutIt) {
    const std::uint8_t rgb[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    std::vector<std::uint8_t> png;
    const auto append = [](void* to, void* data, int size) {
        auto* bytes = static_cast<std::uint8_t*>(data);
        static_cast<std::vector<std::uint8_t>*>(to)->insert(
            static_cast<std::vector<std::uint8_t>*>(to)->end(), bytes, bytes + size);
    };
    ASSERT_NE(stbi_write_png_to_func(append, &png, 2, 2, 3, rgb, 2 * 3), 0);
    // After the signature and the 25-byte IHDR chunk: length 0, "IDAT", no data, a CRC.
    std::vector<std::uint8_t> padded(png.begin(), png.begin() + 33);
    padded.insert(padded.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E});
    padded.insert(padded.end(), png.begin() + 33, png.end());

    const auto plain = DecodeTexture(png);
    const auto withEmpty = DecodeTexture(padded);
    ASSERT_TRUE(plain && withEmpty) << (withEmpty ? "" : withEmpty.Error().Text());
    EXPECT_EQ(withEmpty->width, 2);
    EXPECT_EQ(withEmpty->rgba, plain->rgba);
    EXPECT_EQ(withEmpty->rgba[4 * 3 + 0], 9) << "the last pixel";
}

TEST(TextureDecoding, RefusesAnOversizedImageFromItsHeaderAndAnythingUndecodable) {
    std::string huge = Tga(1, 1, [](int, int) { return std::array<std::uint8_t, 3>{1, 2, 3}; });
    huge[12] = static_cast<char>(0x20),
    huge[13] = static_cast<char>(0x4E); // 20000 pixels wide, 1 byte of them
    const auto refused = DecodeTexture({reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size()});
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.Error().message,
                testing::HasSubstr("20000 x 1 pixels; a texture may have at most 16384"));

    const std::string garbage = "not an image at all";
    const auto undecodable =
        DecodeTexture({reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size()});
    ASSERT_FALSE(undecodable);
    EXPECT_THAT(undecodable.Error().message, testing::StartsWith("not an image the decoder reads"));

    const std::string good = Tga(3, 2, [](int x, int y) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x * 100),
                                           static_cast<std::uint8_t>(y * 200), 7};
    });
    const auto decoded = DecodeTexture({reinterpret_cast<const std::uint8_t*>(good.data()), good.size()});
    ASSERT_TRUE(decoded) << decoded.Error().Text();
    EXPECT_EQ(decoded->width, 3);
    EXPECT_EQ(decoded->height, 2);
    EXPECT_EQ(decoded->rgba[(1 * 3 + 2) * 4], 200) << "x = 2 of the bottom row, top-down";
    EXPECT_EQ(decoded->rgba[(1 * 3 + 2) * 4 + 1], 200);
}

// One unit quad textured with a 16 x 16 checker of 4 x 4 squares, black and white, from an OBJ and its
// material beside it.
class CheckerQuad : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / ("checker-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        std::ofstream(folder_ / "checker.tga", std::ios::binary) << Tga(16, 16, [](int x, int y) {
            const std::uint8_t level = (x / 4 + y / 4) % 2 ? 255 : 0;
            return std::array<std::uint8_t, 3>{level, level, level};
        });
        NameTheTexture("checker.tga");
        std::ofstream(folder_ / "quad.obj") << "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                               "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl checker\n"
                                               "f 1/1 2/2 3/3 4/4\n";
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The material's texture file, beside the model.
    void NameTheTexture(const std::string& name) {
        std::ofstream(folder_ / "quad.mtl") << "newmtl checker\nKd 1 1 1\nmap_Kd " << name << "\n";
    }

    Result<mesh::Mesh> Import(unsigned detail, bool textures = true) {
        ImportOptions options;
        options.lit = false;
        options.textureDetail = detail;
        options.textures = textures;
        return ImportModel((folder_ / "quad.obj").string(), options, nullptr, &notes_);
    }

    fs::path folder_;
    std::vector<std::string> notes_;
};

TEST_F(CheckerQuad, WithTextureDetailTwoItsSquaresShowInTheVertexColours) {
    const auto mesh = Import(2);
    ASSERT_TRUE(mesh) << mesh.Error().Text();
    EXPECT_GT(mesh->vertices.size(), 64u);
    ASSERT_EQ(notes_.size(), 1u);
    EXPECT_THAT(notes_[0],
                testing::MatchesRegex("texture detail 2: 4 vertices, 2 triangles -> [0-9]+ vertices, "
                                      "[0-9]+ triangles"));
    // The vertex nearest each square's centre has the square's colour: 16 squares, black and white in turn.
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            const float cx = (sx * 4 + 2) / 16.0f, cy = 1.0f - (sy * 4 + 2) / 16.0f; // y up, image rows down
            const mesh::Vertex* nearest = nullptr;
            float best = 1e9f;
            for (const mesh::Vertex& v : mesh->vertices) {
                const float d = std::hypot(v.x - cx, v.y - cy);
                if (d < best) {
                    best = d, nearest = &v;
                }
            }
            ASSERT_LT(best, 1.0f / 16.0f)
                << "a vertex within a texel of the centre of square " << sx << ", " << sy;
            const int expected = (sx + sy) % 2 ? 255 : 0;
            EXPECT_THAT(ColourOf(*nearest), testing::Each(testing::Eq(expected)))
                << "square " << sx << ", " << sy;
        }
    }
    // No cracks: every edge inside the quad is shared by two triangles, and every triangle faces +z.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
        const mesh::Vertex& a = mesh->vertices[mesh->indices[t]];
        const mesh::Vertex& b = mesh->vertices[mesh->indices[t + 1]];
        const mesh::Vertex& c = mesh->vertices[mesh->indices[t + 2]];
        EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f) << "triangle " << t / 3;
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t p = mesh->indices[t + e], q = mesh->indices[t + (e + 1) % 3];
            ++edges[{std::min(p, q), std::max(p, q)}];
        }
    }
    for (const auto& [edge, count] : edges) {
        const mesh::Vertex& p = mesh->vertices[edge.first];
        const mesh::Vertex& q = mesh->vertices[edge.second];
        const bool outside =
            (p.x == q.x && (p.x == 0.0f || p.x == 1.0f)) || (p.y == q.y && (p.y == 0.0f || p.y == 1.0f));
        EXPECT_EQ(count, outside ? 1 : 2) << "edge " << p.x << "," << p.y << " - " << q.x << "," << q.y;
    }
}

TEST_F(CheckerQuad, WithoutTheDetailOrTheTexturesTheMeshIsAsItWas) {
    const auto plain = Import(0);
    ASSERT_TRUE(plain) << plain.Error().Text();
    EXPECT_EQ(plain->vertices.size(), 4u);
    EXPECT_TRUE(notes_.empty());
    const auto flat = Import(2, false);
    ASSERT_TRUE(flat) << flat.Error().Text();
    EXPECT_EQ(flat->vertices.size(), 4u) << "nothing to split for without a texture";
    for (const mesh::Vertex& v : flat->vertices) {
        EXPECT_THAT(ColourOf(v), testing::Each(testing::Eq(255))) << "the material's white";
    }
}

TEST_F(CheckerQuad, AMissingTextureIsOneWarningAndTheMaterialColour) {
    NameTheTexture("missing.tga");
    const std::string output = (folder_ / "quad.mesh.binary").string();
    player::ChildProcess tool(
        {VORASK_ASSET_TOOL, "import", (folder_ / "quad.obj").string(), "--unlit", "-o", output}, ".", {});
    ASSERT_EQ(tool.WaitForExit(std::chrono::seconds(30)), 0) << tool.Stderr();
    EXPECT_EQ(tool.Stderr(),
              (folder_ / "quad.obj").string() +
                  ": warning: the texture 'missing.tga' cannot be used (no such file beside the "
                  "model); the material colour is used instead\n");
    EXPECT_TRUE(fs::exists(output));
}

// A texture the material names out of the model's folder (up and out, or by an absolute path) is not read:
// one warning that says why, and the material colour.
TEST_F(CheckerQuad, ATextureOutsideTheModelsFolderIsNotRead) {
    const fs::path outside = folder_.parent_path() / ("outside-" + std::to_string(::getpid()));
    fs::create_directories(outside);
    fs::copy_file(folder_ / "checker.tga", outside / "elsewhere.tga", fs::copy_options::overwrite_existing);
    for (const std::string& name :
         {"../" + outside.filename().string() + "/elsewhere.tga", (outside / "elsewhere.tga").string()}) {
        NameTheTexture(name);
        notes_.clear();
        std::vector<std::string> read;
        ImportOptions options;
        options.lit = false;
        const auto mesh = ImportModel((folder_ / "quad.obj").string(), options, &read, &notes_);
        ASSERT_TRUE(mesh) << mesh.Error().Text();
        EXPECT_EQ(notes_, std::vector<std::string>{"warning: the texture '" + name +
                                                   "' cannot be used (it is outside the model's folder); the "
                                                   "material colour is used instead"});
        for (const std::string& file : read) {
            EXPECT_EQ(file.find("elsewhere"), std::string::npos) << file;
        }
    }
    fs::remove_all(outside);
}

// Real textured models: assimp's duck (its colour all in duckCM.tga, whose mean is 233, 192, 14) and the
// glTF box whose texture is embedded in the .glb.
TEST(TexturedModels, TheDuckIsYellowAndTheEmbeddedTextureOfTheBoxShows) {
    ImportOptions options;
    options.lit = false;
    options.fit = 2.0f;
    const auto duck = ImportModel(kAssimpModels + "/Collada/duck.dae", options);
    ASSERT_TRUE(duck) << duck.Error().Text();
    std::array<double, 3> mean{};
    for (const mesh::Vertex& v : duck->vertices) {
        const auto c = ColourOf(v);
        for (int i = 0; i < 3; ++i) {
            mean[i] += c[i] / static_cast<double>(duck->vertices.size());
        }
    }
    EXPECT_NEAR(mean[0], 233, 0.2 * 255);
    EXPECT_NEAR(mean[1], 192, 0.2 * 255);
    EXPECT_NEAR(mean[2], 14, 0.2 * 255);

    options.textureDetail = 8;
    std::vector<std::string> notes;
    const auto box = ImportModel(kAssimpModels + "/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", options,
                                 nullptr, &notes);
    ASSERT_TRUE(box) << box.Error().Text();
    std::set<std::uint32_t> colours;
    for (const mesh::Vertex& v : box->vertices) {
        colours.insert(v.color);
    }
    EXPECT_GT(colours.size(), 10u) << "its faces are not one colour";
    EXPECT_THAT(notes,
                testing::ElementsAre(testing::StartsWith("texture detail 8: 24 vertices, 12 triangles -> ")));
}

} // namespace
} // namespace vorask::asset
