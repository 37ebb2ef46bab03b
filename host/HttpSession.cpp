/*
 * Fetches http and https addresses with libcurl, many at a time, on one worker thread per session.
 * A transfer is registered by create and waits there until resume; resume and the cancel calls
 * only queue commands, which the worker picks up in run, so every callback runs on that thread.
 * Libcurl hands headers and body to two callbacks that judge the response, fill the body file or
 * pass the bytes on, and flag why they stopped. When a request ends, those flags decide whether
 * the transfer completes, follows a redirect or starts again without its partial body. The mutex
 * guards the registered transfers, the command queue and the stop flag, while running transfers
 * belong to the worker alone.
 */
#include "host/HttpSession.h"

#include <curl/curl.h>

#include "host/DynamicLibrary.h"
#include "host/Log.h"
#include "host/Paths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// Opens every block of resume data. Its length is taken as sizeof minus one, because the
// terminating zero is not written.
const char kResumeMagic[] = "GXRESUME1\n";
// Shared by createPartialFile and isPartialFileName: both must use the same prefix, or the sweep
// would no longer recognise the files that transfers leave behind.
const char kPartialFilePrefix[] = ".gxdownload-";
constexpr size_t kPartialFileSuffixLength = 6;  // mkstemp's XXXXXX

// libcurl, opened when the first session is made: most runs download
// nothing, and libcurl with its TLS, authentication and directory libraries
// would be the largest part of the libraries loaded at start.
const char kCurlLibrary[] = "libcurl.so.4";

// The list is expanded twice, once into function pointers and once into their lookups, so a
// libcurl function added here is both declared and resolved. One that is not listed cannot be
// called through curl().
#define GX_CURL_FUNCTIONS(X)                                                                        \
    X(global_init) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_cleanup) X(easy_strerror)    \
    X(multi_init) X(multi_cleanup) X(multi_add_handle) X(multi_remove_handle) X(multi_perform)      \
    X(multi_poll) X(multi_info_read) X(multi_wakeup) X(slist_append) X(slist_free_all)

// One pointer for each listed function. The pointers may be used only when `loaded` is true.
struct Curl {
// decltype takes the exact type from the curl header without referring to the function itself, so
// calls are type-checked yet the program need not link against libcurl.
#define GX_CURL_SLOT(name) decltype(&::curl_##name) name = nullptr;
    GX_CURL_FUNCTIONS(GX_CURL_SLOT)
#undef GX_CURL_SLOT
    bool loaded = false;
    std::string error;  // why it is not loaded
};

// The library, opened and initialised once for the process.
const Curl& curl()
{
    // A function-local static is initialised once even when several threads arrive together. A
    // failure is kept too: later calls get the same result and do not try again.
    static const Curl loaded = [] {
        Curl api;
        void* library = openLibrary(kCurlLibrary, &api.error);
        bool resolved = library != nullptr;
// The && chain stops at the first name that fails, so later lookups cannot replace its error text.
#define GX_CURL_RESOLVE(name) \
    resolved = resolved && resolveFunction(library, kCurlLibrary, "curl_" #name, &api.name, &api.error);
        GX_CURL_FUNCTIONS(GX_CURL_RESOLVE)
#undef GX_CURL_RESOLVE
        api.loaded = resolved && api.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        // Here the functions were found but the global initialisation failed, a case that the
        // lookup helpers know nothing of, so the text is made here.
        if (resolved && !api.loaded)
            api.error = std::string(kCurlLibrary) + " does not initialise";
        if (!api.loaded)
            log("HttpSession: %s", api.error.c_str());
        return api;
    }();
    return loaded;
}

// Folds only A to Z by hand, so the process locale cannot change how header names compare.
bool equalsIgnoringCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Line ends are cut at the back only: a header value still carries the CR and LF of its line when
// it gets here.
std::string trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                           text[end - 1] == '\n'))
        --end;
    return text.substr(begin, end - begin);
}

// A decimal number of the whole text; false for anything else.
bool parseInt64(const std::string& text, int64_t* out)
{
    // Eighteen digits at most: 999999999999999999 fits in an int64_t, so the loop cannot overflow.
    // Signs are refused as well, so a parsed value is never negative.
    if (text.empty() || text.size() > 18) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    *out = value;
    return true;
}

bool hasControlCharacters(const std::string& text)
{
    // Read as unsigned, so bytes from 0x80 up pass instead of comparing as negative numbers. Line
    // feeds matter most here, as they would split a line of the resume data or of a request
    // header.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// Accepts ASCII from 0x21 to 0x7e only; an empty text fails.
bool printableWithoutSpaces(const std::string& text)
{
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f)
            return false;
    return !text.empty();
}

std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// localhost, [::1], or 127.0.0.0/8 written as four decimal numbers.
bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    if (host.compare(0, 4, "127.") != 0)
        return false;
    int parts = 0;
    size_t start = 0;
    // The bound is inclusive so that a trailing dot yields an empty last part and is refused: in
    // "127.0.0.1." the fifth part starts at 10, the size of the text. Without the dot, start ends
    // one past the size and the loop stops after four parts.
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string::npos)
            end = host.size();
        const std::string part = host.substr(start, end - start);
        // The length is limited before atoi runs, so the number is at most 999 when it is compared
        // with 255.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::atoi(part.c_str()) > 255)
            return false;
        ++parts;
        start = end + 1;
    }
    // Short forms fail here: "127.1" has only two parts.
    return parts == 4;
}

// Demands the exact length as well as the prefix, so a file that merely begins like a partial file
// is not taken for one.
bool isPartialFileName(const char* name)
{
    const size_t prefix = sizeof(kPartialFilePrefix) - 1;
    if (std::strncmp(name, kPartialFilePrefix, prefix) != 0 || std::strlen(name) != prefix + kPartialFileSuffixLength)
        return false;
    for (const char* c = name + prefix; *c != '\0'; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

std::string base64(const unsigned char* bytes, size_t size)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        // Packs up to three bytes into 24 bits and cuts them into four groups of six. Missing
        // bytes count as zero bits and their characters become "=": the single byte 0x4D gives the
        // indexes 19 and 16, hence "TQ==".
        unsigned v = static_cast<unsigned>(bytes[i]) << 16;
        if (i + 1 < size) v |= static_cast<unsigned>(bytes[i + 1]) << 8;
        if (i + 2 < size) v |= bytes[i + 2];
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < size ? table[(v >> 6) & 63] : '=';
        out += i + 2 < size ? table[v & 63] : '=';
    }
    return out;
}

// Libcurl takes the pinned certificate as PEM text, while the request holds it as DER bytes. The
// base64 is broken into lines of 64 characters; the last may be shorter.
std::string derToPem(const std::vector<unsigned char>& der)
{
    std::string encoded = base64(der.data(), der.size());
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    for (size_t i = 0; i < encoded.size(); i += 64) pem += encoded.substr(i, 64) + "\n";
    pem += "-----END CERTIFICATE-----\n";
    return pem;
}

// What is needed to continue a download later: the address, the validator (an ETag or a
// Last-Modified value), the whole length, or -1 when unknown, and the bytes already received.
struct ResumeState {
    std::string url;
    std::string validator;
    int64_t total = -1;
    std::vector<unsigned char> body;
};

// Writes the magic, four key=value lines, an empty line and then the raw body. With 500 of 2000
// bytes received, the lines say offset=500 and total=2000. The address and the validator must hold
// no line feed, since the decoder splits at each one.
std::vector<unsigned char> encodeResumeData(const ResumeState& state)
{
    std::string header = kResumeMagic;
    header += "url=" + state.url + "\n";
    header += "validator=" + state.validator + "\n";
    header += "offset=" + std::to_string(state.body.size()) + "\n";
    header += "total=" + std::to_string(state.total) + "\n\n";
    std::vector<unsigned char> out(header.begin(), header.end());
    out.insert(out.end(), state.body.begin(), state.body.end());
    return out;
}

// Strict on purpose, as the data comes back from the caller. On false, the state may already be
// partly filled and must not be used.
bool decodeResumeData(const std::vector<unsigned char>& data, ResumeState* state)
{
    const size_t magicLength = sizeof(kResumeMagic) - 1;
    if (data.size() < magicLength || std::memcmp(data.data(), kResumeMagic, magicLength) != 0) return false;
    size_t pos = magicLength;
    bool haveUrl = false, haveValidator = false, haveOffset = false, haveTotal = false;
    int64_t offset = 0;
    for (;;) {
        // Without a further line feed the header was cut off before its empty line, and the data
        // is refused.
        auto newline = std::find(data.begin() + static_cast<std::ptrdiff_t>(pos), data.end(), '\n');
        if (newline == data.end()) return false;
        std::string line(data.begin() + static_cast<std::ptrdiff_t>(pos), newline);
        pos = static_cast<size_t>(newline - data.begin()) + 1;
        if (line.empty()) break;
        // Splits at the first "=" only, so an address may have more of them in its query.
        size_t eq = line.find('=');
        if (eq == std::string::npos || hasControlCharacters(line)) return false;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "url") {
            state->url = value;
            haveUrl = true;
        } else if (key == "validator") {
            state->validator = value;
            // An empty validator counts as absent: without one, nothing could tell whether the
            // server still has the same content.
            haveValidator = !value.empty();
        } else if (key == "offset") {
            haveOffset = parseInt64(value, &offset);
        } else if (key == "total") {
            // Tested before parseInt64, which accepts no sign.
            if (value == "-1")
                state->total = -1;
            else if (!parseInt64(value, &state->total))
                return false;
            haveTotal = true;
        } else {
            return false;
        }
    }
    if (!haveUrl || !haveValidator || !haveOffset || !haveTotal) return false;
    // The stored offset must equal the number of bytes after the empty line, which exposes a
    // truncated or extended body. An offset of zero would leave nothing to resume.
    if (offset <= 0 || static_cast<uint64_t>(offset) != data.size() - pos) return false;
    // A known total must exceed the offset, or there would be no byte left to ask for.
    if (state->total >= 0 && state->total <= offset) return false;
    state->body.assign(data.begin() + static_cast<std::ptrdiff_t>(pos), data.end());
    return true;
}

// "bytes START-END/TOTAL"; total is -1 for "*".
bool parseContentRange(const std::string& value, int64_t* start, int64_t* total)
{
    if (value.compare(0, 6, "bytes ") != 0) return false;
    size_t dash = value.find('-', 6), slash = value.find('/', 6);
    if (dash == std::string::npos || slash == std::string::npos || dash > slash) return false;
    int64_t end = 0;
    if (!parseInt64(value.substr(6, dash - 6), start) || !parseInt64(value.substr(dash + 1, slash - dash - 1), &end))
        return false;
    std::string totalText = value.substr(slash + 1);
    if (totalText == "*")
        *total = -1;
    else if (!parseInt64(totalText, total))
        return false;
    return end >= *start;
}

// Makes an empty partial file in the folder; empty path on failure.
std::string makeTemporaryFile(const std::string& directory, FILE** file)
{
    std::string path;
    int fd = HttpSession::createPartialFile(directory, &path);
    if (fd < 0)
        return std::string();
    *file = ::fdopen(fd, "w+b");
    // When fdopen fails the descriptor is still ours to close. After success the stream owns it,
    // and fclose closes both.
    if (*file == nullptr) {
        ::close(fd);
        ::unlink(path.c_str());
        return std::string();
    }
    return path;
}

std::string systemTemporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
}

}  // namespace

// The state of one transfer across all its requests. It is held by unique_ptr, so its address
// stays the same while it moves between maps; libcurl keeps that address for its callbacks and to
// name the transfer when a request ends.
struct HttpSession::Transfer {
    TaskId id = 0;
    Request request;
    Callbacks callbacks;

    CURL* easy = nullptr;
    curl_slist* requestHeaders = nullptr;
    // Libcurl does not copy lists, so this one and the request headers are kept until the handle
    // is gone.
    curl_slist* resolveList = nullptr;
    // The address being fetched: the request's, then each redirect's.
    std::string currentUrl;
    // Redirects followed so far. Starting again from the first byte does not reset it, so the
    // limit holds for the transfer as a whole.
    int redirects = 0;
    std::string pinnedPem;
    // Libcurl writes here for as long as the handle exists, so it must live as long as the handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    FILE* file = nullptr;
    // While this is not empty the transfer owns the file, and its destructor deletes it. Clearing
    // it hands the file over.
    std::string filePath;
    // Set when the body file cannot be written or truncated. The callback then aborts the request,
    // and afterRequest reports a file error in place of libcurl's own code.
    bool fileFailed = false;

    // Resumption: the validator and length the partial body was taken with.
    bool resuming = false;
    // Length of the partial body at the start of the file. `received` counts only the bytes of the
    // current response, so offset + received is how far the body has got.
    int64_t offset = 0;
    std::string resumeValidator;
    int64_t resumeTotal = -1;
    // Set by onHeadersComplete when the answer does not continue the partial body; afterRequest
    // then drops that body and asks again. `restarted` limits this to one time.
    bool restartFresh = false;
    bool restarted = false;
    // Why the response was refused; empty when it was not.
    std::string badResponse;

    // The response being read.
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    bool isFinal = false;  // its headers are complete and its body is the transfer's
    int64_t received = 0;
    // Length of the whole body, including the part already held when resuming; -1 when unknown.
    int64_t expectedTotal = -1;
    std::string etag;
    std::string lastModified;

    Clock::time_point lastActivity;
    // The floor of speed: bytes of any kind that arrived, and how many had
    // when the current period began.
    int64_t bytesArrived = 0;
    int64_t periodBytes = 0;
    Clock::time_point periodStart;

    ~Transfer()
    {
        // The stream is closed before its file is unlinked, and unlinked only if no receiver has
        // taken it.
        if (file != nullptr) std::fclose(file);
        if (!filePath.empty()) ::unlink(filePath.c_str());
        // Goes before the lists, which the handle still refers to.
        if (easy != nullptr) curl().easy_cleanup(easy);
        curl().slist_free_all(requestHeaders);
        curl().slist_free_all(resolveList);
    }

    const std::string* header(const char* name) const
    {
        for (const auto& field : headers)
            if (equalsIgnoringCase(field.first, name)) return &field.second;
        return nullptr;
    }

    // Truncates the body file and forgets the partial body.
    bool restartBody()
    {
        // Callers that start over need the offset at zero even when there is no file, because
        // progress adds it to the received bytes.
        offset = 0;
        resuming = false;
        if (file == nullptr) return true;
        // Buffered bytes must reach the file before the truncation; written afterwards, they would
        // bring back part of the old body.
        std::fflush(file);
        if (::ftruncate(::fileno(file), 0) != 0) return false;
        std::rewind(file);
        return true;
    }
};

namespace {

using Transfer = HttpSession::Transfer;

// The body length the response's Content-Length headers give, -1 when there
// are none. False when a value is not a number or two of them differ (a
// header may list the same value several times).
bool contentLengthOf(const Transfer& t, int64_t* length)
{
    *length = -1;
    // All the headers are compared, not just the first: "500, 500" gives 500, while "500, 600" or
    // a second header with another value makes the response malformed.
    for (const auto& field : t.headers) {
        if (!equalsIgnoringCase(field.first, "Content-Length")) continue;
        size_t start = 0;
        for (;;) {
            size_t comma = field.second.find(',', start);
            int64_t value = 0;
            // For the last item `comma` is npos, and the huge count makes substr run to the end.
            // An empty item, as in "500,", fails to parse.
            if (!parseInt64(trim(field.second.substr(start, comma - start)), &value)) return false;
            if (*length >= 0 && value != *length) return false;
            *length = value;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return true;
}

// Called when a response's headers are complete. False aborts the transfer.
bool onHeadersComplete(Transfer* t)
{
    // Leaves isFinal unset; the status line of the next response clears these headers again.
    if (t->status < 200) return true;  // an interim response
    const bool redirect = (t->status == 301 || t->status == 302 || t->status == 303 || t->status == 307 ||
                           t->status == 308) &&
                          t->header("Location") != nullptr;
    if (redirect) return true;  // followed; its body is not ours

    // From here on, writeCallback treats body bytes as the transfer's own. A redirect status
    // without a Location header also comes this far.
    t->isFinal = true;
    t->received = 0;
    int64_t length = -1;
    if (!contentLengthOf(*t, &length)) {
        // Returning false makes headerCallback report 0 bytes, which libcurl takes as a failure.
        // The stored text lets afterRequest give the real reason.
        t->badResponse = "the response has conflicting or malformed Content-Length headers";
        return false;
    }
    // With a transfer coding, the body's end is marked by the coding and Content-Length does not
    // apply, so the length counts as unknown.
    if (t->header("Transfer-Encoding") != nullptr) length = -1;
    t->expectedTotal = length;
    if (const std::string* value = t->header("ETag")) t->etag = *value;
    if (const std::string* value = t->header("Last-Modified")) t->lastModified = *value;

    if (t->resuming) {
        if (t->status == 206) {
            int64_t start = -1, total = -1;
            const std::string* range = t->header("Content-Range");
            // The part must start exactly where the file ends, since its bytes are simply
            // appended: for an offset of 500, a range starting at 499 or 501 would corrupt the
            // body.
            bool ok = range != nullptr && parseContentRange(*range, &start, &total) && start == t->offset;
            // Totals can be compared only when both sides know theirs.
            if (ok && t->resumeTotal >= 0 && total >= 0 && total != t->resumeTotal) ok = false;
            // The part must carry the validator the partial body was taken
            // with: a server that ignored If-Range, or names no validator,
            // may be sending a part of other content.
            const bool validatorIsTag = !t->resumeValidator.empty() && t->resumeValidator[0] == '"';
            // A strong ETag starts with a quote and a date does not, which tells the two kinds
            // apart. A response without the matching header leaves an empty text, which cannot
            // equal the validator.
            if (ok && (validatorIsTag ? t->etag : t->lastModified) != t->resumeValidator) ok = false;
            if (!ok) {
                t->restartFresh = true;
                return false;
            }
            // The range may give "*" for the total. The part's own length then completes it: 500
            // held and 1500 to come make 2000.
            if (total < 0 && length >= 0) total = t->offset + length;
            t->expectedTotal = total;
            if (t->callbacks.resumed) t->callbacks.resumed(t->offset, total);
        } else if (t->status == 200) {
            // The whole body comes again: the partial one is stale.
            if (!t->restartBody()) {
                t->fileFailed = true;
                return false;
            }
        } else if (t->status < 400 || t->status == 416) {
            t->restartFresh = true;
            return false;
        }
    }
    // Reached only for a response whose body is kept, so receivers do not hear of interim answers,
    // followed redirects or a refused part. On a resumed transfer, `resumed` has been called
    // before this.
    if (t->callbacks.response) {
        HttpSession::Response response;
        response.status = t->status;
        response.headers = t->headers;
        t->callbacks.response(response);
    }
    return true;
}

// Libcurl calls this once per header line, line end included. Any return value other than the full
// length aborts the request.
size_t headerCallback(char* buffer, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    t->lastActivity = Clock::now();
    t->bytesArrived += static_cast<int64_t>(length);
    // The buffer has no terminating zero, so the text is built from pointer and length.
    std::string line(buffer, length);
    // A status line opens each response, including the one after an interim answer, so whatever
    // the previous response left is dropped.
    if (line.compare(0, 5, "HTTP/") == 0) {
        t->headers.clear();
        t->isFinal = false;
        t->status = 0;
        size_t space = line.find(' ');
        // In "HTTP/1.1 206 Partial Content" the number after the first space is read and strtol
        // stops at the next one. Without a number the status is 0.
        if (space != std::string::npos) t->status = std::strtol(line.c_str() + space + 1, nullptr, 10);
        return length;
    }
    // The empty line ends the headers, and only now can the response be judged as a whole.
    if (line == "\r\n" || line == "\n") return onHeadersComplete(t) ? length : 0;
    size_t colon = line.find(':');
    // Lines that begin with white space are continuations of an older header style and are
    // skipped, as are lines without a name.
    if (colon != std::string::npos && colon > 0 && line[0] != ' ' && line[0] != '\t')
        t->headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    return length;
}

size_t writeCallback(char* buffer, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Noted before the check for redirects, so any arriving body keeps the transfer from counting
    // as idle.
    t->lastActivity = Clock::now();
    t->bytesArrived += static_cast<int64_t>(length);
    if (!t->isFinal)
        return length;  // the body of a redirect
    if (t->request.bodyToFile) {
        // A short write usually means a full disk. Returning 0 makes libcurl give up, and the flag
        // keeps the cause.
        if (t->file == nullptr || std::fwrite(buffer, 1, length, t->file) != length) {
            t->fileFailed = true;
            return 0;
        }
    } else if (t->callbacks.data) {
        t->callbacks.data(reinterpret_cast<const unsigned char*>(buffer), length, t->expectedTotal);
    }
    t->received += static_cast<int64_t>(length);
    // Reports the chunk's size, then the position in the whole body: with 500 bytes resumed and a
    // first chunk of 100, the position is 600.
    if (t->callbacks.progress)
        t->callbacks.progress(static_cast<int64_t>(length), t->offset + t->received, t->expectedTotal);
    return length;
}

// Zero or a negative value selects the default. The result bounds both the connection attempt and
// the silence that stopStalled permits.
long idleTimeoutOf(const Transfer& t)
{
    return t.request.idleTimeoutMs > 0 ? t.request.idleTimeoutMs : HttpSession::kDefaultIdleTimeoutMs;
}

// Sets the partial body aside in the body file when the resume data fits
// the request.
void applyResumeData(Transfer* t)
{
    ResumeState state;
    if (!t->request.bodyToFile || t->file == nullptr || t->request.resumeData.empty()) return;
    // Unfit resume data is no error; the transfer just fetches everything. The address compared is
    // the one first requested, which is also what resumeDataOf stores, not a redirect's target.
    if (!decodeResumeData(t->request.resumeData, &state) || state.url != t->request.url) return;
    // Writing the old bytes first leaves the stream positioned at the offset, so the new ones
    // follow on. After a failed write the file is emptied and the whole body is fetched.
    if (std::fwrite(state.body.data(), 1, state.body.size(), t->file) != state.body.size()) {
        t->restartBody();
        return;
    }
    t->resuming = true;
    t->offset = static_cast<int64_t>(state.body.size());
    t->resumeValidator = state.validator;
    t->resumeTotal = state.total;
}

void setRangeRequest(Transfer* t)
{
    // The handle lets go of the list before it is freed; otherwise it would keep a pointer to
    // freed memory.
    curl().easy_setopt(t->easy, CURLOPT_HTTPHEADER, nullptr);
    curl().slist_free_all(t->requestHeaders);
    t->requestHeaders = nullptr;
    if (t->resuming) {
        // An open range: "500-" asks for everything from byte 500 on.
        std::string range = std::to_string(t->offset) + "-";
        curl().easy_setopt(t->easy, CURLOPT_RANGE, range.c_str());
        // If-Range asks for the part only if the content still matches the validator; otherwise
        // the server answers 200 with the whole body, which onHeadersComplete accepts.
        t->requestHeaders = curl().slist_append(nullptr, ("If-Range: " + t->resumeValidator).c_str());
        curl().easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->requestHeaders);
    } else {
        // Options stay set on a handle between requests, so a range from the earlier attempt must
        // be cleared.
        curl().easy_setopt(t->easy, CURLOPT_RANGE, nullptr);
    }
}

// Makes the easy handle and the body file. False when the body file cannot
// be made.
bool prepare(Transfer* t)
{
    if (t->request.bodyToFile) {
        struct stat info;
        std::string folder = t->request.fileDirectory;
        // The chosen folder is used only if it exists, is a directory and lets a file be made in
        // it. In any other case the system's temporary folder is tried.
        if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            (t->filePath = makeTemporaryFile(folder, &t->file)).empty())
            t->filePath = makeTemporaryFile(systemTemporaryFolder(), &t->file);
        if (t->filePath.empty()) return false;
        // Needs the open file, and must come before setRangeRequest, which reads the offset and
        // validator set here.
        applyResumeData(t);
    }

    CURL* easy = t->easy = curl().easy_init();
    if (easy == nullptr) return false;
    t->currentUrl = t->request.url;
    curl().easy_setopt(easy, CURLOPT_URL, t->currentUrl.c_str());
    curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, one at a time, each target checked.
    curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which does not go together with several
    // threads.
    curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    for (const std::string& entry : t->request.resolve)
        t->resolveList = curl().slist_append(t->resolveList, entry.c_str());
    if (t->resolveList != nullptr)
        curl().easy_setopt(easy, CURLOPT_RESOLVE, t->resolveList);
    curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate be issued for the host being contacted.
    curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t->request.pinnedCertificate.empty()) {
        // The pinned certificate takes the place of the default bundle of authorities, and
        // clearing the CA path drops the default directory, so the system's authorities do not
        // count for this transfer. Libcurl copies the blob, which is why a local struct will do.
        t->pinnedPem = derToPem(t->request.pinnedCertificate);
        curl_blob blob;
        blob.data = const_cast<char*>(t->pinnedPem.data());
        blob.len = t->pinnedPem.size();
        blob.flags = CURL_BLOB_COPY;
        curl().easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        curl().easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, idleTimeoutOf(*t));
    curl().easy_setopt(easy, CURLOPT_USERAGENT, "gx");
    curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, headerCallback);
    curl().easy_setopt(easy, CURLOPT_HEADERDATA, t);
    curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeCallback);
    curl().easy_setopt(easy, CURLOPT_WRITEDATA, t);
    curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    // Lets finishRequests get from a finished handle back to its transfer.
    curl().easy_setopt(easy, CURLOPT_PRIVATE, t);
    setRangeRequest(t);
    // The clocks start here and not in create, so the time a transfer waits to be resumed does not
    // count against it.
    t->lastActivity = t->periodStart = Clock::now();
    return true;
}

// The address a redirect response sends to, when it is one; empty
// otherwise.
std::string redirectTarget(Transfer* t)
{
    // A final response is never followed, whatever headers it has.
    if (t->isFinal)
        return std::string();
    char* target = nullptr;
    // With following switched off, libcurl still works out the address it would go to, relative
    // locations included. The text belongs to the handle, so it is returned as a copy.
    if (curl().easy_getinfo(t->easy, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || target == nullptr)
        return std::string();
    return target;
}

// Readies the transfer to fetch `url` as the next request of the same
// transfer: a redirect, or the same address again from the start.
void restartRequest(Transfer* t, const std::string& url)
{
    // Changes only what belongs to a single response. The range options, the redirect count and
    // the speed period carry over, and the caller must add the handle to the multi handle again.
    t->currentUrl = url;
    curl().easy_setopt(t->easy, CURLOPT_URL, t->currentUrl.c_str());
    t->isFinal = false;
    t->status = 0;
    t->headers.clear();
    t->lastActivity = Clock::now();
}

// Resume data of a running file transfer, or empty.
std::vector<unsigned char> resumeDataOf(Transfer* t)
{
    // Called once the handle is out of the multi handle, so no more bytes can arrive. Every
    // obstacle gives empty data, which tells the receiver that the download cannot be resumed.
    if (!t->request.bodyToFile || t->file == nullptr || !t->isFinal || t->fileFailed) return {};
    if (t->status != 200 && t->status != 206) return {};
    ResumeState state;
    state.url = t->request.url;
    // If-Range needs a strong validator, so a weak ETag, marked by W/, is passed over in favour of
    // the Last-Modified date.
    if (!t->etag.empty() && t->etag.compare(0, 2, "W/") != 0)
        state.validator = t->etag;
    else
        state.validator = t->lastModified;
    if (state.validator.empty() || hasControlCharacters(state.validator)) return {};
    const int64_t size = t->offset + t->received;
    // Nothing received means nothing to keep, and a body that has reached its expected length has
    // nothing left to fetch.
    if (size <= 0 || (t->expectedTotal >= 0 && size >= t->expectedTotal)) return {};
    state.total = t->expectedTotal;
    // pread goes past the stream's buffer straight to the file, so buffered bytes have to be
    // written out first.
    std::fflush(t->file);
    state.body.resize(static_cast<size_t>(size));
    if (::pread(::fileno(t->file), state.body.data(), state.body.size(), 0) != static_cast<ssize_t>(size)) return {};
    return encodeResumeData(state);
}

// Ends the transfer: closes its body file and tells the receiver how it
// went (what nobody takes of the transfer goes with it).
void completeTransfer(std::unique_ptr<Transfer> t, int error, const std::string& text)
{
    // The handle must already be out of the multi handle, because the transfer is destroyed here.
    HttpSession::Result result;
    result.status = t->isFinal ? t->status : 0;
    result.error = error;
    result.errorText = text;
    if (t->file != nullptr) {
        // Closing writes the last buffered bytes, so a full disk may show only now. An earlier
        // error is kept, being nearer to the cause.
        if (std::fclose(t->file) != 0 && result.error == 0) {
            result.error = HttpSession::kErrorFile;
            result.errorText = "cannot write the downloaded file";
        }
        t->file = nullptr;
    }
    if (result.error == 0 && t->request.bodyToFile) {
        result.bodyFile = t->filePath;
        t->filePath.clear();  // now the receiver's
    }
    // Taken out first because the transfer is destroyed before the receiver is told. By the time
    // `complete` runs, the handle is gone and so is any file that was not handed over.
    HttpSession::Callbacks callbacks = std::move(t->callbacks);
    t.reset();  // removes a body file that nobody takes
    if (callbacks.complete)
        callbacks.complete(result);
}

// A request of the transfer that libcurl has finished with `code`: the
// transfer is completed, or readied for its next request (once more from
// the start, or a redirect's target) and returned to be run again.
std::unique_ptr<Transfer> afterRequest(std::unique_ptr<Transfer> t, CURLcode code)
{
    // Looked at before `code`: our callback caused the abort, so libcurl's write error says
    // nothing about the network here.
    if (t->restartFresh && !t->restarted) {
        // The partial body did not fit the server's answer: once more
        // from the start.
        t->restarted = true;
        t->restartFresh = false;
        // Asks the address already reached, not the first one, so redirects are not walked again.
        restartRequest(t.get(), t->currentUrl);
        if (t->restartBody()) {
            setRangeRequest(t.get());
            return t;
        }
        t->fileFailed = true;
    }
    // A redirect is followed only after a request that ended well; any recorded failure goes to
    // the reports below.
    const std::string target =
        code == CURLE_OK && t->badResponse.empty() && !t->fileFailed ? redirectTarget(t.get()) : std::string();
    if (!target.empty()) {
        // Every address the transfer reaches obeys the rule of the
        // first: a redirect may not lead to plain http elsewhere.
        if (!HttpSession::isAllowedAddress(target)) {
            log("HttpSession: refused the redirect from %s to %s: only https, or http to this machine, is "
                "fetched",
                loggable(t->currentUrl).c_str(), loggable(target).c_str());
            completeTransfer(std::move(t), HttpSession::kErrorRefused,
                             "A redirect led to an address that is neither https nor on "
                             "this machine.");
        } else if (++t->redirects > HttpSession::kMaxRedirects) {
            completeTransfer(std::move(t), HttpSession::kErrorTooManyRedirects,
                             "Maximum (" + std::to_string(HttpSession::kMaxRedirects) + ") redirects followed");
        } else {
            restartRequest(t.get(), target);
            return t;
        }
        return nullptr;
    }
    if (!t->badResponse.empty()) {
        // Copied first, since the call below moves `t` away and the order in which its arguments
        // are evaluated is not fixed.
        std::string text = t->badResponse;
        completeTransfer(std::move(t), HttpSession::kErrorBadResponse, text);
    } else if (t->fileFailed) {
        completeTransfer(std::move(t), HttpSession::kErrorFile, "cannot write the downloaded file");
    } else if (code != CURLE_OK) {
        // The error buffer is more specific than the general text for the code, but libcurl does
        // not fill it for every error.
        std::string text = t->errorBuffer[0] != '\0' ? t->errorBuffer : curl().easy_strerror(code);
        completeTransfer(std::move(t), static_cast<int>(code), text);
    } else if (!t->isFinal) {
        // A redirect without an address to go to: no body is the
        // transfer's.
        completeTransfer(std::move(t), HttpSession::kErrorBadResponse,
                         "the response is a redirect without a usable address");
    } else {
        completeTransfer(std::move(t), 0, std::string());
    }
    return nullptr;
}

}  // namespace

HttpSession::HttpSession()
{
    // Without libcurl every transfer fails, saying why.
    if (curl().loaded)
        _multi = curl().multi_init();
    // Started last, because run reads _multi as soon as it begins.
    _thread = std::thread([this] { run(); });
}

// The worker carries out commands already queued, cancels what is left and is joined; only then
// may the multi handle go, as the worker uses it to the end. The session must not be destroyed
// inside one of its callbacks: the worker would be joining itself.
HttpSession::~HttpSession()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    wake();
    _thread.join();
    if (_multi)
        curl().multi_cleanup(static_cast<CURLM*>(_multi));
}

// The worker sleeps in one of two places: in multi_poll when there is a multi handle, otherwise on
// the condition variable. The caller must not hold _mutex, which the second case locks.
void HttpSession::wake()
{
    if (_multi) {
        curl().multi_wakeup(static_cast<CURLM*>(_multi));
    } else {
        std::lock_guard<std::mutex> lock(_mutex);
        _commandPosted.notify_one();
    }
}

// Only registers the transfer; nothing is fetched before resume. The id stays the same through
// redirects and restarts.
HttpSession::TaskId HttpSession::create(Request request, Callbacks callbacks)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->callbacks = std::move(callbacks);
    std::lock_guard<std::mutex> lock(_mutex);
    TaskId id = _nextId++;
    transfer->id = id;
    _created[id] = std::move(transfer);
    return id;
}

// Resuming an id a second time has no effect, since the transfer has left _created by then.
void HttpSession::resume(TaskId id)
{
    post(Command{Command::Resume, id, nullptr});
}

// Works before and after resume, and an unknown or finished id is ignored. The receiver gets its
// completion later, on the worker thread.
void HttpSession::cancel(TaskId id)
{
    post(Command{Command::Cancel, id, nullptr});
}

// `done` is called on the worker thread before the transfer's own completion, with empty data when
// there is nothing to resume.
void HttpSession::cancelProducingResumeData(TaskId id, std::function<void(std::vector<unsigned char>)> done)
{
    post(Command{Command::CancelWithResume, id, std::move(done)});
}

// The lock ends before wake is called, because wake may lock the same mutex.
void HttpSession::post(Command command)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _commands.push_back(std::move(command));
    }
    wake();
}

void HttpSession::run()
{
    CURLM* multi = static_cast<CURLM*>(_multi);
    // Local to the worker, so it needs no lock.
    Transfers running;
    for (;;) {
        std::vector<Command> commands;
        bool stopping;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Swapping empties the queue in one short lock. Commands then run without the mutex,
            // so a callback may itself call create, resume or cancel.
            commands.swap(_commands);
            stopping = _stopping;
        }
        // Comes before the stop check, so that a command posted just before the destructor is
        // still carried out.
        for (Command& command : commands)
            carryOut(command, running);
        if (stopping) {
            cancelAll(running);
            return;
        }

        if (!multi) {
            // Nothing runs: wait for the next command.
            std::unique_lock<std::mutex> lock(_mutex);
            // The condition is tested under the lock, so a command posted since the swap is seen
            // at once and a spurious wake-up goes back to waiting.
            _commandPosted.wait(lock, [this] { return !_commands.empty() || _stopping; });
            continue;
        }

        int stillRunning = 0;
        curl().multi_perform(multi, &stillRunning);
        finishRequests(running);
        // The longest wait in milliseconds; stopStalled shortens it to the nearest deadline.
        long wait = 1000;
        if (stopStalled(running, &wait))
            continue;

        // Returns early when a socket is ready or wake is called, so commands do not wait for the
        // timeout.
        curl().multi_poll(multi, nullptr, 0, static_cast<int>(std::max(1L, wait)), nullptr);
    }
}

// Moves ownership to the worker. Null means that the id is unknown or that its transfer has
// already been started or cancelled.
std::unique_ptr<Transfer> HttpSession::takeCreated(TaskId id)
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _created.find(id);
    if (it == _created.end())
        return nullptr;
    std::unique_ptr<Transfer> t = std::move(it->second);
    _created.erase(it);
    return t;
}

std::unique_ptr<Transfer> HttpSession::stopRunning(Transfers& running, TaskId id)
{
    auto it = running.find(id);
    if (it == running.end())
        return nullptr;
    std::unique_ptr<Transfer> t = std::move(it->second);
    running.erase(it);
    // Must happen before the handle is cleaned up or used for another request. Libcurl makes no
    // callbacks for the transfer after this.
    curl().multi_remove_handle(static_cast<CURLM*>(_multi), t->easy);
    return t;
}

void HttpSession::carryOut(Command& command, Transfers& running)
{
    CURLM* multi = static_cast<CURLM*>(_multi);
    if (command.kind == Command::Resume) {
        std::unique_ptr<Transfer> t = takeCreated(command.id);
        if (!t)
            return;
        if (!multi) {
            completeTransfer(std::move(t), kErrorNoLibrary, curl().error);
            return;
        }
        if (!isAllowedAddress(t->request.url)) {
            log("HttpSession: refused %s: only https, or http to this machine, is fetched",
                loggable(t->request.url).c_str());
            completeTransfer(std::move(t), kErrorRefused, "The address is neither https nor on this machine.");
            return;
        }
        if (!prepare(t.get())) {
            completeTransfer(std::move(t), kErrorFile, "cannot make a file for the download");
            return;
        }
        curl().multi_add_handle(multi, t->easy);
        // Nothing is sent yet; the next multi_perform in run starts the request.
        running[command.id] = std::move(t);
        return;
    }
    // A transfer is in one map or the other, so the running ones are tried first and the merely
    // created ones after.
    std::unique_ptr<Transfer> t = stopRunning(running, command.id);
    std::vector<unsigned char> resumeData;
    // Read now, while the body file still exists; completing the cancelled transfer deletes it.
    if (t && command.kind == Command::CancelWithResume)
        resumeData = resumeDataOf(t.get());
    if (!t)
        t = takeCreated(command.id);
    if (command.done)
        command.done(std::move(resumeData));
    if (t)
        completeTransfer(std::move(t), kErrorCancelled, "cancelled");
}

void HttpSession::cancelAll(Transfers& running)
{
    // All handles leave before the first callback runs, so no request is still active while
    // receivers are told.
    for (auto& entry : running)
        curl().multi_remove_handle(static_cast<CURLM*>(_multi), entry.second->easy);
    for (auto& entry : running)
        completeTransfer(std::move(entry.second), kErrorCancelled, "cancelled");
    running.clear();
    Transfers created;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Taken out under the lock and completed outside it, since a receiver may call back into
        // the session.
        created.swap(_created);
    }
    for (auto& entry : created)
        completeTransfer(std::move(entry.second), kErrorCancelled, "cancelled");
}

void HttpSession::finishRequests(Transfers& running)
{
    CURLM* multi = static_cast<CURLM*>(_multi);
    int queued = 0;
    while (CURLMsg* message = curl().multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The pointer stored by prepare. It stays valid here because `running` still owns the
        // transfer.
        Transfer* raw = nullptr;
        curl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
        // Read before the handle leaves the multi handle, which ends the message.
        const CURLcode code = message->data.result;
        std::unique_ptr<Transfer> t = afterRequest(stopRunning(running, raw->id), code);
        if (t) {
            // A handle has to be removed and added again to run another request. The id is
            // unchanged, so cancel still finds the transfer.
            curl().multi_add_handle(multi, t->easy);
            running[t->id] = std::move(t);
        }
    }
}

bool HttpSession::stopStalled(Transfers& running, long* wait)
{
    // The inactivity limit and the floor of speed.
    const Clock::time_point now = Clock::now();
    // Collected first and stopped after the loop, because stopping erases from the map being
    // walked.
    std::vector<TaskId> idle, slow;
    for (auto& entry : running) {
        Transfer& t = *entry.second;
        const long limit = idleTimeoutOf(t);
        const long quiet =
            static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - t.lastActivity).count());
        if (quiet >= limit) {
            idle.push_back(entry.first);
            // Skips the speed check, so no transfer can end up in both lists.
            continue;
        }
        *wait = std::min(*wait, limit - quiet);
        const long period = t.request.lowSpeedPeriodMs;
        // The floor of speed applies only when both the period and the rate are positive.
        if (period <= 0 || t.request.lowSpeedBytesPerSecond <= 0)
            continue;
        const long elapsed =
            static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - t.periodStart).count());
        if (elapsed < period) {
            *wait = std::min(*wait, period - elapsed);
            continue;
        }
        // The rate is per second and the period in milliseconds: 1000 bytes per second over 5000
        // ms require 5000 bytes, so 4999 is too slow. Headers and redirect bodies count too.
        if (t.bytesArrived - t.periodBytes < t.request.lowSpeedBytesPerSecond * period / 1000) {
            slow.push_back(entry.first);
            continue;
        }
        // Each period is judged by itself, so a fast beginning does not make up for a slow stretch
        // later.
        t.periodStart = now;
        t.periodBytes = t.bytesArrived;
        *wait = std::min(*wait, period);
    }
    for (TaskId id : idle)
        completeTransfer(stopRunning(running, id), kErrorTimedOut, "The request timed out.");
    for (TaskId id : slow)
        completeTransfer(stopRunning(running, id), kErrorTimedOut, "The transfer was too slow.");
    // True sends run back to its queue without waiting.
    return !idle.empty() || !slow.empty();
}

bool HttpSession::isAllowedAddress(const std::string& address)
{
    if (!printableWithoutSpaces(address))
        return false;
    const size_t separator = address.find("://");
    if (separator == std::string::npos)
        return false;
    const std::string scheme = lower(address.substr(0, separator));
    const size_t hostStart = separator + 3;
    const size_t hostEnd = address.find_first_of("/?#", hostStart);
    const std::string authority =
        address.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    // No user names: what stands before "@" would read as the host to a
    // person and not to a client.
    if (authority.empty() || authority.find('@') != std::string::npos)
        return false;
    std::string host = authority;
    // In an IPv6 address the colons belong to the host, so it is cut at the bracket. The brackets
    // stay, as isLoopbackHost compares with "[::1]".
    if (host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        host = host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty())
        return false;
    if (scheme == "https")
        return true;
    return scheme == "http" && isLoopbackHost(lower(host));
}

// Returns an open descriptor that the caller must close, along with a file that the caller must
// delete or hand on. On failure it returns -1 and leaves *path alone.
int HttpSession::createPartialFile(const std::string& folder, std::string* path)
{
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    pattern += kPartialFilePrefix;
    pattern.append(kPartialFileSuffixLength, 'X');
    // mkostemp writes the chosen characters over the X's, so it needs a writable copy that ends in
    // a zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Close-on-exec keeps the descriptor out of programs started meanwhile; an inherited copy
    // would also keep the file's lock alive after the transfer has closed it.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Held while the file is written: a sweep of stale files passes it by.
    ::flock(fd, LOCK_EX | LOCK_NB);
    *path = name.data();
    return fd;
}

int HttpSession::removeStalePartialFiles(const std::string& folder)
{
    // A file a transfer still writes is held (createPartialFile).
    const int removed = removeUnheldEntries(folder, EntryKind::File, isPartialFileName);
    if (removed > 0)
        log("HttpSession: removed %d partial download%s left in %s", removed, removed == 1 ? "" : "s",
            loggable(folder).c_str());
    return removed;
}

// The texts are fixed English ones. A code without its own text gets that of its class: 299 gives
// "success" and 418 "client error".
std::string HttpSession::localizedStringForStatusCode(long status)
{
    switch (status) {
    case 100: return "continue";
    case 101: return "switching protocols";
    case 200: return "no error";
    case 201: return "created";
    case 202: return "accepted";
    case 203: return "non-authoritative information";
    case 204: return "no content";
    case 205: return "reset content";
    case 206: return "partial content";
    case 300: return "multiple choices";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "not modified";
    case 305: return "needs proxy";
    case 307: return "temporarily redirected";
    case 308: return "permanently redirected";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 402: return "payment required";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 406: return "unacceptable";
    case 407: return "proxy authentication required";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 411: return "length required";
    case 412: return "precondition failed";
    case 413: return "request too large";
    case 414: return "requested URL too long";
    case 415: return "unsupported media type";
    case 416: return "requested range not satisfiable";
    case 417: return "expectation failed";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    case 505: return "unsupported version";
    default: break;
    }
    if (status >= 100 && status < 200) return "informational";
    if (status >= 200 && status < 300) return "success";
    if (status >= 300 && status < 400) return "redirected";
    if (status >= 400 && status < 500) return "client error";
    if (status >= 500 && status < 600) return "server error";
    // Numbers outside 100 to 599 end here, including the 0 that a result carries when no final
    // response arrived.
    return "server error";
}

}  // namespace host
