#include "platform/gl/GlResources.h"

#include "platform/gl/GlDevice.h"
#include "platform/gl/GlLog.h"

#include "platform/gl/GlApi.h"

#include <algorithm>
#include <cstring>

namespace vorask::gl {

DeviceChild::DeviceChild(GlDevice* device) : device_(device) {
    device_->RetainForChild();
}

DeviceChild::~DeviceChild() {
    device_->ReleaseForChild();
}

template <typename Interface>
GlBuffer<Interface>::GlBuffer(GlDevice* device, UINT length) : GlResource<Interface>(device), bytes_(length) {
    if (device->MakeCurrent()) {
        glGenBuffers(1, &name_);
        // The copy-write target binds a buffer without disturbing the vertex array's element buffer.
        glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(length), nullptr, GL_STATIC_DRAW);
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
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data());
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
