/*
 * Prints what a file holds and returns 0 or 1 as the verdict. Inspect asks Recognise for the kind
 * and hands the bytes to the matching inspector, turning to the path's ending only when no kind
 * fits. Each inspector parses first, prints a summary, then any detail; a file can therefore get a
 * summary and still be judged malformed by a later check. No state is kept between calls.
 */
#include "tools/asset/FileReport.h"

#include "formats/effect/EffectFile.h"
#include "formats/icon/IconFile.h"
#include "formats/mesh/MeshFile.h"
#include "formats/shader/ConstantTable.h"
#include "formats/shader/Decoder.h"
#include "formats/shader/Validator.h"

#include "tools/asset/ConstantDirective.h"
#include "tools/asset/MeshOptimizer.h"

#include <algorithm>
#include <cstring>

namespace vorask::asset {

namespace {

// Returns the failing verdict itself, so an inspector can report and leave in one statement.
int Malformed(std::FILE* out, const std::string& path, const Diagnostic& problem) {
    std::fprintf(out, "%s: malformed: %s\n", path.c_str(), problem.Text().c_str());
    return 1;
}

// Works in two passes: ParseMeshFile supplies the counts for the summary, and ReadMeshFile then
// supplies the mesh that Measure needs. Bytes after the indices are mentioned but do not make the
// file malformed.
int InspectMesh(const std::string& path, const Bytes& bytes, std::FILE* out) {
    const auto view = mesh::ParseMeshFile(bytes);
    if (!view) {
        return Malformed(out, path, view.Error());
    }
    std::fprintf(out, "%s: mesh, %u vertices, %u indices (%u triangles)", path.c_str(), view->vertexCount,
                 view->indexCount, view->indexCount / 3);
    if (view->trailingBytes != 0) {
        std::fprintf(out, ", %zu bytes after the indices (ignored)", view->trailingBytes);
    }
    std::fprintf(out, "\n");
    // The division in the summary rounds down, so 7 indices are shown as 2 triangles and refused
    // here. Measure is thus reached only with whole triangles.
    if (view->indexCount % 3 != 0) {
        std::fprintf(out, "%s: malformed: %u indices: not a whole number of triangles\n", path.c_str(),
                     view->indexCount);
        return 1;
    }
    const auto whole = mesh::ReadMeshFile(bytes);
    if (!whole) {
        return Malformed(out, path, whole.Error());
    }
    const MeshMeasure measure = Measure(*whole);
    std::fprintf(out, "  vertex cache: ACMR %.3f, ATVR %.3f (a %u-entry FIFO)\n", measure.acmr, measure.atvr,
                 kMeasuredCacheSize);
    std::fprintf(out, "  bounds: x %g..%g, y %g..%g, z %g..%g\n", measure.low[0], measure.high[0],
                 measure.low[1], measure.high[1], measure.low[2], measure.high[2]);
    return 0;
}

int InspectEffect(const std::string& path, const Bytes& bytes, std::FILE* out) {
    const auto view = effect::ParseEffectFile(bytes);
    if (!view) {
        return Malformed(out, path, view.Error());
    }
    // The names are printed by explicit length, so no terminating zero is needed after them; the
    // casts are there because printf's "*" takes an int.
    std::fprintf(out, "%s: effect, vertex shader \"%.*s\", fragment shader \"%.*s\", flags %s\n",
                 path.c_str(), static_cast<int>(view->vertexShader.size()), view->vertexShader.data(),
                 static_cast<int>(view->fragmentShader.size()), view->fragmentShader.data(),
                 effect::FlagNames(view->flags).c_str());
    // A file can parse and still fail here. The check follows the summary so that the reader sees
    // which of the two names is empty.
    if (view->vertexShader.empty() || view->fragmentShader.empty()) {
        std::fprintf(out, "%s: malformed: a shader name is empty\n", path.c_str());
        return 1;
    }
    return 0;
}

int InspectIcon(const std::string& path, const Bytes& bytes, std::FILE* out) {
    const auto directory = icon::ReadIconDirectory(bytes);
    if (!directory) {
        return Malformed(out, path, directory.Error());
    }
    std::fprintf(out, "%s: icon, %zu images\n", path.c_str(), directory->entries.size());
    for (const auto& entry : directory->entries) {
        std::fprintf(out, "  %dx%d, %d bits per pixel, %s, %u bytes\n", entry.width, entry.height,
                     entry.bitCount, entry.png ? "PNG" : "DIB", entry.size);
    }
    return 0;
}

int InspectShader(const std::string& path, const Bytes& bytes, std::FILE* out) {
    // The empty test is needed because 0 % 4 is 0 and would otherwise pass.
    if (bytes.size() % 4 != 0 || bytes.empty()) {
        std::fprintf(out, "%s: not a shader: %zu bytes is not a whole number of 4-byte tokens\n",
                     path.c_str(), bytes.size());
        return 1;
    }
    std::vector<shader::Token> words(bytes.size() / 4);
    // Copied rather than read through a cast pointer, because a byte buffer promises neither the
    // alignment nor the type of a Token. The words take the host's byte order.
    std::memcpy(words.data(), bytes.data(), bytes.size());
    const auto decoded = shader::Decode(words);
    if (!decoded) {
        std::fprintf(out, "%s: not a shader this program reads: %s\n", path.c_str(),
                     decoded.Error().Text().c_str());
        return 1;
    }
    // Every element that is not an Instruction is counted as a comment block.
    std::size_t instructions = 0, comments = 0;
    for (const auto& element : decoded->elements) {
        (std::holds_alternative<shader::Instruction>(element) ? instructions : comments) += 1;
    }
    std::fprintf(out, "%s: %s shader, %zu instructions, %zu comment blocks, %zu of %zu words used\n",
                 path.c_str(), decoded->version.Name().c_str(), instructions, comments,
                 shader::MeasureTokenStream(words), words.size());
    // Whether Direct3D takes it, as its runtime checks a shader's model: a file it refuses is not usable.
    const Status valid = shader::Validate(*decoded);
    // A refusal does not end the report: the constant table is still printed, and the verdict is
    // kept for the return value.
    if (valid) {
        std::fprintf(out, "  Direct3D 9 accepts it\n");
    } else {
        std::fprintf(out, "  Direct3D 9 refuses it: %s\n", valid.Error().Text().c_str());
    }
    const auto table = shader::FindConstantTable(*decoded);
    // A shader without a readable constant table is not malformed for that reason; only the
    // validation result decides between 0 and 1.
    if (!table) {
        std::fprintf(out, "  constant table: %s\n", table.Error().Text().c_str());
        return valid ? 0 : 1;
    }
    std::fprintf(out, "  constant table by \"%s\" for %s, %zu constants:\n", table->creator.c_str(),
                 table->target.c_str(), table->constants.size());
    for (const auto& constant : table->constants) {
        std::fprintf(out, "    %s\n", DescribeConstant(decoded->version, constant).c_str());
    }
    return valid ? 0 : 1;
}

enum class Kind { kShader, kIcon, kMesh, kEffect, kUnknown };

// A file's kind from its bytes, whatever it is called: a shader's version token, an icon directory's
// header, mesh counts that account for every byte, or two printable names and known flags.
Kind Recognise(const Bytes& bytes) {
    // The version token is stored low byte first, so its marker is in the last two bytes: vs_3_0
    // is 0xFFFE0300, stored as 00 03 FE FF. An icon header has 0 in byte 3, so the two signatures
    // cannot both match.
    if (bytes.size() >= 4 && bytes.size() % 4 == 0 && bytes[3] == 0xFF &&
        (bytes[2] == 0xFE || bytes[2] == 0xFF)) {
        return Kind::kShader;
    }
    if (bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0) {
        return Kind::kIcon;
    }
    // A mesh has no signature, so recognition is stricter than InspectMesh and refuses trailing
    // bytes. Such a file can still reach InspectMesh through its name.
    if (const auto meshView = mesh::ParseMeshFile(bytes); meshView && meshView->trailingBytes == 0) {
        return Kind::kMesh;
    }
    if (const auto effectView = effect::ParseEffectFile(bytes); effectView) {
        // Without the unsigned cast, bytes from 0x80 up, as in UTF-8 names, would be negative
        // where char is signed and would count as unprintable.
        const auto printable = [](std::string_view name) {
            return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
            });
        };
        // Almost any bytes with two zeros in them could parse as an effect, so the names, the
        // flags and the length must all look right. Flags of 0x10 fail here, though InspectEffect
        // would print them.
        if (printable(effectView->vertexShader) && printable(effectView->fragmentShader) &&
            effectView->flags <= 0xF && effectView->trailingBytes == 0) {
            return Kind::kEffect;
        }
    }
    return Kind::kUnknown;
}

} // namespace

int Inspect(const std::string& path, const Bytes& bytes, std::FILE* out) {
    switch (Recognise(bytes)) {
    case Kind::kShader:
        return InspectShader(path, bytes, out);
    case Kind::kIcon:
        return InspectIcon(path, bytes, out);
    case Kind::kMesh:
        return InspectMesh(path, bytes, out);
    case Kind::kEffect:
        return InspectEffect(path, bytes, out);
    case Kind::kUnknown:
        // Leaves the switch for the checks by name below, the only way to reach them.
        break;
    }
    // Not recognisably any kind: what the name says it should be is what the report says is wrong.
    if (path.ends_with(".mesh.binary")) {
        return InspectMesh(path, bytes, out);
    }
    if (path.ends_with(".effect.binary")) {
        return InspectEffect(path, bytes, out);
    }
    if (path.ends_with(".ico")) {
        return InspectIcon(path, bytes, out);
    }
    // Has to come after the mesh and effect tests: ".mesh.binary" and ".effect.binary" also end in
    // ".binary" and would be taken for shaders.
    if (path.ends_with(".binary") || path.ends_with(".bin") || path.ends_with(".cso")) {
        return InspectShader(path, bytes, out);
    }
    std::fprintf(out, "%s: not a file this tool knows: not a shader, mesh, effect or icon\n", path.c_str());
    return 1;
}

} // namespace vorask::asset
