#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace gxtest {

namespace {

// Nothing a test does takes longer than this.
constexpr int kMaxWaitMs = 10000;

bool sendAll(int fd, const void* bytes, size_t size)
{
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool sendText(int fd, const std::string& text)
{
    return sendAll(fd, text.data(), text.size());
}

// True when the peer has closed its end (or the socket failed).
bool peerClosed(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char c;
    return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

std::string headerValue(const std::string& head, const char* name)
{
    std::string needle = std::string("\r\n") + name + ":";
    size_t pos = head.find(needle);
    if (pos == std::string::npos) return std::string();
    pos += needle.size();
    size_t end = head.find("\r\n", pos);
    std::string value = head.substr(pos, end - pos);
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    return value;
}

std::string reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}  // namespace

TestHttpServer::TestHttpServer()
{
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(_listener, 64) != 0 || ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the test server cannot listen on 127.0.0.1");
    _port = ntohs(address.sin_port);
    _acceptor = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        workers.swap(_workers);
    }
    for (std::thread& worker : workers) worker.join();
    ::close(_listener);
}

std::string TestHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

std::vector<unsigned char> TestHttpServer::body(size_t size, int version)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>((i * 7 + (i >> 8) * 3 + static_cast<size_t>(version) * 101) & 0xff);
    return bytes;
}

void TestHttpServer::setVersion(int version)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _version = version;
}

void TestHttpServer::release()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _released = true;
    }
    _wake.notify_all();
}

std::vector<TestHttpServer::Seen> TestHttpServer::requests()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _seen;
}

void TestHttpServer::put(const std::string& path, std::vector<unsigned char> bytes, const Delivery& delivery)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _files[path] = File{std::move(bytes), delivery};
}

bool TestHttpServer::waitForRelease(int fd, bool releasable)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxWaitMs);
    for (;;) {
        if (peerClosed(fd) || std::chrono::steady_clock::now() > until) return false;
        std::unique_lock<std::mutex> lock(_mutex);
        if (_stop) return false;
        if (releasable && _released) return true;
        _wake.wait_for(lock, std::chrono::milliseconds(10));
    }
}

bool TestHttpServer::pause(int ms)
{
    std::unique_lock<std::mutex> lock(_mutex);
    _wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return _stop.load(); });
    return _stop.load();
}

void TestHttpServer::acceptLoop()
{
    while (!_stop) {
        pollfd p{_listener, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++_connections;
        std::lock_guard<std::mutex> lock(_mutex);
        _workers.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

void TestHttpServer::serve(int fd)
{
    // The request head.
    std::string head;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxWaitMs);
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (!head.empty() && (head[0] < 'A' || head[0] > 'Z')) {
            // Not HTTP (a TLS hello, say): refuse at once.
            sendText(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        if (_stop || std::chrono::steady_clock::now() > deadline || head.size() > 16384) return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buffer[2048];
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) return;
        head.append(buffer, static_cast<size_t>(n));
    }
    std::vector<std::string> requestLine = split(head.substr(0, head.find("\r\n")), ' ');
    if (requestLine.size() < 2) return;
    const std::string target = requestLine[1];
    const std::string range = headerValue(head, "Range");
    const std::string ifRange = headerValue(head, "If-Range");
    int version;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _seen.push_back(Seen{target, range, ifRange});
        version = _version;
    }

    const size_t question = target.find('?');
    const std::string path = target.substr(0, question);
    const std::string query = question == std::string::npos ? std::string() : target.substr(question + 1);
    std::vector<std::string> parts = split(path.substr(1), '/');
    auto number = [&](size_t index) -> size_t {
        return index < parts.size() ? static_cast<size_t>(std::strtoull(parts[index].c_str(), nullptr, 10)) : 0;
    };
    const std::string etag = "\"v" + std::to_string(version) + "\"";
    const std::string lastModified = "Mon, 0" + std::to_string(version % 10) + " Jan 2024 00:00:00 GMT";
    const std::string validators = "ETag: " + etag + "\r\nLast-Modified: " + lastModified + "\r\n";

    auto simple = [&](int status, const std::string& extra, const std::string& text) {
        sendText(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\nContent-Length: " +
                         std::to_string(text.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + text);
    };

    const bool ranged = range.compare(0, 6, "bytes=") == 0;
    const std::string kind = parts[0];
    File file;
    bool isFile = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto found = _files.find(path);
        if (found != _files.end()) {
            file = found->second;
            isFile = true;
        }
    }

    const bool plain = isFile && file.delivery.sendLength && file.delivery.lengthSaid < 0 && file.delivery.stopAfter < 0;
    if (plain && ranged && ifRange.empty()) {
        // A part of a file, as a static server sends it: "bytes=S-" or
        // "bytes=S-E".
        const size_t size = file.bytes.size();
        char* end = nullptr;
        const size_t start = static_cast<size_t>(std::strtoull(range.c_str() + 6, &end, 10));
        size_t last = size == 0 ? 0 : size - 1;
        if (end && *end == '-' && end[1] >= '0' && end[1] <= '9')
            last = std::min(last, static_cast<size_t>(std::strtoull(end + 1, nullptr, 10)));
        if (start >= size || last < start) {
            simple(416, "Content-Range: bytes */" + std::to_string(size) + "\r\n", "");
            return;
        }
        sendText(fd, "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(last + 1 - start) +
                         "\r\nContent-Range: bytes " + std::to_string(start) + "-" + std::to_string(last) + "/" +
                         std::to_string(size) + "\r\nConnection: close\r\n\r\n");
        sendAll(fd, file.bytes.data() + start, last + 1 - start);
    } else if (isFile) {
        const Delivery& d = file.delivery;
        const size_t size = file.bytes.size();
        const size_t stop = d.stopAfter < 0 ? size : std::min(size, static_cast<size_t>(d.stopAfter));
        std::string headers = plain ? "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\n" : "HTTP/1.1 200 OK\r\n";
        if (d.sendLength)
            headers += "Content-Length: " + std::to_string(d.lengthSaid < 0 ? static_cast<int64_t>(size) : d.lengthSaid) +
                       "\r\n";
        sendText(fd, headers + "Connection: close\r\n\r\n");
        if (!sendAll(fd, file.bytes.data(), stop)) return;
        if (stop < size) {
            // A connection dropped midway, or held until released.
            if (!d.holdAtStop || !waitForRelease(fd)) return;
            sendAll(fd, file.bytes.data() + stop, size - stop);
        }
    } else if (kind == "body" || (kind == "hold" && ranged)) {
        const size_t size = number(1);
        std::vector<unsigned char> bytes = body(size, version);
        size_t start = 0;
        // A server that ignores If-Range and names no validator at all.
        const bool novalidator = query == "novalidator";
        const std::string sent = novalidator ? std::string() : validators;
        if (ranged && (novalidator || ifRange.empty() || ifRange == etag || ifRange == lastModified)) {
            start = static_cast<size_t>(std::strtoull(range.c_str() + 6, nullptr, 10));
            // A broken server: the part it sends is not the one asked for.
            if (query == "badrange") start = 0;
            if (start >= size) {
                simple(416, "Content-Range: bytes */" + std::to_string(size) + "\r\n", "");
                return;
            }
            sendText(fd, "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(size - start) +
                             "\r\nContent-Range: bytes " + std::to_string(start) + "-" + std::to_string(size - 1) +
                             "/" + std::to_string(size) + "\r\n" + sent + "Connection: close\r\n\r\n");
        } else {
            sendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n" + sent +
                             "Connection: close\r\n\r\n");
        }
        sendAll(fd, bytes.data() + start, size - start);
    } else if (kind == "twolengths") {
        std::vector<unsigned char> bytes = body(number(1), version);
        sendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(number(1)) + "\r\n" + validators +
                         "Content-Length: " + (parts.size() > 2 ? parts[2] : std::string()) + "\r\nConnection: close\r\n\r\n");
        sendAll(fd, bytes.data(), bytes.size());
    } else if (kind == "nolength") {
        std::vector<unsigned char> bytes = body(number(1), version);
        sendText(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        sendAll(fd, bytes.data(), bytes.size());
    } else if (kind == "status") {
        const int status = static_cast<int>(number(1));
        simple(status, "", "error " + std::to_string(status));
    } else if (kind == "redirect") {
        simple(302, "Location: " + path.substr(std::strlen("/redirect")) + "\r\n", "moved");
    } else if (kind == "goto") {
        simple(302, "Location: " + query + "\r\n", "moved");
    } else if (kind == "stall" || kind == "hold") {
        const size_t size = number(1), first = std::min(number(2), size);
        std::vector<unsigned char> bytes = body(size, version);
        std::string extra = kind == "stall" ? std::string()
                            : query == "weak" ? "ETag: W/" + etag + "\r\n"
                                              : validators;
        sendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n" + extra +
                         "Connection: close\r\n\r\n");
        sendAll(fd, bytes.data(), first);
        // Nothing more until released (hold) or the end (stall); a client
        // that goes away ends the wait.
        if (!waitForRelease(fd, kind == "hold")) return;
        sendAll(fd, bytes.data() + first, size - first);
    } else if (kind == "slow") {
        const size_t size = number(1), pieces = std::max<size_t>(1, number(2));
        const int gap = static_cast<int>(number(3));
        std::vector<unsigned char> bytes = body(size, version);
        sendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n");
        size_t sent = 0;
        for (size_t i = 0; i < pieces; ++i) {
            if (i > 0 && pause(gap)) return;
            const size_t end = size * (i + 1) / pieces;
            if (!sendAll(fd, bytes.data() + sent, end - sent)) return;
            sent = end;
        }
    } else {
        simple(404, "", "no such path");
    }
    ::shutdown(fd, SHUT_WR);
    // Let the client read everything before the close.
    for (int i = 0; i < 100 && !peerClosed(fd); ++i) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 10);
    }
}

}  // namespace gxtest
