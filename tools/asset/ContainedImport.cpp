#include "tools/asset/ContainedImport.h"

#include "formats/AssetLimits.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define VORASK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define VORASK_SANITIZED 1
#endif
#endif
#if defined(VORASK_SANITIZED)
#include <sanitizer/common_interface_defs.h>
#endif

namespace vorask::asset {

namespace {

constexpr int kOverMemory = 3; // the child's exit status when the reader wanted more than its memory

// What the child sends: 'M', then the mesh file's bytes, or 'E', then the refusal; each part as a 32-bit
// length and its bytes; after the mesh, the files the reader opened, the same way.
void Put(std::vector<std::uint8_t>& out, std::string_view part) {
    const auto length = static_cast<std::uint32_t>(part.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&length);
    out.insert(out.end(), bytes, bytes + 4);
    out.insert(out.end(), part.begin(), part.end());
}

bool Take(std::span<const std::uint8_t>& in, std::string_view& part) {
    std::uint32_t length = 0;
    if (in.size() < 4) {
        return false;
    }
    std::memcpy(&length, in.data(), 4);
    if (in.size() - 4 < length) {
        return false;
    }
    part = {reinterpret_cast<const char*>(in.data() + 4), length};
    in = in.subspan(4 + std::size_t{length});
    return true;
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

[[noreturn]] void RunReader(int out, const std::string& path, const ImportOptions& options, pid_t parent) {
    // The reader ends with the tool: killed, the tool leaves no reader behind, blocked or spinning.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(1); // the tool ended before the line above
    }
    // A fault of the library ends the reader, which the parent reports. What the tool's process set up
    // to run at a fault before the fork does not run here: a fuzzer's signal handlers and a sanitizer's
    // death callback write the input they were given as a finding, and this fault is contained. Nor is a
    // core file written.
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        signal(fault, SIG_DFL);
    }
#if defined(VORASK_SANITIZED)
    __sanitizer_set_death_callback(nullptr);
#endif
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // The library's complaints, and a sanitizer's report of its faults, are not the tool's output.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    const rlim_t seconds = options.seconds;
    const rlimit cpu{seconds, seconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    const std::size_t memory = std::size_t{options.memoryMiB} << 20;
#if !defined(VORASK_SANITIZED)
    // A sanitizer's shadow memory is address space too: there only the resident size is watched.
    const rlimit space{memory + (std::size_t{256} << 20), memory + (std::size_t{256} << 20)};
    setrlimit(RLIMIT_AS, &space);
#endif
    std::thread([memory] {
        for (;;) {
            if (ResidentBytes() > memory) {
                _exit(kOverMemory);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }).detach();

    std::vector<std::uint8_t> message;
    try {
        std::vector<std::string> files, notes;
        const auto mesh = ImportModelInProcess(path, options, &files, &notes);
        const auto bytes =
            mesh ? mesh::WriteMeshFile(*mesh) : Result<std::vector<std::uint8_t>>(mesh.Error());
        if (bytes) {
            message.push_back('M');
            Put(message, {reinterpret_cast<const char*>(bytes->data()), bytes->size()});
            // Each after the mesh is a file read ('F') or a note ('N').
            for (const std::string& file : files) {
                Put(message, "F" + file);
            }
            for (const std::string& note : notes) {
                Put(message, "N" + note);
            }
        } else {
            if (bytes.Error().message.find("bad_alloc") != std::string::npos) {
                _exit(kOverMemory); // the library caught it and said so
            }
            message.push_back('E');
            Put(message, bytes.Error().message);
        }
    } catch (const std::bad_alloc&) {
        _exit(kOverMemory);
    }
    for (std::size_t sent = 0; sent < message.size();) {
        const ssize_t wrote = write(out, message.data() + sent, message.size() - sent);
        if (wrote <= 0 && errno != EINTR) {
            _exit(1);
        }
        sent += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
    _exit(0);
}

} // namespace

Result<mesh::Mesh> ImportModel(const std::string& path, const ImportOptions& options,
                               std::vector<std::string>* read, std::vector<std::string>* notes) {
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        return Failure(std::string("cannot start the model's reader: ") + std::strerror(errno));
    }
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        const int reason = errno;
        close(channel[0]);
        close(channel[1]);
        return Failure(std::string("cannot start the model's reader: ") + std::strerror(reason));
    }
    if (child == 0) {
        close(channel[0]);
        RunReader(channel[1], path, options, parent);
    }
    close(channel[1]);

    // What the child sends, up to the largest asset and a little more for the names of the files it read,
    // within its processor time and two seconds more on the clock.
    const std::size_t largest = kMaxAssetFileBytes + (std::size_t{1} << 20);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds + 2);
    std::vector<std::uint8_t> received;
    bool late = false, tooLarge = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{channel[0], POLLIN, 0};
        const int ready = left.count() > 0 ? poll(&wait, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            late = true;
            break;
        }
        std::uint8_t buffer[65536];
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        if (received.size() + static_cast<std::size_t>(got) > largest) {
            tooLarge = true;
            break;
        }
        received.insert(received.end(), buffer, buffer + got);
    }
    close(channel[0]);
    if (late || tooLarge) {
        kill(child, SIGKILL);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    const std::string seconds = std::to_string(options.seconds);
    if (late || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        return Failure("reading the model took more than " + seconds + " s");
    }
    if (tooLarge) {
        return Failure("the model's mesh is larger than the largest asset (" +
                       std::to_string(kMaxAssetFileBytes >> 20) + " MiB)");
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kOverMemory) {
        return Failure("the model needs more than " + std::to_string(options.memoryMiB) + " MiB to read");
    }
    std::span<const std::uint8_t> in(received);
    std::string_view part;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !in.empty()) {
        const char kind = static_cast<char>(in[0]);
        in = in.subspan(1);
        if (kind == 'E' && Take(in, part)) {
            return Failure(std::string(part));
        }
        if (kind == 'M' && Take(in, part)) {
            auto mesh = mesh::ReadMeshFile({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
            if (mesh) {
                while (Take(in, part)) {
                    if (auto* into = part.starts_with('F') ? read : part.starts_with('N') ? notes : nullptr) {
                        into->emplace_back(part.substr(1));
                    }
                }
                return mesh;
            }
        }
    }
    const std::string how = WIFSIGNALED(status) ? std::string(strsignal(WTERMSIG(status)))
                                                : "exit status " + std::to_string(WEXITSTATUS(status));
    return Failure("the importer failed while reading the model (" + how + ")");
}

} // namespace vorask::asset
