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
        std::size_t vertexRegisters = 0; // the registers the shaders read, from c0 up to the highest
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

    // The linked program of a pair, in use; null after the link failed. The back buffer's size goes to
    // the fix-up uniform of a program linked now.
    Program* Use(unsigned vertexName, const glsl::TranslatedShader& vertex, unsigned pixelName,
                 const glsl::TranslatedShader& pixel, unsigned width, unsigned height);
    // Brings the program's uniforms up to the registers' values; inline, as most draws find nothing to do.
    void Upload(Program& program) {
        if (program.vertexWrites != vertex_.writes) {
            vertex_.Upload(program.vertexConstants, program.vertexRegisters, program.vertexWrites);
        }
        if (program.pixelWrites != pixel_.writes) {
            pixel_.Upload(program.pixelConstants, program.pixelRegisters, program.pixelWrites);
        }
    }

    // Drops the programs of a shader that is going; makeCurrent is asked, once there is one, whether they
    // can be deleted in GL.
    void Forget(unsigned shaderName, const std::function<bool()>& makeCurrent);
    // Deletes every program (the context being current), before the context goes.
    void DeleteAll();

private:
    // The registers changed since the write count `since`, when a program was last brought up to date: a
    // program up to date at that count need upload only these.
    struct ChangedRegisters {
        std::uint64_t since = 0;
        std::size_t first = SIZE_MAX;
        std::size_t end = 0;
    };
    // One shader kind's registers. A program brought up to date at the latest count takes the registers
    // changed since; one left behind by another program's draws takes every register its shaders read,
    // which the GL compares with what it holds.
    template <unsigned kRegisters>
    struct RegisterFile {
        std::array<float, 4 * kRegisters> values{};
        std::uint64_t writes = 0; // how many calls changed a register so far
        ChangedRegisters changed;

        bool Store(unsigned start, const float* data, unsigned count) {
            if (data == nullptr || start > kRegisters || count > kRegisters - start) {
                return false;
            }
            // Copied as they come, without comparing them first: the GL compares what a uniform call
            // brings with what it holds, so an unchanged register costs a draw little, and the comparison
            // here would cost every call.
            std::copy_n(data, 4 * std::size_t{count}, &values[4 * start]);
            ++writes;
            changed.first = std::min<std::size_t>(changed.first, start);
            changed.end = std::max<std::size_t>(changed.end, std::size_t{start} + count);
            return true;
        }
        // Called when a register changed since the program was last given its constants: the registers
        // changed since, in one call, when it was the last brought up to date; else all that it reads.
        void Upload(int location, std::size_t registers, std::uint64_t& programWrites) {
            if (location >= 0) {
                const bool latest = programWrites == changed.since;
                const std::size_t first = latest ? std::min(changed.first, registers) : 0;
                const std::size_t end = latest ? std::min(changed.end, registers) : registers;
                if (first < end) {
                    glUniform4fv(location + static_cast<GLint>(first), static_cast<GLsizei>(end - first),
                                 values.data() + 4 * first);
                }
            }
            programWrites = writes;
            changed = ChangedRegisters{writes};
        }
    };

    Program* Link(unsigned vertexName, const glsl::TranslatedShader& vertex, unsigned pixelName,
                  const glsl::TranslatedShader& pixel, unsigned width, unsigned height);

    RegisterFile<kVertexConstants> vertex_;
    RegisterFile<kPixelConstants> pixel_;
    std::map<std::pair<unsigned, unsigned>, Program> programs_;
    // The program of the last draw and the shaders it was for: most draws use the same pair again.
    std::pair<unsigned, unsigned> lastKey_{};
    Program* last_ = nullptr;
    unsigned current_ = 0; // the program in use
};

} // namespace vorask::gl
