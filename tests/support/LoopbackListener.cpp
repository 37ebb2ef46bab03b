/*
 * Opens the socket in the constructor, then runs an accept loop that hands each connection to a
 * new thread. Finished threads stay in the list until the destructor joins them. The serve
 * function can run on several threads at once.
 */
#include "support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace gxtest {

LoopbackListener::LoopbackListener(const char* what, std::function<void(int)> serve, bool nonBlocking)
    : _serve(std::move(serve)), _nonBlocking(nonBlocking)
{
    _socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one, which getsockname then reports.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (_socket < 0 || ::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(_socket, 64) != 0 || ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (_socket >= 0)
            ::close(_socket);
        throw std::runtime_error(std::string(what) + " cannot listen on 127.0.0.1");
    }
    _port = ntohs(address.sin_port);
    // Started last, so the loop finds the socket ready and a throw above leaves no thread running.
    _acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackListener::~LoopbackListener()
{
    _stop = true;
    // Once the acceptor has ended, no worker can be added, so the list taken below is complete.
    _acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        workers.swap(_workers);
    }
    for (std::thread& worker : workers)
        worker.join();
    ::close(_socket);
}

void LoopbackListener::acceptLoop()
{
    while (!_stop) {
        pollfd p{_socket, POLLIN, 0};
        // The 20 ms limit lets the loop notice _stop without a connection arriving.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(_socket, nullptr, nullptr, SOCK_CLOEXEC | (_nonBlocking ? SOCK_NONBLOCK : 0));
        if (fd < 0)
            continue;
        ++_connections;
        std::lock_guard<std::mutex> lock(_mutex);
        _workers.emplace_back([this, fd] {
            // The socket is closed after this returns, so serve must not close it.
            _serve(fd);
            ::close(fd);
        });
    }
}

}  // namespace gxtest
