/*
 * Finds or links the GL program for a vertex and pixel shader pair and puts it in use. Use tries
 * the last pair, then the map, then Link, which also looks up the uniforms and sets the samplers.
 * The pointers handed out point into programs_, whose std::map nodes stay in place until erased;
 * Forget and DeleteAll therefore also clear last_ and current_ when they remove what these refer
 * to.
 */
#include "platform/gl/GlProgramCache.h"

#include "platform/gl/GlApi.h"
#include "platform/gl/GlLog.h"
#include "platform/gl/glsl/GlslInterface.h"

#include <algorithm>
#include <optional>
#include <string>

namespace vorask::gl {

GlProgramCache::Program* GlProgramCache::Use(unsigned vertexName, const glsl::TranslatedShader& vertex,
                                             unsigned pixelName, const glsl::TranslatedShader& pixel) {
    const auto key = std::pair(vertexName, pixelName);
    // last_ has to be tested as well as the key, because lastKey_ keeps its old value after Forget
    // or DeleteAll clears last_.
    Program* program = last_ != nullptr && key == lastKey_ ? last_ : nullptr;
    if (program == nullptr) {
        if (auto found = programs_.find(key); found != programs_.end()) {
            program = &found->second;
        } else {
            program = Link(vertexName, vertex, pixelName, pixel);
        }
        // Name 0 marks a pair that failed to link. Returning here leaves last_, lastKey_ and the
        // program in use as they were.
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
                                              unsigned pixelName, const glsl::TranslatedShader& pixel) {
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
    // glUniform1i writes to the program in use, so this must come before the samplers are set.
    glUseProgram(program.name);
    current_ = program.name;
    program.vertexConstants =
        glGetUniformLocation(program.name, std::string(glsl::kVertexUniforms.floatConstants).c_str());
    program.pixelConstants =
        glGetUniformLocation(program.name, std::string(glsl::kPixelUniforms.floatConstants).c_str());
    program.bgra = kGlEs ? glGetUniformLocation(program.name, std::string(glsl::kBgraUniform).c_str()) : -1;
    // A sampler in register 2 reads texture unit 2. The program keeps the value, so setting it
    // once after linking is enough.
    for (const auto& sampler : pixel.samplers) {
        glUniform1i(glGetUniformLocation(program.name, glsl::SamplerUniform(sampler.registerNumber).c_str()),
                    static_cast<GLint>(sampler.registerNumber));
    }
    // A constant array the GL left out of the program (no location) takes no upload.
    program.vertexRegisters =
        program.vertexConstants >= 0 ? std::min<std::size_t>(kVertexConstants, vertex.constantsRead) : 0;
    // With constantsRead 5 this gives 5; with location -1 it gives 0, and UploadChanged then finds
    // an empty range and makes no GL call.
    program.pixelRegisters =
        program.pixelConstants >= 0 ? std::min<std::size_t>(kPixelConstants, pixel.constantsRead) : 0;
    return &programs_.emplace(key, std::move(program)).first->second;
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
        // GL may give a deleted name to a later program, and a stale current_ would then make Use
        // skip glUseProgram.
        if (current_ == it->second.name) {
            current_ = 0;
        }
        if (last_ == &it->second) {
            last_ = nullptr;
        }
        // Erased last, since the checks above still read the entry's name and address.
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
