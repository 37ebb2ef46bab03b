// One HTTP request whose response (status, header fields, body, errors)
// is collected for an owner that polls `getFinish`.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {
class HttpSession;
}

namespace gx {

class Scheduler;

namespace network {

// An error as a connection reports it.
struct NetworkError {
    std::string domain;
    int64_t code = 0;
    std::string localizedDescription;
};

class HttpAsynConnection {
public:
    // Of the error set for a status outside 200 to 299.
    static const char* const kBackendErrorDomain;  // "GXBackendDomain"
    // Of the errors of failed connections; the code is the transport's.
    static const char* const kConnectionErrorDomain;

    HttpAsynConnection();
    // Abandons a request still running: no event arrives afterwards.
    ~HttpAsynConnection();

    HttpAsynConnection(const HttpAsynConnection&) = delete;
    HttpAsynConnection& operator=(const HttpAsynConnection&) = delete;

    // Starts a GET of the URL (http or https only, also after redirects)
    // and clears the results of an earlier one, which is abandoned. The
    // events below arrive on the main thread through the scheduler's
    // function queue; `getFinish` turns true with the last.
    void startRequest(const std::string& url);

    // The connection's events.
    // A response: its header fields, status and status text; an error for a
    // status outside 200 to 299; the body collected so far is emptied.
    void connectionDidReceiveResponse(int64_t statusCode, const std::map<std::string, std::string>& headerFields);
    void connectionDidReceiveData(const unsigned char* bytes, size_t size);
    void connectionDidFailWithError(const NetworkError& error);
    void connectionDidFinishLoading();

    // Which certificates the server is checked against, asked before the
    // request goes out. Without an `sslFile`: the system's anchors (true,
    // `anchor` left empty). With one: the certificate "<sslFile>.der" of
    // the application package as the only anchor; false when it cannot be
    // read, and then the request fails without connecting. Host names are
    // checked either way.
    bool shouldTrustProtectionSpace(std::vector<unsigned char>* anchor) const;

    bool getFinish() const { return _finish; }
    void setFinish(bool finish) { _finish = finish; }
    const std::string& getSrcURL() const { return _srcURL; }
    void setSrcURL(const std::string& srcURL) { _srcURL = srcURL; }
    // A certificate name without extension; empty for none.
    const std::string& getSslFile() const { return _sslFile; }
    void setSslFile(const std::string& sslFile) { _sslFile = sslFile; }
    const std::map<std::string, std::string>& getResponseHeader() const { return _responseHeader; }
    void setResponseHeader(const std::map<std::string, std::string>& header) { _responseHeader = header; }
    const std::vector<unsigned char>& getResponseData() const { return _responseData; }
    void setResponseData(const std::vector<unsigned char>& data) { _responseData = data; }
    int64_t getGetDataTime() const { return _getDataTime; }
    void setGetDataTime(int64_t count) { _getDataTime = count; }
    int64_t getResponseCode() const { return _responseCode; }
    void setResponseCode(int64_t code) { _responseCode = code; }
    const std::string& getStatusString() const { return _statusString; }
    void setStatusString(const std::string& text) { _statusString = text; }
    // Null when there is none.
    const NetworkError* getResponseError() const { return _responseError.get(); }
    void setResponseError(const NetworkError* error);
    const NetworkError* getConnError() const { return _connError.get(); }
    void setConnError(const NetworkError* error);
    // The session transfer of the running request; 0 for none.
    uint64_t getConn() const { return _conn; }
    void setConn(uint64_t conn) { _conn = conn; }
    // Kept for the owner; the connection does not use it.
    Scheduler* getRunLoop() const { return _runLoop; }
    void setRunLoop(Scheduler* runLoop) { _runLoop = runLoop; }

private:
    bool _finish = false;
    std::string _srcURL;
    std::string _sslFile;
    std::map<std::string, std::string> _responseHeader;
    std::vector<unsigned char> _responseData;
    int64_t _getDataTime = 0;
    int64_t _responseCode = 0;
    std::string _statusString;
    std::unique_ptr<NetworkError> _responseError;
    std::unique_ptr<NetworkError> _connError;
    uint64_t _conn = 0;
    Scheduler* _runLoop = nullptr;

    std::unique_ptr<host::HttpSession> _session;
    Scheduler* _mainQueue = nullptr;  // retained while a session runs
    // Events of the current request check it; a new request or the end of
    // the connection replaces it.
    std::shared_ptr<HttpAsynConnection*> _self;
};

}  // namespace network
}  // namespace gx
