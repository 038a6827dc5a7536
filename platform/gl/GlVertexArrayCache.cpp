#include "platform/gl/GlVertexArrayCache.h"

#include "platform/gl/GlApi.h"

#include <cstdint>
#include <optional>

namespace vorask::gl {

void GlVertexArrayCache::Create() {
    glGenVertexArrays(1, &empty_);
    glBindVertexArray(empty_);
}

void GlVertexArrayCache::DeleteAll() {
    for (const auto& [key, array] : arrays_) {
        glDeleteVertexArrays(1, &array.name);
    }
    glDeleteVertexArrays(1, &empty_); // a name of 0 is ignored
    arrays_.clear();
    current_ = nullptr;
    empty_ = 0;
}

void GlVertexArrayCache::Bind(const Layout& layout) {
    // Nothing to look up while none of the layout's parts was set again since the last draw.
    if (current_ != nullptr && !changed_) {
        return;
    }
    changed_ = false;
    const Key key{layout.declaration, layout.shader, layout.buffer, layout.offset, layout.stride};
    if (current_ != nullptr && currentKey_ == key) {
        return;
    }
    auto [found, created] = arrays_.try_emplace(key);
    VertexArray& array = found->second;
    if (created) {
        glGenVertexArrays(1, &array.name);
    }
    glBindVertexArray(array.name);
    current_ = &array;
    currentKey_ = key;
    if (created) {
        Specify(layout, 0);
    }
}

void GlVertexArrayCache::Specify(const Layout& layout, UINT firstVertex) {
    // Attributes without an element stay disabled: the shader reads (0, 0, 0, 1) from them.
    glBindBuffer(GL_ARRAY_BUFFER, layout.buffer);
    const std::uintptr_t start = layout.offset + std::uintptr_t{firstVertex} * layout.stride;
    unsigned bgraMask = 0;
    for (const glsl::ShaderInput& input : layout.inputs) {
        for (const D3DVERTEXELEMENT9& element : layout.elements) {
            if (element.Usage != input.usage || element.UsageIndex != input.usageIndex) {
                continue;
            }
            const auto offset = reinterpret_cast<const void*>(start + element.Offset);
            const auto stride = static_cast<GLsizei>(layout.stride);
            glEnableVertexAttribArray(input.registerNumber);
            switch (element.Type) {
            case D3DDECLTYPE_D3DCOLOR:
                // Bytes blue, green, red, alpha in memory; GL_BGRA hands the shader red, green, blue, alpha.
                // GLES has no GL_BGRA here: the shader swaps the bytes itself (GlApi.h).
                glVertexAttribPointer(input.registerNumber, kColorAttributeSize, GL_UNSIGNED_BYTE, GL_TRUE,
                                      stride, offset);
                bgraMask |= 1u << input.registerNumber;
                break;
            case D3DDECLTYPE_UBYTE4:
                glVertexAttribPointer(input.registerNumber, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, offset);
                break;
            default:
                glVertexAttribPointer(input.registerNumber, element.Type + 1, GL_FLOAT, GL_FALSE, stride,
                                      offset);
                break;
            }
        }
    }
    if (current_ != nullptr) {
        current_->bgraMask = bgraMask;
    }
}

void GlVertexArrayCache::BindElements(unsigned name, bool force) {
    // The index buffer is the vertex array's state.
    if (!force && current_ != nullptr && current_->elements == name) {
        return;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    if (current_ != nullptr) {
        current_->elements = name;
    }
}

template <typename Predicate>
void GlVertexArrayCache::Forget(Predicate uses, const MakeCurrent& makeCurrent) {
    std::optional<bool> current; // asked once there is an array to delete
    for (auto it = arrays_.begin(); it != arrays_.end();) {
        if (!uses(it->first, it->second)) {
            ++it;
            continue;
        }
        if (!current) {
            current = makeCurrent();
        }
        if (*current) {
            if (current_ == &it->second) {
                glBindVertexArray(empty_);
            }
            glDeleteVertexArrays(1, &it->second.name);
        }
        if (current_ == &it->second) {
            current_ = nullptr;
        }
        it = arrays_.erase(it);
    }
}

void GlVertexArrayCache::ForgetBuffer(unsigned name, const MakeCurrent& makeCurrent) {
    // A vertex array keeps a deleted buffer it refers to, and GL may hand the name out again: the arrays
    // that use the buffer go with it.
    Forget([name](const Key& key,
                  const VertexArray& array) { return key.buffer == name || array.elements == name; },
           makeCurrent);
}

void GlVertexArrayCache::ForgetDeclaration(const void* declaration, const MakeCurrent& makeCurrent) {
    // Another declaration may come at its address.
    Forget([declaration](const Key& key, const VertexArray&) { return key.declaration == declaration; },
           makeCurrent);
}

void GlVertexArrayCache::ForgetShader(unsigned name, const MakeCurrent& makeCurrent) {
    Forget([name](const Key& key, const VertexArray&) { return key.shader == name; }, makeCurrent);
}

} // namespace vorask::gl
