/*
 * Prints a report on a file, choosing the parser by the path's ending alone; any name that is not
 * a mesh, effect or icon is read as a shader. Each inspector parses the bytes, prints a summary
 * and returns 0, or prints the reason and returns 1. Mesh and effect failures arrive as a
 * Diagnostic and go through Malformed, while the icon and shader calls give their reason as a
 * string.
 */
#include "tools/asset/Inspect.h"

#include "formats/effect/EffectFile.h"
#include "formats/icon/IconFile.h"
#include "formats/mesh/MeshFile.h"
#include "formats/shader/ConstantTable.h"
#include "formats/shader/Decoder.h"

#include <cstring>

namespace vorask::asset {

namespace {

int Malformed(std::FILE* out, const std::string& path, const Diagnostic& problem) {
    std::fprintf(out, "%s: malformed: %s\n", path.c_str(), problem.Text().c_str());
    return 1;
}

int InspectMesh(const std::string& path, const Bytes& bytes, std::FILE* out) {
    const auto view = mesh::ParseMeshFile(bytes);
    if (!view) {
        return Malformed(out, path, view.Error());
    }
    std::fprintf(out, "%s: mesh, %u vertices, %u indices (%u triangles)", path.c_str(), view->vertexCount,
                 view->indexCount, view->indexCount / 3);
    // Extra bytes are reported but leave the verdict alone.
    if (view->trailingBytes != 0) {
        std::fprintf(out, ", %zu bytes after the indices (ignored)", view->trailingBytes);
    }
    std::fprintf(out, "\n");
    // Checked after the summary, whose triangle count rounds down: 8 indices are shown as 2
    // triangles and then refused.
    if (view->indexCount % 3 != 0) {
        std::fprintf(out, "%s: malformed: %u indices: not a whole number of triangles\n", path.c_str(),
                     view->indexCount);
        return 1;
    }
    return 0;
}

int InspectEffect(const std::string& path, const Bytes& bytes, std::FILE* out) {
    const auto view = effect::ParseEffectFile(bytes);
    if (!view) {
        return Malformed(out, path, view.Error());
    }
    // The length is passed with each name, so the output does not depend on a zero byte following
    // it.
    std::fprintf(out, "%s: effect, vertex shader \"%.*s\", fragment shader \"%.*s\", flags %s\n",
                 path.c_str(), static_cast<int>(view->vertexShader.size()), view->vertexShader.data(),
                 static_cast<int>(view->fragmentShader.size()), view->fragmentShader.data(),
                 effect::FlagNames(view->flags).c_str());
    // The parser lets an empty name through, so it is turned down here, after the summary has
    // shown which name it is.
    if (view->vertexShader.empty() || view->fragmentShader.empty()) {
        std::fprintf(out, "%s: malformed: a shader name is empty\n", path.c_str());
        return 1;
    }
    return 0;
}

int InspectIcon(const std::string& path, const Bytes& bytes, std::FILE* out) {
    // Filled in by ReadIconDirectory and read only when no directory comes back.
    std::string error;
    const auto directory = icon::ReadIconDirectory(bytes, error);
    if (!directory) {
        std::fprintf(out, "%s: malformed: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::fprintf(out, "%s: icon, %zu images\n", path.c_str(), directory->entries.size());
    for (const auto& entry : directory->entries) {
        std::fprintf(out, "  %dx%d, %d bits per pixel, %s, %u bytes\n", entry.width, entry.height,
                     entry.bitCount, entry.png ? "PNG" : "DIB", entry.size);
    }
    return 0;
}

int InspectShader(const std::string& path, const Bytes& bytes, std::FILE* out) {
    // An empty file needs its own test, since 0 is a multiple of 4.
    if (bytes.size() % 4 != 0 || bytes.empty()) {
        std::fprintf(out, "%s: not a shader: %zu bytes is not a whole number of 4-byte tokens\n",
                     path.c_str(), bytes.size());
        return 1;
    }
    std::vector<shader::Token> words(bytes.size() / 4);
    // A copy gives the tokens proper alignment, which the byte buffer does not promise; each word
    // takes the host's byte order.
    std::memcpy(words.data(), bytes.data(), bytes.size());
    const auto decoded = shader::Decode(words);
    if (!decoded.shader) {
        std::fprintf(out, "%s: not a shader this program reads: %s\n", path.c_str(), decoded.error.c_str());
        return 1;
    }
    std::size_t instructions = 0, comments = 0;
    // The conditional picks which counter to raise; an element without an instruction counts as a
    // comment block.
    for (const auto& element : decoded.shader->elements) {
        (element.instruction ? instructions : comments) += 1;
    }
    std::fprintf(out, "%s: %s shader, %zu instructions, %zu comment blocks, %zu of %zu words used\n",
                 path.c_str(), shader::TargetName(decoded.shader->version).c_str(), instructions, comments,
                 decoded.wordsUsed, words.size());
    std::string error;
    const auto table = shader::FindConstantTable(*decoded.shader, error);
    // Having no readable constant table is reported but is not a failure, because the shader
    // itself has already been decoded.
    if (!table) {
        std::fprintf(out, "  constant table: %s\n", error.c_str());
        return 0;
    }
    static constexpr const char* kSets[] = {"bool", "int4", "float4", "sampler"};
    static constexpr const char* kClasses[] = {"scalar",         "vector", "matrix_rows",
                                               "matrix_columns", "object", "struct"};
    std::fprintf(out, "  constant table by \"%s\" for %s, %zu constants:\n", table->creator.c_str(),
                 table->target.c_str(), table->constants.size());
    for (const auto& constant : table->constants) {
        // The register range includes both ends: index 4 with a count of 4 prints as 4..7 (4). A
        // parameter class of 6 or more has no entry in kClasses and prints as "unknown class".
        std::fprintf(out, "    %s: %s registers %u..%u (%u), %s, type %u, %ux%u\n", constant.name.c_str(),
                     kSets[constant.registerSet], constant.registerIndex,
                     constant.registerIndex + constant.registerCount - 1, constant.registerCount,
                     constant.parameterClass < 6 ? kClasses[constant.parameterClass] : "unknown class",
                     constant.parameterType, constant.rows, constant.columns);
    }
    return 0;
}

} // namespace

// The bytes play no part in the choice, so a mesh named "a.bin" is handed to InspectShader. No two
// of the endings can match the same path, so the order of the tests does not matter.
int Inspect(const std::string& path, const Bytes& bytes, std::FILE* out) {
    if (path.ends_with(".mesh.binary")) {
        return InspectMesh(path, bytes, out);
    }
    if (path.ends_with(".effect.binary")) {
        return InspectEffect(path, bytes, out);
    }
    if (path.ends_with(".ico")) {
        return InspectIcon(path, bytes, out);
    }
    return InspectShader(path, bytes, out);
}

} // namespace vorask::asset
