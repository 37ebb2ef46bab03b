// A listening socket on 127.0.0.1 for the tests' servers: one thread
// accepts, and each connection is served on a thread of its own and closed
// after it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace gxtest {

class LoopbackListener {
public:
    // Listens on a free port of 127.0.0.1 and serves each connection with
    // `serve` (its socket, non-blocking when asked). Throws
    // std::runtime_error, naming `what`, when it cannot listen.
    LoopbackListener(const char* what, std::function<void(int)> serve, bool nonBlocking = false);
    // Stops accepting and waits for the connections' threads: their server
    // has told them to end first.
    ~LoopbackListener();

    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    uint16_t port() const { return _port; }
    // Connections accepted so far.
    int connectionCount() const { return _connections.load(); }

private:
    void acceptLoop();

    std::function<void(int)> _serve;
    bool _nonBlocking;
    int _socket = -1;
    uint16_t _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _connections{0};
    std::mutex _mutex;
    std::vector<std::thread> _workers;
    std::thread _acceptor;
};

}  // namespace gxtest
