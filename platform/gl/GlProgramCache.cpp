#include "platform/gl/GlProgramCache.h"

#include "platform/gl/GlApi.h"
#include "platform/gl/GlLog.h"
#include "platform/gl/glsl/GlslInterface.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace vorask::gl {

bool GlProgramCache::RegisterFile::Store(unsigned start, const float* data, unsigned count,
                                         unsigned registers) {
    if (data == nullptr || start > registers || count > registers - start) {
        return false;
    }
    // Values that change nothing leave the registers clean, so the next draw uploads nothing for them.
    // Otherwise the whole write counts as changed: finding the registers within it that did costs more
    // than uploading the few that did not.
    if (std::memcmp(values.data() + 4 * start, data, 16 * std::size_t{count}) != 0) {
        std::memcpy(values.data() + 4 * start, data, 16 * std::size_t{count});
        changed.first = std::min<std::size_t>(changed.first, start);
        changed.end = std::max<std::size_t>(changed.end, std::size_t{start} + count);
        ++writes;
    }
    return true;
}

bool GlProgramCache::StoreVertex(unsigned start, const float* data, unsigned count) {
    return vertex_.Store(start, data, count, kVertexConstants);
}

bool GlProgramCache::StorePixel(unsigned start, const float* data, unsigned count) {
    return pixel_.Store(start, data, count, kPixelConstants);
}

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
    program.uploadedVertex.assign(4 * program.vertexRegisters, 0.0f);
    program.uploadedPixel.assign(4 * program.pixelRegisters, 0.0f);
    return &programs_.emplace(key, std::move(program)).first->second;
}

void GlProgramCache::RegisterFile::Upload(int location, std::vector<float>& uploaded, std::size_t registers,
                                          std::uint64_t& programWrites) {
    // Nothing to do when no register changed since this program was last given its constants. A program
    // that was the last brought up to date takes the registers changed since, in one call; another one
    // compares the registers the shader reads (up to the highest it may address) with what it holds and
    // takes each run of changed registers in one call.
    if (location < 0 || programWrites == writes) {
        return;
    }
    const float* wanted = values.data();
    const auto send = [&](std::size_t first, std::size_t end) {
        std::memcpy(uploaded.data() + 4 * first, wanted + 4 * first, 16 * (end - first));
        glUniform4fv(location + static_cast<GLint>(first), static_cast<GLsizei>(end - first),
                     wanted + 4 * first);
    };
    if (programWrites == changed.since) {
        // Up to date when the range began: each register in it has changed since, so it goes up as it is.
        const std::size_t first = std::min(changed.first, registers);
        const std::size_t end = std::min(changed.end, registers);
        if (first < end) {
            send(first, end);
        }
    } else {
        for (std::size_t r = 0; r < registers;) {
            if (std::memcmp(wanted + 4 * r, uploaded.data() + 4 * r, 16) == 0) {
                ++r;
                continue;
            }
            const std::size_t first = r;
            while (r < registers && std::memcmp(wanted + 4 * r, uploaded.data() + 4 * r, 16) != 0) {
                ++r;
            }
            send(first, r);
        }
    }
    programWrites = writes;
    changed = ChangedRegisters{writes};
}

void GlProgramCache::Upload(Program& program) {
    vertex_.Upload(program.vertexConstants, program.uploadedVertex, program.vertexRegisters,
                   program.vertexWrites);
    pixel_.Upload(program.pixelConstants, program.uploadedPixel, program.pixelRegisters, program.pixelWrites);
}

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
