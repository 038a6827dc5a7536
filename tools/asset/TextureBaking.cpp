/*
 * Finds the image behind a material's base colour and splits a mesh's triangles until their edges
 * are short enough, in texels, for vertex colours to carry that image. FindBaseColorTexture asks
 * the material for a texture name, goes through the caller's cache, and on a miss has LoadTexture
 * get the pixels from the scene or from a file in the model's folder. Failures are cached as well
 * as successes, and the result points into the cache, so the cache must outlive it. Refine works
 * apart from this on plain vertex and index lists, using only the texture's width and height.
 */
#include "tools/asset/TextureBaking.h"

#include "tools/asset/MeshLimits.h"
#include "tools/asset/ModelFolder.h"
#include "tools/asset/ToolFiles.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

namespace vorask::asset {

namespace {

Wrap WrapOf(aiTextureMapMode mode) {
    switch (mode) {
    case aiTextureMapMode_Clamp:
    case aiTextureMapMode_Decal: // nothing outside 0..1: its edge is the nearest colour there is
        return Wrap::kClamp;
    case aiTextureMapMode_Mirror:
        return Wrap::kMirror;
    // Plain wrapping and any mode not named above repeat.
    default:
        return Wrap::kRepeat;
    }
}

// The texture a material names: an embedded one ("*0", or a name the file embeds), else a file, looked for
// as named relative to the model's folder and then by its file name alone beside the model (files made on
// another machine often name a path there).
Result<Texture> LoadTexture(const aiScene& scene, const std::string& name,
                            const std::filesystem::path& folder, std::vector<std::string>* read) {
    if (const aiTexture* embedded = scene.GetEmbeddedTexture(name.c_str())) {
        // These bytes go through the full decoder, which applies its own size limits; only raw
        // texels need the checks below.
        if (embedded->mHeight == 0) { // compressed: mWidth bytes of an image file
            return DecodeTexture({reinterpret_cast<const std::uint8_t*>(embedded->pcData), embedded->mWidth});
        }
        // The product is taken in 64 bits so that two large unsigned sides cannot wrap round to a
        // small count. 16384 x 4096 is exactly 64 Mi pixels and passes; 16384 x 16384 has both
        // sides in range but too many pixels. Sides within the limit also fit the int casts below.
        if (static_cast<std::uint64_t>(embedded->mWidth) * embedded->mHeight > kMaxTexturePixels ||
            embedded->mWidth > static_cast<unsigned>(kMaxTextureSide) ||
            embedded->mHeight > static_cast<unsigned>(kMaxTextureSide)) {
            return Failure("the embedded image is too large");
        }
        return TextureFromBgra(reinterpret_cast<const std::uint8_t*>(embedded->pcData),
                               static_cast<int>(embedded->mWidth), static_cast<int>(embedded->mHeight));
    }
    std::string written = name;
    // Backslashes are no separators on POSIX, so without this filename() below would return the
    // whole of "C:\art\wood.png" instead of "wood.png".
    std::replace(written.begin(), written.end(), '\\', '/');
    if (written.starts_with("file://")) {
        written.erase(0, 7);
    }
    std::error_code error;
    // Only a file in the model's folder or below is read, never one a path leads out to.
    std::filesystem::path file = folder / written;
    // Joining an absolute path to the folder drops the folder, so "/art/wood.png" leads outside.
    // The answer is kept because file is reassigned below, and the message should tell why the
    // path as written was refused.
    const bool outside = !Within(file, folder);
    if (outside || !std::filesystem::is_regular_file(file, error)) {
        file = folder / std::filesystem::path(written).filename();
    }
    // The fallback is a new path and needs both checks again: a name ending in ".." has ".." as
    // its file name too.
    if (!Within(file, folder) || !std::filesystem::is_regular_file(file, error)) {
        return Failure(outside ? "it is outside the model's folder" : "no such file beside the model");
    }
    if (std::filesystem::file_size(file, error) > kMaxModelFileBytes) {
        return Failure("larger than " + std::to_string(kMaxModelFileBytes >> 20) + " MiB");
    }
    const auto bytes = ReadInput(file.string());
    if (!bytes) {
        return bytes.Error();
    }
    if (read != nullptr) {
        // Recorded before decoding, so a file that was read but is no valid image is listed as
        // well. The path is made absolute and normal, so "a/../wood.png" and "wood.png" give one
        // string. Embedded textures add nothing here.
        read->push_back(std::filesystem::absolute(file, error).lexically_normal().string());
    }
    return DecodeTexture(*bytes);
}

} // namespace

std::optional<BaseColorTexture> FindBaseColorTexture(const aiScene& scene, const aiMaterial& material,
                                                     const std::filesystem::path& modelFolder,
                                                     TextureCache& cache, std::vector<std::string>* read,
                                                     std::vector<std::string>* notes) {
    // The diffuse slot is asked first, base colour only when diffuse names no texture. Once a name
    // is found the search ends with it, even if its image fails to load.
    for (const aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR}) {
        if (material.GetTextureCount(type) == 0) {
            continue;
        }
        aiString name;
        // Channel 0 and repeating are what stays in force when the material sets no UV channel or
        // wrap mode.
        unsigned channel = 0;
        std::array<aiTextureMapMode, 3> modes{aiTextureMapMode_Wrap, aiTextureMapMode_Wrap,
                                              aiTextureMapMode_Wrap};
        if (material.GetTexture(type, 0, &name, nullptr, &channel, nullptr, nullptr, modes.data()) !=
            AI_SUCCESS) {
            continue;
        }
        const std::string key = name.C_Str();
        // The key is the name alone, and "*0" is a different image in each model, so a cache must
        // serve just one scene and folder.
        auto found = cache.find(key);
        if (found == cache.end()) {
            auto loaded = LoadTexture(scene, key, modelFolder, read);
            if (!loaded && notes != nullptr) {
                notes->push_back("warning: the texture '" + key + "' cannot be used (" +
                                 loaded.Error().message + "); the material colour is used instead");
            }
            // A failed load is stored as an empty entry, so later materials with the same name
            // neither retry it nor repeat the warning.
            found =
                cache.emplace(key, loaded ? std::optional<Texture>(std::move(*loaded)) : std::nullopt).first;
        }
        if (!found->second) {
            return std::nullopt;
        }
        // Map entries do not move when others are inserted, so this pointer stays valid while the
        // cache grows. The third wrap mode is for a third coordinate, which a flat image does not
        // have.
        return BaseColorTexture{&*found->second, WrapOf(modes[0]), WrapOf(modes[1]), channel};
    }
    return std::nullopt;
}

// Works in whole passes: mark the long edges, make their midpoints, then rebuild the index list.
// The index count must be a multiple of three. With detail 4 and a 64 texel wide image, an edge
// spanning 0.25 in u is 16 texels long and goes to 8, then 4, where it stops because only longer
// edges are split.
void Refine(std::vector<DetailVertex>& vertices, std::vector<std::uint32_t>& indices, const Texture& texture,
            unsigned detail, std::uint64_t vertexBudget) {
    if (detail == 0) {
        return;
    }
    const double limit = detail;
    const auto texels = [&](std::uint32_t a, std::uint32_t b) {
        const double du = (vertices[a].u - vertices[b].u) * static_cast<double>(texture.width);
        const double dv = (vertices[a].v - vertices[b].v) * static_cast<double>(texture.height);
        return std::sqrt(du * du + dv * dv);
    };
    // Each pass halves every edge that is too long, so a few dozen passes reach any detail a texture of at
    // most kMaxTextureSide texels allows; the budget ends the splitting earlier on huge coordinates.
    for (int pass = 0; pass < 64; ++pass) {
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> middles;
        // The smaller index comes first, so two triangles that run along an edge in opposite
        // directions find the same midpoint.
        const auto edge = [](std::uint32_t a, std::uint32_t b) {
            return std::pair{std::min(a, b), std::max(a, b)};
        };
        for (std::size_t t = 0; t < indices.size(); t += 3) {
            for (int e = 0; e < 3; ++e) {
                const std::uint32_t a = indices[t + e], b = indices[t + (e + 1) % 3];
                if (texels(a, b) > limit) {
                    // The 0 is a placeholder; the midpoint's index is filled in once the whole set
                    // is known.
                    middles.emplace(edge(a, b), 0);
                }
            }
        }
        // Tested before anything is changed: a pass that would exceed the budget is dropped whole,
        // so no edge is left split on one side only.
        if (middles.empty() || vertices.size() + middles.size() > vertexBudget) {
            return;
        }
        for (auto& [ends, middle] : middles) {
            const DetailVertex& a = vertices[ends.first];
            const DetailVertex& b = vertices[ends.second];
            // The midpoint is complete before push_back, which may reallocate the vector and leave
            // a and b dangling. Normals are only summed here, since scaling to unit length makes
            // halving them pointless.
            DetailVertex m{
                (a.x + b.x) / 2,       (a.y + b.y) / 2, (a.z + b.z) / 2,     a.nx + b.nx,
                a.ny + b.ny,           a.nz + b.nz,     (a.red + b.red) / 2, (a.green + b.green) / 2,
                (a.blue + b.blue) / 2, (a.u + b.u) / 2, (a.v + b.v) / 2};
            const float length = std::sqrt(m.nx * m.nx + m.ny * m.ny + m.nz * m.nz);
            // Opposite normals sum to zero and are left so, as dividing would give NaN.
            if (length > 0.0f) {
                m.nx /= length;
                m.ny /= length;
                m.nz /= length;
            }
            middle = static_cast<std::uint32_t>(vertices.size());
            vertices.push_back(m);
        }
        std::vector<std::uint32_t> split;
        // A starting guess only: a triangle yields one more than its split edges, so up to four.
        split.reserve(indices.size() * 2);
        const auto add = [&split](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
            split.insert(split.end(), {a, b, c});
        };
        for (std::size_t t = 0; t < indices.size(); t += 3) {
            std::array<std::uint32_t, 3> v{indices[t], indices[t + 1], indices[t + 2]};
            std::array<std::optional<std::uint32_t>, 3> m; // m[e]: the middle of the edge from v[e] to v[e+1]
            int marked = 0;
            for (int e = 0; e < 3; ++e) {
                if (auto found = middles.find(edge(v[e], v[(e + 1) % 3])); found != middles.end()) {
                    m[e] = found->second;
                    ++marked;
                }
            }
            // Turned so that the split edges come first: one split edge is v0-v1; two are v0-v1 and v1-v2.
            for (int turn = 0; turn < 3 && marked > 0 && marked < 3 && !(m[0] && (marked == 1 || m[1]));
                 ++turn) {
                // Corners and midpoints turn together, which keeps each m[e] on its edge and keeps
                // the winding. With edges 1 and 2 split, one turn makes them 0 and 1; with edges 0
                // and 2 split it takes two turns.
                std::rotate(v.begin(), v.begin() + 1, v.end());
                std::rotate(m.begin(), m.begin() + 1, m.end());
            }
            switch (marked) {
            case 0:
                add(v[0], v[1], v[2]);
                break;
            case 1:
                // The line from the midpoint to the opposite corner makes two triangles.
                add(v[0], *m[0], v[2]);
                add(*m[0], v[1], v[2]);
                break;
            case 2:
                // The corner at v1 is cut off, and the remaining quad v0, m0, m1, v2 is divided
                // along v0-m1.
                add(*m[0], v[1], *m[1]);
                add(v[0], *m[0], *m[1]);
                add(v[0], *m[1], v[2]);
                break;
            default:
                // Three corner triangles and the one in the centre, all wound like the original.
                add(v[0], *m[0], *m[2]);
                add(*m[0], v[1], *m[1]);
                add(*m[2], *m[1], v[2]);
                add(*m[0], *m[1], *m[2]);
                break;
            }
        }
        // Swapped in only after every triangle is rebuilt; the next pass measures the new inner
        // edges too.
        indices = std::move(split);
    }
}

} // namespace vorask::asset
