// A frame of the fixed scene's renderables through our Direct3D layer allocates nothing on the heap in our
// code: the draw pass, the transforms, the constant uploads and the draws all reuse what the first frames
// made. (Mesa's own allocations inside GL calls are the driver's, and are not counted.)
#include "graphics/Camera.h"
#include "graphics/Device.h"
#include "graphics/Renderable.h"
#include "graphics/Teardown.h"
#include "player/XServer.h"
#include "scene/GameObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <filesystem>
#include <new>

// The base address of this executable, where our code lies.
void* dladdr_self_base();

// The sanitizers' allocation hook, present in sanitizer builds only (hence weak).
extern "C" __attribute__((weak)) int
__sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                          void (*free_hook)(const volatile void*));

namespace {

std::atomic<bool> s_counting{false};
std::atomic<long> s_allocations{0};

bool InLibrary(void* address, const char* part) {
    Dl_info info{};
    return dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, part) != nullptr;
}

// Counts a block when the code that asked for it is ours: the first caller past the sanitizer's allocator
// and the C++ library's operator new lies in this executable.
void CountAllocation(const volatile void*, std::size_t) {
    if (!s_counting.exchange(false)) {
        return;
    }
    void* frames[16];
    const int count = backtrace(frames, 16);
    const auto inExecutable = [&](int i) {
        Dl_info info{};
        return dladdr(frames[i], &info) != 0 && info.dli_fbase == dladdr_self_base();
    };
    int i = 0;
    while (i < count && !inExecutable(i)) {
        ++i; // the sanitizer's backtrace, up to this hook
    }
    ++i;
    while (i < count && (InLibrary(frames[i], "libasan") || InLibrary(frames[i], "libstdc++"))) {
        ++i; // the allocator and operator new
    }
    if (i < count && inExecutable(i)) {
        ++s_allocations;
    }
    s_counting = true;
}
void IgnoreFree(const volatile void*) {}

} // namespace

void* dladdr_self_base() {
    static void* base = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<void*>(&CountAllocation), &info);
        return info.dli_fbase;
    }();
    return base;
}

namespace vorask {
namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(FrameAllocation, AFrameOfTheSceneAllocatesNothing) {
    if (__sanitizer_install_malloc_and_free_hooks == nullptr) {
        GTEST_SKIP() << "counting allocations needs the sanitizer build (linux-asan)";
    }
    player::XServer server;
    setenv("DISPLAY", server.DisplayName().c_str(), 1);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = reinterpret_cast<HINSTANCE>(0x400000);
    windowClass.lpszClassName = "frames";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "frames", "frames", WS_CAPTION, 0, 0, 800, 600, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWDEFAULT);
    ASSERT_TRUE(Graphics::Initialize(window));

    const std::filesystem::path data = VORASK_DATA_DIRECTORY;
    const auto spawn = [](Vector3 position) {
        s_gameObjects.push_back(std::make_shared<GameObject>(position, "default"));
        return s_gameObjects.back();
    };
    auto camera = spawn({0, 0, 10});
    camera->AddComponent(Graphics::CreateCamera(camera, 0.1f, 100.0f, 60.0f));
    const std::string effect = (data / "default.effect.binary").string();
    const std::string transparent = (data / "transparent.effect.binary").string();
    for (const auto& [position, effectPath, mesh] :
         {std::tuple{Vector3{0, 0, 0}, effect, "blueball"}, std::tuple{Vector3{3, 0, 0}, effect, "blueball"},
          std::tuple{Vector3{0, -1, 0}, effect, "floor"},
          std::tuple{Vector3{4, 0, 0}, transparent, "greenball"}}) {
        auto object = spawn(position);
        const std::string meshPath = (data / (std::string(mesh) + ".mesh.binary")).string();
        auto renderable = Graphics::CreateMeshRenderer(object, effectPath.c_str(), meshPath.c_str());
        ASSERT_NE(renderable->Mesh(), nullptr);
        ASSERT_NE(renderable->Effect(), nullptr);
        object->AddComponent(renderable);
    }
    for (int frame = 0; frame < 3; ++frame) {
        Graphics::Render(); // the first frames link the programs and set the layouts up
    }

    void* warmUp[4];
    backtrace(warmUp, 4); // its first call loads what it needs
    dladdr_self_base();
    __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);
    s_counting = true;
    for (int frame = 0; frame < 20; ++frame) {
        s_gameObjects[1]->Position() += Vector3{0.01f, 0, 0}; // a moving object changes its constants
        Graphics::Render();
    }
    s_counting = false;
    EXPECT_EQ(s_allocations.load(), 0);

    Graphics::ReleaseScene();
    DestroyWindow(window);
    UnregisterClassA("frames", windowClass.hInstance);
}

} // namespace
} // namespace vorask
