#include "platform/gl/GlDevice.h"

#include "formats/shader/Decoder.h"
#include "formats/shader/Validator.h"
#include "platform/gl/GlApi.h"
#include "platform/gl/GlLog.h"
#include "platform/gl/GlResources.h"
#include "platform/gl/GlWindowSystem.h"
#include "platform/gl/glsl/GlslInterface.h"
#include "platform/gl/glsl/GlslTranslator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vorask::gl {

namespace {

// The largest vertex or index buffer offered: what a 9-era card's memory would hold, far beyond the largest
// asset, so that a wrapped or hostile length is an out-of-memory answer rather than gigabytes copied.
constexpr UINT kMaxBufferBytes = UINT{256} << 20;

} // namespace

GlDevice* GlDevice::Create(const D3DDEVICE_CREATION_PARAMETERS& creation,
                           D3DPRESENT_PARAMETERS& presentation) {
    HWND window = presentation.hDeviceWindow ? presentation.hDeviceWindow : creation.hFocusWindow;
    if (!WindowExists(window)) {
        Refuse(GlMessage::kDeviceWindowMissing);
        return nullptr;
    }
    if (!presentation.Windowed) {
        Refuse(GlMessage::kDeviceNotWindowed);
        return nullptr;
    }
    if (presentation.BackBufferFormat != D3DFMT_X8R8G8B8 &&
        presentation.BackBufferFormat != D3DFMT_A8R8G8B8 && presentation.BackBufferFormat != D3DFMT_UNKNOWN) {
        Refuse(GlMessage::kBackBufferFormat, "format " + std::to_string(presentation.BackBufferFormat));
        return nullptr;
    }
    if (presentation.EnableAutoDepthStencil &&
        GlBackBuffer::FindDepthFormat(presentation.AutoDepthStencilFormat) == nullptr) {
        Refuse(GlMessage::kDepthFormat, "format " + std::to_string(presentation.AutoDepthStencilFormat) +
                                            (kGlEs && presentation.AutoDepthStencilFormat == D3DFMT_D32
                                                 ? " (WebGL 2 has no 32-bit integer depth buffer)"
                                                 : ""));
        return nullptr;
    }
    if (presentation.MultiSampleType != D3DMULTISAMPLE_NONE) {
        Refuse(GlMessage::kMultisampling);
        return nullptr;
    }
    // A zero back-buffer size takes the client size of the device window; Direct3D writes it back.
    int width = 0, height = 0;
    GetClientSize(window, width, height);
    if (presentation.BackBufferWidth == 0) {
        presentation.BackBufferWidth = static_cast<UINT>(width);
    }
    if (presentation.BackBufferHeight == 0) {
        presentation.BackBufferHeight = static_cast<UINT>(height);
    }
    if (presentation.BackBufferFormat == D3DFMT_UNKNOWN) {
        presentation.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (presentation.BackBufferCount == 0) {
        presentation.BackBufferCount = 1;
    }

    auto* device = new GlDevice(creation, presentation);
    if (!device->Open()) {
        device->Release();
        return nullptr;
    }
    return device;
}

GlDevice::GlDevice(const D3DDEVICE_CREATION_PARAMETERS& creation, const D3DPRESENT_PARAMETERS& presentation)
    : creation_(creation), presentation_(presentation) {}

GlDevice::~GlDevice() {
    // The context's objects go with it; they are deleted first only while the window can still host it.
    if (context_ != nullptr) {
        if (MakeCurrent()) {
            programs_.DeleteAll();
            vertexArrays_.DeleteAll();
            backBuffer_.DeleteAll();
        }
        DestroyGlContext(context_);
        if (s_currentDevice == this) {
            s_currentDevice = nullptr;
        }
    }
    TakeBackRegisters(this);
}

bool GlDevice::Open() {
    HWND window = presentation_.hDeviceWindow;
    GlMessage refusal = GlMessage::kNoContext;
    std::string why;
    const GlBackBuffer::DepthFormat* depth =
        presentation_.EnableAutoDepthStencil
            ? GlBackBuffer::FindDepthFormat(presentation_.AutoDepthStencilFormat)
            : nullptr;
    // In the page the back buffer is always a framebuffer of ours (ClipSpace): the canvas needs no depth.
    const DepthStencilBits windowDepth = depth != nullptr && !kGlEs ? depth->bits : DepthStencilBits{};
    bool clipControl = false;
    context_ = CreateGlContext(window, windowDepth, clipControl, refusal, why);
    if (context_ == nullptr) {
        BecomeCurrent(nullptr); // whatever was current may not be any more
        Refuse(refusal, why);
        return false;
    }
    BecomeCurrent(this); // a new context is current
    // Desktop GL breaks ties on edges as Direct3D does with the picture upright, ANGLE only with it top
    // down (glsl::ClipSpace).
    clipSpace_ = !kGlEs        ? glsl::ClipSpace::kUpright
                 : clipControl ? glsl::ClipSpace::kTopDown
                               : glsl::ClipSpace::kTopDownWithoutClipControl;
    depthBits_ = depth != nullptr ? depth->roundTo : 0;

    const auto width = static_cast<GLsizei>(presentation_.BackBufferWidth);
    const auto height = static_cast<GLsizei>(presentation_.BackBufferHeight);
    // A back buffer of the window's size whose depth buffer has exactly the bits of the format asked for
    // is the window's own framebuffer: frames are drawn into it and swapped, with no copy. Otherwise the
    // back buffer is a framebuffer of ours that Present stretches over the window.
    int drawableWidth = 0, drawableHeight = 0;
    GetDrawableSize(window, drawableWidth, drawableHeight);
    if (kGlEs || drawableWidth != width || drawableHeight != height || !GlBackBuffer::WindowMatches(depth)) {
        if (!CreateBackBuffer()) {
            return false;
        }
    }
    glViewport(0, 0, width, height);
    vertexArrays_.Create();
    states_.Reset(presentation_.EnableAutoDepthStencil != FALSE, glsl::TurnsY(clipSpace_));

    // Presentation waits for the retrace unless told not to; where the display has none (Xvfb), the pacer
    // keeps to its refresh rate.
    const bool immediate = presentation_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
    SetSwapInterval(immediate ? 0 : 1);
    if (!immediate && !FramePacer::Unthrottled() && !SwapWaitsForTheDisplay()) {
        pacer_.emplace(DisplayRefreshRate(window));
    }
    if (const GLenum glError = glGetError(); glError != GL_NO_ERROR) {
        Refuse(GlMessage::kSetupError, "GL error " + std::to_string(glError));
        return false;
    }
    LendRegisters(this, &programs_.VertexRegisters(), &programs_.PixelRegisters());
    return true;
}

bool GlDevice::CreateBackBuffer() {
    return backBuffer_.Create(presentation_.BackBufferWidth, presentation_.BackBufferHeight,
                              presentation_.EnableAutoDepthStencil
                                  ? GlBackBuffer::FindDepthFormat(presentation_.AutoDepthStencilFormat)
                                  : nullptr);
}

glsl::GlslTarget GlDevice::GlslTargetOfShaders() const {
    return {kGlslDialect, clipSpace_, depthBits_, presentation_.BackBufferWidth,
            presentation_.BackBufferHeight};
}

void WindowGoing(HWND window) {
    if (GlDevice::s_currentDevice != nullptr &&
        GlDevice::s_currentDevice->presentation_.hDeviceWindow == window) {
        GlDevice::BecomeCurrent(nullptr);
    }
}

void GlDevice::BecomeCurrent(GlDevice* device) {
    // A device whose context is no longer current cannot draw the short way (drawn_).
    if (s_currentDevice != nullptr && s_currentDevice != device) {
        s_currentDevice->drawn_ = nullptr;
    }
    s_currentDevice = device;
}

bool GlDevice::MakeCurrentNow() {
    HWND window = presentation_.hDeviceWindow;
    if (!WindowExists(window) || !MakeGlContextCurrent(window, context_)) {
        BecomeCurrent(nullptr);
        return false;
    }
    BecomeCurrent(this);
    return true;
}

ULONG GlDevice::AddRef() {
    return ++references_;
}

ULONG GlDevice::Release() {
    if (references_ == 0) {
        return 0;
    }
    const ULONG remaining = --references_;
    if (remaining == 0) {
        // Unbind what the device holds; its resources keep it alive until they are released too. The guard
        // keeps the device itself alive while the last of them goes.
        ++childReferences_;
        SetVertexDeclaration(nullptr);
        SetStreamSource(0, nullptr, 0, 0);
        SetIndices(nullptr);
        SetVertexShader(nullptr);
        SetPixelShader(nullptr);
        --childReferences_;
        DestroyIfUnused();
    }
    return remaining;
}

void GlDevice::ReleaseForChild() {
    --childReferences_;
    DestroyIfUnused();
}

void GlDevice::DestroyIfUnused() {
    if (references_ == 0 && childReferences_ == 0) {
        delete this;
    }
}

void GlDevice::ForgetBuffer(unsigned name) {
    drawn_ = nullptr;
    vertexArrays_.ForgetBuffer(name, [this] { return MakeCurrent(); });
}

void GlDevice::ForgetDeclaration(const void* declaration) {
    drawn_ = nullptr;
    vertexArrays_.ForgetDeclaration(declaration, [this] { return MakeCurrent(); });
}

void GlDevice::ForgetShader(unsigned name) {
    drawn_ = nullptr;
    programs_.Forget(name, [this] { return MakeCurrent(); });
    vertexArrays_.ForgetShader(name, [this] { return MakeCurrent(); });
}

HRESULT GlDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    if (parameters == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *parameters = creation_;
    return S_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD /*usage*/, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) {
    if (buffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = nullptr;
    if (length == 0 || fvf != 0 || pool != D3DPOOL_DEFAULT || sharedHandle != nullptr) {
        Refuse(GlMessage::kBufferArguments, "vertex buffer");
        return D3DERR_INVALIDCALL;
    }
    if (length > kMaxBufferBytes) {
        Refuse(GlMessage::kBufferTooLarge, "vertex buffer of " + std::to_string(length) + " bytes");
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    if (!MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new GlVertexBuffer(this, length);
    return S_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD /*usage*/, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) {
    if (buffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = nullptr;
    const bool wide = format == D3DFMT_INDEX32;
    if (!wide && format != D3DFMT_INDEX16) {
        Refuse(GlMessage::kIndexFormat, "format " + std::to_string(format));
        return D3DERR_INVALIDCALL;
    }
    if (length == 0 || pool != D3DPOOL_DEFAULT || sharedHandle != nullptr) {
        Refuse(GlMessage::kBufferArguments, "index buffer");
        return D3DERR_INVALIDCALL;
    }
    if (length > kMaxBufferBytes) {
        Refuse(GlMessage::kBufferTooLarge, "index buffer of " + std::to_string(length) + " bytes");
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    if (!MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new GlIndexBuffer(this, length, wide);
    return S_OK;
}

HRESULT GlDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                          IDirect3DVertexDeclaration9** declaration) {
    if (declaration == nullptr || elements == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> copied;
    constexpr std::size_t kMaxElements = 64; // Direct3D's limit
    for (std::size_t i = 0; elements[i].Stream != 0xFF; ++i) {
        const D3DVERTEXELEMENT9& element = elements[i];
        if (i >= kMaxElements || element.Stream != 0 || element.Type > D3DDECLTYPE_UBYTE4 ||
            element.Method != D3DDECLMETHOD_DEFAULT) {
            Refuse(GlMessage::kDeclarationElement, "element " + std::to_string(i));
            return D3DERR_INVALIDCALL;
        }
        copied.push_back(element);
    }
    *declaration = new GlVertexDeclaration(this, std::move(copied));
    return S_OK;
}

namespace {

template <typename Shader>
HRESULT CreateShader(GlDevice* device, const DWORD* function, bool vertex, Shader** shader) {
    if (shader == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *shader = nullptr;
    const char* kind = vertex ? "vertex shader" : "pixel shader";
    const auto stream = shader::TokenStreamAt(function);
    const auto version = stream ? shader::Version::FromToken((*stream)[0]) : std::nullopt;
    if (version && version->IsVertex() != vertex) {
        Refuse(GlMessage::kShaderOfOtherKind, "a " + version->Name() + " given as a " + kind);
        return D3DERR_INVALIDCALL;
    }
    // The stream is read once. What Direct3D's runtime refuses is refused for its own reason, apart from
    // what this layer cannot draw.
    const auto decoded = stream ? shader::Decode(*stream) : Result<shader::Shader>(stream.Error());
    if (decoded) {
        if (const Status valid = shader::Validate(*decoded); !valid) {
            Refuse(GlMessage::kShaderBreaksRules, std::string(kind) + ", " + valid.Error().Text());
            return D3DERR_INVALIDCALL;
        }
    }
    auto translation = decoded ? glsl::TranslateToGlsl(*decoded, device->GlslTargetOfShaders())
                               : Result<glsl::TranslatedShader>(decoded.Error());
    if (!translation) {
        Refuse(GlMessage::kShaderRefused, std::string(kind) + ": " + translation.Error().Text());
        return D3DERR_INVALIDCALL;
    }
    if (!device->MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    const GLuint name = glCreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* source = translation->glsl.c_str();
    glShaderSource(name, 1, &source, nullptr);
    glCompileShader(name);
    GLint compiled = GL_FALSE;
    glGetShaderiv(name, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        char log[2048] = {};
        glGetShaderInfoLog(name, sizeof log, nullptr, log);
        Refuse(GlMessage::kShaderNotCompiled, std::string(kind) + ": " + log);
        glDeleteShader(name);
        return D3DERR_INVALIDCALL;
    }
    *shader = new GlShader<Shader>(device, std::move(*translation), name);
    return S_OK;
}

// Replaces a held reference, as Direct3D's setters do.
template <typename Held, typename Given>
bool Hold(Held*& held, Given* given) {
    auto* next = static_cast<Held*>(given);
    if (next == held) {
        return false;
    }
    if (next != nullptr) {
        next->AddRef();
    }
    if (held != nullptr) {
        held->Release();
    }
    held = next;
    return true;
}

} // namespace

HRESULT GlDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
    return CreateShader(this, function, true, shader);
}

HRESULT GlDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
    return CreateShader(this, function, false, shader);
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (!MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    if (!states_.Set(state, value)) {
        Refuse(GlMessage::kRenderState);
        return D3DERR_INVALIDCALL;
    }
    return S_OK;
}

HRESULT GlDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    if (Hold(declaration_, declaration)) {
        Changed();
    }
    return S_OK;
}

HRESULT GlDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    if (Hold(vertexShader_, shader)) {
        Changed();
    }
    return S_OK;
}

HRESULT GlDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    if (Hold(pixelShader_, shader)) {
        drawn_ = nullptr;
    }
    return S_OK;
}

HRESULT GlDevice::SetVertexShaderConstantF(UINT startRegister, const float* data, UINT count) {
    if (!programs_.StoreVertex(startRegister, data, count)) {
        Refuse(GlMessage::kConstantRange, "vertex shader");
        return D3DERR_INVALIDCALL;
    }
    return S_OK;
}

HRESULT GlDevice::SetPixelShaderConstantF(UINT startRegister, const float* data, UINT count) {
    if (!programs_.StorePixel(startRegister, data, count)) {
        Refuse(GlMessage::kConstantRange, "pixel shader");
        return D3DERR_INVALIDCALL;
    }
    return S_OK;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    if (stream != 0) {
        Refuse(GlMessage::kStreamNumber);
        return D3DERR_INVALIDCALL;
    }
    if (!Hold(streamBuffer_, buffer) && offset == streamOffset_ && stride == streamStride_) {
        return S_OK;
    }
    streamOffset_ = offset;
    streamStride_ = stride;
    Changed();
    // A buffer keeps its size, so the vertices a draw may read from this stream are known from here on.
    streamVertices_ = streamBuffer_ != nullptr && stride != 0 && streamBuffer_->Size() > offset
                          ? (streamBuffer_->Size() - offset) / stride
                          : 0;
    return S_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    if (Hold(indexBuffer_, buffer)) {
        drawn_ = nullptr;
    }
    return S_OK;
}

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rectangles, DWORD flags, D3DCOLOR color, float z,
                        DWORD /*stencil*/) {
    if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) == 0 || (count != 0 && rectangles == nullptr) ||
        ((flags & D3DCLEAR_ZBUFFER) && !presentation_.EnableAutoDepthStencil)) {
        Refuse(GlMessage::kClearArguments);
        return D3DERR_INVALIDCALL;
    }
    if (!MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, backBuffer_.Framebuffer());
    GLbitfield mask = 0;
    // The clear values are the context's state: set again only when they change, as most frames clear
    // to the same colour and depth (each call costs a frame in the page).
    if (flags & D3DCLEAR_TARGET) {
        if (clearColour_ != color) {
            glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                         (color & 0xFF) / 255.0f, ((color >> 24) & 0xFF) / 255.0f);
            clearColour_ = color;
        }
        mask |= GL_COLOR_BUFFER_BIT;
    }
    const bool depthMasked = (flags & D3DCLEAR_ZBUFFER) && !states_.DepthWrites();
    if (flags & D3DCLEAR_ZBUFFER) {
        if (clearDepth_ != z) {
            ClearDepth(z);
            clearDepth_ = z;
        }
        if (depthMasked) {
            glDepthMask(GL_TRUE); // Direct3D clears depth whatever the write state; GL obeys the mask
        }
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (count == 0) {
        glClear(mask);
    } else {
        // Direct3D rectangles count rows from the top; GL's scissor counts them from the framebuffer's first
        // row, the bottom of an upright picture.
        // Each rectangle is clipped to the back buffer first, as Direct3D clips it to the render target, so
        // that no coordinate near INT_MIN or INT_MAX overflows.
        glEnable(GL_SCISSOR_TEST);
        const auto width = static_cast<LONG>(presentation_.BackBufferWidth);
        const auto height = static_cast<LONG>(presentation_.BackBufferHeight);
        for (DWORD i = 0; i < count; ++i) {
            const D3DRECT& r = rectangles[i];
            const LONG x1 = std::clamp<LONG>(r.x1, 0, width), x2 = std::clamp<LONG>(r.x2, 0, width);
            const LONG y1 = std::clamp<LONG>(r.y1, 0, height), y2 = std::clamp<LONG>(r.y2, 0, height);
            if (x2 > x1 && y2 > y1) {
                glScissor(x1, glsl::IsTopDown(clipSpace_) ? y1 : height - y2, x2 - x1, y2 - y1);
                glClear(mask);
            }
        }
        glDisable(GL_SCISSOR_TEST);
    }
    if (depthMasked) {
        glDepthMask(GL_FALSE);
    }
    return S_OK;
}

HRESULT GlDevice::BeginScene() {
    if (inScene_) {
        Refuse(GlMessage::kSceneNesting);
        return D3DERR_INVALIDCALL;
    }
    inScene_ = true;
    return S_OK;
}

void GlDevice::IndicesChanged(const GlIndexBuffer* buffer) {
    if (buffer == indexBuffer_) {
        drawn_ = nullptr; // its largest index is checked again
    }
}

void GlDevice::BindElementBuffer(unsigned name) {
    drawn_ = nullptr; // the vertex array in use now holds another index buffer
    vertexArrays_.BindElements(name, true);
}

GlVertexArrayCache::Layout GlDevice::CurrentLayout() const {
    return {declaration_,          declaration_->Elements(),
            vertexShader_->Name(), vertexShader_->Translated().inputs,
            streamBuffer_->Name(), streamOffset_,
            streamStride_};
}

std::optional<GlMessage> GlDevice::CheckRanges(INT baseVertexIndex, UINT minVertexIndex, UINT vertexCount,
                                               UINT startIndex, UINT primitiveCount) const {
    // Everything the draw may read must lie inside the buffers: the index range, the vertex range of the
    // arguments, and the largest index the buffer holds.
    const std::uint64_t lastIndex = std::uint64_t{startIndex} + 3 * std::uint64_t{primitiveCount};
    const std::uint64_t available = streamVertices_;
    const auto base = static_cast<std::uint64_t>(baseVertexIndex);
    if (lastIndex > indexBuffer_->IndexCount()) {
        return GlMessage::kIndexRange;
    }
    if (base + minVertexIndex + vertexCount > available) {
        return GlMessage::kVertexRange;
    }
    if (base + indexBuffer_->MaxIndex() >= available) {
        return GlMessage::kIndexBeyondVertices;
    }
    return std::nullopt;
}

std::optional<GlMessage> GlDevice::CheckDraw(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                             UINT vertexCount, UINT startIndex, UINT primitiveCount) const {
    if (!inScene_) {
        return GlMessage::kDrawOutsideScene;
    }
    if (type != D3DPT_TRIANGLELIST) {
        return GlMessage::kPrimitiveType;
    }
    if (declaration_ == nullptr) {
        return GlMessage::kNoDeclaration;
    }
    if (streamBuffer_ == nullptr || streamStride_ == 0) {
        return GlMessage::kNoStream;
    }
    if (indexBuffer_ == nullptr) {
        return GlMessage::kNoIndices;
    }
    if (vertexShader_ == nullptr || pixelShader_ == nullptr) {
        return GlMessage::kNoShaders;
    }
    if (baseVertexIndex < 0) {
        return GlMessage::kNegativeBaseVertex;
    }
    return CheckRanges(baseVertexIndex, minVertexIndex, vertexCount, startIndex, primitiveCount);
}

void GlDevice::Changed() {
    drawn_ = nullptr;
    vertexArrays_.Changed();
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                       UINT vertexCount, UINT startIndex, UINT primitiveCount) {
    // While nothing a draw binds changed since the last draw of the scene, in this device's context
    // (drawn_), only this draw's own ranges need checking: the program, the vertex array and its index
    // buffer are in place, and the buffers' sizes and largest index were checked. A triangle list from
    // base vertex 0 (one comparison for both) goes the short way; no primitives draw nothing there too.
    // Anything else takes the whole way.
    if (drawn_ != nullptr &&
        ((static_cast<unsigned>(type) ^ D3DPT_TRIANGLELIST) | static_cast<unsigned>(baseVertexIndex)) == 0 &&
        std::uint64_t{startIndex} + 3 * std::uint64_t{primitiveCount} <= drawnIndexCount_ &&
        std::uint64_t{minVertexIndex} + vertexCount <= streamVertices_) {
        programs_.UploadForLast(*drawn_);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * primitiveCount), drawnIndexType_,
                       reinterpret_cast<const void*>(std::uintptr_t{startIndex} << drawnIndexShift_));
        return S_OK;
    }
    return Draw(type, baseVertexIndex, minVertexIndex, vertexCount, startIndex, primitiveCount);
}

HRESULT GlDevice::Draw(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT vertexCount,
                       UINT startIndex, UINT primitiveCount) {
    if (const auto refusal =
            CheckDraw(type, baseVertexIndex, minVertexIndex, vertexCount, startIndex, primitiveCount)) {
        Refuse(*refusal);
        return D3DERR_INVALIDCALL;
    }
    if (primitiveCount == 0) {
        return S_OK;
    }
    if (!MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    GlProgramCache::Program* program = programs_.Use(vertexShader_->Name(), vertexShader_->Translated(),
                                                     pixelShader_->Name(), pixelShader_->Translated());
    if (program == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    programs_.Upload(*program);
    const GlVertexArrayCache::Layout layout = CurrentLayout();
    vertexArrays_.Bind(layout);
    vertexArrays_.BindElements(indexBuffer_->Name());
    const bool wide = indexBuffer_->Wide();
    drawnIndexCount_ = indexBuffer_->IndexCount();
    drawnIndexType_ = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    drawnIndexShift_ = wide ? 2 : 1;
    if (baseVertexIndex == 0) {
        Issue(*program, startIndex, primitiveCount);
        drawn_ = program;
        return S_OK;
    }
    SetBgraMask(*program);
    const Elements elements = ElementsOf(startIndex, primitiveCount);
    DrawElementsBaseVertex(elements.count, elements.type, elements.first, baseVertexIndex,
                           [&](GLint base) { vertexArrays_.Specify(layout, static_cast<UINT>(base)); });
    drawn_ = program; // the attributes are back at the buffer's start (GlApi.h)
    return S_OK;
}

void GlDevice::SetBgraMask(GlProgramCache::Program& program) {
    if (kGlEs && program.bgra >= 0 && program.bgraMask != vertexArrays_.BgraMask()) {
        glUniform1i(program.bgra, static_cast<GLint>(vertexArrays_.BgraMask()));
        program.bgraMask = vertexArrays_.BgraMask();
    }
}

GlDevice::Elements GlDevice::ElementsOf(UINT startIndex, UINT primitiveCount) const {
    const bool wide = indexBuffer_->Wide();
    return {static_cast<GLsizei>(3 * primitiveCount),
            static_cast<GLenum>(wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT),
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(startIndex) * (wide ? 4 : 2))};
}

void GlDevice::Issue(GlProgramCache::Program& program, UINT startIndex, UINT primitiveCount) {
    SetBgraMask(program);
    const Elements elements = ElementsOf(startIndex, primitiveCount);
    glDrawElements(GL_TRIANGLES, elements.count, elements.type, elements.first);
}

HRESULT GlDevice::EndScene() {
    if (!inScene_) {
        Refuse(GlMessage::kNoScene);
        return D3DERR_INVALIDCALL;
    }
    inScene_ = false;
    drawn_ = nullptr; // the next scene's first draw takes the whole way
    return S_OK;
}

HRESULT GlDevice::Present(const RECT* source, const RECT* destination, HWND windowOverride,
                          const RGNDATA* dirty) {
    if (source != nullptr || destination != nullptr || windowOverride != nullptr || dirty != nullptr) {
        Refuse(GlMessage::kPresentArguments);
        return D3DERR_INVALIDCALL;
    }
    HWND window = presentation_.hDeviceWindow;
    if (!WindowExists(window)) {
        Refuse(GlMessage::kWindowGone);
        return D3DERR_INVALIDCALL;
    }
    if (!MakeCurrent()) {
        return D3DERR_INVALIDCALL;
    }
    int width = 0, height = 0;
    GetDrawableSize(window, width, height);
    const auto backWidth = static_cast<GLint>(presentation_.BackBufferWidth);
    const auto backHeight = static_cast<GLint>(presentation_.BackBufferHeight);
    if (backBuffer_.Ours()) {
        // A top-down picture is turned upright on its way.
        backBuffer_.Blit(presentation_.BackBufferWidth, presentation_.BackBufferHeight, width, height,
                         glsl::IsTopDown(clipSpace_));
    }
    SwapGlBuffers(window);
    if (pacer_) {
        pacer_->Wait();
    }
    // A window that no longer has the back buffer's size gets, from the next frame on, a back buffer of
    // ours that keeps its size, stretched over the window as Direct3D presents it.
    if (!backBuffer_.Ours() && (width != backWidth || height != backHeight) && !CreateBackBuffer()) {
        return D3DERR_INVALIDCALL;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, backBuffer_.Framebuffer());
    return S_OK;
}

} // namespace vorask::gl
