// Processes a test starts: the program under test, and the tools that act on it. Every process a test
// starts is ended by the time its owner is destroyed, by its process id.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorask::player {

using Environment = std::map<std::string, std::optional<std::string>>; // nullopt removes a variable

// Starts a process with the test's environment and its output discarded; its pid, or -1. The caller ends
// it and waits for it.
int SpawnDetached(const std::vector<std::string>& arguments, const Environment& changes = {});

// Runs a process to its end (at most 10 s); true when it exited with status 0.
bool RunToCompletion(const std::vector<std::string>& arguments, const Environment& changes = {});

class ChildProcess {
public:
    // Starts arguments[0] in workingDirectory, with its standard error kept for Stderr().
    ChildProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                 const Environment& changes);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    int Pid() const { return pid_; }

    // The exit status once the process has ended within timeout (128 + n when signal n ended it).
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Running();
    void Kill();

    std::string Stderr() const;

private:
    int pid_ = -1;
    std::optional<int> status_;
    std::string stderrPath_;
};

} // namespace vorask::player
