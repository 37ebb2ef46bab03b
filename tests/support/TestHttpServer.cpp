/*
 * Answers connections with scripted responses: serve() reads the head, logs the request and fills
 * an Exchange, and answer() picks the sender, by a put() path first and by the path's first part
 * otherwise. The sender's result tells serve() whether to half-close and wait for the client or to
 * finish at once. Connection threads share the log, the files, the counts, the version and the
 * release flag with the test's thread under _mutex, and socket calls are made outside that lock.
 * _wake cuts waits short: a release those of held answers, the destructor those and the pauses.
 */
#include "support/TestHttpServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace gxtest {

namespace {

// Nothing a test does takes longer than this.
constexpr int kMaxWaitMs = 10000;

// Loops because send() may take only part of the bytes. MSG_NOSIGNAL turns a write to a client
// that has gone into an error return, where SIGPIPE would end the test process.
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

// Empty parts are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty part,
// which is why answer() can read parts[0]. With no separator left, end is npos and substr() cuts
// the oversized count to the rest of the text.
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

// The needle starts with the line break before the name, so "Range" cannot match inside
// "If-Range:" or in the request line. An absent header and an empty one both give an empty string.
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
    : _listener(std::make_unique<LoopbackListener>("the test server", [this](int fd) { serve(fd); }))
{}

TestHttpServer::~TestHttpServer()
{
    {
        // Set under the mutex although it is atomic: a thread that has tested _stop and is about
        // to wait holds the mutex, so the notify cannot fall between its test and its wait.
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    // Dropped here, while the mutex, the maps and the condition variable that serve() uses still
    // exist.
    _listener.reset();
}

std::string TestHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

// A byte depends on its index and the version alone, so a part fetched later fits the same body.
// The (i >> 8) term keeps neighbouring blocks of 256 from being alike: at version 1, byte 0 is 101
// and byte 256 is (1792 + 3 + 101) & 0xff = 104.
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

// The flag is never cleared, so one call frees the answers held now and also those that would be
// held later.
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

size_t TestHttpServer::requestsFor(const std::string& target)
{
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<size_t>(
        std::count_if(_seen.begin(), _seen.end(), [&](const Seen& seen) { return seen.path == target; }));
}

size_t TestHttpServer::hangUps(const std::string& target)
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = _hangUps.find(target);
    return found == _hangUps.end() ? 0 : found->second;
}

void TestHttpServer::put(const std::string& path, std::vector<unsigned char> bytes, const Delivery& delivery)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _files[path] = File{std::move(bytes), delivery};
}

// The peer is looked at first on each round, so a client that has gone counts as abandoned even
// after a release. The 10 ms wait is needed because nothing notifies _wake when a client closes.
// With `releasable` false, as for a stall, the result can only be false.
bool TestHttpServer::waitForRelease(int fd, bool releasable)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxWaitMs);
    for (;;) {
        if (peerClosed(fd)) {
            ++_abandoned;
            return false;
        }
        if (std::chrono::steady_clock::now() > until) return false;
        std::unique_lock<std::mutex> lock(_mutex);
        if (_stop) return false;
        if (releasable && _released) return true;
        _wake.wait_for(lock, std::chrono::milliseconds(10));
    }
}

// A release() wakes the condition variable too, but the predicate looks only at _stop, so the
// pause still runs its full length.
bool TestHttpServer::pause(int ms)
{
    std::unique_lock<std::mutex> lock(_mutex);
    _wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return _stop.load(); });
    return _stop.load();
}

// Built by serve() on its own stack, one per request, and passed on as const. The fd is borrowed:
// nothing here closes it.
struct TestHttpServer::Exchange {
    int fd = -1;
    std::string target;
    std::string range;
    std::string ifRange;
    std::string path;
    std::string query;
    std::vector<std::string> parts;  // of the path, split at "/"
    int version = 1;
    std::string etag;
    std::string lastModified;
    std::string validators;  // the header lines of both
    bool ranged = false;

    // The path's part at `index` as a number, 0 when there is none.
    size_t number(size_t index) const
    {
        return index < parts.size() ? static_cast<size_t>(std::strtoull(parts[index].c_str(), nullptr, 10)) : 0;
    }

    // A short answer with its body, the connection closed after it.
    void simple(int status, const std::string& extra, const std::string& text) const
    {
        sendText(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\nContent-Length: " +
                         std::to_string(text.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + text);
    }
};

bool TestHttpServer::readHead(int fd, std::string* head)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxWaitMs);
    while (head->find("\r\n\r\n") == std::string::npos) {
        if (!head->empty() && ((*head)[0] < 'A' || (*head)[0] > 'Z')) {
            // Not HTTP (a TLS hello, say): refuse at once.
            sendText(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return false;
        }
        // The deadline covers the whole head, so a client that sends a byte now and then cannot
        // stretch it, and the size is capped for one that never sends the blank line.
        if (_stop || std::chrono::steady_clock::now() > deadline || head->size() > 16384)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buffer[2048];
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        head->append(buffer, static_cast<size_t>(n));
    }
    return true;
}

void TestHttpServer::serve(int fd)
{
    // The request head.
    std::string head;
    if (!readHead(fd, &head))
        return;
    std::vector<std::string> requestLine = split(head.substr(0, head.find("\r\n")), ' ');
    if (requestLine.size() < 2) return;
    Exchange exchange;
    exchange.fd = fd;
    exchange.target = requestLine[1];
    exchange.range = headerValue(head, "Range");
    exchange.ifRange = headerValue(head, "If-Range");
    {
        // Logged before anything is sent, so a test can see a request whose answer is still held.
        // The version is read once here, so validators and body agree even when setVersion() is
        // called meanwhile.
        std::lock_guard<std::mutex> lock(_mutex);
        _seen.push_back(Seen{exchange.target, exchange.range, exchange.ifRange});
        exchange.version = _version;
    }

    // Cut at the first '?' only, so a later one stays in the query and /goto can carry a URL with
    // its own query.
    const size_t question = exchange.target.find('?');
    exchange.path = exchange.target.substr(0, question);
    exchange.query = question == std::string::npos ? std::string() : exchange.target.substr(question + 1);
    exchange.parts = split(exchange.path.substr(1), '/');
    // Version 2 gives the ETag "v2", quotes included, and a date of 02 Jan. Only the last digit
    // reaches the date, so versions 1 and 11 differ by ETag alone.
    exchange.etag = "\"v" + std::to_string(exchange.version) + "\"";
    exchange.lastModified = "Mon, 0" + std::to_string(exchange.version % 10) + " Jan 2024 00:00:00 GMT";
    exchange.validators = "ETag: " + exchange.etag + "\r\nLast-Modified: " + exchange.lastModified + "\r\n";
    exchange.ranged = exchange.range.compare(0, 6, "bytes=") == 0;

    // On true the sending side is closed first: the client sees the end of the stream, the only
    // end a body without a length has, while this side stays to see the client close. False skips
    // that wait, as for a delivery cut midway.
    if (answer(exchange)) {
        ::shutdown(fd, SHUT_WR);
        // Let the client read everything before the close.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxWaitMs);
        while (!peerClosed(fd)) {
            if (std::chrono::steady_clock::now() > until || pause(10))
                return;
        }
    }
    // Closed by the client after the answer, or while it was held or sent.
    if (peerClosed(fd)) {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_hangUps[exchange.target];
    }
}

bool TestHttpServer::answer(const Exchange& exchange)
{
    const std::string kind = exchange.parts[0];
    File file;
    bool isFile = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto found = _files.find(exchange.path);
        // Copied out, so the sending below runs without the lock and a later put() cannot change
        // bytes in use. Looking here first lets a put() path such as "/body/5" win over the
        // built-in kind.
        if (found != _files.end()) {
            file = found->second;
            isFile = true;
        }
    }

    // A range is honoured only when the status, the length and the sending are all as usual, so a
    // scripted cut or hold is not lost to a 206. With an If-Range the whole file is sent.
    const bool plain = isFile && file.delivery.status == "200 OK" && file.delivery.sendLength &&
                       file.delivery.lengthSaid < 0 && file.delivery.stopAfter < 0 && !file.delivery.holdBeforeAnswer;
    if (plain && exchange.ranged && exchange.ifRange.empty())
        return answerPart(exchange, file);
    if (isFile)
        return answerFile(exchange, file, plain);
    if (kind == "body" || (kind == "hold" && exchange.ranged))
        return answerBody(exchange);
    if (kind == "twolengths") {
        std::vector<unsigned char> bytes = body(exchange.number(1), exchange.version);
        sendText(exchange.fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(exchange.number(1)) + "\r\n" +
                                  exchange.validators +
                                  "Content-Length: " + (exchange.parts.size() > 2 ? exchange.parts[2] : std::string()) +
                                  "\r\nConnection: close\r\n\r\n");
        sendAll(exchange.fd, bytes.data(), bytes.size());
    } else if (kind == "nolength") {
        std::vector<unsigned char> bytes = body(exchange.number(1), exchange.version);
        sendText(exchange.fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        sendAll(exchange.fd, bytes.data(), bytes.size());
    } else if (kind == "status") {
        const int status = static_cast<int>(exchange.number(1));
        exchange.simple(status, "", "error " + std::to_string(status));
    } else if (kind == "redirect") {
        exchange.simple(302, "Location: " + exchange.path.substr(std::strlen("/redirect")) + "\r\n", "moved");
    } else if (kind == "goto") {
        exchange.simple(302, "Location: " + exchange.query + "\r\n", "moved");
    } else if (kind == "loop") {
        exchange.simple(302, "Location: " + exchange.target + "\r\n", "moved");
    } else if (kind == "stall" || kind == "hold") {
        return answerHeld(exchange);
    } else if (kind == "slow") {
        return answerSlow(exchange);
    } else {
        exchange.simple(404, "", "no such path");
    }
    return true;
}

bool TestHttpServer::answerPart(const Exchange& exchange, const File& file)
{
    // A part of a file, as a static server sends it: "bytes=S-" or
    // "bytes=S-E".
    const size_t size = file.bytes.size();
    // With 10 bytes, "bytes=2-5" gives start 2 and last 5, so 4 bytes go out; "bytes=8-" has no
    // digit after the dash and keeps last at 9, so 2 go out; "bytes=4-99" is cut to 9. An empty
    // file ends in the 416.
    char* end = nullptr;
    const size_t start = static_cast<size_t>(std::strtoull(exchange.range.c_str() + 6, &end, 10));
    size_t last = size == 0 ? 0 : size - 1;
    if (end && *end == '-' && end[1] >= '0' && end[1] <= '9')
        last = std::min(last, static_cast<size_t>(std::strtoull(end + 1, nullptr, 10)));
    if (start >= size || last < start) {
        exchange.simple(416, "Content-Range: bytes */" + std::to_string(size) + "\r\n", "");
        return false;
    }
    sendText(exchange.fd, "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(last + 1 - start) +
                              "\r\nContent-Range: bytes " + std::to_string(start) + "-" + std::to_string(last) + "/" +
                              std::to_string(size) + "\r\nConnection: close\r\n\r\n");
    sendAll(exchange.fd, file.bytes.data() + start, last + 1 - start);
    return true;
}

bool TestHttpServer::answerFile(const Exchange& exchange, const File& file, bool plain)
{
    const Delivery& d = file.delivery;
    const size_t size = file.bytes.size();
    // A stopAfter past the end counts as no stop: for 100 bytes, 30 gives 30 and 500 gives 100.
    // The length header below is worked out apart from it, so the client can be told 100 and get
    // 30.
    const size_t stop = d.stopAfter < 0 ? size : std::min(size, static_cast<size_t>(d.stopAfter));
    if (d.holdBeforeAnswer && !waitForRelease(exchange.fd))
        return false;
    std::string headers = "HTTP/1.1 " + d.status + "\r\n";
    if (plain)
        headers += "Accept-Ranges: bytes\r\n";
    if (!d.location.empty())
        headers += "Location: " + d.location + "\r\n";
    if (d.sendLength)
        headers +=
            "Content-Length: " + std::to_string(d.lengthSaid < 0 ? static_cast<int64_t>(size) : d.lengthSaid) + "\r\n";
    sendText(exchange.fd, headers + "Connection: close\r\n\r\n");
    if (!sendAll(exchange.fd, file.bytes.data(), stop))
        return false;
    if (stop < size) {
        // A connection dropped midway, or held until released.
        if (!d.holdAtStop || !waitForRelease(exchange.fd))
            return false;
        sendAll(exchange.fd, file.bytes.data() + stop, size - stop);
    }
    return true;
}

bool TestHttpServer::answerBody(const Exchange& exchange)
{
    const size_t size = exchange.number(1);
    std::vector<unsigned char> bytes = body(size, exchange.version);
    size_t start = 0;
    // A server that ignores If-Range and names no validator at all.
    const bool novalidator = exchange.query == "novalidator";
    const std::string sent = novalidator ? std::string() : exchange.validators;
    const std::string& ifRange = exchange.ifRange;
    // The range is used when If-Range is absent or names the current version in either form; a
    // stale one falls to the whole body with a 200, so a client does not join two versions. Only
    // the start is read, and the part runs to the end.
    if (exchange.ranged &&
        (novalidator || ifRange.empty() || ifRange == exchange.etag || ifRange == exchange.lastModified)) {
        start = static_cast<size_t>(std::strtoull(exchange.range.c_str() + 6, nullptr, 10));
        // A broken server: the part it sends is not the one asked for.
        if (exchange.query == "badrange")
            start = 0;
        if (start >= size) {
            exchange.simple(416, "Content-Range: bytes */" + std::to_string(size) + "\r\n", "");
            return false;
        }
        sendText(exchange.fd, "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(size - start) +
                                  "\r\nContent-Range: bytes " + std::to_string(start) + "-" + std::to_string(size - 1) +
                                  "/" + std::to_string(size) + "\r\n" + sent + "Connection: close\r\n\r\n");
    } else {
        sendText(exchange.fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n" + sent +
                                  "Connection: close\r\n\r\n");
    }
    sendAll(exchange.fd, bytes.data() + start, size - start);
    return true;
}

bool TestHttpServer::answerHeld(const Exchange& exchange)
{
    const std::string& kind = exchange.parts[0];
    // Clamped so that size - first cannot wrap below zero: /hold/10/20 sends all 10 bytes and then
    // waits.
    const size_t size = exchange.number(1), first = std::min(exchange.number(2), size);
    std::vector<unsigned char> bytes = body(size, exchange.version);
    std::string extra = kind == "stall"            ? std::string()
                        : exchange.query == "weak" ? "ETag: W/" + exchange.etag + "\r\n"
                                                   : exchange.validators;
    sendText(exchange.fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n" + extra +
                              "Connection: close\r\n\r\n");
    sendAll(exchange.fd, bytes.data(), first);
    // Nothing more until released (hold) or the end (stall); a client
    // that goes away ends the wait.
    if (!waitForRelease(exchange.fd, kind == "hold"))
        return false;
    sendAll(exchange.fd, bytes.data() + first, size - first);
    return true;
}

bool TestHttpServer::answerSlow(const Exchange& exchange)
{
    // At least one piece, as the count divides below and may be missing or 0.
    const size_t size = exchange.number(1), pieces = std::max<size_t>(1, exchange.number(2));
    const int gap = static_cast<int>(exchange.number(3));
    std::vector<unsigned char> bytes = body(size, exchange.version);
    sendText(exchange.fd,
             "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n");
    size_t sent = 0;
    for (size_t i = 0; i < pieces; ++i) {
        if (i > 0 && pause(gap))
            return false;
        // Worked out from the total each time, so rounding loses no byte: 10 bytes in 3 pieces end
        // at 3, 6 and 10.
        const size_t end = size * (i + 1) / pieces;
        if (!sendAll(exchange.fd, bytes.data() + sent, end - sent))
            return false;
        sent = end;
    }
    return true;
}

}  // namespace gxtest
