// The floor the benchmarks measure our layer against: a plain SDL2 and OpenGL 3.3 program that draws what
// the program draws, with the same states, straight into its window (of the program's title and size), with
// no Direct3D in between.
//   vorask_gl_floor scene DATA            the fixed scene from DATA's meshes (black frames when DATA has
//                                         none), until the window closes
//   vorask_gl_floor draws N FRAMES OUTPUT N quads per frame, one glUniform4fv and one glDrawElements each;
//                                         after a tenth of FRAMES as warm-up it times FRAMES frames and
//                                         writes "draws <N> path gl frames <FRAMES> seconds <S>" to OUTPUT
// Exit status 0, or 1 after saying what failed on standard error.
#include "formats/mesh/MeshFile.h"
#include "math/Transforms.h"
#include "platform/sdl/GlxContext.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vorask;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The data/ vertex shader's work: the position through three matrices held as rows in twelve registers
// (the transpose of each, as the program sets them), the colour passed on.
constexpr const char* kVertexShader = R"(#version 330 core
uniform vec4 c[12];
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 colour;
out vec4 v_colour;
void main() {
    vec4 world = vec4(dot(position, c[0]), dot(position, c[1]), dot(position, c[2]), dot(position, c[3]));
    vec4 view = vec4(dot(world, c[4]), dot(world, c[5]), dot(world, c[6]), dot(world, c[7]));
    gl_Position = vec4(dot(view, c[8]), dot(view, c[9]), dot(view, c[10]), dot(view, c[11]));
    v_colour = colour;
}
)";
constexpr const char* kPixelShader = R"(#version 330 core
in vec4 v_colour;
out vec4 colour;
void main() { colour = clamp(v_colour, 0.0, 1.0); }
)";

int Fail(const std::string& what) {
    std::fprintf(stderr, "vorask_gl_floor: %s\n", what.c_str());
    return 1;
}

GLuint Compile(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

struct GpuMesh {
    GLuint vertexArray = 0;
    GLsizei indexCount = 0;
};

// A mesh in the vertex layout of our meshes: three floats and a D3DCOLOR, whose bytes run blue, green,
// red, alpha (GL_BGRA hands the shader red, green, blue, alpha).
GpuMesh Upload(const std::vector<mesh::Vertex>& vertices, const std::vector<std::uint32_t>& indices) {
    GpuMesh gpu;
    GLuint buffers[2];
    glGenVertexArrays(1, &gpu.vertexArray);
    glBindVertexArray(gpu.vertexArray);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(mesh::Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(mesh::Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(mesh::Vertex),
                          reinterpret_cast<const void*>(12));
    gpu.indexCount = static_cast<GLsizei>(indices.size() / 3 * 3);
    return gpu;
}

bool Load(const std::string& path, GpuMesh& gpu) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    const auto read = mesh::ReadMeshFile(bytes);
    if (!file || !read) {
        return false;
    }
    // Each triangle (a, b, c) as (a, c, b), as the program hands it to Direct3D: its corners then run the
    // way the program's triangles run, which llvmpipe sets up at another cost than the file's way round.
    std::vector<std::uint32_t> indices = read->indices;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::swap(indices[i + 1], indices[i + 2]);
    }
    gpu = Upload(read->vertices, indices);
    return true;
}

// Twelve registers: the three matrices, each transposed to one row per register as the program sets them.
void Registers(const Matrix4& localToWorld, const Matrix4& worldToView, const Matrix4& viewToScreen,
               float out[48]) {
    const Matrix4* matrices[] = {&localToWorld, &worldToView, &viewToScreen};
    for (int m = 0; m < 3; ++m) {
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                out[16 * m + 4 * row + column] = matrices[m]->At(row, column);
            }
        }
    }
}

// Direct3D's picture as our layer draws it on desktop GL: positions half a pixel right and down (Direct3D
// centres pixels on integer coordinates, GL half a pixel further) and y turned over, for the upper-left
// clip origin (main), with which the rasterizer breaks ties on edges as Direct3D does. Both are in the
// floor's projection, where they cost a draw nothing; it then covers the pixels the program covers, and
// llvmpipe bins the same triangles into the same tiles.
Matrix4 Direct3DPixels() {
    Matrix4 shift = Matrix4::Identity();
    shift[3] = 1.0f / static_cast<float>(kWidth);
    shift[5] = -1.0f;
    shift[7] = 1.0f / static_cast<float>(kHeight);
    return shift;
}

bool Closing() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            return true;
        }
    }
    return false;
}

struct Object {
    GpuMesh* mesh;
    Vector3 position;
    bool transparent;
};

void DrawScene(SDL_Window* window, GLint registers, const std::string& data) {
    GpuMesh blue, floor, green;
    const bool loaded = Load(data + "/blueball.mesh.binary", blue) &&
                        Load(data + "/floor.mesh.binary", floor) &&
                        Load(data + "/greenball.mesh.binary", green);
    // The program's scene: the camera at (0, 0, 10), 60 degrees, 0.1 to 100; opaque objects, then the green
    // sphere blended over them.
    const Object objects[] = {{&blue, {0, 0, 0}, false},
                              {&blue, {3, 0, 0}, false},
                              {&floor, {0, -1, 0}, false},
                              {&green, {4, 0, 0}, true}};
    const Matrix4 worldToView = MakeWorldToView(Quaternion{}, Vector3{0, 0, 10});
    const Matrix4 viewToScreen =
        Direct3DPixels() * MakeViewToScreen((60.0f * 3.1415927f) / 180.0f,
                                            static_cast<float>(kWidth) / static_cast<float>(kHeight), 0.1f,
                                            100.0f);
    // The faces turned away from the camera are culled, as the program's effects cull them: the program's
    // triangles run clockwise on the screen, and counter-clockwise in the clip space y turned over.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
    while (!Closing()) {
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (loaded) {
            glEnable(GL_DEPTH_TEST);
            for (const Object& object : objects) {
                glDepthMask(object.transparent ? GL_FALSE : GL_TRUE);
                if (object.transparent) {
                    glEnable(GL_BLEND);
                } else {
                    glDisable(GL_BLEND);
                }
                float values[48];
                Registers(MakeLocalToWorld(Quaternion{}, object.position), worldToView, viewToScreen, values);
                glUniform4fv(registers, 12, values);
                glBindVertexArray(object.mesh->vertexArray);
                glDrawElements(GL_TRIANGLES, object.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
            }
        }
        SDL_GL_SwapWindow(window);
    }
}

int DrawQuads(SDL_Window* window, GLint registers, unsigned draws, unsigned frames, const char* output) {
    const std::vector<mesh::Vertex> vertices = {{-0.01f, -0.01f, 0.5f, 0xFF3366FFu},
                                                {-0.01f, 0.01f, 0.5f, 0xFF3366FFu},
                                                {0.01f, 0.01f, 0.5f, 0xFF3366FFu},
                                                {0.01f, -0.01f, 0.5f, 0xFF3366FFu}};
    // 16-bit indices, as the Direct3D benchmark's index buffer (D3DFMT_INDEX16).
    Upload(vertices, {}); // the vertex array stays bound
    const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    GLuint indexBuffer = 0;
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    const unsigned side = draws > 1 ? static_cast<unsigned>(std::sqrt(double(draws))) + 1 : 1;
    std::vector<float> values(48 * static_cast<std::size_t>(draws));
    for (unsigned i = 0; i < draws; ++i) {
        Matrix4 world = Matrix4::Identity();
        world[3] = -0.98f + 1.96f * static_cast<float>(i % side) / static_cast<float>(side);
        world[7] = -0.98f + 1.96f * static_cast<float>(i / side % side) / static_cast<float>(side);
        Registers(world, Matrix4::Identity(), Direct3DPixels(), &values[48 * static_cast<std::size_t>(i)]);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    const auto frame = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (unsigned i = 0; i < draws; ++i) {
            glUniform4fv(registers, 12, &values[48 * static_cast<std::size_t>(i)]);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        SDL_GL_SwapWindow(window);
        Closing();
    };
    for (unsigned i = 0; i < frames / 10 + 1; ++i) {
        frame();
    }
    const Uint64 start = SDL_GetPerformanceCounter();
    for (unsigned i = 0; i < frames; ++i) {
        frame();
    }
    const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    std::FILE* file = std::fopen(output, "w");
    if (file == nullptr) {
        return Fail(std::string("cannot write ") + output);
    }
    std::fprintf(file, "draws %u path gl frames %u seconds %.6f\n", draws, frames, seconds);
    std::fclose(file);
    return 0;
}

} // namespace

int main(int count, char** arguments) {
    const bool scene = count == 3 && std::strcmp(arguments[1], "scene") == 0;
    const bool draws = count == 5 && std::strcmp(arguments[1], "draws") == 0;
    if (!scene && !draws) {
        return Fail("usage: vorask_gl_floor scene DATA | draws N FRAMES OUTPUT");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return Fail(std::string("SDL_Init: ") + SDL_GetError());
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* window = SDL_CreateWindow("Brindel's VORASK Game", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, SDL_WINDOW_OPENGL);
    // The program's D16 depth buffer has 16 bits, as the layer picks its GLX configuration; asked for at
    // least 16, GLX would give the floor 32, which llvmpipe clears and tests more cheaply.
    std::string why;
    SDL_GLContext context = window ? sdl::CreateExactGlxContext(window, 16, 0, why) : nullptr;
    if (context == nullptr) {
        return Fail("no OpenGL 3.3 context with a 16-bit depth buffer: " +
                    (why.empty() ? SDL_GetError() : why));
    }
    SDL_GL_SetSwapInterval(draws ? 0 : 1);
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glViewport(0, 0, kWidth, kHeight);
    const GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kPixelShader));
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        return Fail("the shaders did not link");
    }
    glUseProgram(program);
    const GLint registers = glGetUniformLocation(program, "c");
    int status = 0;
    if (scene) {
        DrawScene(window, registers, arguments[2]);
    } else {
        status = DrawQuads(window, registers, static_cast<unsigned>(std::atoi(arguments[2])),
                           static_cast<unsigned>(std::atoi(arguments[3])), arguments[4]);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
