// HTTP(S) GET transfers on a thread of their own: the body into memory or
// into a temporary file, progress, an inactivity timeout, cancellation that
// can leave resume data, and resumption from it.
//
// Every address a transfer reaches, the first and each redirect target, is
// https, or http to this machine (isAllowedAddress); certificates and host
// names are always checked. A transfer that stalls or crawls below a floor
// of speed fails.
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
    static constexpr int kErrorRefused = 1;        // an address isAllowedAddress refuses
    static constexpr int kErrorTooManyRedirects = 47;

    // The redirects a transfer follows at most.
    static constexpr int kMaxRedirects = 10;

    // The inactivity limit when a request names none.
    static constexpr long kDefaultIdleTimeoutMs = 60000;
    // The floor of speed of a request that names none: 1 KiB a second over
    // 30 s.
    static constexpr int64_t kDefaultLowSpeedBytesPerSecond = 1024;
    static constexpr long kDefaultLowSpeedPeriodMs = 30000;

    struct Request {
        std::string url;
        // The transfer fails with kErrorTimedOut when no byte arrives for
        // this long, connecting included. A slow transfer that keeps
        // receiving never times out. 0 means kDefaultIdleTimeoutMs.
        long idleTimeoutMs = 0;
        // The transfer fails with kErrorTimedOut when fewer than
        // lowSpeedBytesPerSecond x lowSpeedPeriodMs / 1000 bytes arrive in
        // a period of lowSpeedPeriodMs, connecting included: a transfer that
        // trickles ends as one that stalls does. 0 in either turns the floor
        // off.
        int64_t lowSpeedBytesPerSecond = kDefaultLowSpeedBytesPerSecond;
        long lowSpeedPeriodMs = kDefaultLowSpeedPeriodMs;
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
        // "host:port:address" entries that answer name lookups in place of
        // the resolver (libcurl's resolve list); they stay in the session's
        // name cache for its later transfers.
        std::vector<std::string> resolve;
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

    // An address the application may reach: https, or http to this machine
    // (localhost, [::1] or 127.x.y.z in four decimal parts); printable ASCII
    // without spaces and without a user name. The settings' addresses obey
    // it too.
    static bool isAllowedAddress(const std::string& address);

    // Bodies of file transfers are written into files named ".gxdownload-"
    // and six letters or digits, mode 0600, locked while they are written.
    // Makes one in the folder: its descriptor (close-on-exec, locked) and
    // its path, or -1 with errno.
    static int createPartialFile(const std::string& folder, std::string* path);
    // Removes the files of that name in the folder that no transfer holds
    // (left by a process that was killed or quit mid-transfer); other
    // files, links and folders stay. Returns how many went, and logs one
    // line when some did.
    static int removeStalePartialFiles(const std::string& folder);

    struct Transfer;

private:
    using Transfers = std::unordered_map<TaskId, std::unique_ptr<Transfer>>;
    struct Command {
        enum Kind { Resume, Cancel, CancelWithResume } kind;
        TaskId id;
        std::function<void(std::vector<unsigned char>)> done;
    };

    void post(Command command);
    // Wakes the session's thread for a command or the end.
    void wake();
    void run();
    // The parts of run(), on the session's thread; `running` holds the
    // transfers handed to libcurl.
    void carryOut(Command& command, Transfers& running);
    // At the session's end: every transfer, running or not yet resumed, is
    // cancelled.
    void cancelAll(Transfers& running);
    // Hands on the transfers whose request libcurl has finished.
    void finishRequests(Transfers& running);
    // Fails the transfers quiet for longer than their limit or slower than
    // their floor of speed, and shortens `wait` (ms) to when the next one
    // is due; true when one failed.
    bool stopStalled(Transfers& running, long* wait);
    std::unique_ptr<Transfer> stopRunning(Transfers& running, TaskId id);
    std::unique_ptr<Transfer> takeCreated(TaskId id);

    std::mutex _mutex;
    std::condition_variable _commandPosted;  // without libcurl: wakes the thread
    std::vector<Command> _commands;
    Transfers _created;  // guarded by _mutex until resumed
    TaskId _nextId = 1;
    bool _stopping = false;
    void* _multi = nullptr;
    std::thread _thread;
};

}  // namespace host
