// Why our Direct3D 9 layer refused a call. Direct3D answers most refusals with D3DERR_INVALIDCALL alone;
// this layer also says, on standard error, which call it refused and for what reason, in one format:
//   "Direct3D 9 on OpenGL [12]: DrawIndexedPrimitive refused: the indices reach past the index buffer (...)"
// Every reason has a number of its own (the first column of VORASK_GL_MESSAGES), so a report can be looked
// up here. Refusals of calls that run every frame are said once per reason, so a frame loop that repeats
// a mistake does not flood the terminal (and a frame allocates nothing for it); refusals of creation calls
// are said every time, with their detail (which shader, which construct, the compiler's log).
#pragma once

#include <string_view>

namespace vorask::gl {

enum class Repeat { kOnce, kEveryTime };

// clang-format off
#define VORASK_GL_MESSAGES(X)                                                                                 \
    X(1,  DeviceWindowMissing,   "CreateDevice", kEveryTime, "the device window does not exist")                \
    X(2,  DeviceNotWindowed,     "CreateDevice", kEveryTime, "only windowed devices are offered")               \
    X(3,  BackBufferFormat,      "CreateDevice", kEveryTime, "the back-buffer format is not offered")           \
    X(4,  DepthFormat,           "CreateDevice", kEveryTime, "the depth format is not offered")                 \
    X(5,  Multisampling,         "CreateDevice", kEveryTime, "multisampling is not offered")                    \
    X(6,  NoContext,             "CreateDevice", kEveryTime, "no OpenGL 3.3 core or WebGL 2 context")           \
    X(7,  OldOpenGl,             "CreateDevice", kEveryTime, "OpenGL 3.3 is not available")                     \
    X(8,  NoClipControl,         "CreateDevice", kEveryTime, "glClipControl is not available")                  \
    X(9,  BackBufferIncomplete,  "CreateDevice", kEveryTime, "the back buffer could not be created")            \
    X(10, SetupError,            "CreateDevice", kEveryTime, "OpenGL reported an error while the device was set up") \
    X(11, AdapterOrType,         "CreateDevice", kEveryTime, "only the default adapter's HAL device is offered") \
    X(12, ShaderRefused,         "CreateShader", kEveryTime, "the shader cannot be translated")                 \
    X(13, ShaderOfOtherKind,     "CreateShader", kEveryTime, "the token stream is a shader of the other kind")  \
    X(14, ShaderNotCompiled,     "CreateShader", kEveryTime, "the translated shader did not compile")           \
    X(15, ProgramNotLinked,      "DrawIndexedPrimitive", kOnce, "the shader pair did not link")                 \
    X(16, BufferArguments,       "CreateBuffer", kEveryTime, "only non-empty buffers in D3DPOOL_DEFAULT without an FVF or a shared handle are offered") \
    X(17, IndexFormat,           "CreateIndexBuffer", kEveryTime, "only 16- and 32-bit indices are offered")    \
    X(18, DeclarationElement,    "CreateVertexDeclaration", kEveryTime, "only stream 0 and the float, colour and byte types are offered") \
    X(19, RenderState,           "SetRenderState", kOnce, "a state or value this layer does not offer")         \
    X(20, ConstantRange,         "SetShaderConstantF", kOnce, "the registers lie beyond the constant file")     \
    X(21, StreamNumber,          "SetStreamSource", kOnce, "only stream 0 is offered")                          \
    X(22, ClearArguments,        "Clear", kOnce, "nothing to clear, rectangles missing, or no depth buffer to clear") \
    X(23, SceneNesting,          "BeginScene", kOnce, "a scene is already open")                                \
    X(24, NoScene,               "EndScene", kOnce, "no scene is open")                                         \
    X(25, DrawOutsideScene,      "DrawIndexedPrimitive", kOnce, "outside BeginScene and EndScene")              \
    X(26, PrimitiveType,         "DrawIndexedPrimitive", kOnce, "only triangle lists are offered")              \
    X(27, NoDeclaration,         "DrawIndexedPrimitive", kOnce, "no vertex declaration is set")                 \
    X(28, NoStream,              "DrawIndexedPrimitive", kOnce, "no vertex buffer is set on stream 0, or its stride is 0") \
    X(29, NoIndices,             "DrawIndexedPrimitive", kOnce, "no index buffer is set")                       \
    X(30, NoShaders,             "DrawIndexedPrimitive", kOnce, "a vertex and a pixel shader must both be set") \
    X(31, NegativeBaseVertex,    "DrawIndexedPrimitive", kOnce, "the base vertex index is negative")            \
    X(32, IndexRange,            "DrawIndexedPrimitive", kOnce, "the indices reach past the index buffer")      \
    X(33, VertexRange,           "DrawIndexedPrimitive", kOnce, "the vertex range reaches past the vertex buffer") \
    X(34, IndexBeyondVertices,   "DrawIndexedPrimitive", kOnce, "an index of the buffer reaches past the vertex buffer") \
    X(35, PresentArguments,      "Present", kOnce, "only the whole back buffer to the whole device window is offered") \
    X(36, WindowGone,            "Present", kOnce, "the device window no longer exists")                        \
    X(37, LockRange,             "Lock", kOnce, "the range lies outside the buffer")                           \
    X(38, ShaderBreaksRules,     "CreateShader", kEveryTime, "Direct3D 9 refuses the shader: it breaks a rule of its model") \
    X(39, BufferTooLarge,        "CreateBuffer", kEveryTime, "the buffer is larger than the layer offers (D3DERR_OUTOFVIDEOMEMORY)")
// clang-format on

enum class GlMessage {
#define VORASK_GL_MESSAGE_ENUMERATOR(number, name, ...) k##name = number,
    VORASK_GL_MESSAGES(VORASK_GL_MESSAGE_ENUMERATOR)
#undef VORASK_GL_MESSAGE_ENUMERATOR
};

// Says why a call was refused (detail may add what exactly); repeats as the message's row says.
void Refuse(GlMessage message, std::string_view detail = {});

} // namespace vorask::gl
