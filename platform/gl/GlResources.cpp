#include "platform/gl/GlResources.h"

#include "platform/gl/GlApi.h"
#include "platform/gl/GlDevice.h"
#include "platform/gl/GlLog.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vorask::gl {

DeviceChild::DeviceChild(GlDevice* device) : device_(device) {
    device_->RetainForChild();
}

DeviceChild::~DeviceChild() {
    device_->ReleaseForChild();
}

namespace {

// Where a buffer is bound to be filled. The copy-write target binds one without disturbing the vertex
// array's element buffer; but WebGL fixes a buffer's kind at its first binding, and an index buffer first
// bound anywhere else can never hold indices, so there index buffers are filled through the element target
// (the device notes the vertex array's new element buffer).
template <typename Interface>
GLenum BindForFilling(GlDevice* device, unsigned name) {
    if constexpr (kGlEs && std::is_same_v<Interface, IDirect3DIndexBuffer9>) {
        device->BindElementBuffer(name);
        return GL_ELEMENT_ARRAY_BUFFER;
    } else {
        (void)device;
        glBindBuffer(GL_COPY_WRITE_BUFFER, name);
        return GL_COPY_WRITE_BUFFER;
    }
}

} // namespace

template <typename Interface>
GlBuffer<Interface>::GlBuffer(GlDevice* device, UINT length) : GlResource<Interface>(device), bytes_(length) {
    if (device->MakeCurrent()) {
        glGenBuffers(1, &name_);
        const GLenum target = BindForFilling<Interface>(device, name_);
        glBufferData(target, static_cast<GLsizeiptr>(length), nullptr, GL_STATIC_DRAW);
    }
}

template <typename Interface>
GlBuffer<Interface>::~GlBuffer() {
    if (name_ != 0 && this->Device()->MakeCurrent()) {
        this->Device()->ForgetBuffer(name_);
        glDeleteBuffers(1, &name_);
    }
}

template <typename Interface>
HRESULT GlBuffer<Interface>::Lock(UINT offset, UINT size, void** data, DWORD /*flags*/) {
    const std::size_t length =
        size == 0 ? bytes_.size() - std::min<std::size_t>(offset, bytes_.size()) : size;
    if (data == nullptr || offset > bytes_.size() || length > bytes_.size() - offset) {
        Refuse(GlMessage::kLockRange);
        return D3DERR_INVALIDCALL;
    }
    *data = bytes_.data() + offset;
    return S_OK;
}

template <typename Interface>
HRESULT GlBuffer<Interface>::Unlock() {
    if (name_ == 0 || !this->Device()->MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    const GLenum target = BindForFilling<Interface>(this->Device(), name_);
    glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data());
    Uploaded();
    return S_OK;
}

template class GlBuffer<IDirect3DVertexBuffer9>;
template class GlBuffer<IDirect3DIndexBuffer9>;

GlVertexBuffer::GlVertexBuffer(GlDevice* device, UINT length) : GlBuffer(device, length) {}

GlIndexBuffer::GlIndexBuffer(GlDevice* device, UINT length, bool wide)
    : GlBuffer(device, length), wide_(wide) {}

void GlIndexBuffer::Uploaded() {
    // The largest index, so a draw can be refused before it would read past its vertex buffer.
    maxIndex_ = 0;
    const std::vector<std::uint8_t>& bytes = Bytes();
    for (std::size_t i = 0; i < IndexCount(); ++i) {
        std::uint32_t index = 0;
        std::memcpy(&index, bytes.data() + i * (wide_ ? 4 : 2), wide_ ? 4 : 2);
        maxIndex_ = std::max(maxIndex_, index);
    }
    Device()->IndicesChanged(this);
}

GlVertexDeclaration::GlVertexDeclaration(GlDevice* device, std::vector<D3DVERTEXELEMENT9> elements)
    : GlResource(device), elements_(std::move(elements)) {}

GlVertexDeclaration::~GlVertexDeclaration() {
    Device()->ForgetDeclaration(this);
}

template <typename Interface>
GlShader<Interface>::GlShader(GlDevice* device, glsl::TranslatedShader translated, unsigned name)
    : GlResource<Interface>(device), translated_(std::move(translated)), name_(name) {}

template <typename Interface>
GlShader<Interface>::~GlShader() {
    this->Device()->ForgetShader(name_);
    if (this->Device()->MakeCurrent()) {
        glDeleteShader(name_);
    }
}

template class GlShader<IDirect3DVertexShader9>;
template class GlShader<IDirect3DPixelShader9>;

} // namespace vorask::gl
