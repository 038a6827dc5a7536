// What a test of the Windows build needs of the machine: Wine on PATH and the windows preset's package.
// Without them such a test is skipped with the reason (CTest reports it as skipped), so a tree built
// without the Windows build passes what it built.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace vorask::testing_support {

inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Why the Windows build in this package cannot be run here, or nothing when it can.
inline std::optional<std::string> WithoutTheWindowsBuild(const std::string& package) {
    if (!OnPath("wine")) {
        return "Wine is not installed (apt-get install wine wine64)";
    }
    if (!std::filesystem::exists(package + "/vorask.exe")) {
        return "no Windows build at " + package +
               " (cmake --preset windows && cmake --build --preset windows)";
    }
    return std::nullopt;
}

// Whether Wine ended before the program began for a reason of its own start, not the program's: now and
// then, with the address space laid out at random, it finds the place of its shared user data taken and
// ends at once ("failed to map the shared user data", on its err+virtual channel). Such a start is worth
// making again.
inline bool WineCouldNotStart(const std::string& stderrText) {
    return stderrText.find("failed to map the shared user data") != std::string::npos;
}

} // namespace vorask::testing_support
