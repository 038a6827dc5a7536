// What every fuzz target shares: the libFuzzer entry point's signature, a check that turns a broken property
// into a finding (an abort with the reason, which libFuzzer saves with its input), and scratch files for the
// targets that read through the file system as the program does.
//
// Each target is one source file built twice: with libFuzzer in the fuzz preset (scripts/fuzz), and in every
// ordinary build with Replay.cpp, which runs each committed input of fuzz/regressions/<target>/ and the seeds
// through it as a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#define VORASK_FUZZ_CHECK(condition, detail)                                                                 \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "finding: %s (%s)\n", #condition, std::string(detail).c_str());             \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace vorask::fuzz {

inline std::span<const std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size) {
    return {data, size};
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The whole 32-bit words of the input, copied so that reading one past them is caught.
inline std::vector<std::uint32_t> Words(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint32_t> words(size / 4);
    if (!words.empty()) {
        std::memcpy(words.data(), data, words.size() * 4);
    }
    return words;
}

// Where two word streams first differ, for a finding's message.
inline std::string FirstDifference(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    char text[96];
    std::snprintf(text, sizeof text, "word %zu: %08x against %08x (of %zu and %zu words)", i,
                  i < a.size() ? a[i] : 0u, i < b.size() ? b[i] : 0u, a.size(), b.size());
    return text;
}

// A folder of this process's own for the files a target writes.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("vorask-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

inline std::string WriteScratch(const std::string& name, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path path = ScratchFolder() / name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr) {
        if (!bytes.empty()) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        }
        std::fclose(file);
    }
    return path.string();
}

} // namespace vorask::fuzz
