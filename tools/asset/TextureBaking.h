// What baking a model's base-colour texture into its vertex colours needs besides the image itself: the
// texture a material names (embedded in the model, or a file beside it) with its wrap modes and UV channel,
// and the splitting of triangles that span more texels than the detail asked for.
//
// Contract: FindBaseColorTexture decodes each texture once per cache; a texture that is missing or cannot
// be decoded gives one "warning: " note naming it and nothing, so the material colour is used. Refine
// splits every edge longer than detail texels at its middle, on both triangles that share it (no cracks),
// until none is longer, keeping the winding; it stops adding vertices before their total would pass
// vertexBudget.
#pragma once

#include "tools/asset/Texture.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct aiScene;
struct aiMaterial;

namespace vorask::asset {

struct BaseColorTexture {
    const Texture* texture; // owned by the cache
    Wrap wrapU, wrapV;
    unsigned channel; // the mesh's texture coordinate set
};

// Decoded textures by name, and the names that could not be read.
using TextureCache = std::map<std::string, std::optional<Texture>>;

std::optional<BaseColorTexture> FindBaseColorTexture(const aiScene& scene, const aiMaterial& material,
                                                     const std::filesystem::path& modelFolder,
                                                     TextureCache& cache, std::vector<std::string>* read,
                                                     std::vector<std::string>* notes);

struct DetailVertex {
    float x, y, z;
    float nx, ny, nz;
    float red, green, blue;
    float u, v;
};

void Refine(std::vector<DetailVertex>& vertices, std::vector<std::uint32_t>& indices, const Texture& texture,
            unsigned detail, std::uint64_t vertexBudget);

} // namespace vorask::asset
