// The device's vertex arrays: one GL vertex array per vertex layout (declaration, vertex shader, stream
// buffer, offset, stride), its attributes specified once from the declaration's elements the shader reads,
// and the index buffer bound in it remembered. A layout set again to what it was binds nothing.
//
// Contract: the GL context is current for every call but Changed and the Forget calls (which make it
// current themselves, through the device, when there is something to delete). The device says when a layout's
// parts were set (Changed), and forgets the arrays of a buffer, declaration or shader that is going, whose GL
// name may be handed out again. With no layout chosen the cache's own empty array is bound. Nothing here
// allocates once a layout has drawn.
#pragma once

#include "platform/gl/glsl/ShaderAnalysis.h"
#include "platform/subset/Direct3D9Subset.h"

#include <compare>
#include <functional>
#include <map>
#include <span>

namespace vorask::gl {

class GlVertexArrayCache {
public:
    // What a layout is made of.
    struct Layout {
        const void* declaration = nullptr;
        std::span<const D3DVERTEXELEMENT9> elements;
        unsigned shader = 0; // GL names
        std::span<const glsl::ShaderInput> inputs;
        unsigned buffer = 0;
        UINT offset = 0;
        UINT stride = 0;
    };

    // Makes the empty array the device binds while no draw has chosen a layout.
    void Create();
    // Deletes every array (the context being current), before the context goes.
    void DeleteAll();

    // A part of the layout (declaration, vertex shader, stream) was set.
    void Changed() { changed_ = true; }
    // Binds the layout's array, making it the first time.
    void Bind(const Layout& layout);
    // Points the bound array's attributes at the stream from vertex firstVertex on (GLES draws with a base
    // vertex so; 0 to go back).
    void Specify(const Layout& layout, UINT firstVertex);
    // Binds an index buffer in the array in force, unless it is bound there already.
    void BindElements(unsigned name, bool force = false);
    // The inputs of the bound array fed from D3DCOLOR elements, a bit each.
    unsigned BgraMask() const { return current_ != nullptr ? current_->bgraMask : 0; }

    // Drops the arrays that refer to a buffer, declaration or shader that is going; makeCurrent is asked,
    // once there is one, whether they can be deleted in GL.
    using MakeCurrent = std::function<bool()>;
    void ForgetBuffer(unsigned name, const MakeCurrent& makeCurrent);
    void ForgetDeclaration(const void* declaration, const MakeCurrent& makeCurrent);
    void ForgetShader(unsigned name, const MakeCurrent& makeCurrent);

private:
    struct Key {
        const void* declaration = nullptr;
        unsigned shader = 0;
        unsigned buffer = 0;
        UINT offset = 0;
        UINT stride = 0;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    struct VertexArray {
        unsigned name = 0;
        unsigned elements = 0; // the index buffer bound in it
        unsigned bgraMask = 0; // the inputs fed from D3DCOLOR elements
    };
    template <typename Predicate>
    void Forget(Predicate uses, const MakeCurrent& makeCurrent);

    unsigned empty_ = 0; // bound while no draw has chosen a layout
    std::map<Key, VertexArray> arrays_;
    VertexArray* current_ = nullptr; // the one bound, or null when the empty one is
    Key currentKey_;
    bool changed_ = true;
};

} // namespace vorask::gl
