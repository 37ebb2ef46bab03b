#include "foundation/ConsoleAnswerQueue.h"

#include <sys/socket.h>

#include <cerrno>

namespace gx {
namespace detail {

namespace {
constexpr size_t kSendChunk = 512;
}  // namespace

ssize_t sendChunks(int fd, const char* bytes, size_t length)
{
    ssize_t total = 0;
    size_t offset = 0;
    while (offset < length) {
        const size_t chunk = std::min(kSendChunk, length - offset);
        const ssize_t n = ::send(fd, bytes + offset, chunk, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        total += n;
        offset += static_cast<size_t>(n);
    }
    return total;
}

}  // namespace detail
}  // namespace gx
