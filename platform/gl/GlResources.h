// The objects a GL device creates: vertex and index buffers (a CPU copy that Lock hands out, uploaded at
// Unlock), vertex declarations, and vertex and pixel shaders (translated to GLSL and compiled at creation).
// Each keeps its device alive, as Direct3D's resources do, so releasing them after the device is safe.
#pragma once

#include "platform/gl/RefCounted.h"
#include "platform/gl/glsl/GlslTranslator.h"
#include "platform/subset/Direct3D9Subset.h"

#include <cstdint>
#include <vector>

namespace vorask::gl {

class GlDevice;

// What every resource does with its device: hold it, and reach the GL context through it.
class DeviceChild {
public:
    explicit DeviceChild(GlDevice* device);
    virtual ~DeviceChild();
    DeviceChild(const DeviceChild&) = delete;
    DeviceChild& operator=(const DeviceChild&) = delete;

    GlDevice* Device() const { return device_; }

private:
    GlDevice* device_;
};

template <typename Interface>
class GlResource : public RefCounted<Interface>, public DeviceChild {
public:
    explicit GlResource(GlDevice* device) : DeviceChild(device) {}
};

template <typename Interface>
class GlBuffer : public GlResource<Interface> {
public:
    GlBuffer(GlDevice* device, UINT length);
    ~GlBuffer() override;

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;

    unsigned Name() const { return name_; }
    std::size_t Size() const { return bytes_.size(); }

protected:
    virtual void Uploaded() {}
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    unsigned name_ = 0;
};

class GlVertexBuffer final : public GlBuffer<IDirect3DVertexBuffer9> {
public:
    GlVertexBuffer(GlDevice* device, UINT length);
};

class GlIndexBuffer final : public GlBuffer<IDirect3DIndexBuffer9> {
public:
    GlIndexBuffer(GlDevice* device, UINT length, bool wide);

    bool Wide() const { return wide_; }
    std::size_t IndexCount() const { return Size() >> (wide_ ? 2 : 1); } // a shift: every draw asks
    std::uint32_t MaxIndex() const { return maxIndex_; }

private:
    void Uploaded() override;

    bool wide_;
    std::uint32_t maxIndex_ = 0;
};

class GlVertexDeclaration final : public GlResource<IDirect3DVertexDeclaration9> {
public:
    GlVertexDeclaration(GlDevice* device, std::vector<D3DVERTEXELEMENT9> elements);
    ~GlVertexDeclaration() override;
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; }

private:
    std::vector<D3DVERTEXELEMENT9> elements_;
};

// A compiled GL shader object and what the translation found out about it.
template <typename Interface>
class GlShader final : public GlResource<Interface> {
public:
    GlShader(GlDevice* device, glsl::TranslatedShader translated, unsigned name);
    ~GlShader() override;

    unsigned Name() const { return name_; }
    const glsl::TranslatedShader& Translated() const { return translated_; }

private:
    glsl::TranslatedShader translated_;
    unsigned name_;
};

using GlVertexShader = GlShader<IDirect3DVertexShader9>;
using GlPixelShader = GlShader<IDirect3DPixelShader9>;

} // namespace vorask::gl
