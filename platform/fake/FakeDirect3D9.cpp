// The fake's Direct3D 9 and D3DX services: reference-counted fake objects that record every method call,
// keep what a test needs to inspect (buffer bytes, creation parameters) and check the calls Direct3D checks.
#include "platform/fake/FakeState.h"

#include <cstring>
#include <span>
#include <string>
#include <utility>

using namespace vorask::fake;
using namespace vorask::fake::detail;

namespace {

// A render state and its value as a test reads them: D3DRS_CULLMODE, D3DCULL_CCW; numbers where the
// program sets no such state.
std::pair<std::string, std::string> RenderStateText(D3DRENDERSTATETYPE state, DWORD value) {
    // Pairs a constant with its spelling. The value tables below all share this type, so one
    // search loop serves them.
    struct Name {
        DWORD value;
        const char* name;
    };
    static constexpr Name kBooleans[] = {{FALSE, "FALSE"}, {TRUE, "TRUE"}};
    static constexpr Name kDepthBuffers[] = {{D3DZB_FALSE, "D3DZB_FALSE"}, {D3DZB_TRUE, "D3DZB_TRUE"}};
    static constexpr Name kBlends[] = {
        {D3DBLEND_ZERO, "D3DBLEND_ZERO"},         {D3DBLEND_ONE, "D3DBLEND_ONE"},
        {D3DBLEND_SRCCOLOR, "D3DBLEND_SRCCOLOR"}, {D3DBLEND_INVSRCCOLOR, "D3DBLEND_INVSRCCOLOR"},
        {D3DBLEND_SRCALPHA, "D3DBLEND_SRCALPHA"}, {D3DBLEND_INVSRCALPHA, "D3DBLEND_INVSRCALPHA"}};
    static constexpr Name kCulls[] = {
        {D3DCULL_NONE, "D3DCULL_NONE"}, {D3DCULL_CW, "D3DCULL_CW"}, {D3DCULL_CCW, "D3DCULL_CCW"}};
    static constexpr Name kComparisons[] = {{D3DCMP_NEVER, "D3DCMP_NEVER"},
                                            {D3DCMP_LESS, "D3DCMP_LESS"},
                                            {D3DCMP_EQUAL, "D3DCMP_EQUAL"},
                                            {D3DCMP_LESSEQUAL, "D3DCMP_LESSEQUAL"},
                                            {D3DCMP_GREATER, "D3DCMP_GREATER"},
                                            {D3DCMP_NOTEQUAL, "D3DCMP_NOTEQUAL"},
                                            {D3DCMP_GREATEREQUAL, "D3DCMP_GREATEREQUAL"},
                                            {D3DCMP_ALWAYS, "D3DCMP_ALWAYS"}};
    // Ties a render state to the table its values are read from, because the same number has
    // different names under different states: 1 is TRUE for D3DRS_ZWRITEENABLE, D3DZB_TRUE for
    // D3DRS_ZENABLE and D3DCULL_NONE for D3DRS_CULLMODE. The span does not own its entries, so the
    // tables it points at must be static like kStates itself.
    struct StateName {
        D3DRENDERSTATETYPE state;
        const char* name;
        std::span<const Name> values;
    };
    static const StateName kStates[] = {
        {D3DRS_ZENABLE, "D3DRS_ZENABLE", kDepthBuffers},
        {D3DRS_ZWRITEENABLE, "D3DRS_ZWRITEENABLE", kBooleans},
        {D3DRS_SRCBLEND, "D3DRS_SRCBLEND", kBlends},
        {D3DRS_DESTBLEND, "D3DRS_DESTBLEND", kBlends},
        {D3DRS_CULLMODE, "D3DRS_CULLMODE", kCulls},
        {D3DRS_ZFUNC, "D3DRS_ZFUNC", kComparisons},
        {D3DRS_ALPHABLENDENABLE, "D3DRS_ALPHABLENDENABLE", kBooleans},
    };
    for (const StateName& s : kStates) {
        if (s.state == state) {
            for (const Name& v : s.values) {
                if (v.value == value) {
                    return {s.name, v.name};
                }
            }
            // A listed state with a value outside its table keeps its name and shows the value in
            // decimal: D3DRS_CULLMODE with 9 gives D3DRS_CULLMODE and 9.
            return {s.name, std::to_string(value)};
        }
    }
    return {std::to_string(state), std::to_string(value)};
}

// The primary template is declared but not defined, so a FakeObject of an interface without a
// specialisation below fails to compile as soon as it needs the name, instead of logging a wrong
// one.
template <typename Interface>
struct InterfaceName;
// The # operator turns the argument into a string literal, so the name in the log is the
// interface's exact C++ spelling.
#define VORASK_FAKE_INTERFACE(Interface)                                                                     \
    template <>                                                                                              \
    struct InterfaceName<Interface> {                                                                        \
        static constexpr const char* value = #Interface;                                                     \
    }
VORASK_FAKE_INTERFACE(IDirect3D9);
VORASK_FAKE_INTERFACE(IDirect3DDevice9);
VORASK_FAKE_INTERFACE(IDirect3DVertexBuffer9);
VORASK_FAKE_INTERFACE(IDirect3DIndexBuffer9);
VORASK_FAKE_INTERFACE(IDirect3DVertexDeclaration9);
VORASK_FAKE_INTERFACE(IDirect3DVertexShader9);
VORASK_FAKE_INTERFACE(IDirect3DPixelShader9);
VORASK_FAKE_INTERFACE(ID3DXConstantTable);
#undef VORASK_FAKE_INTERFACE

// A fake COM object: its methods record themselves under "Interface::Method" and flag use after release.
template <typename InterfaceType>
class FakeObject : public InterfaceType, public ObjectBase {
public:
    using Interface = InterfaceType;

    // A scripted failure has no effect here or in Release: both return a count rather than an
    // HRESULT, so the answer of Method is dropped and the count still changes.
    ULONG AddRef() override {
        Method("AddRef", {});
        return ++references;
    }

    // Lowers the count without deleting anything. The state goes on owning the object, so a call
    // made after the final Release still reaches live memory and can be reported by Method. The
    // count stops at 0: after one reference is released, a second Release logs a violation and
    // returns 0 again.
    ULONG Release() override {
        Method("Release", {});
        if (references == 0) {
            return 0;
        }
        return --references;
    }

protected:
    // Records a call of this object's method; returns the scripted failure, if this call must fail.
    std::optional<std::uint32_t> Method(std::string_view method, std::vector<std::string> arguments,
                                        std::vector<float> values = {}) {
        std::string service = std::string(InterfaceName<InterfaceType>::value) + "::" + std::string(method);
        // Release lowers the count only after this check, so the final Release itself is no
        // violation but any later call is. The late call is still recorded below, and the method
        // then carries on as usual.
        if (references == 0) {
            GetState().violations.push_back(label + "->" + std::string(method) + " after its final Release");
        }
        return Record(std::move(service), std::move(arguments), label, std::move(values));
    }
};

// Creates a fake object owned by the state, with one reference for the caller.
template <typename Object, typename... Arguments>
Object* Create(Arguments&&... arguments) {
    // The raw pointer taken here stays valid after the move into the state's list, because moving
    // a unique_ptr does not move the object it owns.
    auto object = std::make_unique<Object>(std::forward<Arguments>(arguments)...);
    Object* created = object.get();
    created->label = NextLabel(InterfaceName<typename Object::Interface>::value);
    // The program holds the interface pointer, and with two base classes that need not equal the
    // address of the ObjectBase part. The cast stores the value the program will pass back in
    // later calls.
    created->address = static_cast<const typename Object::Interface*>(created);
    GetState().objects.push_back(std::move(object));
    return created;
}

using FakeVertexDeclaration = FakeObject<IDirect3DVertexDeclaration9>;
using FakeVertexShader = FakeObject<IDirect3DVertexShader9>;
using FakePixelShader = FakeObject<IDirect3DPixelShader9>;

// One class serves vertex and index buffers alike: a byte vector whose size is fixed at creation.
// Lock hands out pointers into that vector, so whatever the program writes is what BufferContents
// returns. Calls to Method go through this-> because the base class depends on the template
// parameter.
template <typename BufferInterface>
class FakeBuffer : public FakeObject<BufferInterface> {
public:
    // The vector starts zeroed, so bytes the program has not written read as 0.
    explicit FakeBuffer(UINT length) : bytes(length) {}

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        if (auto failure = this->Method("Lock", {Format(offset), Format(size), Out(data), Hex(flags)})) {
            return static_cast<HRESULT>(*failure);
        }
        // Size 0 means everything from offset to the end. In a 64-byte buffer, offset 16 with size
        // 0 locks 48 bytes, while offset 16 with size 64 is refused. An offset past the end makes
        // this subtraction wrap, so the test below must look at offset before it relies on length.
        // Comparing with the remaining size also avoids an overflow in offset + length.
        const std::size_t length = size == 0 ? bytes.size() - offset : size;
        if (data == nullptr || offset > bytes.size() || length > bytes.size() - offset) {
            return D3DERR_INVALIDCALL;
        }
        *data = bytes.data() + offset;
        return S_OK;
    }

    // Lock gave out the storage itself, so there is nothing to copy back here.
    HRESULT Unlock() override {
        if (auto failure = this->Method("Unlock", {})) {
            return static_cast<HRESULT>(*failure);
        }
        return S_OK;
    }

    std::vector<std::uint8_t> bytes;
};

using FakeVertexBuffer = FakeBuffer<IDirect3DVertexBuffer9>;
using FakeIndexBuffer = FakeBuffer<IDirect3DIndexBuffer9>;

// Flattens the matrix row by row, so m[1][0] lands at index 4 of the recorded values.
std::vector<float> MatrixValues(const D3DMATRIX& matrix) {
    std::vector<float> values;
    for (const auto& row : matrix.m) {
        values.insert(values.end(), std::begin(row), std::end(row));
    }
    return values;
}

// Looks constants up by name in the state and not in any bytecode, so a test decides which names a
// shader declares. The matrices handed to the two setters are kept only in the call log.
class FakeConstantTable : public FakeObject<ID3DXConstantTable> {
public:
    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) override {
        // The lookup is recorded before the name is tested, so a null name still shows in the log.
        // A scripted failure gives a null handle whatever its code, since this method returns no
        // HRESULT.
        if (this->Method("GetConstantByName", {Format(parent), Format(name)}) || name == nullptr) {
            return nullptr;
        }
        State& state = GetState();
        // An undeclared name gives null and is not added, unless everyConstantDeclared is set. In
        // that case the emplace below adds the name; otherwise it finds the entry already there.
        // Either way the handle points at the stored string and not at the caller's.
        if (!state.everyConstantDeclared && !state.constantNames.contains(std::string_view(name))) {
            return nullptr;
        }
        // A handle is the interned name, so the log shows which constant a later call names.
        return state.constantNames.emplace(name).first->c_str();
    }

    HRESULT SetMatrix(IDirect3DDevice9* device, D3DXHANDLE constant, const D3DXMATRIX* matrix) override {
        auto failure = this->Method("SetMatrix", {Format(device), Format(constant), Out(matrix)},
                                    matrix ? MatrixValues(*matrix) : std::vector<float>{});
        if (failure) {
            return static_cast<HRESULT>(*failure);
        }
        // A scripted failure has already returned above, so it takes precedence over these
        // argument checks. A null matrix is recorded without values and then refused here.
        return device == nullptr || constant == nullptr || matrix == nullptr ? D3DERR_INVALIDCALL : S_OK;
    }

    // Records the matrix as the caller passed it, without transposing it. The method name in the
    // log is what tells a test which of the two layouts the program asked for.
    HRESULT SetMatrixTranspose(IDirect3DDevice9* device, D3DXHANDLE constant,
                               const D3DXMATRIX* matrix) override {
        auto failure = this->Method("SetMatrixTranspose", {Format(device), Format(constant), Out(matrix)},
                                    matrix ? MatrixValues(*matrix) : std::vector<float>{});
        if (failure) {
            return static_cast<HRESULT>(*failure);
        }
        return device == nullptr || constant == nullptr || matrix == nullptr ? D3DERR_INVALIDCALL : S_OK;
    }
};

// Writes each element as a group of six fields in braces. The array carries no length, so it must
// end with D3DDECL_END, whose stream number 0xFF stops the loop.
std::string FormatElements(const D3DVERTEXELEMENT9* elements) {
    if (elements == nullptr) {
        return "null";
    }
    std::string text = "[";
    for (const D3DVERTEXELEMENT9* element = elements;; ++element) {
        text += "{" + Format(element->Stream) + ", " + Format(element->Offset) + ", " +
                Format(element->Type) + ", " + Format(element->Method) + ", " + Format(element->Usage) +
                ", " + Format(element->UsageIndex) + "}";
        // The test comes after the element is written, so the end marker appears in the text too,
        // and the separator is added only between elements. The two-element declaration of
        // TriangleMesh therefore gives three groups.
        if (element->Stream == 0xFF) {
            break;
        }
        text += ", ";
    }
    return text + "]";
}

// Answers a creation call: the new object into *out, or null and the failure code.
template <typename Object, typename OutInterface, typename... Arguments>
HRESULT Created(std::optional<std::uint32_t> failure, OutInterface** out, Arguments&&... arguments) {
    // A null out pointer is answered first, even when a failure is scripted, because there is
    // nowhere to store a result. On failure no object is made, so neither a label nor an entry in
    // the state's list is used up. Callers record the call before they get here.
    if (out == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (failure) {
        *out = nullptr;
        return static_cast<HRESULT>(*failure);
    }
    *out = Create<Object>(std::forward<Arguments>(arguments)...);
    return S_OK;
}

// Besides logging, the device remembers just what DrawIndexedPrimitive checks: the buffer and
// stride of stream 0, the index buffer and whether a scene is open. Shaders, declarations and
// render states go to the log only. Binding takes no reference, so the counts show only what the
// program does itself.
class FakeDevice : public FakeObject<IDirect3DDevice9> {
public:
    explicit FakeDevice(const D3DDEVICE_CREATION_PARAMETERS& creation) : creation_(creation) {}

    // Returns what CreateDevice was given. TriangleMesh::BufferUsage picks its usage flags from
    // BehaviorFlags, so the flags of device creation show up again in the usage logged by the
    // buffer creation calls.
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override {
        if (auto failure = Method("GetCreationParameters", {Out(parameters)})) {
            return static_cast<HRESULT>(*failure);
        }
        if (parameters == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *parameters = creation_;
        return S_OK;
    }

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) override {
        auto failure = Method("CreateVertexBuffer", {Format(length), Hex(usage), Hex(fvf), Format(pool),
                                                     Out(buffer), Format(sharedHandle)});
        // The arguments are checked only when no failure is scripted, so a scripted code reaches
        // the program unchanged. A request for 0 vertices has length 0 and fails with
        // D3DERR_INVALIDCALL.
        if (!failure && (length == 0 || sharedHandle != nullptr)) {
            failure = static_cast<std::uint32_t>(D3DERR_INVALIDCALL);
        }
        return Created<FakeVertexBuffer>(failure, buffer, length);
    }

    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override {
        auto failure = Method("CreateIndexBuffer", {Format(length), Hex(usage), Format(format), Format(pool),
                                                    Out(buffer), Format(sharedHandle)});
        // The same rules as for vertex buffers. The format is logged but not stored; the draw
        // check below counts four bytes for each index.
        if (!failure && (length == 0 || sharedHandle != nullptr)) {
            failure = static_cast<std::uint32_t>(D3DERR_INVALIDCALL);
        }
        return Created<FakeIndexBuffer>(failure, buffer, length);
    }

    // The elements are written to the log in full and not kept in the object, so a test reads the
    // layout from the recorded call.
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override {
        auto failure = Method("CreateVertexDeclaration", {FormatElements(elements), Out(declaration)});
        if (!failure && elements == nullptr) {
            failure = static_cast<std::uint32_t>(D3DERR_INVALIDCALL);
        }
        return Created<FakeVertexDeclaration>(failure, declaration);
    }

    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override {
        // Only the first DWORD is logged: the pointer comes without a length, and in Direct3D 9
        // bytecode that word is the version token, which tells the shader type and model. The null
        // test in the argument keeps the call recordable before it is refused below.
        auto failure = Method("CreateVertexShader", {function ? Hex(function[0]) : "null", Out(shader)});
        if (!failure && function == nullptr) {
            failure = static_cast<std::uint32_t>(D3DERR_INVALIDCALL);
        }
        return Created<FakeVertexShader>(failure, shader);
    }

    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override {
        auto failure = Method("CreatePixelShader", {function ? Hex(function[0]) : "null", Out(shader)});
        if (!failure && function == nullptr) {
            failure = static_cast<std::uint32_t>(D3DERR_INVALIDCALL);
        }
        return Created<FakePixelShader>(failure, shader);
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        // States or values missing from the tables do not fail the call; they are logged as
        // numbers.
        const auto [stateText, valueText] = RenderStateText(state, value);
        return Result(Method("SetRenderState", {stateText, valueText}));
    }

    // Null is accepted, as the TriangleMesh destructor passes it to unbind its declaration before
    // releasing it.
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override {
        return Result(Method("SetVertexDeclaration", {Format(declaration)}));
    }

    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override {
        return Result(Method("SetVertexShader", {Format(shader)}));
    }

    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override {
        return Result(Method("SetPixelShader", {Format(shader)}));
    }

    // The count is in registers of four floats, so 4 * count floats are read: a 4 x 4 matrix is
    // count 4 and 16 floats. They are copied during the call, so the caller may reuse its array
    // without changing the log.
    HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data, UINT count) override {
        return Result(Method("SetVertexShaderConstantF", {Format(startRegister), Out(data), Format(count)},
                             data ? std::vector<float>(data, data + 4 * count) : std::vector<float>{}));
    }

    HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data, UINT count) override {
        return Result(Method("SetPixelShaderConstantF", {Format(startRegister), Out(data), Format(count)},
                             data ? std::vector<float>(data, data + 4 * count) : std::vector<float>{}));
    }

    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override {
        if (auto failure =
                Method("SetStreamSource", {Format(stream), Format(buffer), Format(offset), Format(stride)})) {
            return static_cast<HRESULT>(*failure);
        }
        // Only stream 0 takes part in the draw check; other streams are logged and succeed. The
        // cast relies on the buffer having come from CreateVertexBuffer of this fake. A null
        // buffer is stored as null and makes the next draw fail.
        if (stream == 0) {
            streamSource_ = static_cast<FakeVertexBuffer*>(buffer);
            stride_ = stride;
        }
        return S_OK;
    }

    // Remembers the buffer only on success, so after a scripted failure the previous one stays
    // bound.
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override {
        if (auto failure = Method("SetIndices", {Format(buffer)})) {
            return static_cast<HRESULT>(*failure);
        }
        indices_ = static_cast<FakeIndexBuffer*>(buffer);
        return S_OK;
    }

    HRESULT Clear(DWORD count, const D3DRECT* rectangles, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override {
        return Result(Method("Clear", {Format(count), Format(rectangles), Hex(flags), Hex(color), Format(z),
                                       Format(stencil)}));
    }

    HRESULT BeginScene() override {
        if (auto failure = Method("BeginScene", {})) {
            return static_cast<HRESULT>(*failure);
        }
        // Scenes do not nest: a second BeginScene without an EndScene is refused and the first
        // scene stays open. A scripted failure returns earlier and leaves inScene_ untouched.
        if (inScene_) {
            return D3DERR_INVALIDCALL;
        }
        inScene_ = true;
        return S_OK;
    }

    HRESULT EndScene() override {
        if (auto failure = Method("EndScene", {})) {
            return static_cast<HRESULT>(*failure);
        }
        // Needs an open scene. If a failure was scripted above, the scene stays open, so a
        // following BeginScene is refused.
        if (!inScene_) {
            return D3DERR_INVALIDCALL;
        }
        inScene_ = false;
        return S_OK;
    }

    // Fails as Direct3D does for a draw outside a scene or one that reaches past the bound buffers.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT vertexCount, UINT startIndex, UINT primitiveCount) override {
        auto failure =
            Method("DrawIndexedPrimitive", {Format(type), Format(baseVertexIndex), Format(minVertexIndex),
                                            Format(vertexCount), Format(startIndex), Format(primitiveCount)});
        if (failure) {
            return static_cast<HRESULT>(*failure);
        }
        if (!inScene_ || streamSource_ == nullptr || indices_ == nullptr || stride_ == 0) {
            return D3DERR_INVALIDCALL;
        }
        // Both figures are one past the last element used, at three indices for each primitive.
        // They are widened to 64 bits before the arithmetic, because a large primitiveCount times
        // 3 would wrap in 32 bits and pass the check.
        const std::uint64_t lastIndex = std::uint64_t{startIndex} + 3 * std::uint64_t{primitiveCount};
        const std::uint64_t lastVertex =
            std::uint64_t{static_cast<std::uint32_t>(baseVertexIndex)} + minVertexIndex + vertexCount;
        // Two triangles from index 0 need 6 * 4 = 24 index bytes, and 4 vertices at stride 16 need
        // 64 vertex bytes; smaller buffers fail the draw. The ranges come from the arguments
        // alone, and the index values in the buffer are not read.
        if (lastIndex * 4 > indices_->bytes.size() || lastVertex * stride_ > streamSource_->bytes.size()) {
            return D3DERR_INVALIDCALL;
        }
        return S_OK;
    }

    HRESULT Present(const RECT* source, const RECT* destination, HWND windowOverride,
                    const RGNDATA* dirty) override {
        return Result(
            Method("Present", {Format(source), Format(destination), Format(windowOverride), Format(dirty)}));
    }

private:
    // Serves the methods that add no checks of their own. The cast makes a code with its top bit
    // set negative, which is what FAILED tests for.
    static HRESULT Result(std::optional<std::uint32_t> failure) {
        return failure ? static_cast<HRESULT>(*failure) : S_OK;
    }

    D3DDEVICE_CREATION_PARAMETERS creation_;
    // These bindings are not owned: the state keeps the objects alive. Until both are set, and the
    // stride with them, a draw is refused.
    FakeVertexBuffer* streamSource_ = nullptr;
    FakeIndexBuffer* indices_ = nullptr;
    UINT stride_ = 0;
    bool inScene_ = false;
};

// Labels each value with its member name, so a test can look for one setting without counting
// positions in the argument list. Flags and PresentationInterval are written in hexadecimal.
std::vector<std::string> PresentationMembers(const D3DPRESENT_PARAMETERS& p) {
    return {
        Member("BackBufferWidth", Format(p.BackBufferWidth)),
        Member("BackBufferHeight", Format(p.BackBufferHeight)),
        Member("BackBufferFormat", Format(p.BackBufferFormat)),
        Member("BackBufferCount", Format(p.BackBufferCount)),
        Member("MultiSampleType", Format(p.MultiSampleType)),
        Member("MultiSampleQuality", Format(p.MultiSampleQuality)),
        Member("SwapEffect", Format(p.SwapEffect)),
        Member("hDeviceWindow", Format(p.hDeviceWindow)),
        Member("Windowed", Format(p.Windowed)),
        Member("EnableAutoDepthStencil", Format(p.EnableAutoDepthStencil)),
        Member("AutoDepthStencilFormat", Format(p.AutoDepthStencilFormat)),
        Member("Flags", Hex(p.Flags)),
        Member("FullScreen_RefreshRateInHz", Format(p.FullScreen_RefreshRateInHz)),
        Member("PresentationInterval", Hex(p.PresentationInterval)),
    };
}

// The entry point for devices. For a windowed device it also needs the target window to be present
// in the state, so a test has to create the window first.
class FakeDirect3D : public FakeObject<IDirect3D9> {
public:
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentation, IDirect3DDevice9** device) override {
        std::vector<std::string> arguments = {Format(adapter), Format(deviceType), Format(focusWindow),
                                              Hex(behaviorFlags)};
        if (presentation != nullptr) {
            // The loop keeps the temporary vector alive until it ends, so its strings can be moved
            // out instead of copied.
            for (std::string& member : PresentationMembers(*presentation)) {
                arguments.push_back(std::move(member));
            }
        } else {
            arguments.push_back("null");
        }
        arguments.push_back(Out(device));
        // Recorded before the sizes are filled in below, so the log shows the values the program
        // asked for: a width passed as 0 is logged as 0.
        auto failure = Method("CreateDevice", std::move(arguments));
        // This also protects the next test, which reads the structure only when no failure is set.
        if (!failure && presentation == nullptr) {
            failure = static_cast<std::uint32_t>(D3DERR_INVALIDCALL);
        }
        if (!failure && presentation->Windowed) {
            // A zero back-buffer size takes the client size of the device window, which Direct3D writes back.
            HWND window = presentation->hDeviceWindow ? presentation->hDeviceWindow : focusWindow;
            RECT client{};
            const auto found = GetState().windows.find(window);
            // A window the state does not know fails the creation, and the presentation parameters
            // are left as they were.
            if (found == GetState().windows.end()) {
                failure = static_cast<std::uint32_t>(D3DERR_INVALIDCALL);
            } else {
                const RECT& outer = found->second.rect;
                const State& state = GetState();
                // The client area is the outer rectangle less the frame. An outer width of 816
                // with 8 on each side gives 800, and an outer height of 639 with 31 above and 8
                // below gives 600.
                client.right = outer.right - outer.left - state.frameLeft - state.frameRight;
                client.bottom = outer.bottom - outer.top - state.frameTop - state.frameBottom;
                // Width and height are handled separately: a size the program set itself is kept,
                // and only a 0 is replaced.
                if (presentation->BackBufferWidth == 0) {
                    presentation->BackBufferWidth = static_cast<UINT>(client.right);
                }
                if (presentation->BackBufferHeight == 0) {
                    presentation->BackBufferHeight = static_cast<UINT>(client.bottom);
                }
            }
        }
        const D3DDEVICE_CREATION_PARAMETERS creation{adapter, deviceType, focusWindow, behaviorFlags};
        return Created<FakeDevice>(failure, device, creation);
    }
};

} // namespace

// The start of the chain: the object made here creates the device, which creates buffers,
// declarations and shaders. Both a scripted failure and an SDK version other than D3D_SDK_VERSION
// give null, and the call is logged in either case.
IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
    if (Record("Direct3DCreate9", {Format(sdkVersion)}) || sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    return Create<FakeDirect3D>();
}

// A free function belongs to no object, so it calls Record directly, without a label or a check
// for use after release. The bytecode only has to be non-null; the table made here takes its
// constants from the state.
HRESULT WINAPI D3DXGetShaderConstantTable(const DWORD* function, ID3DXConstantTable** constantTable) {
    auto failure =
        Record("D3DXGetShaderConstantTable", {function ? Hex(function[0]) : "null", Out(constantTable)});
    if (!failure && function == nullptr) {
        failure = static_cast<std::uint32_t>(D3DERR_INVALIDCALL);
    }
    return Created<FakeConstantTable>(failure, constantTable);
}

namespace vorask::fake {

// Finds a buffer by the label Create gave it and returns a copy of its bytes. Released buffers can
// still be read, because the state keeps them.
std::vector<std::uint8_t> BufferContents(std::string_view label) {
    for (const auto& object : GetState().objects) {
        if (object->label != label) {
            continue;
        }
        if (auto* vertices = dynamic_cast<FakeVertexBuffer*>(object.get())) {
            return vertices->bytes;
        }
        if (auto* indices = dynamic_cast<FakeIndexBuffer*>(object.get())) {
            return indices->bytes;
        }
    }
    // Reached for an unknown label or one of an object that is not a buffer. Creation refuses
    // length 0, so an empty result cannot come from an existing buffer.
    return {};
}

} // namespace vorask::fake
