// A measuring probe preloaded into the real program (LD_PRELOAD): it wraps SDL_GL_SwapWindow, the moment
// a frame is presented, and reports on standard error
//   first-frame-ns <CLOCK_REALTIME at the first presented frame>
//   frames <n> seconds <s>   (from the first to the n+1-th presented frame)
// then ends the process. VORASK_PROBE_FRAMES sets n (default 0: stop at the first frame).
// VORASK_PROBE_EVERY=m also reports, every m frames, "probe frame <i> seconds <s> rss-kb <k>" (the resident
// memory), and VORASK_PROBE_CLOSE=1 ends the run by asking the window to close, as a player would, so the
// program's own teardown (and a leak checker at its exit) runs instead of an immediate exit.
// It also counts the process's calls to malloc, calloc and realloc (the program's and every library's), and
// the "frames" line ends with "allocations-per-frame <a>", their number per frame over the frames timed
// (not in a build with AddressSanitizer, whose allocator the probe leaves alone).
#include <SDL.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace {

long long Now(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long Setting(const char* name, long long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::atoll(value) : fallback;
}

long ResidentKilobytes() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Calls of the allocation functions so far; the probe's own output allocates nothing.
unsigned long long s_allocations = 0;

} // namespace

// In a sanitizer build the sanitizer owns malloc (the build defines this to 0): the probe counts nothing.
#ifndef VORASK_PROBE_COUNTS_ALLOCATIONS
#define VORASK_PROBE_COUNTS_ALLOCATIONS 1
#endif

#if VORASK_PROBE_COUNTS_ALLOCATIONS
extern "C" {
// glibc's own entry points, which the replacements below forward to.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);

void* malloc(std::size_t size) {
    __atomic_add_fetch(&s_allocations, 1, __ATOMIC_RELAXED);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    __atomic_add_fetch(&s_allocations, 1, __ATOMIC_RELAXED);
    return __libc_calloc(count, size);
}
void* realloc(void* memory, std::size_t size) {
    __atomic_add_fetch(&s_allocations, 1, __ATOMIC_RELAXED);
    return __libc_realloc(memory, size);
}
}
#endif

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static const long long wanted = Setting("VORASK_PROBE_FRAMES", 0);
    static const long long every = Setting("VORASK_PROBE_EVERY", 0);
    static const bool close = Setting("VORASK_PROBE_CLOSE", 0) != 0;
    static long long presented = 0;
    static long long firstMonotonic = 0;
    static unsigned long long firstAllocations = 0;
    static bool closing = false;

    real(window);
    if (closing) {
        return;
    }
    if (presented == 0) {
        std::fprintf(stderr, "first-frame-ns %lld\n", Now(CLOCK_REALTIME));
        firstMonotonic = Now(CLOCK_MONOTONIC);
        firstAllocations = __atomic_load_n(&s_allocations, __ATOMIC_RELAXED);
    }
    const double seconds = static_cast<double>(Now(CLOCK_MONOTONIC) - firstMonotonic) / 1e9;
    if (every > 0 && presented % every == 0) {
        std::fprintf(stderr, "probe frame %lld seconds %.3f rss-kb %ld\n", presented, seconds,
                     ResidentKilobytes());
    }
    if (presented == wanted) {
        const auto allocations = __atomic_load_n(&s_allocations, __ATOMIC_RELAXED) - firstAllocations;
        if (VORASK_PROBE_COUNTS_ALLOCATIONS) {
            std::fprintf(stderr, "frames %lld seconds %.6f allocations-per-frame %.2f\n", wanted, seconds,
                         wanted > 0 ? static_cast<double>(allocations) / static_cast<double>(wanted) : 0.0);
        } else {
            std::fprintf(stderr, "frames %lld seconds %.6f\n", wanted, seconds);
        }
        std::fflush(stderr);
        if (!close) {
            _exit(0);
        }
        // The window manager's close request, as SDL reports it; the program then ends as it always does.
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        event.window.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&event);
        closing = true;
    }
    ++presented;
}
