// Runs resource-check as built in the content tools' tests.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace toolstest {

struct CheckRun {
    int status = -1;
    std::string output;

    std::vector<std::string> lines() const
    {
        std::vector<std::string> all;
        std::istringstream in(output);
        std::string line;
        while (std::getline(in, line))
            all.push_back(line);
        return all;
    }
};

// Runs the tool with the arguments (no shell) and keeps what it prints. It
// may run on several threads at once: its pipe is closed on exec, so that no
// other run's child holds it open.
inline CheckRun runCheck(const std::vector<std::string>& args)
{
    std::vector<std::string> copies = args;
    std::string tool = GX_RESOURCE_CHECK;
    std::vector<char*> argv{tool.data()};
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    CheckRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        run.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace toolstest
