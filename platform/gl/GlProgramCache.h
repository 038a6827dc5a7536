// The device's shader programs and float constants: each vertex and pixel shader pair linked once into a
// GL program and kept; the constant registers the device was given, and which of them changed since a
// program last drew: a draw of the same program as the last uploads only those, in one call, and a draw
// of another one all the registers its shaders read.
//
// Contract: the GL context the programs live in is current for every call but Store (which touches no
// GL) and Forget (which makes it current itself, through the device, when there is something to delete);
// programs are keyed by the two shaders' GL names, and Forget drops every program of a shader that is going.
// A pair that does not link is refused once (GlLog.h) and remembered, so it is not linked again on every
// draw. Nothing here allocates after a pair's first draw.
#pragma once

#include "formats/shader/ShaderModel.h"
#include "platform/gl/GlApi.h"
#include "platform/gl/GlRegisterFile.h"
#include "platform/gl/glsl/GlslTranslator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace vorask::gl {

class GlProgramCache {
public:
    static constexpr unsigned kVertexConstants = shader::kMaxVertexFloatConstants;
    static constexpr unsigned kPixelConstants = shader::kMaxPixelFloatConstants;

    struct Program {
        unsigned name = 0; // 0: the pair did not link
        int vertexConstants = -1;
        int pixelConstants = -1;
        // The registers the shaders read, from c0 up to the highest; none where the array has no location.
        std::size_t vertexRegisters = 0;
        std::size_t pixelRegisters = 0;
        // The cache's write counts when this program's uniforms were last brought up to date; a new
        // program's uniforms hold 0, as the registers do before any write.
        std::uint64_t vertexWrites = 0;
        std::uint64_t pixelWrites = 0;
        int bgra = -1; // GLSL ES: the D3DCOLOR inputs' uniform (GlApi.h), and what it holds
        unsigned bgraMask = 0;
    };

    // Copies registers into the vertex or pixel shader's file; false when they lie outside it. Inline: a
    // draw of the program sets its matrices through here three times.
    bool StoreVertex(unsigned start, const float* data, unsigned count) {
        return vertex_.Store(start, data, count);
    }
    bool StorePixel(unsigned start, const float* data, unsigned count) {
        return pixel_.Store(start, data, count);
    }
    // The register files themselves, for the device to lend the constant tables (GlRegisterFile.h).
    GlVertexRegisters& VertexRegisters() { return vertex_; }
    GlPixelRegisters& PixelRegisters() { return pixel_; }

    // The linked program of a pair, in use; null after the link failed.
    Program* Use(unsigned vertexName, const glsl::TranslatedShader& vertex, unsigned pixelName,
                 const glsl::TranslatedShader& pixel);
    // Brings the program's uniforms up to the registers' values; inline, as most draws find nothing to do.
    void Upload(Program& program) {
        if (program.vertexWrites != vertex_.writes) {
            Upload(vertex_, program.vertexConstants, program.vertexRegisters, program.vertexWrites);
        }
        if (program.pixelWrites != pixel_.writes) {
            Upload(pixel_, program.pixelConstants, program.pixelRegisters, program.pixelWrites);
        }
    }

    // The same for the program that was brought up to date last, with no other since: only the registers
    // changed since then, if any, go up.
    void UploadForLast(Program& program) {
        if (program.vertexWrites != vertex_.writes) {
            UploadChanged(vertex_, program.vertexConstants, program.vertexRegisters, program.vertexWrites);
        }
        if (program.pixelWrites != pixel_.writes) {
            UploadChanged(pixel_, program.pixelConstants, program.pixelRegisters, program.pixelWrites);
        }
    }

    // Drops the programs of a shader that is going; makeCurrent is asked, once there is one, whether they
    // can be deleted in GL.
    void Forget(unsigned shaderName, const std::function<bool()>& makeCurrent);
    // Deletes every program (the context being current), before the context goes.
    void DeleteAll();

private:
    // Called when a register changed since the program was last given its constants: the registers
    // changed since, in one call, when it was the last brought up to date; else all that it reads.
    template <typename File>
    static void Upload(File& file, int location, std::size_t registers, std::uint64_t& programWrites) {
        if (programWrites != file.changed.since) {
            file.changed.first = 0;
            file.changed.end = registers;
        }
        UploadChanged(file, location, registers, programWrites);
    }
    template <typename File>
    static void UploadChanged(File& file, int location, std::size_t registers, std::uint64_t& programWrites) {
        const std::size_t first = file.changed.first;
        const std::size_t end = std::min(file.changed.end, registers);
        // Noted before the call, so nothing has to be read again after it.
        programWrites = file.writes;
        file.changed = ChangedRegisters{file.writes};
        if (first < end) {
            glUniform4fv(location + static_cast<GLint>(first), static_cast<GLsizei>(end - first),
                         file.values.data() + 4 * first);
        }
    }

    Program* Link(unsigned vertexName, const glsl::TranslatedShader& vertex, unsigned pixelName,
                  const glsl::TranslatedShader& pixel);

    GlVertexRegisters vertex_;
    GlPixelRegisters pixel_;
    std::map<std::pair<unsigned, unsigned>, Program> programs_;
    // The program of the last draw and the shaders it was for: most draws use the same pair again.
    std::pair<unsigned, unsigned> lastKey_{};
    Program* last_ = nullptr;
    unsigned current_ = 0; // the program in use
};

} // namespace vorask::gl
