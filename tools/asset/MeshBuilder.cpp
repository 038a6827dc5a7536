#include "tools/asset/MeshBuilder.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

namespace vorask::asset {

namespace {

constexpr float kPi = 3.14159265358979f;

// What the builder makes stays well inside the largest asset the program reads (256 MiB): a sphere of detail
// 500 is 501 x 1001 vertices and 6 x 500 x 1000 indices (20 MB), a floor of 500 x 500 tiles 1,000,000
// vertices and 1,500,000 indices (22 MB).
constexpr int kMaxDetail = 500;
constexpr int kMaxTiles = 500;
constexpr float kMaxExtent = 1e6f;

struct Vec {
    float x, y, z;
};

Vec Sub(const Vec& a, const Vec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec Position(const mesh::Vertex& vertex) {
    return {vertex.x, vertex.y, vertex.z};
}

// Appends triangle (a, b, c) turned so that its corners run counter-clockwise seen from the side that
// outward points to; degenerate triangles are left out.
void AddTriangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vec& outward) {
    const Vec pa = Position(mesh.vertices[a]);
    const Vec normal = Cross(Sub(Position(mesh.vertices[b]), pa), Sub(Position(mesh.vertices[c]), pa));
    const float facing = Dot(normal, outward);
    if (Dot(normal, normal) < 1e-12f || facing == 0.0f) {
        return;
    }
    if (facing < 0) {
        std::swap(b, c);
    }
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// Key-value words of a description line; numbers follow their key.
class Words {
public:
    explicit Words(std::string_view text) {
        std::istringstream stream{std::string(text)};
        for (std::string word; stream >> word;) {
            words_.push_back(word);
        }
    }
    bool Empty() const { return words_.empty(); }
    const std::string& Kind() const { return words_.front(); }

    // The n numbers after key, or defaults when the key is absent.
    std::vector<float> Numbers(std::string_view key, std::size_t count, std::vector<float> defaults,
                               std::string& error) const {
        for (std::size_t i = 1; i < words_.size(); ++i) {
            if (words_[i] != key) {
                continue;
            }
            std::vector<float> values;
            for (std::size_t j = i + 1; j < words_.size() && values.size() < count; ++j) {
                float value = 0;
                const auto result =
                    std::from_chars(words_[j].data(), words_[j].data() + words_[j].size(), value);
                if (result.ec != std::errc() || result.ptr != words_[j].data() + words_[j].size()) {
                    break;
                }
                values.push_back(value);
            }
            if (values.size() < count && !(count == 6 && values.size() == 3)) {
                error = "'" + std::string(key) + "' needs " + std::to_string(count) + " numbers";
            }
            return values;
        }
        return defaults;
    }

    // The word at a position, or an empty one.
    std::string At(std::size_t position) const {
        return position < words_.size() ? words_[position] : std::string();
    }

private:
    std::vector<std::string> words_;
};

Result<Mesh> ImportObj(const std::string& path, const Rgb& tint) {
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    const std::string directory = path.substr(0, path.find_last_of('/') + 1);
    if (!tinyobj::LoadObj(&attributes, &shapes, &materials, &warning, &error, path.c_str(), directory.c_str(),
                          true)) {
        return Failure("cannot read OBJ file " + path + ": " + (error.empty() ? warning : error));
    }
    Mesh mesh;
    const std::size_t count = attributes.vertices.size() / 3;
    const bool colored = attributes.colors.size() == attributes.vertices.size();
    for (std::size_t i = 0; i < count; ++i) {
        Rgb color = tint;
        if (colored) {
            color.red *= attributes.colors[3 * i];
            color.green *= attributes.colors[3 * i + 1];
            color.blue *= attributes.colors[3 * i + 2];
        }
        mesh.vertices.push_back({attributes.vertices[3 * i], attributes.vertices[3 * i + 1],
                                 attributes.vertices[3 * i + 2],
                                 mesh::ColorFromFloats(color.red, color.green, color.blue)});
    }
    // OBJ lists faces counter-clockwise seen from outside already; they are kept as they are.
    for (const tinyobj::shape_t& shape : shapes) {
        for (const tinyobj::index_t& index : shape.mesh.indices) {
            if (index.vertex_index < 0 || static_cast<std::size_t>(index.vertex_index) >= count) {
                return Failure("OBJ file " + path + " refers to vertex " +
                               std::to_string(index.vertex_index + 1) + " of " + std::to_string(count));
            }
            mesh.indices.push_back(static_cast<std::uint32_t>(index.vertex_index));
        }
    }
    if (Status checked = mesh::CheckMesh(mesh); !checked) {
        return Failure("OBJ file " + path + ": " + checked.Error().message);
    }
    return mesh;
}

} // namespace

Rgb LitColor(const Rgb& base, float normalX, float normalY, float normalZ) {
    const Vec light{-0.35f, 0.55f, 0.76f}; // towards the light, about unit length
    const float length = std::sqrt(Dot(light, light));
    const float diffuse =
        std::max(0.0f, (normalX * light.x + normalY * light.y + normalZ * light.z) / length);
    const float intensity = 0.22f + 0.78f * diffuse;
    return {base.red * intensity, base.green * intensity, base.blue * intensity};
}

Mesh BuildSphere(float radius, int detail, const Rgb& color) {
    Mesh mesh;
    const int rings = std::max(detail, 3);
    const int segments = 2 * rings;
    for (int ring = 0; ring <= rings; ++ring) {
        const float theta = kPi * static_cast<float>(ring) / static_cast<float>(rings);
        for (int segment = 0; segment <= segments; ++segment) {
            const float phi = 2.0f * kPi * static_cast<float>(segment) / static_cast<float>(segments);
            const Vec normal{std::sin(theta) * std::cos(phi), std::cos(theta),
                             std::sin(theta) * std::sin(phi)};
            const Rgb lit = LitColor(color, normal.x, normal.y, normal.z);
            mesh.vertices.push_back({radius * normal.x, radius * normal.y, radius * normal.z,
                                     mesh::ColorFromFloats(lit.red, lit.green, lit.blue)});
        }
    }
    const auto at = [&](int ring, int segment) {
        return static_cast<std::uint32_t>(ring * (segments + 1) + segment);
    };
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            const std::uint32_t a = at(ring, segment), b = at(ring + 1, segment);
            const std::uint32_t c = at(ring + 1, segment + 1), d = at(ring, segment + 1);
            // The sphere is centred on the origin, so a face's centre points outwards.
            const auto centre = [&](std::uint32_t p, std::uint32_t q, std::uint32_t r) {
                const Vec pp = Position(mesh.vertices[p]), pq = Position(mesh.vertices[q]),
                          pr = Position(mesh.vertices[r]);
                return Vec{pp.x + pq.x + pr.x, pp.y + pq.y + pr.y, pp.z + pq.z + pr.z};
            };
            AddTriangle(mesh, a, b, c, centre(a, b, c));
            AddTriangle(mesh, a, c, d, centre(a, c, d));
        }
    }
    return mesh;
}

Mesh BuildFloor(float size, int tiles, const Rgb& color, const Rgb& secondColor) {
    Mesh mesh;
    tiles = std::max(tiles, 1);
    const float step = size / static_cast<float>(tiles);
    const float start = -size * 0.5f;
    const Vec up{0, 1, 0};
    for (int row = 0; row < tiles; ++row) {
        for (int column = 0; column < tiles; ++column) {
            // Each tile has corners of its own, so neighbouring tiles keep their own colours.
            const Rgb& tint = (row + column) % 2 == 0 ? color : secondColor;
            const std::uint32_t packed = mesh::ColorFromFloats(tint.red, tint.green, tint.blue);
            const float x0 = start + step * static_cast<float>(column), x1 = x0 + step;
            const float z0 = start + step * static_cast<float>(row), z1 = z0 + step;
            const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
            mesh.vertices.push_back({x0, 0, z0, packed});
            mesh.vertices.push_back({x1, 0, z0, packed});
            mesh.vertices.push_back({x1, 0, z1, packed});
            mesh.vertices.push_back({x0, 0, z1, packed});
            AddTriangle(mesh, base, base + 1, base + 2, up);
            AddTriangle(mesh, base, base + 2, base + 3, up);
        }
    }
    return mesh;
}

Result<Mesh> BuildMesh(std::string_view description, const std::string& baseDirectory) {
    std::string text;
    for (std::size_t start = 0; start < description.size();) {
        const std::size_t end = std::min(description.find('\n', start), description.size());
        std::string_view line = description.substr(start, end - start);
        line = line.substr(0, line.find('#'));
        text += std::string(line) + " ";
        start = end + 1;
    }
    const Words words(text);
    if (words.Empty()) {
        return Failure("the description is empty: it starts with sphere, floor or obj");
    }
    std::string error;
    const auto color = [&](std::size_t count) {
        return words.Numbers("color", count, {1, 1, 1, 1, 1, 1}, error);
    };
    if (words.Kind() == "sphere") {
        const auto radius = words.Numbers("radius", 1, {1}, error);
        const auto detail = words.Numbers("detail", 1, {16}, error);
        const auto rgb = color(3);
        if (!error.empty()) {
            return Failure(error);
        }
        // Written so that a NaN, which compares false with everything, fails each test.
        if (!(radius[0] > 0 && radius[0] <= kMaxExtent) || !(detail[0] >= 3 && detail[0] <= kMaxDetail)) {
            return Failure("a sphere needs a radius above 0 and up to 10^6 and a detail from 3 to " +
                           std::to_string(kMaxDetail));
        }
        return BuildSphere(radius[0], static_cast<int>(detail[0]), {rgb[0], rgb[1], rgb[2]});
    }
    if (words.Kind() == "floor") {
        const auto size = words.Numbers("size", 1, {20}, error);
        const auto tiles = words.Numbers("tiles", 1, {1}, error);
        const auto rgb = color(6);
        if (!error.empty()) {
            return Failure(error);
        }
        if (!(size[0] > 0 && size[0] <= kMaxExtent) || !(tiles[0] >= 1 && tiles[0] <= kMaxTiles)) {
            return Failure("a floor needs a size above 0 and up to 10^6 and from 1 to " +
                           std::to_string(kMaxTiles) + " tiles a side");
        }
        const Rgb first{rgb[0], rgb[1], rgb[2]};
        const Rgb second = rgb.size() >= 6 ? Rgb{rgb[3], rgb[4], rgb[5]} : first;
        return BuildFloor(size[0], static_cast<int>(tiles[0]), first, second);
    }
    if (words.Kind() == "obj") {
        const std::vector<float> rgb = color(3);
        if (!error.empty()) {
            return Failure(error);
        }
        const std::string name = words.At(1); // the file name follows "obj"
        if (name.empty() || name == "color") {
            return Failure("obj needs the OBJ file's name");
        }
        const std::string path = name.front() == '/' ? name : baseDirectory + "/" + name;
        return ImportObj(path, {rgb[0], rgb[1], rgb[2]});
    }
    return Failure("unknown mesh kind '" + words.Kind() + "': sphere, floor or obj");
}

} // namespace vorask::asset
