/*
 * Writes small effect, shader and mesh files to a temporary folder, loads them through Graphics on
 * a fake Direct3D 9, and checks the recorded calls, the buffer contents and the uploaded matrices.
 * Put32, MeshBytes and EffectBytes build the file bytes, Write stores them, and Renderable and
 * Camera turn them into scene objects that Graphics::Render draws. The scene is static, so the
 * fixture releases it after each test. Tests clear the call log between loading and drawing so
 * that an expected list covers one step. Expected strings name fake objects by kind and number,
 * such as IDirect3DVertexBuffer9#1, and so depend on how many a test has created before.
 */
#include "graphics/Camera.h"
#include "graphics/Device.h"
#include "graphics/Renderable.h"
#include "graphics/ShaderCollection.h"
#include "graphics/Teardown.h"
#include "graphics/TriangleMesh.h"

#include "support/SystemTest.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorask {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first whatever the host's byte order: 0xFFFE0200 becomes 00 02 FE FF.
void Put32(Bytes& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A mesh file of V vertices (positions along x, colour 0xFF0000FF) and the given indices.
Bytes MeshBytes(std::uint32_t vertexCount, const std::vector<std::uint32_t>& indices) {
    // The layout is an 8-byte header of two counts, 16 bytes a vertex, then 4 bytes an index: 6
    // vertices and 6 indices make 8 + 96 + 24 = 128 bytes. Indices are not checked against the
    // vertex count, which lets a test build an invalid mesh.
    Bytes bytes;
    Put32(bytes, vertexCount);
    Put32(bytes, static_cast<std::uint32_t>(indices.size()));
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        float x = static_cast<float>(i);
        std::uint32_t bits = 0;
        // Copies the float's bits rather than converting its value: 1.0f is stored as 0x3F800000,
        // not as 1.
        std::memcpy(&bits, &x, 4);
        Put32(bytes, bits);
        Put32(bytes, 0);
        Put32(bytes, 0);
        Put32(bytes, 0xFF0000FF);
    }
    for (std::uint32_t index : indices) {
        Put32(bytes, index);
    }
    return bytes;
}

// Two zero-terminated names, then the flags word with no padding, so the word's offset depends on
// the names' lengths. An empty name still takes its terminator.
Bytes EffectBytes(const std::string& vertex, const std::string& fragment, std::uint32_t flags) {
    Bytes bytes(vertex.begin(), vertex.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), fragment.begin(), fragment.end());
    bytes.push_back(0);
    Put32(bytes, flags);
    return bytes;
}

// The shortest shader the loader has to accept: a version word and the end word 0x0000FFFF, with
// no instruction between them.
const Bytes kVertexShader = [] {
    Bytes bytes;
    Put32(bytes, 0xFFFE0200);
    Put32(bytes, 0x0000FFFF);
    return bytes;
}();
// Differs from the vertex shader in the high half of the version word, 0xFFFF in place of 0xFFFE,
// which marks a pixel shader.
const Bytes kPixelShader = [] {
    Bytes bytes;
    Put32(bytes, 0xFFFF0200);
    Put32(bytes, 0x0000FFFF);
    return bytes;
}();

class GraphicsTest : public testing_support::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's files.
        // A later process can get the same id, so leftovers are removed first.
        folder_ = fs::path(testing::TempDir()) / ("graphics-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "data");
        window_ = CreateTestWindow();
        // Must precede loading, since meshes and shaders are created on the device. A failed
        // assertion here makes googletest skip the test body.
        ASSERT_TRUE(Graphics::Initialize(window_));
        Write("data/default.vs.binary", kVertexShader);
        Write("data/default.ps.binary", kPixelShader);
        Write("data/transparent.ps.binary", kPixelShader);
        Write("data/default.effect.binary", EffectBytes("default.vs.binary", "default.ps.binary", 14));
        // Shares its vertex shader with the default effect but names another pixel shader. The
        // names, not the flags, are what make two effects count as different when drawing.
        Write("data/transparent.effect.binary",
              EffectBytes("default.vs.binary", "transparent.ps.binary", 11));
        Write("data/triangle.mesh.binary", MeshBytes(3, {0, 1, 2}));
        // Drops the calls of window and device creation, so a test that expects an empty log sees
        // only what its own loads did.
        fake::ClearCalls();
    }

    void TearDown() override {
        // The game objects and renderables are statics that would outlive the test, so they go
        // first, while the system fixture is still up.
        Graphics::ReleaseScene();
        fs::remove_all(folder_);
        SystemTest::TearDown();
    }

    std::string Write(const std::string& name, const Bytes& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned. An existing file is truncated, which lets a test rewrite
        // one name in a loop.
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // The static list shares ownership, so the object lives on when a caller drops the returned
    // pointer, as the tests that pass Spawn({}) straight to LoadEffect do.
    static std::shared_ptr<GameObject> Spawn(Vector3 position) {
        s_gameObjects.push_back(std::make_shared<GameObject>(position, "default"));
        return s_gameObjects.back();
    }

    // Takes paths relative to the test folder. A file that does not exist still gives a
    // renderable, without its effect or its mesh.
    std::shared_ptr<Graphics::Renderable> Renderable(Vector3 position, const std::string& effect,
                                                     const std::string& mesh = "data/triangle.mesh.binary") {
        auto object = Spawn(position);
        // The strings behind both c_str() pointers last only until the end of this statement, so
        // the pointers are good for the call alone. The call also registers the renderable with
        // s_renderables, from which Render draws.
        auto renderable = Graphics::CreateMeshRenderer(object, Path(effect).c_str(), Path(mesh).c_str());
        object->AddComponent(renderable);
        return renderable;
    }

    // Stands 10 units along z with near plane 0.1, far plane 100 and a 60 degree field of view;
    // the expected matrices of the transform test are worked out from these numbers. The first
    // camera created becomes the current one.
    void Camera() {
        auto object = Spawn({0, 0, 10});
        object->AddComponent(Graphics::CreateCamera(object, 0.1f, 100.0f, 60.0f));
    }

    fs::path folder_;
    HWND window_ = nullptr;
};

// The states are listed in the order Bind must set them, since the test compares the whole call
// log.
struct BindCase {
    const char* name;
    std::uint32_t flags;
    std::vector<std::string> states; // "state=value"
};

// Lets googletest print a failing case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const BindCase& c) {
    return out << c.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface, not TestWithParam.
class Bind : public GraphicsTest, public testing::WithParamInterface<BindCase> {};

TEST_P(Bind, SetsExactlyTheStatesOfItsFlagsThenBothShaders) {
    Write("data/case.effect.binary", EffectBytes("default.vs.binary", "default.ps.binary", GetParam().flags));
    auto effect = Graphics::LoadEffect(Spawn({}), Path("data/case.effect.binary").c_str());
    ASSERT_NE(effect, nullptr);
    // Loading creates the shaders on the device; those calls are dropped so that the log holds
    // Bind alone.
    fake::ClearCalls();

    effect->Bind();

    std::vector<std::string> expected;
    for (const std::string& state : GetParam().states) {
        // Splits at the '=': "D3DRS_ZENABLE=D3DZB_TRUE" becomes "SetRenderState(D3DRS_ZENABLE,
        // D3DZB_TRUE)" in the fake's wording.
        expected.push_back("IDirect3DDevice9::SetRenderState(" + state.substr(0, state.find('=')) + ", " +
                           state.substr(state.find('=') + 1) + ")");
    }
    expected.push_back("IDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9#1)");
    expected.push_back("IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9#1)");
    // Full equality also proves absence: without blending, for instance, no blend factor may be
    // set.
    EXPECT_EQ(fake::CallTexts(), expected);
}

// Flag 2 turns the depth test on: 0xF0 | 2 enables it with writing off, and the four high bits add
// nothing. Flag 4 asks for depth writing and counts only together with 2, so 4 alone sets the same
// states as 0.
INSTANTIATE_TEST_SUITE_P(
    Flags, Bind,
    testing::Values(
        BindCase{
            "None",
            0,
            {"D3DRS_ALPHABLENDENABLE=FALSE", "D3DRS_ZENABLE=D3DZB_FALSE", "D3DRS_CULLMODE=D3DCULL_NONE"}},
        BindCase{"All",
                 15,
                 {"D3DRS_ALPHABLENDENABLE=TRUE", "D3DRS_SRCBLEND=D3DBLEND_SRCCOLOR",
                  "D3DRS_DESTBLEND=D3DBLEND_INVSRCCOLOR", "D3DRS_ZENABLE=D3DZB_TRUE",
                  "D3DRS_ZWRITEENABLE=TRUE", "D3DRS_ZFUNC=D3DCMP_LESSEQUAL", "D3DRS_CULLMODE=D3DCULL_CCW"}},
        BindCase{
            "DepthWritingAloneIsIgnored",
            4,
            {"D3DRS_ALPHABLENDENABLE=FALSE", "D3DRS_ZENABLE=D3DZB_FALSE", "D3DRS_CULLMODE=D3DCULL_NONE"}},
        BindCase{"StrayBitsChangeNothing",
                 0xF0 | 2,
                 {"D3DRS_ALPHABLENDENABLE=FALSE", "D3DRS_ZENABLE=D3DZB_TRUE", "D3DRS_ZWRITEENABLE=FALSE",
                  "D3DRS_ZFUNC=D3DCMP_LESSEQUAL", "D3DRS_CULLMODE=D3DCULL_NONE"}}),
    [](const testing::TestParamInfo<BindCase>& info) { return info.param.name; });

TEST_F(GraphicsTest, EffectShaderPathsResolveAgainstTheFolderUpToTheLastSlash) {
    // Neither a.vs nor b.ps exists; the effect is made all the same, and its name shows how the
    // paths were resolved.
    Write("data/nested.effect.binary", EffectBytes("a.vs", "b.ps", 0));
    Write("plain.effect.binary", EffectBytes("a.vs", "b.ps", 0));
    // On a POSIX file system a backslash is an ordinary character, so this is a single file
    // directly in the test folder, not one in a subfolder.
    Write("back\\slash.effect.binary", EffectBytes("a.vs", "b.ps", 0));
    fs::create_directories(folder_ / "data" / "deeper");
    Write("data/deeper/level.effect.binary", EffectBytes("a.vs", "b.ps", 0));

    const auto nested = Graphics::LoadEffect(Spawn({}), Path("data/nested.effect.binary").c_str());
    ASSERT_NE(nested, nullptr);
    // The name is both resolved paths joined without a separator. Each is the effect file's
    // folder, up to and including its last '/', followed by the name stored in the file.
    EXPECT_EQ(nested->Name(), Path("data/a.vs") + Path("data/b.ps"));
    const auto deeper = Graphics::LoadEffect(Spawn({}), Path("data/deeper/level.effect.binary").c_str());
    EXPECT_EQ(deeper->Name(), Path("data/deeper/a.vs") + Path("data/deeper/b.ps"));

    // Relative paths, as the scene gives them: no '/' (or only backslashes) means the working directory.
    const fs::path previous = fs::current_path();
    // The working directory belongs to the whole process. It is put back before the assertions, so
    // a failing one cannot leave later tests in this folder.
    fs::current_path(folder_);
    const auto plain = Graphics::LoadEffect(Spawn({}), "plain.effect.binary");
    const auto backslash = Graphics::LoadEffect(Spawn({}), "back\\slash.effect.binary");
    fs::current_path(previous);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Name(), "a.vsb.ps");
    ASSERT_NE(backslash, nullptr);
    EXPECT_EQ(backslash->Name(), "a.vsb.ps");
}

TEST_F(GraphicsTest, FlagsAreReadFromTheUnalignedWordAfterTheSecondName) {
    // "abc" and "defgh" with their terminators take 4 + 6 = 10 bytes, so the flags start at offset
    // 10, which is not a multiple of four.
    Bytes bytes = EffectBytes("abc", "defgh", 0x0B);
    bytes.push_back(0x77); // ignored
    Write("data/odd.effect.binary", bytes);
    const auto effect = Graphics::LoadEffect(Spawn({}), Path("data/odd.effect.binary").c_str());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->RenderStates(), 0x0Bu);
}

TEST_F(GraphicsTest, ShortOrMissingEffectFilesYieldNothingAndOpenNoShader) {
    // In order: an empty file, a first name without its terminator, a second name without its
    // terminator, and a flags word with three of its four bytes.
    const std::vector<Bytes> shortFiles = {{}, {'a', 'b'}, {'a', 0, 'b'}, {'a', 0, 'b', 0, 1, 0, 0}};
    for (std::size_t i = 0; i < shortFiles.size(); ++i) {
        const std::string path = Write("data/short" + std::to_string(i) + ".effect.binary", shortFiles[i]);
        EXPECT_EQ(Graphics::LoadEffect(Spawn({}), path.c_str()), nullptr) << i;
    }
    EXPECT_EQ(Graphics::LoadEffect(Spawn({}), Path("data/missing.effect.binary").c_str()), nullptr);
    EXPECT_THAT(fake::Calls(), IsEmpty()) << "no shader was created";
}

TEST_F(GraphicsTest, UnreadableShaderFilesNeverReachDirect3D) {
    Write("data/empty.vs", {});
    // Three bytes are not a whole number of 32-bit words.
    Write("data/odd.ps", {1, 2, 3});
    Bytes unterminated;
    Put32(unterminated, 0xFFFE0200);
    // A version word and one more word, but no end word: code that walks the shader to its end
    // would run past the buffer.
    Put32(unterminated, 0x02000001);
    Write("data/unterminated.vs", unterminated);
    // Each round pairs a different bad vertex shader with the same bad pixel shader, so an empty
    // log shows that neither kind was created.
    for (const char* vertex : {"empty.vs", "missing.vs", "unterminated.vs"}) {
        Write("data/e.effect.binary", EffectBytes(vertex, "odd.ps", 0));
        const auto effect = Graphics::LoadEffect(Spawn({}), Path("data/e.effect.binary").c_str());
        ASSERT_NE(effect, nullptr) << "the effect exists whatever its shaders";
        EXPECT_EQ(effect->ConstantTable(), nullptr);
    }
    EXPECT_THAT(fake::Calls(), IsEmpty());
}

// A folder reports a nonsensical size when seeked to its end, and a pipe would wait for a writer: neither is
// read, and nothing reaches the device (an empty vertex-shader name makes the folder's own path).
TEST_F(GraphicsTest, FoldersAndPipesInPlaceOfAssetFilesAreNotRead) {
    fs::create_directories(folder_ / "data/folder.mesh.binary");
    ::mkfifo(Path("data/pipe.mesh.binary").c_str(), 0600);
    ::mkfifo(Path("data/pipe.ps").c_str(), 0600);
    EXPECT_EQ(Graphics::LoadMesh(Path("data/folder.mesh.binary").c_str()), nullptr);
    EXPECT_EQ(Graphics::LoadMesh(Path("data/pipe.mesh.binary").c_str()), nullptr);
    EXPECT_EQ(Graphics::LoadEffect(Spawn({}), Path("data").c_str()), nullptr);
    // Both shaders are unreadable here, yet the effect is still returned, just without a constant
    // table.
    Write("data/e.effect.binary", EffectBytes("", "pipe.ps", 0));
    const auto effect = Graphics::LoadEffect(Spawn({}), Path("data/e.effect.binary").c_str());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->ConstantTable(), nullptr);
    EXPECT_THAT(fake::Calls(), IsEmpty());
}

TEST_F(GraphicsTest, MeshStoresEachTriangleReversedInA32BitIndexBuffer) {
    Write("data/six.mesh.binary", MeshBytes(6, {0, 1, 2, 3, 4, 5}));
    auto mesh = Graphics::LoadMesh(Path("data/six.mesh.binary").c_str());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->PrimitiveCount(), 2u);
    EXPECT_EQ(mesh->VertexCount(), 6u);
    // What the device is asked to make and fill; how often the loader reads the creation parameters to
    // choose the buffers' usage is its own business.
    std::vector<std::string> made;
    // Leaves out one kind of call only, so the order of the remaining ones is still checked
    // exactly.
    for (const std::string& call : fake::CallTexts()) {
        if (!call.starts_with("IDirect3DDevice9::GetCreationParameters")) {
            made.push_back(call);
        }
    }
    // The sizes follow from the file: 6 vertices of 16 bytes make 96, and 6 indices of 4 bytes
    // make 24. The declaration puts the position at offset 0 and the colour at offset 12, as
    // MeshBytes writes them.
    EXPECT_THAT(
        made,
        ElementsAre("IDirect3DDevice9::CreateVertexDeclaration([{0, 0, 2, 0, 0, 0}, {0, 12, 4, 0, 10, 0}, "
                    "{255, 0, 17, 0, 0, 0}], out)",
                    "IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9#1)",
                    "IDirect3DDevice9::CreateVertexBuffer(96, 0x8, 0x0, 0, out, null)",
                    "IDirect3DVertexBuffer9::Lock(0, 0, out, 0x0)", "IDirect3DVertexBuffer9::Unlock()",
                    "IDirect3DDevice9::CreateIndexBuffer(24, 0x8, 102, 0, out, null)",
                    "IDirect3DIndexBuffer9::Lock(0, 0, out, 0x0)", "IDirect3DIndexBuffer9::Unlock()"));
    const Bytes indices = fake::BufferContents("IDirect3DIndexBuffer9#1");
    Bytes expected;
    // The last two indices of each triangle change places, which turns its winding round: 0, 1, 2
    // becomes 0, 2, 1 and 3, 4, 5 becomes 3, 5, 4.
    for (std::uint32_t index : {0u, 2u, 1u, 3u, 5u, 4u}) {
        Put32(expected, index);
    }
    EXPECT_EQ(indices, expected);
    const Bytes vertices = fake::BufferContents("IDirect3DVertexBuffer9#1");
    const Bytes file = MeshBytes(6, {0, 1, 2, 3, 4, 5});
    // Skips the 8-byte header and takes the 96 vertex bytes after it.
    EXPECT_EQ(vertices, Bytes(file.begin() + 8, file.begin() + 8 + 96)) << "vertices copied unchanged";

    fake::ClearCalls();
    mesh->Draw();
    // The stride is 16 bytes; the draw call covers 6 vertices and 2 triangles from index 0, the
    // counts the mesh kept from loading.
    EXPECT_THAT(fake::CallTexts(),
                ElementsAre("IDirect3DDevice9::SetStreamSource(0, IDirect3DVertexBuffer9#1, 0, 16)",
                            "IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9#1)",
                            "IDirect3DDevice9::DrawIndexedPrimitive(4, 0, 0, 6, 0, 2)"));
    fake::ClearCalls();
    mesh.reset();
    // The declaration set at loading is still current on the device, so it is unset before its
    // release.
    EXPECT_THAT(fake::CallTexts(),
                ElementsAre("IDirect3DVertexBuffer9::Release()", "IDirect3DIndexBuffer9::Release()",
                            "IDirect3DDevice9::SetVertexDeclaration(null)",
                            "IDirect3DVertexDeclaration9::Release()"));
}

TEST_F(GraphicsTest, MeshFilesThatDoNotHoldAWholeValidMeshAreRefused) {
    Bytes extra = MeshBytes(3, {0, 1, 2});
    extra.insert(extra.end(), {9, 9, 9});
    Write("data/extra.mesh.binary", extra);
    EXPECT_NE(Graphics::LoadMesh(Path("data/extra.mesh.binary").c_str()), nullptr)
        << "bytes after it are ignored";

    Bytes truncated = MeshBytes(3, {0, 1, 2});
    // One byte short of the 8 + 48 + 12 = 68 that its counts call for.
    truncated.pop_back();
    Bytes huge;
    // 2^28 vertices of 16 bytes make 2^32 bytes, which wraps to 0 in 32-bit arithmetic. A size
    // check done in 32 bits would then take this 8-byte file for complete.
    Put32(huge, 1u << 28);
    Put32(huge, 0);
    // The second entry holds five of the header's eight bytes. In the fourth, index 3 is the first
    // beyond three vertices, whose valid indices are 0 to 2.
    const std::vector<std::pair<const char*, Bytes>> refused = {
        {"empty", {}},
        {"counts only in part", {3, 0, 0, 0, 3}},
        {"shorter than its counts", truncated},
        {"index beyond the vertices", MeshBytes(3, {0, 1, 3})},
        {"counts beyond the format", huge},
    };
    // The mesh with extra bytes did load and create buffers, so its calls must go before the check
    // for an empty log.
    fake::ClearCalls();
    for (const auto& [name, bytes] : refused) {
        const std::string path = Write("data/refused.mesh.binary", bytes);
        EXPECT_EQ(Graphics::LoadMesh(path.c_str()), nullptr) << name;
    }
    EXPECT_EQ(Graphics::LoadMesh(Path("data/missing.mesh.binary").c_str()), nullptr);
    EXPECT_THAT(fake::Calls(), IsEmpty()) << "nothing reached the device";
}

TEST_F(GraphicsTest, SoftwareVertexProcessingAddsItsUsage) {
    // The fixture's device came from Initialize; this test needs one created with software vertex
    // processing, so it shuts that down and makes its own.
    Graphics::ShutDown();
    fake::ClearCalls();
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS presentation{};
    presentation.Windowed = TRUE;
    presentation.hDeviceWindow = window_;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                     &presentation, &device),
              S_OK);
    // The mesh loader takes the device from this static, so setting it is enough for a load
    // without Initialize. The mesh is destroyed in its own block, before the device is released.
    Graphics::TriangleMesh::s_device = device;
    { auto mesh = Graphics::LoadMesh(Path("data/triangle.mesh.binary").c_str()); }
    // Cleared before the release below, so that the static does not point to a device that is
    // gone.
    Graphics::TriangleMesh::s_device = nullptr;
    const auto creations = fake::CallsTo("IDirect3DDevice9::CreateVertexBuffer");
    ASSERT_EQ(creations.size(), 1u);
    // Argument 1 is the usage: the 0x8 expected in the mesh test plus 0x10 for software
    // processing.
    EXPECT_EQ(creations[0].arguments[1], "0x18");
    EXPECT_EQ(fake::CallsTo("IDirect3DDevice9::CreateIndexBuffer")[0].arguments[1], "0x18");
    device->Release();
    direct3D->Release();
}

TEST_F(GraphicsTest, DrawPassBindsOnlyWhenTheEffectNameChangesAcrossFrames) {
    Camera();
    // Three renderables share one effect name and the fourth has another. In the first frame the
    // first binds because nothing was drawn before, the next two reuse its binding, and the fourth
    // binds again: two binds for four draws.
    Renderable({0, 0, 0}, "data/default.effect.binary");
    Renderable({3, 0, 0}, "data/default.effect.binary");
    Renderable({0, -1, 0}, "data/default.effect.binary");
    Renderable({4, 0, 0}, "data/transparent.effect.binary");
    fake::ClearCalls();

    for (int frame = 0; frame < 3; ++frame) {
        Graphics::Render();
        // The first renderable follows the transparent one of the frame before, so each frame binds twice.
        EXPECT_EQ(fake::CallsTo("IDirect3DDevice9::SetVertexShader").size(), 2u) << "frame " << frame;
        EXPECT_EQ(fake::CallsTo("IDirect3DDevice9::DrawIndexedPrimitive").size(), 4u);
        // Three matrices for each of the four draws: transforms are uploaded even when the effect
        // is not bound again.
        EXPECT_EQ(fake::CallsTo("ID3DXConstantTable::SetMatrixTranspose").size(), 12u);
        fake::ClearCalls();
    }
}

TEST_F(GraphicsTest, EffectsNamingTheSameShadersCountAsOneWhateverTheirFlags) {
    Camera();
    // The same shader names as the default effect, so the same effect name, but flags 0 instead of
    // 14.
    Write("data/other.effect.binary", EffectBytes("default.vs.binary", "default.ps.binary", 0));
    Renderable({0, 0, 0}, "data/default.effect.binary");
    Renderable({1, 0, 0}, "data/other.effect.binary");
    fake::ClearCalls();

    Graphics::Render();

    // The second is not bound: it draws with the first effect's states (its own flags would turn culling
    // off).
    EXPECT_EQ(fake::CallsTo("IDirect3DDevice9::SetVertexShader").size(), 1u);
    std::vector<std::string> cullModes;
    for (const fake::Call& call : fake::CallsTo("IDirect3DDevice9::SetRenderState")) {
        if (call.arguments[0] == "D3DRS_CULLMODE") {
            cullModes.push_back(call.arguments[1]);
        }
    }
    // Binding the second effect would have added D3DCULL_NONE, since its flags are 0.
    EXPECT_THAT(cullModes, ElementsAre("D3DCULL_CCW")) << "only the first effect's culling was set";
    EXPECT_EQ(fake::CallsTo("IDirect3DDevice9::DrawIndexedPrimitive").size(), 2u);
}

TEST_F(GraphicsTest, ASingleRenderableIsBoundInTheFirstFrameOnly) {
    Camera();
    Renderable({0, 0, 0}, "data/default.effect.binary");
    fake::ClearCalls();
    std::vector<std::size_t> binds;
    for (int frame = 0; frame < 3; ++frame) {
        Graphics::Render();
        binds.push_back(fake::CallsTo("IDirect3DDevice9::SetPixelShader").size());
        fake::ClearCalls();
    }
    // The last drawn renderable is remembered from frame to frame, so from the second frame on the
    // effect name matches and nothing is bound.
    EXPECT_THAT(binds, ElementsAre(1u, 0u, 0u));
    Graphics::ResetLastDrawn();
    Graphics::Render();
    EXPECT_EQ(fake::CallsTo("IDirect3DDevice9::SetPixelShader").size(), 1u) << "after a reset it binds again";
}

TEST_F(GraphicsTest, RenderablesMissingAMeshOrAnEffectNeverReachTheDevice) {
    Camera();
    auto noMesh = Renderable({0, 0, 0}, "data/default.effect.binary", "data/missing.mesh.binary");
    auto noEffect = Renderable({1, 0, 0}, "data/missing.effect.binary");
    EXPECT_EQ(noMesh->Name(), "MeshRenderer");
    EXPECT_EQ(noMesh->Mesh(), nullptr);
    EXPECT_EQ(noEffect->Effect(), nullptr);
    // Registration does not depend on the assets, so Render meets both and has to skip them
    // itself.
    EXPECT_EQ(Graphics::s_renderables.size(), 2u) << "registered all the same";
    fake::ClearCalls();

    Graphics::Render();

    // No shader is set between BeginScene and EndScene: the renderable that has an effect but no
    // mesh is not even bound.
    EXPECT_THAT(fake::CallTexts("IDirect3DDevice9"),
                ElementsAre(testing::StartsWith("IDirect3DDevice9::Clear"), "IDirect3DDevice9::BeginScene()",
                            "IDirect3DDevice9::EndScene()",
                            testing::StartsWith("IDirect3DDevice9::Present")));
    EXPECT_THAT(fake::CallTexts("ID3DX"), IsEmpty());
    // A skipped renderable must not count as drawn; otherwise the next one with the same effect
    // name would be drawn without its states and shaders being set.
    EXPECT_EQ(Graphics::s_lastDrawn, nullptr);
}

TEST_F(GraphicsTest, TransformsOfTheFixedSceneReachTheConstantTableTransposed) {
    Camera();
    // CreateCamera takes degrees and the camera keeps radians: 60 degrees is about 1.0472.
    EXPECT_FLOAT_EQ(Graphics::s_currentCamera->FieldOfView(), 60.0f * 3.1415927f / 180.0f);
    auto sphere = Renderable({3, 0, 0}, "data/default.effect.binary");
    fake::ClearCalls();

    // Called directly rather than through Render, so the log holds only the three uploads and the
    // queries that the projection's aspect ratio needs.
    sphere->Effect()->SetTransforms();

    const auto uploads = fake::CallsTo("ID3DXConstantTable::SetMatrixTranspose");
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_THAT(
        fake::CallTexts(),
        ElementsAre(
            "IDirect3DDevice9::GetCreationParameters(out)",
            "GetClientRect(" + fake::Format(window_) + ", out)",
            "ID3DXConstantTable::SetMatrixTranspose(IDirect3DDevice9#1, \"g_transform_localToWorld\", out)",
            "ID3DXConstantTable::SetMatrixTranspose(IDirect3DDevice9#1, \"g_transformation_worldToView\", "
            "out)",
            "ID3DXConstantTable::SetMatrixTranspose(IDirect3DDevice9#1, \"g_transform_viewToScreen\", out)"));
    // Row r of each matrix is m[r]: the constant table then puts it in register r.
    EXPECT_THAT(uploads[0].values, ElementsAreArray({1.f, 0.f, 0.f, 3.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f,
                                                     0.f, 0.f, 0.f, 0.f, 1.f}));
    // The camera stands at z = 10 without rotation, so the view matrix moves the world by -10
    // along z. Elements 3, 7 and 11 are the last column, which holds the translation.
    const auto& view = uploads[1].values;
    EXPECT_FLOAT_EQ(view[3], 0.0f);
    EXPECT_FLOAT_EQ(view[7], 0.0f);
    EXPECT_FLOAT_EQ(view[11], -10.0f);
    const auto& projection = uploads[2].values;
    // 1 / tan(30°) is √3, scaled by 600 / 800 = 0.75: about 1.299 across and 1.732 up.
    EXPECT_NEAR(projection[0], std::sqrt(3.0f) * 0.75f, 1e-5f) << "800 by 600 client area";
    EXPECT_NEAR(projection[5], std::sqrt(3.0f), 1e-5f);
    // With near 0.1 and far 100 this is far / (near - far), about -1.001; the next element is near
    // * far / (near - far), about -0.1001.
    EXPECT_NEAR(projection[10], 100.0f / (0.1f - 100.0f), 1e-6f);
    EXPECT_NEAR(projection[11], 10.0f / (0.1f - 100.0f), 1e-6f);
    // The last row gives w = -z: the camera looks along negative z, so points in front of it get a
    // positive w.
    EXPECT_FLOAT_EQ(projection[14], -1.0f);
    EXPECT_FLOAT_EQ(projection[15], 0.0f);

    // A wider client area changes element 0 from the next upload on; element 5 stays.
    MoveWindow(window_, 0, 0, 1216, 639, TRUE);
    fake::ClearCalls();
    sphere->Effect()->SetTransforms();
    // The size given to MoveWindow includes the window's frame. The expected √3 / 2 corresponds to
    // a client area twice as wide as it is high.
    const auto wider = fake::CallsTo("ID3DXConstantTable::SetMatrixTranspose")[2].values;
    EXPECT_NEAR(wider[0], std::sqrt(3.0f) / 2.0f, 1e-5f);
    EXPECT_NEAR(wider[5], std::sqrt(3.0f), 1e-5f);
}

TEST_F(GraphicsTest, ASecondCameraLeavesTheFirstCurrent) {
    Camera();
    const auto first = Graphics::s_currentCamera;
    auto object = Spawn({5, 5, 5});
    const auto second = Graphics::CreateCamera(object, 1.0f, 10.0f, 90.0f);
    EXPECT_EQ(Graphics::s_currentCamera, first);
    ASSERT_EQ(Graphics::s_cameras.size(), 2u);
    // Both cameras are registered, the second after the first, though only the first is current.
    EXPECT_EQ(std::next(Graphics::s_cameras.begin())->second, second);
}

} // namespace
} // namespace vorask
