// A small HTTP/1.1 server on 127.0.0.1 for the network tests: one thread
// accepts, one thread per connection answers one request and closes it.
// Every wait is bounded, and the destructor stops it all.
//
// Paths:
//   /body/N             N bytes of body(N), with a length, an ETag and a
//                       Last-Modified date; honours "Range: bytes=S-" with
//                       If-Range (206, or 200 when the validator is stale,
//                       416 when S >= N); "/body/N?badrange" answers a
//                       range with a 206 of the wrong part; "/body/N?novalidator"
//                       sends no ETag or Last-Modified and answers every
//                       range with a 206, whatever its If-Range
//   /twolengths/N/L     N bytes with two Content-Length headers, N and then
//                       the text L
//   /nolength/N         N bytes, no length: the end of the body is the close
//   /status/C           status C with a short text body
//   /redirect/P         302 to the path /P
//   /goto?U             302 to U exactly
//   /loop/P             302 to itself, every time
//   /stall/N/M          says N bytes, sends M, then sends nothing more
//   /slow/N/K/T         N bytes in K pieces, T ms apart
//   /hold/N/M           says N bytes (with validators), sends M, waits for
//                       release() and sends the rest; "/hold/N/M?weak" has
//                       only a weak ETag; a range request is answered as
//                       for /body/N
//   any path given to put()
//                       the bytes put there, sent as the Delivery says (a
//                       redirect too, given its status and Location); a
//                       plain delivery (200, the true length, whole) also
//                       answers "Range: bytes=S-" and "bytes=S-E" without
//                       If-Range with a 206 of that part, as a static
//                       server does
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/LoopbackListener.h"

namespace gxtest {

class TestHttpServer {
public:
    struct Seen {
        std::string path;
        std::string range;    // the Range header, or empty
        std::string ifRange;  // the If-Range header, or empty
    };

    // How the bytes of a path given to put() are sent.
    struct Delivery {
        bool sendLength = true;  // with a Content-Length header
        int64_t lengthSaid = -1;  // the length it says; -1: the true one
        int64_t stopAfter = -1;   // bytes sent before stopping; -1: all of them
        // At the stop: wait for release() and send the rest (true), or close
        // the connection (false).
        bool holdAtStop = false;
        // The status line after "HTTP/1.1 ", sent as it stands (the reason
        // phrase may hold any byte but CR and LF).
        std::string status = "200 OK";
        // The value of a Location header (with a redirect's status), or
        // empty for none.
        std::string location;
        // Nothing at all is sent until release(); a client that goes away
        // first is counted by abandoned().
        bool holdBeforeAnswer = false;
    };

    TestHttpServer();
    ~TestHttpServer();

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    uint16_t port() const { return _listener->port(); }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;

    // The bytes of a body of `size` at the given content version.
    static std::vector<unsigned char> body(size_t size, int version = 1);
    // Changes the content (and its validators) from now on.
    void setVersion(int version);
    // Lets held bodies go on.
    void release();
    // Serves `bytes` at `path` (such as "/site/lesson.zip") from now on,
    // with the delivery's status (200 unless it says otherwise).
    void put(const std::string& path, std::vector<unsigned char> bytes, const Delivery& delivery);
    void put(const std::string& path, std::vector<unsigned char> bytes) { put(path, std::move(bytes), Delivery()); }

    // The requests so far, in arrival order.
    std::vector<Seen> requests();
    // How many of them asked for `target` (a path with its query, as Seen
    // has it).
    size_t requestsFor(const std::string& target);
    // Answers held back (a stall, a hold, a held delivery) whose client
    // went away while they waited.
    int abandoned() const { return _abandoned.load(); }
    // How many connections that asked for `target` the client closed:
    // once it had the whole answer, or before (while the answer was held,
    // as abandoned() counts, or being sent).
    size_t hangUps(const std::string& target);
    // Connections accepted so far.
    int connectionCount() const { return _listener->connectionCount(); }

private:
    void serve(int fd);
    // Waits up to `ms` (or until stop); true when stopping.
    bool pause(int ms);
    // Waits until release() (when `releasable`), the peer goes, the server
    // stops or 10 s pass; false when the rest should not be sent.
    bool waitForRelease(int fd, bool releasable = true);
    struct File {
        std::vector<unsigned char> bytes;
        Delivery delivery;
    };
    // A request being answered, with what the answers to it share.
    struct Exchange;
    // Reads the request head; false when there is nothing to answer.
    bool readHead(int fd, std::string* head);
    // The answers, by what the request asks for; each is false when the
    // connection is to be closed at once rather than after the client has
    // read everything.
    bool answer(const Exchange& exchange);
    static bool answerPart(const Exchange& exchange, const File& file);
    bool answerFile(const Exchange& exchange, const File& file, bool plain);
    static bool answerBody(const Exchange& exchange);
    bool answerHeld(const Exchange& exchange);
    bool answerSlow(const Exchange& exchange);

    std::atomic<bool> _stop{false};
    std::atomic<int> _abandoned{0};
    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<Seen> _seen;
    std::map<std::string, size_t> _hangUps;
    std::map<std::string, File> _files;
    int _version = 1;
    bool _released = false;
    // Made last: its threads use all of the above.
    std::unique_ptr<LoopbackListener> _listener;
};

}  // namespace gxtest
