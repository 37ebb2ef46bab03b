/*
 * Ends TLS for its clients and passes the plain bytes to and from a server on a loopback port, so
 * that server can be reached over https. The constructor makes a throwaway authority and a server
 * certificate signed by it, loads that certificate and its key into one SSL_CTX, and only then
 * starts the listener, whose calls to relay() need the context. A relay() call has its own SSL
 * object and backend connection; what the calls share is the context and the _stop flag, which the
 * waits look at in slices of 20 ms.
 */
#include "support/TestTlsServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace gxtest {

namespace {

// Nothing a test does takes longer than this.
constexpr int kMaxWaitMs = 10000;

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertificatePointer = std::unique_ptr<X509, decltype(&X509_free)>;

// Every authority gets a name of its own, so that two servers' authorities
// are never taken for each other.
std::atomic<long> authorities{0};

// The context carries both certificates because some values are worked out from them: "hash" from
// the subject's public key and "keyid" from the issuer's key identifier. X509_add_ext() adds a
// copy, so the extension is freed here either way.
bool addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate of `key` named `commonName` with the extensions, signed by
// the issuer (by itself when the issuer is null). Valid from an hour ago for
// two days.
CertificatePointer makeCertificate(EVP_PKEY* key, const std::string& commonName, long serial, X509* issuer,
                                   EVP_PKEY* issuerKey, const std::vector<std::pair<int, std::string>>& extensions)
{
    CertificatePointer certificate(X509_new(), &X509_free);
    X509* c = certificate.get();
    // The version field counts from zero, so 2 means X.509 v3, which extensions need. The public
    // key goes in before the extensions, as "hash" is computed from it.
    if (c == nullptr || X509_set_version(c, 2) != 1 || ASN1_INTEGER_set(X509_get_serialNumber(c), serial) != 1 ||
        X509_gmtime_adj(X509_getm_notBefore(c), -3600) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(c), 2L * 24 * 3600) == nullptr || X509_set_pubkey(c, key) != 1)
        return CertificatePointer(nullptr, &X509_free);
    X509_NAME* name = X509_get_subject_name(c);
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) != 1 ||
        X509_set_issuer_name(c, issuer != nullptr ? X509_get_subject_name(issuer) : name) != 1)
        return CertificatePointer(nullptr, &X509_free);
    for (const auto& extension : extensions)
        if (!addExtension(c, issuer != nullptr ? issuer : c, extension.first, extension.second))
            return CertificatePointer(nullptr, &X509_free);
    // Signed last, since the signature covers the names, dates, key and extensions set above.
    if (X509_sign(c, issuer != nullptr ? issuerKey : key, EVP_sha256()) <= 0)
        return CertificatePointer(nullptr, &X509_free);
    return certificate;
}

// The first call only measures. The second writes through `out` and moves it past the end, hence a
// pointer apart from the vector's own. Empty on failure.
std::vector<unsigned char> derOf(X509* certificate)
{
    const int length = i2d_X509(certificate, nullptr);
    if (length <= 0)
        return {};
    std::vector<unsigned char> der(static_cast<size_t>(length));
    unsigned char* out = der.data();
    i2d_X509(certificate, &out);
    return der;
}

std::string pemOf(X509* certificate)
{
    BIO* memory = BIO_new(BIO_s_mem());
    if (memory == nullptr)
        return std::string();
    std::string pem;
    if (PEM_write_bio_X509(memory, certificate) == 1) {
        char* bytes = nullptr;
        // The pointer leads into the BIO's own memory, so the text is copied before the BIO is
        // freed.
        const long length = BIO_get_mem_data(memory, &bytes);
        if (length > 0)
            pem.assign(bytes, static_cast<size_t>(length));
    }
    BIO_free(memory);
    return pem;
}

// Waits until `fd` is ready for `events`, the stop or the deadline; true
// when ready.
bool waitFor(int fd, short events, const std::atomic<bool>& stop, std::chrono::steady_clock::time_point deadline)
{
    // Polls in short slices so that a stop is noticed soon. An error or hang-up on the socket also
    // counts as ready, and the caller's next call on it then reports the failure.
    while (!stop && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, events, 0};
        if (::poll(&p, 1, 20) > 0)
            return true;
    }
    return false;
}

bool sendAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Owns the context through _keys, so a constructor that throws after making it still frees it.
struct TestTlsServer::Keys {
    SSL_CTX* context = nullptr;
    ~Keys()
    {
        if (context != nullptr)
            SSL_CTX_free(context);
    }
};

TestTlsServer::TestTlsServer(uint16_t backendPort, const std::vector<std::string>& names)
    : _keys(std::make_unique<Keys>()), _backendPort(backendPort)
{
    if (names.empty())
        throw std::runtime_error("the test TLS server needs a host name");
    // The counter tells apart servers within a process, and the process id in the name those of
    // test programs run side by side. The counter also gives the serials: the first server uses 2
    // and 3, the second 4 and 5.
    const long number = ++authorities;
    KeyPointer authorityKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    KeyPointer serverKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    if (!authorityKey || !serverKey)
        throw std::runtime_error("the test TLS server cannot make its keys");
    const std::string authorityName = "gx test authority " + std::to_string(::getpid()) + "-" + std::to_string(number);
    CertificatePointer authority = makeCertificate(authorityKey.get(), authorityName, 2 * number, nullptr, nullptr,
                                                   {{NID_basic_constraints, "critical,CA:TRUE"},
                                                    {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                                    {NID_subject_key_identifier, "hash"}});
    // The names "a.test" and "b.test" become "DNS:a.test,DNS:b.test". The common name holds just
    // the first.
    std::string alternativeNames;
    for (const std::string& name : names)
        alternativeNames += (alternativeNames.empty() ? "DNS:" : ",DNS:") + name;
    CertificatePointer server =
        authority ? makeCertificate(serverKey.get(), names.front(), 2 * number + 1, authority.get(), authorityKey.get(),
                                    {{NID_basic_constraints, "critical,CA:FALSE"},
                                     {NID_key_usage, "critical,digitalSignature"},
                                     {NID_ext_key_usage, "serverAuth"},
                                     {NID_subject_alt_name, alternativeNames},
                                     {NID_subject_key_identifier, "hash"},
                                     {NID_authority_key_identifier, "keyid"}})
                  : CertificatePointer(nullptr, &X509_free);
    if (!server)
        throw std::runtime_error("the test TLS server cannot make its certificates");
    _authorityDer = derOf(authority.get());
    _authorityPem = pemOf(authority.get());

    // The context takes its own references to the certificate and key, so the local pointers may
    // free theirs when the constructor ends.
    _keys->context = SSL_CTX_new(TLS_server_method());
    if (_keys->context == nullptr || SSL_CTX_use_certificate(_keys->context, server.get()) != 1 ||
        SSL_CTX_use_PrivateKey(_keys->context, serverKey.get()) != 1 || SSL_CTX_check_private_key(_keys->context) != 1)
        throw std::runtime_error("the test TLS server cannot set up TLS");

    _listener = std::make_unique<LoopbackListener>(
        "the test TLS server", [this](int client) { relay(client); }, true);
}

TestTlsServer::~TestTlsServer()
{
    // The flag comes first so that running relays leave their loops; the listener goes while the
    // context they use still exists.
    _stop = true;
    _listener.reset();
}

std::string TestTlsServer::url(const std::string& name, const std::string& path) const
{
    return "https://" + name + ":" + std::to_string(port()) + path;
}

bool TestTlsServer::writeAuthorityFile(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << _authorityPem;
    return static_cast<bool>(out.flush());
}

void TestTlsServer::relay(int client)
{
    // A client that has gone makes a write fail, not end the process.
    sigset_t pipe;
    // SIGPIPE is blocked for this thread alone. sendAll() passes MSG_NOSIGNAL for the same
    // purpose, but SSL_write() writes to the socket itself and takes no such flag.
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    using Clock = std::chrono::steady_clock;
    std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(_keys->context), &SSL_free);
    if (!tls || SSL_set_fd(tls.get(), client) != 1)
        return;
    const Clock::time_point handshakeEnd = Clock::now() + std::chrono::milliseconds(kMaxWaitMs);
    for (;;) {
        // A WANT result means the handshake needs the socket readable or writable before it can go
        // on, not that it failed. One deadline covers all rounds.
        const int accepted = SSL_accept(tls.get());
        if (accepted == 1)
            break;
        const int error = SSL_get_error(tls.get(), accepted);
        // A client that refuses the certificate ends here.
        if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) ||
            !waitFor(client, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, _stop, handshakeEnd))
            return;
    }

    // The backend is connected only after the handshake, so a client that turns the certificate
    // down never shows up there.
    const int backend = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(_backendPort);
    if (backend < 0 || ::connect(backend, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (backend >= 0)
            ::close(backend);
        return;
    }

    // Whatever one side sends goes to the other, until the server has
    // answered and closed, or the client has gone and the server with it.
    bool clientOpen = true;
    char buffer[16384];
    while (!_stop) {
        pollfd sides[2] = {{client, static_cast<short>(clientOpen ? POLLIN : 0), 0}, {backend, POLLIN, 0}};
        // Bytes already decrypted inside the SSL object do not make the socket readable, so poll()
        // alone would leave them lying; with some pending, it must not wait.
        const bool pending = clientOpen && SSL_pending(tls.get()) > 0;
        if (::poll(sides, 2, pending ? 0 : 20) < 0)
            break;
        if (pending || (sides[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const int n = SSL_read(tls.get(), buffer, sizeof buffer);
            const int error = n > 0 ? SSL_ERROR_NONE : SSL_get_error(tls.get(), n);
            if (n > 0) {
                if (!sendAll(backend, buffer, static_cast<size_t>(n)))
                    break;
            } else if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                // Only the sending half towards the backend is closed: the backend learns that the
                // client has ended, and what it still sends is read below.
                clientOpen = false;
                ::shutdown(backend, SHUT_WR);
            }
        }
        if ((sides[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        const ssize_t n = ::recv(backend, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0) {
            SSL_shutdown(tls.get());  // close_notify, as far as it goes
            break;
        }
        const Clock::time_point writeEnd = Clock::now() + std::chrono::milliseconds(kMaxWaitMs);
        int written = 0;
        // A retry must pass the same bytes and length, so the buffer is left alone inside this
        // loop. By default SSL_write() reports success only once the whole chunk is written, so
        // there is no partial count to handle.
        while (written <= 0) {
            written = SSL_write(tls.get(), buffer, static_cast<int>(n));
            const int error = written > 0 ? SSL_ERROR_NONE : SSL_get_error(tls.get(), written);
            if (written <= 0 && (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ))
                break;
            if (written <= 0 && !waitFor(client, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, _stop, writeEnd))
                break;
        }
        if (written <= 0)
            break;
    }
    ::close(backend);
    ERR_clear_error();
}

}  // namespace gxtest
