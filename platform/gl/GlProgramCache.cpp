#include "platform/gl/GlProgramCache.h"

#include "platform/gl/GlApi.h"
#include "platform/gl/GlLog.h"
#include "platform/gl/glsl/GlslInterface.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace vorask::gl {

GlProgramCache::Program* GlProgramCache::Use(unsigned vertexName, const glsl::TranslatedShader& vertex,
                                             unsigned pixelName, const glsl::TranslatedShader& pixel,
                                             unsigned width, unsigned height) {
    const auto key = std::pair(vertexName, pixelName);
    Program* program = last_ != nullptr && key == lastKey_ ? last_ : nullptr;
    if (program == nullptr) {
        if (auto found = programs_.find(key); found != programs_.end()) {
            program = &found->second;
        } else {
            program = Link(vertexName, vertex, pixelName, pixel, width, height);
        }
        if (program->name == 0) {
            return nullptr;
        }
        lastKey_ = key;
        last_ = program;
    }
    if (current_ != program->name) {
        glUseProgram(program->name);
        current_ = program->name;
    }
    return program;
}

GlProgramCache::Program* GlProgramCache::Link(unsigned vertexName, const glsl::TranslatedShader& vertex,
                                              unsigned pixelName, const glsl::TranslatedShader& pixel,
                                              unsigned width, unsigned height) {
    const auto key = std::pair(vertexName, pixelName);
    Program program;
    program.name = glCreateProgram();
    glAttachShader(program.name, vertexName);
    glAttachShader(program.name, pixelName);
    glLinkProgram(program.name);
    GLint linked = GL_FALSE;
    glGetProgramiv(program.name, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2048] = {};
        glGetProgramInfoLog(program.name, sizeof log, nullptr, log);
        Refuse(GlMessage::kProgramNotLinked, log);
        glDeleteProgram(program.name);
        return &(programs_[key] = Program{}); // remembered, so a failing pair is not linked again every draw
    }
    glUseProgram(program.name);
    current_ = program.name;
    program.vertexConstants =
        glGetUniformLocation(program.name, std::string(glsl::kVertexUniforms.floatConstants).c_str());
    program.pixelConstants =
        glGetUniformLocation(program.name, std::string(glsl::kPixelUniforms.floatConstants).c_str());
    const GLint fixup = glGetUniformLocation(program.name, std::string(glsl::kFixupUniform).c_str());
    program.bgra = kGlEs ? glGetUniformLocation(program.name, std::string(glsl::kBgraUniform).c_str()) : -1;
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    glUniform4f(fixup, 1.0f / w, 1.0f / h, w, h);
    for (const auto& sampler : pixel.samplers) {
        glUniform1i(glGetUniformLocation(program.name, glsl::SamplerUniform(sampler.registerNumber).c_str()),
                    static_cast<GLint>(sampler.registerNumber));
    }
    program.vertexRegisters = std::min<std::size_t>(kVertexConstants, vertex.constantsRead);
    program.pixelRegisters = std::min<std::size_t>(kPixelConstants, pixel.constantsRead);
    return &programs_.emplace(key, std::move(program)).first->second;
}

template <unsigned kRegisters>
void GlProgramCache::RegisterFile<kRegisters>::Upload(int location, std::size_t registers,
                                                      std::uint64_t& programWrites) {
    // Called when a register changed since this program was last given its constants: the registers
    // changed since, in one call, when it was the last brought up to date; else all that it reads.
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

// The two register files' uploads, which the header's inline Upload calls.
template void GlProgramCache::RegisterFile<GlProgramCache::kVertexConstants>::Upload(int, std::size_t,
                                                                                     std::uint64_t&);
template void GlProgramCache::RegisterFile<GlProgramCache::kPixelConstants>::Upload(int, std::size_t,
                                                                                    std::uint64_t&);

void GlProgramCache::Forget(unsigned shaderName, const std::function<bool()>& makeCurrent) {
    std::optional<bool> contextCurrent; // asked once there is a program to delete
    for (auto it = programs_.begin(); it != programs_.end();) {
        if (it->first.first != shaderName && it->first.second != shaderName) {
            ++it;
            continue;
        }
        if (!contextCurrent) {
            contextCurrent = makeCurrent();
        }
        if (*contextCurrent) {
            glDeleteProgram(it->second.name);
        }
        if (current_ == it->second.name) {
            current_ = 0;
        }
        if (last_ == &it->second) {
            last_ = nullptr;
        }
        it = programs_.erase(it);
    }
}

void GlProgramCache::DeleteAll() {
    for (const auto& [pair, program] : programs_) {
        glDeleteProgram(program.name);
    }
    programs_.clear();
    last_ = nullptr;
    current_ = 0;
}

} // namespace vorask::gl
