// A measuring probe preloaded into the real program (LD_PRELOAD): it wraps SDL_GL_SwapWindow, the moment
// a frame is presented, and reports on standard error
//   first-frame-ns <CLOCK_REALTIME at the first presented frame>
//   frames <n> seconds <s>   (from the first to the n+1-th presented frame)
// then ends the process. VORASK_PROBE_FRAMES sets n (default 0: stop at the first frame).
#include <SDL.h>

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

} // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static const long long wanted =
        std::getenv("VORASK_PROBE_FRAMES") ? std::atoll(std::getenv("VORASK_PROBE_FRAMES")) : 0;
    static long long presented = 0;
    static long long firstMonotonic = 0;

    real(window);
    if (presented == 0) {
        std::fprintf(stderr, "first-frame-ns %lld\n", Now(CLOCK_REALTIME));
        firstMonotonic = Now(CLOCK_MONOTONIC);
    }
    if (presented == wanted) {
        const double seconds = static_cast<double>(Now(CLOCK_MONOTONIC) - firstMonotonic) / 1e9;
        std::fprintf(stderr, "frames %lld seconds %.6f\n", wanted, seconds);
        std::fflush(stderr);
        _exit(0);
    }
    ++presented;
}
