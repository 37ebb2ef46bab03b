/*
 * Runs one HTTP transfer and gathers its outcome in plain fields. startRequest sets up a session
 * whose callbacks only copy what they are given and queue it on the scheduler; the queued
 * functions then call the connectionDid methods, which fill the fields. Each queued function holds
 * a weak pointer to _self, so replacing or dropping _self silences whatever is still waiting. A
 * failure to load the pinned certificate takes the same queued route, so the owner sees it as it
 * sees a transport error.
 */
#include "platform/network/HttpConnection.h"

#include "foundation/Director.h"
#include "foundation/Scheduler.h"

#include "host/HttpSession.h"
#include "host/Paths.h"

#include <cstdio>

namespace gx {
namespace network {

using host::HttpSession;

const char* const HttpAsynConnection::kBackendErrorDomain = "GXBackendDomain";
const char* const HttpAsynConnection::kConnectionErrorDomain = "GXConnectionDomain";

namespace {

// Appends to out, and on a read error leaves there the part already read, so the caller has to
// discard it. A 40000-byte file arrives as 16384, 16384 and 7232 bytes.
bool readWholeFile(const std::string& path, std::vector<unsigned char>* out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) out->insert(out->end(), buffer, buffer + n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

// Defined here because the header only forward-declares HttpSession, and the unique_ptr member
// needs the complete type.
HttpAsynConnection::HttpAsynConnection() = default;

HttpAsynConnection::~HttpAsynConnection()
{
    // The scheduler is released last because the session's callbacks hold it as a bare pointer.
    _self.reset();
    _session.reset();
    if (_mainQueue != nullptr) _mainQueue->release();
}

void HttpAsynConnection::setResponseError(const NetworkError* error)
{
    // The copy is made before the old error is deleted, so passing the pointer from
    // getResponseError is fine; null clears the error.
    _responseError.reset(error != nullptr ? new NetworkError(*error) : nullptr);
}

void HttpAsynConnection::setConnError(const NetworkError* error)
{
    _connError.reset(error != nullptr ? new NetworkError(*error) : nullptr);
}

void HttpAsynConnection::startRequest(const std::string& url)
{
    // An earlier request is abandoned: its queued events find no connection.
    _self.reset();
    _session.reset();

    _finish = false;
    _responseData.clear();
    _getDataTime = 0;
    _responseError.reset();
    _connError.reset();
    _conn = 0;

    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Retained before the old one is released: when both are the same scheduler, its count cannot
    // drop to zero in between.
    scheduler->retain();
    if (_mainQueue != nullptr) _mainQueue->release();
    _mainQueue = scheduler;
    _self = std::make_shared<HttpAsynConnection*>(this);

    HttpSession::Request request;
    request.url = url;
    if (!shouldTrustProtectionSpace(&request.pinnedCertificate)) {
        // The challenge is refused: the connection fails with its own error.
        NetworkError error;
        error.domain = kConnectionErrorDomain;
        error.code = HttpSession::kErrorUntrusted;
        error.localizedDescription = "The certificate to check the server against cannot be read.";
        std::weak_ptr<HttpAsynConnection*> weak = _self;
        // Queued rather than called directly, so getFinish is still false when startRequest
        // returns. No session exists on this path and _conn stays 0.
        scheduler->performFunctionInGxThread([weak, error] {
            if (auto self = weak.lock()) (*self)->connectionDidFailWithError(error);
        });
        return;
    }

    std::weak_ptr<HttpAsynConnection*> weak = _self;
    auto post = [weak, scheduler](std::function<void(HttpAsynConnection*)> event) {
        scheduler->performFunctionInGxThread([weak, event] {
            if (auto self = weak.lock()) event(*self);
        });
    };
    HttpSession::Callbacks callbacks;
    callbacks.response = [post](const HttpSession::Response& response) {
        // A header name that comes more than once is folded into one entry: values "a" and "b"
        // become "a, b" in order of arrival.
        std::map<std::string, std::string> fields;
        for (const auto& field : response.headers) {
            auto it = fields.find(field.first);
            if (it == fields.end())
                fields[field.first] = field.second;
            else
                it->second += ", " + field.second;
        }
        const long status = response.status;
        post([status, fields](HttpAsynConnection* c) { c->connectionDidReceiveResponse(status, fields); });
    };
    callbacks.data = [post](const unsigned char* bytes, size_t size, int64_t) {
        // The event runs later, so it carries its own copy of the bytes.
        std::vector<unsigned char> chunk(bytes, bytes + size);
        post([chunk](HttpAsynConnection* c) { c->connectionDidReceiveData(chunk.data(), chunk.size()); });
    };
    callbacks.complete = [post](const HttpSession::Result& result) {
        if (result.error != 0) {
            NetworkError error;
            error.domain = kConnectionErrorDomain;
            error.code = result.error;
            error.localizedDescription = result.errorText;
            post([error](HttpAsynConnection* c) { c->connectionDidFailWithError(error); });
        } else {
            post([](HttpAsynConnection* c) { c->connectionDidFinishLoading(); });
        }
    };
    _session = std::make_unique<HttpSession>();
    // _conn is set before the transfer is resumed, so it is in place before any event runs.
    _conn = _session->create(std::move(request), std::move(callbacks));
    _session->resume(_conn);
}

void HttpAsynConnection::connectionDidReceiveResponse(int64_t statusCode,
                                                      const std::map<std::string, std::string>& headerFields)
{
    _responseHeader = headerFields;
    _responseCode = statusCode;
    _statusString = statusCode == 200 ? "OK" : HttpSession::localizedStringForStatusCode(static_cast<long>(statusCode));
    // A bad status does not finish the request: for a 404 the error is set with code 404, the body
    // is still collected, and _finish waits for the closing event.
    if (statusCode < 200 || statusCode > 299) {
        NetworkError error;
        error.domain = kBackendErrorDomain;
        error.code = statusCode;
        error.localizedDescription = "Bad HTTP Response Code";
        setResponseError(&error);
    }
    _responseData.clear();
}

void HttpAsynConnection::connectionDidReceiveData(const unsigned char* bytes, size_t size)
{
    _responseData.insert(_responseData.end(), bytes, bytes + size);
    // Counts chunks, not time: three chunks of any size give 3.
    ++_getDataTime;
}

void HttpAsynConnection::connectionDidFailWithError(const NetworkError& error)
{
    setConnError(&error);
    _finish = true;
}

void HttpAsynConnection::connectionDidFinishLoading()
{
    _finish = true;
}

bool HttpAsynConnection::shouldTrustProtectionSpace(std::vector<unsigned char>* anchor) const
{
    anchor->clear();
    if (_sslFile.empty()) return true;
    const std::string path = host::pathForResource("", _sslFile + ".der");
    // An empty file counts as unreadable, since an empty anchor returned with true means the
    // system's anchors.
    if (path.empty() || !readWholeFile(path, anchor) || anchor->empty()) {
        anchor->clear();
        return false;
    }
    return true;
}

}  // namespace network
}  // namespace gx
