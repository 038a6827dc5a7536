// The device's shader programs and float constants: each vertex and pixel shader pair linked once into a
// GL program and kept; the constant registers the device was given, and what each program's uniforms hold,
// so that a draw uploads only the registers that changed since that program last drew.
//
// Contract: the GL context the programs live in is current for every call but Store (which touches no
// GL) and Forget (which makes it current itself, through the device, when there is something to delete);
// programs are keyed by the two shaders' GL names, and Forget drops every program of a shader that is going.
// A pair that does not link is refused once (GlLog.h) and remembered, so it is not linked again on every
// draw. Nothing here allocates after a pair's first draw.
#pragma once

#include "formats/shader/ShaderModel.h"
#include "platform/gl/glsl/GlslTranslator.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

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
        std::vector<float> uploadedVertex; // what this program's uniforms hold
        std::vector<float> uploadedPixel;
        // The cache's write counts when these were last brought up to date (kNeverUploaded at first).
        std::uint64_t vertexWrites = kNeverUploaded;
        std::uint64_t pixelWrites = kNeverUploaded;
        int bgra = -1; // GLSL ES: the D3DCOLOR inputs' uniform (GlApi.h), and what it holds
        unsigned bgraMask = 0;
    };

    // Copies registers into the vertex or pixel shader's file; false when they lie outside it.
    bool StoreVertex(unsigned start, const float* data, unsigned count);
    bool StorePixel(unsigned start, const float* data, unsigned count);

    // The linked program of a pair, in use; null after the link failed. The back buffer's size goes to
    // the fix-up uniform of a program linked now.
    Program* Use(unsigned vertexName, const glsl::TranslatedShader& vertex, unsigned pixelName,
                 const glsl::TranslatedShader& pixel, unsigned width, unsigned height);
    // Brings the program's uniforms up to the registers' values.
    void Upload(Program& program);

    // Drops the programs of a shader that is going; makeCurrent is asked, once there is one, whether they
    // can be deleted in GL.
    void Forget(unsigned shaderName, const std::function<bool()>& makeCurrent);
    // Deletes every program (the context being current), before the context goes.
    void DeleteAll();

private:
    static constexpr std::uint64_t kNeverUploaded = UINT64_MAX;

    // The registers changed since the write count `since`, when a program was last brought up to date: a
    // program up to date at that count need upload only these.
    struct ChangedRegisters {
        std::uint64_t since = 0;
        std::size_t first = SIZE_MAX;
        std::size_t end = 0;
    };
    struct RegisterFile {
        std::vector<float> values;
        std::uint64_t writes = 0; // how many calls changed a register so far
        ChangedRegisters changed;
        bool Store(unsigned start, const float* data, unsigned count, unsigned registers);
        void Upload(int location, std::vector<float>& uploaded, std::size_t registers,
                    std::uint64_t& programWrites);
    };

    Program* Link(unsigned vertexName, const glsl::TranslatedShader& vertex, unsigned pixelName,
                  const glsl::TranslatedShader& pixel, unsigned width, unsigned height);

    RegisterFile vertex_{std::vector<float>(4 * kVertexConstants), 0, {}};
    RegisterFile pixel_{std::vector<float>(4 * kPixelConstants), 0, {}};
    std::map<std::pair<unsigned, unsigned>, Program> programs_;
    // The program of the last draw and the shaders it was for: most draws use the same pair again.
    std::pair<unsigned, unsigned> lastKey_{};
    Program* last_ = nullptr;
    unsigned current_ = 0; // the program in use
};

} // namespace vorask::gl
