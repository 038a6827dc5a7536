/*
 * Starts programs with posix_spawnp and follows them to their exit. Both ways in end in Spawn,
 * which merges the requested changes into this process's environment. SpawnDetached hands back the
 * bare pid, while a ChildProcess keeps the pid, a temporary file that catches stderr, and the exit
 * status once known. Running and Kill both go through WaitForExit, which collects the status and
 * remembers it in status_.
 */
#include "player/ChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vorask::player {

namespace {

// Going through a map makes a change replace the inherited variable instead of adding a second
// entry; a change without a value removes it. Only the first equals sign splits, so "A=b=c" is A
// with the value "b=c".
std::vector<std::string> EnvironmentWith(const Environment& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// The pointers lead into the strings' own buffers, so the vector must outlive them unchanged. The
// closing null ends the list for the spawn call.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

int Spawn(std::vector<std::string> arguments, const Environment& changes,
          posix_spawn_file_actions_t* actions) {
    std::vector<std::string> environment = EnvironmentWith(changes);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

// A death by signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
std::optional<int> Decode(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return std::nullopt;
}

} // namespace

int SpawnDetached(const std::vector<std::string>& arguments, const Environment& changes) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int pid = Spawn(arguments, changes, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool RunToCompletion(const std::vector<std::string>& arguments, const Environment& changes) {
    ChildProcess process(arguments, ".", changes);
    const auto status = process.WaitForExit(std::chrono::seconds(10));
    return status && *status == 0;
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                           const Environment& changes) {
    // mkstemp writes the final name over the X's, so this must be a writable array, copied only
    // after the call.
    char path[] = "/tmp/vorask-stderr-XXXXXX";
    const int stderrFile = mkstemp(path);
    stderrPath_ = path;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stderrFile, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    pid_ = Spawn(arguments, changes, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The child holds its own copy by now, and Stderr reads through the path.
    close(stderrFile);
}

ChildProcess::~ChildProcess() {
    Kill();
    std::remove(stderrPath_.c_str());
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_ && pid_ > 0) {
        int status = 0;
        // WNOHANG returns 0 while the child runs. The deadline is tested after this call, so a
        // zero timeout still polls once.
        const pid_t result = waitpid(pid_, &status, WNOHANG);
        if (result == pid_) {
            status_ = Decode(status);
            break;
        }
        if (result < 0 || std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

bool ChildProcess::Running() {
    return pid_ > 0 && !WaitForExit(std::chrono::milliseconds(0));
}

void ChildProcess::Kill() {
    // Once the child is reaped its pid may pass to another process, so a signal goes out only
    // while no exit is known. The wait afterwards reaps the killed child.
    if (Running()) {
        kill(pid_, SIGKILL);
        WaitForExit(std::chrono::seconds(5));
    }
}

std::string ChildProcess::Stderr() const {
    std::ifstream file(stderrPath_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace vorask::player
