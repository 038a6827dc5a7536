/*
 * Turns a model file into one mesh with a packed colour per vertex. RecordingFiles stands between
 * assimp and the disk during the read, and its refusal is looked at before the scene is used. Each
 * scene mesh is then converted in turn: positions and normals rotated, a colour chosen, triangles
 * optionally refined, the texture sampled and the indices shifted, with the results gathered as
 * floating-point points. Fitting and lighting follow, since fitting needs the bounds of all the
 * points together, and colours are packed last.
 */
#include "tools/asset/ModelImporter.h"

#include "tools/asset/ModelFolder.h"

#include "tools/asset/MeshLimits.h"
#include "tools/asset/TextureBaking.h"
#include "tools/asset/ToolFiles.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/IOStream.hpp>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

namespace vorask::asset {

namespace {

// PreTransformVertices bakes the node transforms into the vertices, so the import can walk the
// scene's mesh list without the node tree. SortByPType gives each primitive type its own mesh,
// which is what lets points and lines be dropped.
constexpr unsigned kPostProcessing = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                     aiProcess_GenSmoothNormals | aiProcess_PreTransformVertices |
                                     aiProcess_SortByPType | aiProcess_FindDegenerates |
                                     aiProcess_ValidateDataStructure;

// The material's diffuse colour, unless it is the one assimp makes up for a file without materials.
std::optional<Rgb> MaterialColor(const aiScene& scene, unsigned index) {
    // An index past the list or an empty slot means no material colour, and the caller then picks
    // its next fallback.
    if (index >= scene.mNumMaterials || scene.mMaterials[index] == nullptr) {
        return std::nullopt;
    }
    const aiMaterial& material = *scene.mMaterials[index];
    aiString name;
    if (material.Get(AI_MATKEY_NAME, name) == AI_SUCCESS &&
        std::string_view(name.C_Str()) == AI_DEFAULT_MATERIAL_NAME) {
        return std::nullopt;
    }
    aiColor4D diffuse;
    if (material.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) != AI_SUCCESS) {
        return std::nullopt;
    }
    return Rgb{diffuse.r, diffuse.g, diffuse.b};
}

// The channel clamped to 0..1, NaN as 0, so a colour from any file packs.
float Channel(float value) {
    // NaN is tested first because std::clamp would hand it back unchanged: both of its comparisons
    // are false for NaN.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// Serves positions and normals alike, since a rotation keeps a normal's length and its angle to
// the surface. With kZ, (0, 0, 1) becomes (0, 1, 0) and (0, 1, 0) becomes (0, 0, -1).
Direction Up(const aiVector3D& v, UpAxis up) {
    // Rotations (quarter or half turns about x or z) that take the model's up axis to +y: they keep
    // handedness, so windings stay as they are.
    switch (up) {
    case UpAxis::kY:
        break;
    case UpAxis::kMinusY:
        return {v.x, -v.y, -v.z};
    case UpAxis::kZ:
        return {v.x, v.z, -v.y};
    case UpAxis::kMinusZ:
        return {v.x, -v.z, v.y};
    case UpAxis::kX:
        return {-v.y, v.x, v.z};
    case UpAxis::kMinusX:
        return {v.y, -v.x, v.z};
    }
    return {v.x, v.y, v.z};
}

// assimp's own file access, noting each file it opens. It opens regular files only (a material library
// named "/" would otherwise be read as a folder), and deletes at the end every stream a reader forgot: some
// of assimp's readers leave one open when a file refers to another they cannot use. Readers delete streams
// directly as often as through Close, so each stream says itself when it goes.
class RecordingFiles : public Assimp::DefaultIOSystem {
public:
    // The read list is borrowed, not owned: it may be null, and otherwise must stay valid as long
    // as files are being opened.
    RecordingFiles(std::vector<std::string>* read, std::filesystem::path folder)
        : read_(read), folder_(std::move(folder)) {}
    // A copy would hold the same stream pointers and delete them a second time.
    RecordingFiles(const RecordingFiles&) = delete;
    RecordingFiles& operator=(const RecordingFiles&) = delete;
    ~RecordingFiles() override {
        while (!open_.empty()) {
            delete open_.back(); // its destructor takes it off the list
        }
    }

    // assimp's own Exists opens the file to see, which waits for ever on a FIFO: only a regular file in
    // the model's folder exists here.
    bool Exists(const char* file) const override { return Readable(file); }

    // Tests the path itself instead of relying on an earlier Exists call. A file is noted only
    // once it has really been opened, and one opened twice is listed twice.
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        if (!Readable(file)) {
            return nullptr;
        }
        Assimp::IOStream* stream = DefaultIOSystem::Open(file, mode);
        if (stream == nullptr) {
            return nullptr;
        }
        if (read_ != nullptr) {
            std::error_code error;
            // The path is normalised as text only, so "a/../b.mtl" is listed as b.mtl in the
            // working directory without links being followed. If no absolute path can be made, the
            // name is listed as assimp gave it.
            const auto absolute = std::filesystem::absolute(file, error);
            read_->push_back(error ? std::string(file) : absolute.lexically_normal().string());
        }
        // From here the Tracked object owns the stream, and assimp sees only the wrapper.
        open_.push_back(new Tracked(stream, open_));
        return open_.back();
    }

    // Deleting is enough: the Tracked destructor takes the stream off the list and deletes the
    // inner one, so Close and a direct delete end the same way.
    void Close(Assimp::IOStream* stream) override { delete stream; }

    // The first file the model referred to that it may not read, with the reason; empty when none.
    const std::string& Refused() const { return refused_; }

private:
    // A missing file inside the folder gives false without a refusal, so a reader may probe for
    // optional files. A path outside the folder is recorded as refused even if nothing exists
    // there, because the folder is tested first, and that fails the whole import.
    bool Readable(const char* file) const {
        std::error_code error;
        if (!Within(file, folder_)) {
            Refuse(file, "outside the model's folder");
            return false;
        }
        // status follows links, so a link is judged by its target. When the status cannot be read
        // for a reason other than a missing file, the type is not regular either, and the file is
        // refused.
        const auto status = std::filesystem::status(file, error);
        if (status.type() != std::filesystem::file_type::regular) {
            if (status.type() != std::filesystem::file_type::not_found) {
                Refuse(file, "not a regular file"); // a FIFO, a device, a folder
            }
            return false;
        }
        return true;
    }
    void Refuse(const char* file, const char* why) const {
        // Only the first refusal is kept, as later ones may merely follow from it.
        if (refused_.empty()) {
            refused_ = std::string("'") + file + "' (" + why + ")";
        }
    }

    // Forwards every call to the stream it owns and keeps the list of open streams true. The list
    // is RecordingFiles' own open_, held by reference, so no Tracked may outlive that object; its
    // destructor sees to this by deleting those still listed.
    class Tracked : public Assimp::IOStream {
    public:
        Tracked(Assimp::IOStream* inner, std::vector<Assimp::IOStream*>& list) : inner_(inner), list_(list) {}
        Tracked(const Tracked&) = delete;
        Tracked& operator=(const Tracked&) = delete;
        ~Tracked() override {
            // Searches the whole list, since streams may be closed in any order.
            list_.erase(std::remove(list_.begin(), list_.end(), this), list_.end());
            delete inner_;
        }
        size_t Read(void* buffer, size_t size, size_t count) override {
            return inner_->Read(buffer, size, count);
        }
        size_t Write(const void* buffer, size_t size, size_t count) override {
            return inner_->Write(buffer, size, count);
        }
        aiReturn Seek(size_t offset, aiOrigin origin) override { return inner_->Seek(offset, origin); }
        size_t Tell() const override { return inner_->Tell(); }
        size_t FileSize() const override { return inner_->FileSize(); }
        void Flush() override { inner_->Flush(); }

    private:
        Assimp::IOStream* inner_;
        std::vector<Assimp::IOStream*>& list_;
    };

    std::vector<std::string>* read_;
    std::filesystem::path folder_;
    // Mutable because Exists is const in assimp's interface and must still be able to record a
    // refusal.
    mutable std::string refused_;
    std::vector<Assimp::IOStream*> open_;
};

// What assimp's refusal means for a mesh file, in the tool's words, with the library's own text after it.
std::string Refusal(std::string_view library) {
    // The first entry found in the text wins, so order matters: "XML parse error" also contains
    // "parse error" and has to stand before it.
    static constexpr std::pair<std::string_view, std::string_view> kMeanings[] = {
        {"mNumMeshes is 0", "it holds no triangles (only points or lines, or nothing to draw)"},
        {"No meshes remaining", "it holds no triangles (only points or lines, or nothing to draw)"},
        {"contains no faces", "it holds no triangles (only points or lines, or nothing to draw)"},
        {"No suitable reader found", "not a model format the importer reads"},
        {"magic bytes are missing", "not a model format the importer reads, or not the one its name says"},
        {"Unexpected end of file", "the file is damaged: it ends too soon"},
        {"XML parse error", "the file is damaged: its XML does not parse"},
        {"parse error", "the file is damaged: it does not parse"},
    };
    for (const auto& [text, meaning] : kMeanings) {
        if (library.find(text) != std::string_view::npos) {
            return std::string(meaning) + " (assimp: " + std::string(library) + ")";
        }
    }
    return "the importer cannot read it (assimp: " + std::string(library) + ")";
}

} // namespace

// The two lists may already have entries when the import fails, since they are filled as the work
// goes on.
Result<mesh::Mesh> ImportModelInProcess(const std::string& path, const ImportOptions& options,
                                        std::vector<std::string>* read, std::vector<std::string>* notes) {
    if (Status readable = CheckInputFile(path); !readable) {
        return readable.Error();
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return Failure("cannot read the file: it is not a regular file"); // assimp seeks in what it reads
    }
    // If the size cannot be read, file_size gives the largest value of its type, so such a file is
    // refused here too.
    if (std::filesystem::file_size(path, error) > kMaxModelFileBytes) {
        return Failure("larger than " + std::to_string(kMaxModelFileBytes >> 20) + " MiB");
    }

    Assimp::Importer importer;
    // Made absolute first because a bare name such as "car.obj" has an empty parent path, which
    // would leave no folder to compare with. The plain pointer stays usable only while the
    // importer lives.
    auto* files = new RecordingFiles(read, std::filesystem::absolute(path, error).parent_path());
    importer.SetIOHandler(files); // the importer owns it
    // Tells the sorting step to drop the meshes made of points or lines.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Degenerate triangles are removed outright; by default assimp would turn them into lines or
    // points.
    importer.SetPropertyBool(AI_CONFIG_PP_FD_REMOVE, true);
    const aiScene* scene = importer.ReadFile(path, kPostProcessing);
    // Comes before the null test because a reader may carry on without the refused file and still
    // return a scene, or fail with a message that hides the real reason.
    if (!files->Refused().empty()) {
        return Failure("the model refers to a file it may not read: " + files->Refused());
    }
    if (scene == nullptr) {
        return Failure(Refusal(importer.GetErrorString()));
    }

    // The sums are 64-bit so that many 32-bit counts cannot wrap round. Faces without exactly
    // three indices add nothing, matching the test used when the indices are copied.
    std::uint64_t vertexCount = 0, indexCount = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& part = *scene->mMeshes[m];
        vertexCount += part.mNumVertices;
        for (unsigned f = 0; f < part.mNumFaces; ++f) {
            indexCount += part.mFaces[f].mNumIndices == 3 ? 3 : 0;
        }
    }
    if (indexCount == 0) {
        return Failure("it holds no triangle");
    }
    if (Status fits = CheckMeshSize(vertexCount, indexCount); !fits) {
        return Failure(fits.Error().message);
    }

    // Colours stay as floats until the end so that texture and light are multiplied in before
    // anything is rounded to 8 bits. The normal serves lighting only and does not reach the mesh.
    struct Point {
        Direction position, normal;
        Rgb color;
    };
    std::vector<Point> points;
    points.reserve(vertexCount);
    mesh::Mesh result;
    result.indices.reserve(indexCount);
    // Declared outside the loop so that one cache serves every mesh of the model.
    TextureCache textures;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::uint64_t trianglesBefore = indexCount / 3;
    bool refined = false;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& part = *scene->mMeshes[m];
        const std::optional<Rgb> material = MaterialColor(*scene, part.mMaterialIndex);
        std::optional<BaseColorTexture> texture;
        if (options.textures && part.mMaterialIndex < scene->mNumMaterials) {
            texture = FindBaseColorTexture(*scene, *scene->mMaterials[part.mMaterialIndex], folder, textures,
                                           read, notes);
            // The channel is compared with the array's size before it is used as an index into it.
            if (texture && (texture->channel >= AI_MAX_NUMBER_OF_TEXTURECOORDS ||
                            part.mTextureCoords[texture->channel] == nullptr)) {
                texture.reset(); // a texture the mesh has no coordinates for
            }
        }
        // Textured: texture x material colour x vertex colour; otherwise the vertex colour, else the
        // material's, else the one asked for.
        const Rgb fallback = material ? *material : texture ? Rgb{} : options.color.value_or(Rgb{});
        std::vector<DetailVertex> vertices;
        vertices.reserve(part.mNumVertices);
        for (unsigned v = 0; v < part.mNumVertices; ++v) {
            const Direction position = Up(part.mVertices[v], options.up);
            const Direction normal =
                part.mNormals != nullptr ? Up(part.mNormals[v], options.up) : Direction{};
            Rgb color = fallback;
            if (part.mColors[0] != nullptr) {
                const aiColor4D& c = part.mColors[0][v];
                // With a texture the vertex colour scales the fallback: red 0.5 on a material of
                // 0.8 gives 0.4, and the texel is multiplied in later. Without one it replaces the
                // fallback.
                color = texture ? Rgb{c.r * fallback.red, c.g * fallback.green, c.b * fallback.blue}
                                : Rgb{c.r, c.g, c.b};
            }
            // The zero coordinates of an untextured mesh are never sampled, as refining and
            // sampling both require a texture.
            const aiVector3D uv = texture ? part.mTextureCoords[texture->channel][v] : aiVector3D{};
            vertices.push_back({position.x, position.y, position.z, normal.x, normal.y, normal.z, color.red,
                                color.green, color.blue, uv.x, uv.y});
        }
        // Indices stay relative to this mesh's own vertices until refining is done, since Refine
        // works on these two lists alone.
        std::vector<std::uint32_t> local;
        local.reserve(static_cast<std::size_t>(part.mNumFaces) * 3);
        for (unsigned f = 0; f < part.mNumFaces; ++f) {
            const aiFace& face = part.mFaces[f];
            if (face.mNumIndices == 3) {
                local.insert(local.end(), face.mIndices, face.mIndices + 3);
            }
        }
        if (texture && options.textureDetail > 0) {
            // Within the mesh size the program loads (about two triangles a vertex): what the other meshes
            // leave of it.
            constexpr std::uint64_t kMostVertices =
                (kMaxMeshBytes - mesh::kCountsSize) / (mesh::kVertexSize + 6 * mesh::kIndexSize);
            // With a 256 MiB limit, 8 bytes of counts, 16-byte vertices and 4-byte indices, the
            // most is 268,435,448 / 40 = 6,710,886 vertices. The comparison keeps the unsigned
            // subtraction from wrapping when earlier meshes have used it all.
            const std::uint64_t budget = points.size() < kMostVertices ? kMostVertices - points.size() : 0;
            Refine(vertices, local, *texture->texture, options.textureDetail, budget);
            refined = true;
        }
        // Taken before this mesh's points are added: after 100 earlier points, its local index 2
        // becomes 102.
        const auto base = static_cast<std::uint32_t>(points.size());
        for (const DetailVertex& v : vertices) {
            Rgb color{v.red, v.green, v.blue};
            if (texture) {
                // Sampling comes after refining so that each vertex Refine added gets a texel of
                // its own.
                const Rgb texel = Sample(*texture->texture, v.u, v.v, texture->wrapU, texture->wrapV);
                color = {color.red * texel.red, color.green * texel.green, color.blue * texel.blue};
            }
            points.push_back({{v.x, v.y, v.z}, {v.nx, v.ny, v.nz}, color});
        }
        for (const std::uint32_t index : local) {
            result.indices.push_back(base + index);
        }
    }
    // The counts are totals for the whole model, including meshes that were not refined.
    if (refined && notes != nullptr) {
        notes->push_back("texture detail " + std::to_string(options.textureDetail) + ": " +
                         std::to_string(vertexCount) + " vertices, " + std::to_string(trianglesBefore) +
                         " triangles -> " + std::to_string(points.size()) + " vertices, " +
                         std::to_string(result.indices.size() / 3) + " triangles");
    }
    // The size is tested again because refining may have added vertices and triangles since the
    // first test.
    if (Status fits = CheckMeshSize(points.size(), result.indices.size()); !fits) {
        return Failure(fits.Error().message);
    }

    if (options.fit) {
        constexpr float kHuge = std::numeric_limits<float>::max();
        // The bounds start inside out, so the first point sets both corners.
        Direction low{kHuge, kHuge, kHuge}, high{-kHuge, -kHuge, -kHuge};
        for (const Point& p : points) {
            low = {std::min(low.x, p.position.x), std::min(low.y, p.position.y),
                   std::min(low.z, p.position.z)};
            high = {std::max(high.x, p.position.x), std::max(high.y, p.position.y),
                    std::max(high.z, p.position.z)};
        }
        const float extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
        // A model of 4 x 2 x 1 with fit 2 gets scale 0.5 and becomes 2 x 1 x 0.5. If all points
        // coincide the extent is 0, and scale 1 avoids the division.
        const float scale = extent > 0.0f ? *options.fit / extent : 1.0f;
        const Direction centre{(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
        for (Point& p : points) {
            // Centring comes before scaling because the centre was measured in unscaled units.
            // Normals need no change under a uniform scale.
            p.position = {(p.position.x - centre.x) * scale, (p.position.y - centre.y) * scale,
                          (p.position.z - centre.z) * scale};
        }
    }

    result.vertices.reserve(points.size());
    // Vertices are written in the order of the points, which is what the indices already count on.
    for (const Point& p : points) {
        const Rgb color = options.lit ? Lit(p.color, p.normal, options.lighting) : p.color;
        result.vertices.push_back(
            {p.position.x, p.position.y, p.position.z,
             mesh::ColorFromFloats(Channel(color.red), Channel(color.green), Channel(color.blue))});
    }
    // Each earlier exit returns a failure, so a mesh that reaches the caller has passed this
    // check.
    if (Status checked = mesh::CheckMesh(result); !checked) {
        return Failure(checked.Error().message);
    }
    return result;
}

} // namespace vorask::asset
