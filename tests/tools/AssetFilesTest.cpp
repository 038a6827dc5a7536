/*
 * Exercises the asset tool end to end with GoogleTest: the effect description parser, the built-in
 * sphere and floor builders, model import, index reordering and icon writing. Imported meshes are
 * checked by geometry that holds for any correct result (area, facing, bounds, signed volume), and
 * the helpers near the top supply that arithmetic. Import tests read models installed on the
 * system or small files written to the test's temporary directory, and failures are compared by
 * message text. The tests share no mutable state, so they can run in any order.
 */
#include "formats/effect/EffectFile.h"
#include "formats/icon/IconFile.h"
#include "tools/asset/ContainedImport.h"
#include "tools/asset/EffectDescription.h"
#include "tools/asset/IconWriter.h"
#include "tools/asset/MeshBuilder.h"
#include "tools/asset/MeshOptimizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace vorask::asset {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ElementsAreArray;

// A file that cannot be opened yields an empty vector and no error, so a caller comparing contents
// sees a mismatch.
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
    // The position is line:column, both counted from 1. In the third line "flags " fills columns 1
    // to 6, "DepthTesting" 7 to 18 and a space 19, so "Shiny" starts at 20.
    EXPECT_EQ(unknown.Error().Text(),
              "3:20: unknown flag 'Shiny': Transparency, DepthTesting, DepthWriting or FaceCulling");
}

// Every triangle of a mesh runs counter-clockwise seen from the side its outward direction points to.
void ExpectFacing(const Mesh& mesh, const std::function<std::array<float, 3>(const mesh::Vertex&)>& outward) {
    // Without this an empty mesh would skip the loop and pass. A failed ASSERT leaves only this
    // helper; the calling test carries on.
    ASSERT_FALSE(mesh.indices.empty());
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const mesh::Vertex& a = mesh.vertices[mesh.indices[i]];
        const mesh::Vertex& b = mesh.vertices[mesh.indices[i + 1]];
        const mesh::Vertex& c = mesh.vertices[mesh.indices[i + 2]];
        const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const float v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        // The cross product of the two edges from a points to the side from which a, b, c run
        // counter-clockwise; swapping two corners negates it.
        const float normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
        const auto out = outward(a);
        // The comparison is strict, so a triangle with no area, whose normal is zero, fails as
        // well as one that faces inward. The outward direction is taken at the first corner only.
        ASSERT_GT(normal[0] * out[0] + normal[1] * out[1] + normal[2] * out[2], 0.0f) << "triangle " << i / 3;
    }
}

TEST(MeshBuilder, SpheresAndFloorsFaceOutward) {
    const Mesh sphere = BuildSphere(1.0f, 12, {0.2f, 0.35f, 1.0f});
    EXPECT_TRUE(mesh::CheckMesh(sphere));
    // The sphere is centred on the origin, so a vertex's own position serves as its outward
    // direction.
    ExpectFacing(sphere, [](const mesh::Vertex& v) { return std::array{v.x, v.y, v.z}; });
    for (const mesh::Vertex& v : sphere.vertices) {
        ASSERT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-5f);
    }

    const Mesh floor = BuildFloor(10.0f, 2, {1, 1, 1}, {0, 0, 0});
    // Two tiles a side make 4 tiles. They share no vertices, because neighbours differ in colour:
    // 4 x 4 = 16 vertices, and two triangles each give 4 x 6 = 24 indices.
    EXPECT_EQ(floor.vertices.size(), 16u);
    EXPECT_EQ(floor.indices.size(), 24u);
    ExpectFacing(floor, [](const mesh::Vertex&) { return std::array{0.0f, 1.0f, 0.0f}; });
    EXPECT_EQ(floor.vertices[0].color, 0xFFFFFFFFu);
    // Vertices 0 to 3 belong to the first tile, so index 4 is the first corner of the next one.
    // Black still carries 0xFF in the top byte, which is alpha.
    EXPECT_EQ(floor.vertices[4].color, 0xFF000000u) << "the neighbouring tile takes the second colour";
}

TEST(MeshBuilder, SphereLightFallsFromTheUpperLeftFront) {
    const Mesh sphere = BuildSphere(1.0f, 16, {1, 1, 1});
    // Sums the three colour bytes and leaves out the alpha byte on top, giving 0 for black and 765
    // for white.
    const auto brightness = [](std::uint32_t c) {
        return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
    };
    const mesh::Vertex* lit = nullptr;
    const mesh::Vertex* dark = nullptr;
    for (const mesh::Vertex& v : sphere.vertices) {
        // The null test comes first so that the first vertex is taken before anything is
        // dereferenced; among equally bright vertices the earliest stays.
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

// Real models nobody here wrote, from Debian's assimp-testmodels and glmark2-data.
const std::string kAssimpModels = "/usr/share/assimp/models";
// The tests that use these two folders have no skip for a machine without the packages; there they
// fail.
const std::string kGlmarkModels = "/usr/share/glmark2/models";

// Import settings: unlit unless asked, optionally fitted, turned or coloured.
ImportOptions Settings(bool lit = false, std::optional<float> fit = {}, UpAxis up = UpAxis::kY,
                       std::optional<Rgb> color = {}) {
    // The settings not named here, among them the memory and time limits, keep the defaults of
    // ImportOptions; a test that needs others changes the returned copy.
    ImportOptions options;
    options.lit = lit;
    options.fit = fit;
    options.up = up;
    options.color = color;
    return options;
}

// Half the length of the cross product of two edges. The argument is a position in the index list,
// not a triangle number: triangle 5 starts at 15.
float TriangleArea(const Mesh& mesh, std::size_t first) {
    const auto& a = mesh.vertices[mesh.indices[first]];
    const auto& b = mesh.vertices[mesh.indices[first + 1]];
    const auto& c = mesh.vertices[mesh.indices[first + 2]];
    const std::array<float, 3> u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    const std::array<float, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
    return 0.5f * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

TEST(ModelImport, AConcaveRingTriangulatesToItsTrueAreaWithNothingOverItsHole) {
    // One 66-cornered face in the plane x = -1.146: a ring, its hole joined to the outside by a slit.
    const std::string path = kAssimpModels + "/OBJ/concave_polygon.obj";
    const auto mesh = ImportModel(path, Settings());
    ASSERT_TRUE(mesh) << mesh.Error().Text();
    // The test reads the outline from the file itself, so the expected area does not depend on the
    // importer it is checking.
    std::ifstream file(path);
    std::vector<std::array<double, 2>> corners; // (y, z) of the vertices
    std::vector<int> face;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "v") {
            double x, y, z;
            words >> x >> y >> z;
            // x can be dropped because the whole face lies in a plane of constant x, so its area
            // in (y, z) is its real area.
            corners.push_back({y, z});
        } else if (key == "f") {
            for (std::string corner; words >> corner;) {
                // OBJ counts vertices from 1. std::stoi stops at the first character that is not a
                // digit, so a corner written "5/2/1" reads as 5 and is stored as 4.
                face.push_back(std::stoi(corner) - 1);
            }
        }
    }
    // Corners of all face lines land in one list, so the count also shows that the outline was
    // read completely before it is used as a polygon.
    ASSERT_EQ(face.size(), 66u);
    double shoelace = 0; // the polygon's own area
    for (std::size_t i = 0; i < face.size(); ++i) {
        const auto& p = corners[face[i]];
        const auto& q = corners[face[(i + 1) % face.size()]];
        // Shoelace sum: each edge adds twice the signed area of its triangle with the origin, and
        // the modulo closes the outline. The slit is walked once each way, so its two passes
        // cancel, while the hole runs against the outer edge and is subtracted. The sign depends
        // on the winding, hence the absolute value below.
        shoelace += p[0] * q[1] - q[0] * p[1];
    }
    const double trueArea = std::abs(shoelace) / 2;
    double area = 0;
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
        area += TriangleArea(*mesh, t);
    }
    // A simple polygon of n corners always splits into n - 2 triangles, here 66 - 2 = 64, or 192
    // indices.
    EXPECT_EQ(mesh->indices.size(), 64u * 3) << "a 66-gon with a slit is 64 triangles";
    EXPECT_NEAR(area, trueArea, trueArea * 1e-3) << "a filled disc would be far larger";

    // The hole's centre, the middle of the inner vertices' bounds, lies in no triangle.
    double low = 1e9, high = -1e9, left = 1e9, right = -1e9;
    // low and high bound y, left and right bound z; the starting values lie far outside the model,
    // so the first vertex replaces them.
    for (const auto& v : mesh->vertices) {
        low = std::min<double>(low, v.y), high = std::max<double>(high, v.y);
        left = std::min<double>(left, v.z), right = std::max<double>(right, v.z);
    }
    const double cy = (low + high) / 2, cz = (left + right) / 2;
    for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
        const auto& a = mesh->vertices[mesh->indices[t]];
        const auto& b = mesh->vertices[mesh->indices[t + 1]];
        const auto& c = mesh->vertices[mesh->indices[t + 2]];
        // The sign tells on which side of the line from p to q the point (cy, cz) lies. With p =
        // (0, 0), q = (1, 0) and the point at (0, 1) it is 1 x 1 - 0 x 0 = 1, so positive.
        const auto side = [&](const mesh::Vertex& p, const mesh::Vertex& q) {
            return (q.y - p.y) * (cz - p.z) - (q.z - p.z) * (cy - p.y);
        };
        const double s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
        // The point is inside when all three signs agree. Both signs are accepted so that the
        // check does not depend on the winding; a point exactly on an edge gives zero and does not
        // count as covered.
        EXPECT_FALSE((s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0))
            << "triangle " << t / 3 << " covers the hole";
    }
}

TEST(ModelImport, KeepsTheFilesVertexColours) {
    const auto mesh = ImportModel(kAssimpModels + "/OBJ/cube_with_vertexcolors.obj", Settings());
    ASSERT_TRUE(mesh) << mesh.Error().Text();
    std::set<std::uint32_t> colours;
    for (const auto& v : mesh->vertices) {
        colours.insert(v.color);
    }
    EXPECT_GE(colours.size(), 6u) << "the file gives its corners different colours";
    EXPECT_FALSE(colours.contains(0xFFFFFFFFu)) << "not the white of a model without colours";
}

TEST(ModelImport, AModelWithoutNormalsGetsSmoothLightFromTheUpperLeftFront) {
    // glmark2's bunny has positions and faces only.
    const auto mesh =
        ImportModel(kGlmarkModels + "/bunny.obj", Settings(true, 2.0f, UpAxis::kY, Rgb{1, 1, 1}));
    ASSERT_TRUE(mesh) << mesh.Error().Text();
    std::set<std::uint32_t> shades;
    // The import sets a white base colour, so one channel is enough to compare the light.
    const auto red = [](std::uint32_t c) { return (c >> 16) & 0xFF; };
    double facing = 0, away = 0; // the mean red of the octant towards the light and of the one opposite
    int facingCount = 0, awayCount = 0;
    for (const auto& v : mesh->vertices) {
        shades.insert(red(v.color));
        // The octants are taken about the origin, which is the model's middle because a fitted
        // import is centred. Vertices in the other six octants, or on a plane between them, count
        // for neither mean.
        if (v.x < 0 && v.y > 0 && v.z > 0) {
            facing += red(v.color), ++facingCount;
        } else if (v.x > 0 && v.y < 0 && v.z < 0) {
            away += red(v.color), ++awayCount;
        }
    }
    EXPECT_GT(shades.size(), 100u) << "the light varies smoothly across the surface";
    // The set is ordered, so its first element is the darkest shade and its last the lightest.
    EXPECT_GE(*shades.begin(), 50u) << "the ambient term keeps the far side visible";
    EXPECT_LT(*shades.begin(), 70u);
    EXPECT_GE(*shades.rbegin(), 250u) << "full light where the surface faces it";
    ASSERT_GT(facingCount, 0);
    ASSERT_GT(awayCount, 0);
    EXPECT_GT(facing / facingCount, away / awayCount + 60) << "lit from the upper left front";
}

TEST(ModelImport, FittingCentresAndScalesAndAZUpModelIsTurnedUpright) {
    // The spider of assimp's tests lies in the xy plane, Z up; its legs span x and y.
    const std::string spider = kAssimpModels + "/STL/Spider_binary.stl";
    const auto asIs = ImportModel(spider, Settings());
    const auto upright = ImportModel(spider, Settings(false, 2.0f, UpAxis::kZ));
    ASSERT_TRUE(asIs && upright);
    // Both meshes come from the same file, so any difference in their bounds is due to the fit and
    // the turn.
    const MeshMeasure before = Measure(*asIs), after = Measure(*upright);
    const auto extent = [](const MeshMeasure& m, int axis) { return m.high[axis] - m.low[axis]; };
    EXPECT_LT(extent(before, 2), extent(before, 0)) << "as the file has it, z is the short axis";
    EXPECT_LT(extent(after, 1), extent(after, 0)) << "turned, the short axis is y: it stands on its legs";
    EXPECT_LT(extent(after, 1), extent(after, 2));
    // The fit size is the length of the longest side after scaling, not a radius or a height.
    EXPECT_NEAR(std::max({extent(after, 0), extent(after, 1), extent(after, 2)}), 2.0f, 1e-4f);
    for (int axis = 0; axis < 3; ++axis) {
        // Bounds that are symmetric about zero add up to zero.
        EXPECT_NEAR(after.low[axis] + after.high[axis], 0.0f, 1e-4f) << "centred on axis " << axis;
    }
    // Ratios are compared because a uniform scale cancels out of them. A model of 4 x 3 x 1 fitted
    // to 2 would become 2 wide, 0.5 high and 1.5 deep: 0.5 / 2 equals the old 1 / 4.
    EXPECT_NEAR(extent(after, 1) / extent(after, 0), extent(before, 2) / extent(before, 0), 1e-3f)
        << "its height was its z extent";
}

// A model that makes the reader exhaust its memory, its processor time, or crash ends the child the import
// runs in, and is one line for the tool.
TEST(ModelImport, AReaderPastItsLimitsIsStoppedAndSaysWhich) {
    const std::string outOfMemory = "/usr/share/assimp/models/invalid/OutOfMemory.off";
    // The 18-byte glTF assimp 5.2.5 reads past, found by the ModelImport fuzz target (a refusal without a
    // sanitizer, a crash of the child with one).
    const std::string past = testing::TempDir() + "/past.gltf";
    // The explicit length is the literal's 18 bytes without its terminating zero. The unnamed
    // stream closes at the end of the statement, so the file is complete before the import opens
    // it.
    std::ofstream(past, std::ios::binary) << std::string("P\x0cindexarray{e\nrr\x8c", 18);
    ImportOptions small = Settings();
    small.memoryMiB = 64;
    ImportOptions instant = Settings();
    // A limit of zero is used up at once, so the test does not depend on how fast the machine
    // reads the model.
    instant.seconds = 0;
    // Messages are compared as prefixes. The last one is kept short because the rest of the text
    // differs between builds with and without a sanitizer.
    const struct {
        std::string path;
        ImportOptions options;
        std::string message;
    } cases[] = {
        {outOfMemory, small, "the model needs more than 64 MiB to read"},
        {kGlmarkModels + "/bunny.obj", instant, "reading the model took more than 0 s"},
        {past, Settings(), "the importer "},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const auto mesh = ImportModel(c.path, c.options);
        ASSERT_FALSE(mesh) << c.path;
        EXPECT_THAT(mesh.Error().message, testing::StartsWith(c.message)) << c.path;
        // The time is looked at only after the import returns, so this catches a slow stop but
        // cannot interrupt a hang.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << c.path;
    }
}

// A glTF's buffer is read only from the model's folder or below, and only from a regular file: a path out
// of it, or a FIFO there, refuses the model in one line that names the reference, at once (an absolute one
// assimp takes for a name in the folder, which is not there); a data URI or a file beside the model is read.
TEST(ModelImport, ReadsOnlyFilesInTheModelsFolder) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time apart. The model gets a
    // subfolder so that its parent can hold a file that must stay out of reach.
    const fs::path folder = fs::path(testing::TempDir()) / ("gltf-" + std::to_string(::getpid())) / "model";
    fs::create_directories(folder);
    // Three corners of three floats are 36 bytes, the byteLength the glTF below declares for its
    // buffer and view.
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::ofstream(folder / "triangle.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(corners), sizeof corners);
    // The contents are the same valid corners as in triangle.bin, so a refusal can only come from
    // where the file lies.
    std::ofstream(folder.parent_path() / "secret.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(corners), sizeof corners);
    ::mkfifo((folder / "buffer.fifo").c_str(), 0600);
    // Writes the one-triangle model again for each case, changing only the buffer's reference. The
    // URI goes into the JSON unescaped, so it must hold no quote or backslash. The path is
    // returned once the stream has closed.
    const auto gltf = [&](const std::string& uri) {
        const fs::path path = folder / "model.gltf";
        std::ofstream(path)
            << R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" << uri
            << R"(","byteLength":36}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
            << R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",)"
            << R"("min":[0,0,0],"max":[1,1,0]}],"meshes":[{"primitives":[{"attributes":)"
            << R"({"POSITION":0}}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})";
        return path.string();
    };
    const struct {
        std::string uri;
        std::string refusal; // empty: imported
    } cases[] = {
        {"triangle.bin", ""},
        {"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA", ""},
        {"../secret.bin", "secret.bin' (outside the model's folder)"},
        {(folder.parent_path() / "secret.bin").string(), "secret.bin"}, // taken as a name in the folder
        {"../../../../../../../../etc/passwd", "(outside the model's folder)"},
        {"buffer.fifo", "buffer.fifo' (not a regular file)"},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const auto mesh = ImportModel(gltf(c.uri), Settings());
        if (c.refusal.empty()) {
            EXPECT_TRUE(mesh) << c.uri << ": " << (mesh ? "" : mesh.Error().Text());
        } else {
            ASSERT_FALSE(mesh) << c.uri;
            EXPECT_THAT(mesh.Error().message, testing::HasSubstr(c.refusal));
        }
        // Opening a FIFO for reading normally waits until something opens it for writing, and
        // nothing here does. A quick return shows that the import did not wait on it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.uri;
    }
    // Removing the parent takes the model's folder and the file outside it together. A failed
    // ASSERT in the loop returns before this and leaves them on disk.
    fs::remove_all(folder.parent_path());
}

// What the tool's process set up to run at a fault does not run for a fault the reader's child contains:
// the fuzzer's death callback wrote each such input as a finding, some hundred files a minute.
TEST(ModelImport, AFaultOfTheReaderRunsNoneOfTheParentsFaultHandlers) {
#if defined(__SANITIZE_ADDRESS__)
    // The callback has to be a plain function pointer, so its lambda can capture nothing; a static
    // is how it reaches the path.
    static std::string ran;
    ran = testing::TempDir() + "/the-parents-handler-ran";
    // A marker left by an earlier run would look like a handler that ran in this one.
    std::filesystem::remove(ran);
    const std::string past = testing::TempDir() + "/past.gltf";
    std::ofstream(past, std::ios::binary) << std::string("P\x0cindexarray{e\nrr\x8c", 18);
    __sanitizer_set_death_callback(+[] { std::ofstream(ran) << "ran"; });
    const auto mesh = ImportModel(past, Settings());
    // Cleared before the assertions, since a failing one returns early and would leave the
    // callback set for the tests that follow.
    __sanitizer_set_death_callback(nullptr);
    ASSERT_FALSE(mesh);
    // The child did fault (had assimp only refused the file, there would be nothing to contain).
    EXPECT_THAT(mesh.Error().message, testing::StartsWith("the importer failed")) << mesh.Error().message;
    EXPECT_FALSE(std::filesystem::exists(ran)) << mesh.Error().message;
#else
    GTEST_SKIP() << "only AddressSanitizer makes assimp's over-read of this glTF a fault";
#endif
}

TEST(ModelImport, EachUpAxisIsTurnedToPlusYByARotation) {
    // Whatever the axis, what was highest along it is highest along y, and the turn is a rotation (a
    // mirror would turn every triangle's winding inside out, flipping the sum of the triple products).
    const std::string bunny = kGlmarkModels + "/bunny.obj";
    // Imported without a fit, so neither mesh is moved or scaled and coordinates can be compared
    // directly.
    const auto asIs = ImportModel(bunny, Settings());
    ASSERT_TRUE(asIs);
    // Adds a · (b × c) over the triangles, which for a closed mesh is six times its volume. A
    // rotation about the origin keeps each term and a mirror negates it, so the comparison holds
    // even if the surface has gaps. Doubles keep the error small where large terms cancel.
    const auto signedVolume = [](const Mesh& m) {
        double sum = 0;
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            const auto& a = m.vertices[m.indices[t]];
            const auto& b = m.vertices[m.indices[t + 1]];
            const auto& c = m.vertices[m.indices[t + 2]];
            sum += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                   double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                   double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
        }
        return sum;
    };
    const auto highest = [](const Mesh& m, auto along) {
        float best = -1e30f;
        for (const auto& v : m.vertices) {
            best = std::max(best, along(v));
        }
        return best;
    };
    using V = mesh::Vertex;
    // Each function reads the height of a vertex in the model as the file has it, measured along
    // the axis that is to become up.
    const struct {
        UpAxis axis;
        const char* name;
        float (*along)(const V&);
    } cases[] = {
        {UpAxis::kY, "y", [](const V& v) { return v.y; }},
        {UpAxis::kMinusY, "-y", [](const V& v) { return -v.y; }},
        {UpAxis::kZ, "z", [](const V& v) { return v.z; }},
        {UpAxis::kMinusZ, "-z", [](const V& v) { return -v.z; }},
        {UpAxis::kX, "x", [](const V& v) { return v.x; }},
        {UpAxis::kMinusX, "-x", [](const V& v) { return -v.x; }},
    };
    for (const auto& c : cases) {
        const auto turned = ImportModel(bunny, Settings(false, {}, c.axis));
        ASSERT_TRUE(turned) << c.name;
        // For "-z", a vertex at z = -3 has height 3, so the turned model must reach y = 3.
        // EXPECT_FLOAT_EQ allows for the last few bits of rounding.
        EXPECT_FLOAT_EQ(highest(*turned, [](const V& v) { return v.y; }), highest(*asIs, c.along))
            << "up " << c.name << ": its highest point along " << c.name << " is the highest along y";
        // The tolerance scales with the volume; the small fixed part keeps it above zero for a
        // volume near zero.
        EXPECT_NEAR(signedVolume(*turned), signedVolume(*asIs), 1e-6 * std::abs(signedVolume(*asIs)) + 1e-9)
            << "up " << c.name << " turns, not mirrors";
    }
}

TEST(ModelImport, OrderingForTheVertexCacheKeepsEveryTriangle) {
    auto mesh = ImportModel(kGlmarkModels + "/bunny.obj", Settings(true));
    ASSERT_TRUE(mesh);
    const auto triangles = [](const Mesh& m) {
        // A multiset, so that dropping one of two identical triangles would show. Positions are
        // stored rather than indices, because reordering may renumber the vertices.
        std::multiset<std::array<float, 9>> set;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            // A triangle as its corners' positions, starting from its smallest corner so rotations compare.
            std::array<std::array<float, 3>, 3> corners;
            for (int i = 0; i < 3; ++i) {
                const auto& v = m.vertices[m.indices[t + i]];
                corners[i] = {v.x, v.y, v.z};
            }
            const auto first = std::min_element(corners.begin(), corners.end()) - corners.begin();
            std::array<float, 9> key;
            for (int i = 0; i < 3; ++i) {
                // Writes the corners in cyclic order from the smallest. With A < B < C, the
                // triangle B, C, A gives the key A, B, C, but the reversed B, A, C gives A, C, B,
                // so a flipped winding does not compare equal.
                std::copy_n(corners[(first + i) % 3].begin(), 3, key.begin() + 3 * i);
            }
            set.insert(key);
        }
        return set;
    };
    // Both values are taken first because OptimizeForDrawing changes the mesh in place.
    const auto before = triangles(*mesh);
    const float acmrBefore = Measure(*mesh).acmr;
    OptimizeForDrawing(*mesh);
    EXPECT_EQ(triangles(*mesh), before) << "the same triangles, each with its winding";
    EXPECT_LT(Measure(*mesh).acmr, acmrBefore);
    // The ratio is vertex cache misses per triangle: 3 means that nothing is reused, and lower is
    // better. The fixed bound keeps a tiny gain over a poor starting order from passing.
    EXPECT_LT(Measure(*mesh).acmr, 0.75f);
}

TEST(MeshBuilder, AModelDescriptionNamesAFileBesideItAndRefusesBadIndices) {
    const auto folder = std::filesystem::path(testing::TempDir()) / "obj-import";
    std::filesystem::create_directories(folder);
    // Three numbers after a position are the vertex's colour. The face runs counter-clockwise in
    // the xy plane, which is why the facing check below expects +z.
    std::ofstream(folder / "quad.obj")
        << "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 1 0 1 1 1\nf 1 2 3 4\n";
    // The description gives a bare file name, found through the folder passed beside it. "unlit"
    // keeps the file's colours unshaded, so one of them can be matched exactly.
    const auto built = BuildMesh("obj quad.obj unlit", folder.string());
    ASSERT_TRUE(built) << built.Error().Text();
    ASSERT_EQ(built->vertices.size(), 4u);
    ASSERT_EQ(built->indices.size(), 6u) << "the quad in two triangles";
    ExpectFacing(*built, [](const mesh::Vertex&) { return std::array{0.0f, 0.0f, 1.0f}; });
    // The third corner's colour 0 0 1 packs to 0xFF0000FF: alpha on top, blue in the lowest byte.
    EXPECT_THAT(built->vertices, testing::Contains(testing::Field(&mesh::Vertex::color, 0xFF0000FFu)))
        << "the corner the file colours blue";

    // The face asks for vertex 7 where the file defines two.
    std::ofstream(folder / "bad.obj") << "v 0 0 0\nv 1 0 0\nf 1 2 7\n";
    const auto bad = BuildMesh("model bad.obj", folder.string());
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.Error().where, Location::AtText(1, 7)) << "at the model's name";
    EXPECT_THAT(bad.Error().message, testing::HasSubstr("index out of range"));
}

TEST(Icon, HoldsTheNineImagesInTheirSizesAndDepths) {
    const Bytes file = WriteIconFile();
    const auto directory = icon::ReadIconDirectory(file);
    ASSERT_TRUE(directory) << directory.Error().Text();
    struct Expected {
        int size, bits;
        bool png;
    };
    // The order is part of the check, since entries are compared by position: the 8-bit images
    // from large to small, then the 32-bit ones.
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
        // The two 256-pixel entries are stored as PNG, which the DIB decoder is not meant for, so
        // only their directory data is checked.
        if (!entry.png) {
            const auto rgba = icon::DecodeDibImage(file, entry);
            ASSERT_TRUE(rgba) << rgba.Error().Text();
            const auto alpha = [&](int x, int y) {
                // Four bytes a pixel, alpha last. In a 16-wide image the pixel (1, 2) is number 2
                // x 16 + 1 = 33, and its alpha is byte 33 x 4 + 3 = 135.
                return (*rgba)[static_cast<std::size_t>(y * entry.width + x) * 4 + 3];
            };
            EXPECT_EQ(alpha(0, 0), 0) << "the corner is transparent, image " << i;
            // The point is a fraction of the size so that it hits the same part of the picture in
            // each image: (6, 7) at 16 pixels, (19, 21) at 48.
            EXPECT_EQ(alpha(entry.width * 2 / 5, entry.height * 9 / 20), 255)
                << "the blue sphere is opaque, image " << i;
        }
    }
}

TEST(Icon, CommittedFileIsWhatTheGeneratorMakes) {
    // Compared byte for byte, so the writer must give the same output on each run, and a
    // deliberate change to the drawing needs the committed icon regenerated with it. The directory
    // macro is a string literal that the compiler joins to the file name.
    EXPECT_EQ(ReadBytes(VORASK_RESOURCES_DIRECTORY "/vorask.ico"), WriteIconFile())
        << "regenerate it: vorask-asset icon -o resources/vorask.ico";
}

} // namespace
} // namespace vorask::asset
