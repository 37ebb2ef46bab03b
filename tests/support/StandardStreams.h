// Standard output and error as they are now, put back when this goes: a
// test that catches the end signals and raises one gets its own openings
// of the terminal, which do not wait for it, in their place when they are a
// terminal (a test run by hand).
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace gxtest {

class StandardStreamsKept {
public:
    StandardStreamsKept() : _output(::fcntl(1, F_DUPFD_CLOEXEC, 3)), _errors(::fcntl(2, F_DUPFD_CLOEXEC, 3)) {}
    ~StandardStreamsKept()
    {
        putBack(_output, 1);
        putBack(_errors, 2);
    }
    StandardStreamsKept(const StandardStreamsKept&) = delete;
    StandardStreamsKept& operator=(const StandardStreamsKept&) = delete;

private:
    static void putBack(int kept, int fd)
    {
        if (kept >= 0) {
            ::dup2(kept, fd);
            ::close(kept);
        }
    }

    int _output;
    int _errors;
};

}  // namespace gxtest
