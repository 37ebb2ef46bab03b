// The debug console's command lines, as a peer would send them: the input
// (at most 64 KB) goes down one end of a socket pair, the console reads and
// runs it line by line from the other, and the work it queues for the main
// thread runs in a scheduler pass.
#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "FuzzSupport.h"
#include "foundation/Console.h"
#include "foundation/Director.h"
#include "foundation/Scheduler.h"
#include "host/RunLoop.h"

namespace {

void drain(int fd)
{
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gxfuzz::makeGLCurrent();
    gx::Director* director = gx::Director::getInstance();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    // The console never waits long for a peer that does not read or write.
    timeval timeout{0, 100000};
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fds[1], SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const size_t length = size < 65536 ? size : 65536;
    if (length > 0 && ::write(fds[0], data, length) < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return 0;
    }
    ::shutdown(fds[0], SHUT_WR);

    auto* console = new gx::Console();
    console->setUploadSizeLimit(1 << 16);
    console->addClient(fds[1]);
    for (int line = 0; line < 256 && console->parseCommand(fds[1]); ++line)
        drain(fds[0]);
    director->getScheduler()->update(0.0f);
    host::RunLoop::main().runOnce();
    drain(fds[0]);
    console->release();
    ::close(fds[0]);
    if (director->isPaused())
        director->resume();
    director->startAnimation();
    gxfuzz::endFrame();
    return 0;
}
