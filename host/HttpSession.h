// HTTP(S) GET transfers on a thread of their own: the body into memory or
// into a temporary file, progress, an inactivity timeout, cancellation that
// can leave resume data, and resumption from it.
//
// Only http and https are fetched, also after redirects, and certificates and
// host names are always checked.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace host {

class HttpSession {
public:
    using TaskId = uint64_t;

    // Error codes of a Result besides the transport's own (0 is success).
    static constexpr int kErrorCancelled = 42;     // cancel() or the session's end
    static constexpr int kErrorTimedOut = 28;      // nothing arrived for the idle timeout
    static constexpr int kErrorUntrusted = 60;     // the server's certificate was refused
    static constexpr int kErrorFile = 23;          // the body file could not be written
    static constexpr int kErrorBadResponse = 8;    // a response that cannot be taken as it stands
    static constexpr int kErrorNoLibrary = 2;      // libcurl cannot be loaded

    // The inactivity limit when a request names none.
    static constexpr long kDefaultIdleTimeoutMs = 60000;

    struct Request {
        std::string url;
        // The transfer fails with kErrorTimedOut when no byte arrives for
        // this long, connecting included. A slow transfer that keeps
        // receiving never times out. 0 means kDefaultIdleTimeoutMs.
        long idleTimeoutMs = 0;
        // The body goes to a new temporary file (mode 0600) instead of the
        // data callback.
        bool bodyToFile = false;
        // Where that file is made; the system's temporary folder when empty
        // or not a writable folder.
        std::string fileDirectory;
        // What cancelProducingResumeData gave for an earlier transfer of the
        // same URL. Data that is malformed, belongs to another URL, or is
        // refused by the server's validators is not used: the body is then
        // fetched from the start. So is a partial answer that does not carry
        // the validator the partial body was taken with.
        std::vector<unsigned char> resumeData;
        // A certificate (DER) that becomes the only trust anchor of TLS
        // connections, in place of the system's anchors.
        std::vector<unsigned char> pinnedCertificate;
    };

    // One response whose body is the transfer's (a redirect that is followed
    // is not reported).
    struct Response {
        long status = 0;
        // In the order received; names as the server wrote them.
        std::vector<std::pair<std::string, std::string>> headers;
    };

    struct Result {
        int error = 0;               // 0, a transport code or one of kError*
        std::string errorText;       // empty when error is 0
        long status = 0;             // of the last response; 0 when none came
        // bodyToFile and no error: the file holding the whole body. It now
        // belongs to the receiver, who moves or removes it.
        std::string bodyFile;
    };

    // Called on the session's thread, in this order for one transfer:
    // response, then data / progress as bytes arrive, then complete once.
    // `resumed` comes before the first progress when resume data was used.
    // A callback must not call back into the session.
    struct Callbacks {
        std::function<void(const Response&)> response;
        // Memory bodies only. `expected` is the response's length or -1.
        std::function<void(const unsigned char* bytes, size_t size, int64_t expected)> data;
        // Both kinds: the bytes of this step, the body's bytes so far and
        // its expected length (-1 when unknown). After a resume the totals
        // include the bytes that came before.
        std::function<void(int64_t step, int64_t total, int64_t expected)> progress;
        std::function<void(int64_t offset, int64_t expected)> resumed;
        std::function<void(const Result&)> complete;
    };

    HttpSession();
    // Cancels every transfer (their complete callbacks run, from this call)
    // after carrying out the commands already given, then stops the thread.
    ~HttpSession();

    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // A transfer, suspended until resume().
    TaskId create(Request request, Callbacks callbacks);
    // Starts a suspended transfer.
    void resume(TaskId id);
    // Ends the transfer with kErrorCancelled; unknown or finished ids are
    // ignored.
    void cancel(TaskId id);
    // The same, and `done` receives resume data for a file transfer that
    // has received part of a body that carries a validator (a strong ETag
    // or a Last-Modified date), or an empty vector. `done` runs on the
    // session's thread before the complete callback; also for unknown ids.
    void cancelProducingResumeData(TaskId id, std::function<void(std::vector<unsigned char>)> done);

    // The reason phrase of a status in lower case ("not found"), or the
    // class of the status ("client error") for codes without one.
    static std::string localizedStringForStatusCode(long status);

    struct Transfer;

private:
    struct Command {
        enum Kind { Resume, Cancel, CancelWithResume } kind;
        TaskId id;
        std::function<void(std::vector<unsigned char>)> done;
    };

    void post(Command command);
    // Wakes the session's thread for a command or the end.
    void wake();
    void run();

    std::mutex _mutex;
    std::condition_variable _commandPosted;  // without libcurl: wakes the thread
    std::vector<Command> _commands;
    std::unordered_map<TaskId, std::unique_ptr<Transfer>> _created;  // guarded by _mutex until resumed
    TaskId _nextId = 1;
    bool _stopping = false;
    void* _multi = nullptr;
    std::thread _thread;
};

}  // namespace host
