// The readable description of a mesh: one line of words ("#" starts a comment), a kind then its settings,
// each setting at most once and in any order:
//   sphere [radius R] [detail N] [color R G B]
//   floor [size S] [tiles N] [color R G B [R2 G2 B2]]
//   model FILE [color R G B] [fit SIZE] [up y|z] [light X Y Z] [ambient A] [unlit]
// ("obj FILE ..." is the same as "model FILE ..."). Colours and ambient run from 0 to 1; a radius, size or
// fit lies above 0 and up to 10^6; detail (3 to 500) and tiles (1 to 500) are whole numbers.
//
// Contract: every word is known or refused with its line and column and what was expected there; a
// second description line is refused at its first word.
#pragma once

#include "formats/Result.h"
#include "tools/asset/DescriptionText.h"
#include "tools/asset/Lighting.h"
#include "tools/asset/ModelImporter.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorask::asset {

// The procedural meshes' limits keep them well inside the largest asset the program reads (256 MiB): a
// sphere of detail 500 is 501 x 1001 vertices and 6 x 500 x 1000 indices (20 MB), a floor of 500 x 500
// tiles 1,000,000 vertices and 1,500,000 indices (22 MB).
inline constexpr int kMaxDetail = 500;
inline constexpr int kMaxTiles = 500;
inline constexpr float kMaxExtent = 1e6f;

struct MeshDescription {
    enum class Kind { kSphere, kFloor, kModel };
    Kind kind = Kind::kSphere;
    float radius = 1.0f;
    int detail = 16;
    float size = 20.0f;
    int tiles = 1;
    Rgb color;
    std::optional<Rgb> secondColor;
    std::string model;    // the model file as written
    Location modelWhere;  // where it is written
    ImportOptions import; // the model's colour, fitting and light
};

Result<MeshDescription> ParseMeshDescription(std::string_view text);

// A kind and its settings as words, from a description line or a command line.
Result<MeshDescription> ParseMeshWords(std::span<const DescriptionWord> words);

} // namespace vorask::asset
