// Starting a program from a benchmark: its standard output read through a
// pipe as it comes, the time to a mark in it and to its exit.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/Spawn.h"

extern char** environ;

namespace bench {

struct Spawned {
    std::string output;
    int status = -1;     // the exit code; -1 when it did not start or did not exit
    double markMs = -1;  // start -> the mark on stdout; -1 when it never came
    double exitMs = -1;  // start -> exit
};

// This process's environment without the variables that change glibc's
// allocator (MALLOC_*_, GLIBC_TUNABLES): a program started with it runs with
// the allocator as its own code sets it, or glibc's defaults.
inline std::vector<std::string> environmentWithoutAllocatorSettings()
{
    std::vector<std::string> env;
    for (char** variable = environ; *variable; ++variable) {
        const std::string each = *variable;
        if (each.compare(0, 7, "MALLOC_") == 0 || each.compare(0, 15, "GLIBC_TUNABLES=") == 0)
            continue;
        env.push_back(each);
    }
    return env;
}

// Starts `arguments` with `environment` in front of this process's
// environment (or in place of it when `replace`), its stdout on a pipe.
inline Spawned spawnProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                            const char* mark = nullptr, bool replace = false)
{
    using Clock = std::chrono::steady_clock;
    Spawned result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return result;
    std::vector<std::string> env = environment;
    if (!replace)
        for (char** variable = environ; *variable; ++variable)
            env.emplace_back(*variable);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv = gxtest::nullTerminated(args);
    std::vector<char*> envp = gxtest::nullTerminated(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    pid_t child = 0;
    const Clock::time_point start = Clock::now();
    const auto since = [start] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return result;
    }
    // Read stdout as it comes: the mark may arrive long before the exit.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(n));
        if (mark && result.markMs < 0 && result.output.find(mark) != std::string::npos)
            result.markMs = since();
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.exitMs = since();
    return result;
}

}  // namespace bench
