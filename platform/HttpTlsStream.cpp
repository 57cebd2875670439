#include "platform/HttpTlsStream.h"

#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/platform.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <optional>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

QString mbedError(int code)
{
    char text[256] = {};
    mbedtls_strerror(code, text, sizeof text);
    return QString::fromLatin1(text);
}

int tlsMsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

} // namespace

// Not file-local: a stream's state holds what it offered, and a member whose type only this
// file can name draws a warning once the file is compiled within a batch of others.
namespace tls_sessions {

// The session of the last good handshake per peer (host name, port, trusted roots), newest
// first. Mbed TLS copies a session in and out, so none is shared with a live connection.
class SessionCache {
public:
    // A copy of the offered session's secret, wiped when done with.
    struct Offered {
        unsigned char master[48];
        std::vector<unsigned char> ticket;
        Offered() = default;
        Offered(const Offered&) = default;
        Offered& operator=(const Offered&) = default;
        ~Offered() { mbedtls_platform_zeroize(master, sizeof master); }
    };

    static SessionCache& instance()
    {
        static SessionCache cache;
        return cache;
    }

    // Offers ssl the session kept for peer, if any; returns what keep() needs to know of it.
    std::optional<Offered> offer(const std::string& peer, mbedtls_ssl_context* ssl)
    {
        const std::lock_guard lock(_mutex);
        for (const auto& [key, session] : _entries)
            if (key == peer) {
                if (mbedtls_ssl_set_session(ssl, session.get()) != 0)
                    return std::nullopt; // a full handshake then
                Offered offered;
                std::memcpy(offered.master, session->master, sizeof offered.master);
                if (session->ticket)
                    offered.ticket.assign(session->ticket, session->ticket + session->ticket_len);
                return offered;
            }
        return std::nullopt;
    }

    void keep(const std::string& peer, const mbedtls_ssl_context* ssl, const std::optional<Offered>& offered)
    {
        Held session(new mbedtls_ssl_session);
        mbedtls_ssl_session_init(session.get());
        if (mbedtls_ssl_get_session(ssl, session.get()) != 0)
            return;
        // A peer that declined the offered ticket and issued none did a full handshake, yet the
        // old ticket stays in the session beside the new secret: offered again, the peer would
        // accept it with its own (old) secret and the handshake would fail.
        if (offered && std::memcmp(offered->master, session->master, sizeof offered->master) != 0 &&
            session->ticket && offered->ticket.size() == session->ticket_len &&
            std::memcmp(offered->ticket.data(), session->ticket, session->ticket_len) == 0) {
            mbedtls_platform_zeroize(session->ticket, session->ticket_len);
            mbedtls_free(session->ticket);
            session->ticket = nullptr;
            session->ticket_len = 0;
        }
        const std::lock_guard lock(_mutex);
        _entries.remove_if([&](const auto& entry) { return entry.first == peer; });
        _entries.emplace_front(peer, std::move(session));
        if (_entries.size() > kMaxPeers)
            _entries.pop_back();
    }

    void forget(const std::string& peer)
    {
        const std::lock_guard lock(_mutex);
        _entries.remove_if([&](const auto& entry) { return entry.first == peer; });
    }

    void clear()
    {
        const std::lock_guard lock(_mutex);
        _entries.clear();
    }

private:
    static constexpr size_t kMaxPeers = 32;
    struct Free {
        void operator()(mbedtls_ssl_session* session) const
        {
            mbedtls_ssl_session_free(session);
            delete session;
        }
    };
    using Held = std::unique_ptr<mbedtls_ssl_session, Free>;

    std::mutex _mutex;
    std::list<std::pair<std::string, Held>> _entries;
};

} // namespace tls_sessions

using tls_sessions::SessionCache;

namespace {

// The random generator of every stream. Seeding one gathers entropy (with this build of
// Mbed TLS a HAVEGE pass of thousands of timer reads besides the system's source): done
// for each connection, that was about a third of a short request's processor time. Mbed TLS
// locks the generator and its entropy source for each use (threading is on), so streams
// on several threads share it; it reseeds itself from the source as it goes.
class SharedRandom {
public:
    static SharedRandom& instance()
    {
        static SharedRandom random;
        return random;
    }

    // The generator, seeded; 0 when ready, else the Mbed TLS error of seeding it (tried
    // again by the next stream).
    int ready()
    {
        const std::lock_guard lock(_mutex);
        if (_seeded)
            return 0;
        if (_tried) {
            // A failed seeding may leave the context half set up: start it afresh.
            mbedtls_ctr_drbg_free(&_random);
            mbedtls_ctr_drbg_init(&_random);
        }
        _tried = true;
        static const char personal[] = "tesmora-http";
        const int status = mbedtls_ctr_drbg_seed(&_random, mbedtls_entropy_func, &_entropy,
                                                 reinterpret_cast<const unsigned char*>(personal), sizeof personal - 1);
        _seeded = status == 0;
        return status;
    }

    mbedtls_ctr_drbg_context* generator() { return &_random; }

private:
    SharedRandom()
    {
        mbedtls_entropy_init(&_entropy);
        mbedtls_ctr_drbg_init(&_random);
    }
    ~SharedRandom()
    {
        mbedtls_ctr_drbg_free(&_random);
        mbedtls_entropy_free(&_entropy);
    }

    std::mutex _mutex;
    bool _tried = false;
    bool _seeded = false;
    mbedtls_entropy_context _entropy;
    mbedtls_ctr_drbg_context _random;
};

#if !defined(MBEDTLS_THREADING_C)
#error "The shared random generator relies on Mbed TLS locking it"
#endif

} // namespace

struct HttpTlsStream::Session {
    mbedtls_ssl_config config;
    mbedtls_ssl_context ssl;
    std::shared_ptr<const mbedtls_x509_crt> roots;
    TcpSocket* socket = nullptr;
    // Records arrive in pieces; reading the socket in large blocks saves a system call per
    // piece. Not zeroed: only what a read wrote is handed on.
    static constexpr size_t kInputSize = 64 * 1024;
    std::unique_ptr<unsigned char[]> input{new unsigned char[kInputSize]};
    size_t inputStart = 0;
    size_t inputEnd = 0;
    bool closed = false;
    std::optional<SessionCache::Offered> offered; // what this handshake offered to resume
    // A socket failure inside the callbacks, re-thrown once Mbed TLS has returned.
    std::optional<TcpSocket::Error> socketError;

    Session()
    {
        mbedtls_ssl_config_init(&config);
        mbedtls_ssl_init(&ssl);
    }
    ~Session()
    {
        mbedtls_ssl_free(&ssl);
        mbedtls_ssl_config_free(&config);
    }

    static int send(void* context, const unsigned char* data, size_t size)
    {
        auto* self = static_cast<Session*>(context);
        try {
            const qsizetype n = self->socket->tryWrite(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
            return n < 0 ? MBEDTLS_ERR_SSL_WANT_WRITE : static_cast<int>(n);
        } catch (const TcpSocket::Error& e) {
            self->socketError = e;
            return MBEDTLS_ERR_NET_SEND_FAILED;
        }
    }

    static int receive(void* context, unsigned char* data, size_t size)
    {
        auto* self = static_cast<Session*>(context);
        if (self->inputStart == self->inputEnd) {
            try {
                const qsizetype n = self->socket->tryRead(reinterpret_cast<char*>(self->input.get()),
                                                          static_cast<qsizetype>(kInputSize));
                if (n < 0)
                    return MBEDTLS_ERR_SSL_WANT_READ;
                if (n == 0)
                    return 0;
                self->inputStart = 0;
                self->inputEnd = static_cast<size_t>(n);
            } catch (const TcpSocket::Error& e) {
                self->socketError = e;
                return MBEDTLS_ERR_NET_RECV_FAILED;
            }
        }
        const size_t n = std::min(size, self->inputEnd - self->inputStart);
        std::memcpy(data, self->input.get() + self->inputStart, n);
        self->inputStart += n;
        return static_cast<int>(n);
    }
};

HttpTlsStream::HttpTlsStream(std::unique_ptr<TcpSocket> socket, const QByteArray& host, quint16 port,
                             const HttpTrustStore::Roots& roots)
    : _socket(std::move(socket)), _session(std::make_unique<Session>()),
      // The roots belong to the key: a session verified against one set (one reading of
      // one file) is no proof for another.
      _peer(host.toStdString() + '\0' + std::to_string(port) + '\0' + roots.reading)
{
    Session& s = *_session;
    s.socket = _socket.get();
    s.roots = roots.chain;
    SharedRandom& random = SharedRandom::instance();
    int status = random.ready();
    if (status == 0)
        status = mbedtls_ssl_config_defaults(&s.config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                             MBEDTLS_SSL_PRESET_DEFAULT);
    if (status != 0)
        throw Error(QStringLiteral("TLS set-up failed: ") + mbedError(status), false);
    mbedtls_ssl_conf_authmode(&s.config, MBEDTLS_SSL_VERIFY_REQUIRED);
    // The chain is only read while verifying, so one parsed bundle serves every session.
    mbedtls_ssl_conf_ca_chain(&s.config, const_cast<mbedtls_x509_crt*>(s.roots.get()), nullptr);
    mbedtls_ssl_conf_rng(&s.config, mbedtls_ctr_drbg_random, random.generator());
    mbedtls_ssl_conf_min_version(&s.config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    status = mbedtls_ssl_setup(&s.ssl, &s.config);
    if (status == 0)
        status = mbedtls_ssl_set_hostname(&s.ssl, host.constData()); // SNI and the name to verify
    if (status != 0)
        throw Error(QStringLiteral("TLS set-up failed: ") + mbedError(status), false);
    mbedtls_ssl_set_bio(&s.ssl, &s, &Session::send, &Session::receive, nullptr);
    s.offered = SessionCache::instance().offer(_peer, &s.ssl);
}

bool HttpTlsStream::offeredSession() const
{
    return _session->offered.has_value();
}

void HttpTlsStream::forgetSessions()
{
    SessionCache::instance().clear();
}

HttpTlsStream::~HttpTlsStream() = default;

void HttpTlsStream::waitFor(int status, int timeoutMs)
{
    if (_session->socketError)
        throw *std::exchange(_session->socketError, std::nullopt);
    if (status == MBEDTLS_ERR_SSL_WANT_READ)
        _socket->waitReadable(timeoutMs);
    else
        _socket->waitWritable(timeoutMs);
}

void HttpTlsStream::handshake(int timeoutMs)
{
    try {
        handshakeOnce(timeoutMs);
    } catch (...) {
        SessionCache::instance().forget(_peer);
        throw;
    }
    SessionCache::instance().keep(_peer, &_session->ssl, _session->offered);
}

void HttpTlsStream::handshakeOnce(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int status = mbedtls_ssl_handshake(&_session->ssl);
        if (status == 0)
            return;
        if (status == MBEDTLS_ERR_SSL_WANT_READ || status == MBEDTLS_ERR_SSL_WANT_WRITE) {
            waitFor(status, tlsMsUntil(deadline));
            continue;
        }
        if (_session->socketError)
            throw *std::exchange(_session->socketError, std::nullopt);
        const uint32_t flags = mbedtls_ssl_get_verify_result(&_session->ssl);
        if (status == MBEDTLS_ERR_X509_CERT_VERIFY_FAILED || (flags != 0 && flags != uint32_t(-1))) {
            char info[512] = {};
            mbedtls_x509_crt_verify_info(info, sizeof info, "", flags);
            QString reasons = QString::fromLatin1(info).trimmed();
            reasons.replace(QLatin1Char('\n'), QStringLiteral("; "));
            throw Error(QStringLiteral("TLS certificate verification failed: ") + reasons, true);
        }
        throw Error(QStringLiteral("TLS handshake failed: ") + mbedError(status), false);
    }
}

qsizetype HttpTlsStream::readSome(char* buffer, qsizetype size, int timeoutMs)
{
    auto* out = reinterpret_cast<unsigned char*>(buffer);
    qsizetype total = 0;
    while (!_session->closed) {
        const int status = mbedtls_ssl_read(&_session->ssl, out + total, static_cast<size_t>(size - total));
        if (status > 0) {
            total += status;
            if (total == size)
                return total;
            continue; // take whatever else is already here, without waiting
        }
        if (status == MBEDTLS_ERR_SSL_WANT_READ || status == MBEDTLS_ERR_SSL_WANT_WRITE) {
            if (total > 0)
                return total;
            waitFor(status, timeoutMs);
            continue;
        }
        if (status == 0 || status == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY || status == MBEDTLS_ERR_SSL_CONN_EOF) {
            _session->closed = true; // the end is reported by the next call when data came first
            return total;
        }
        if (total > 0)
            return total;
        if (_session->socketError)
            throw *std::exchange(_session->socketError, std::nullopt);
        throw Error(QStringLiteral("TLS read failed: ") + mbedError(status), false);
    }
    return 0;
}

void HttpTlsStream::writeAll(const char* data, qsizetype size, int timeoutMs)
{
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    while (size > 0) {
        const int status = mbedtls_ssl_write(&_session->ssl, in, static_cast<size_t>(size));
        if (status > 0) {
            in += status;
            size -= status;
        } else if (status == MBEDTLS_ERR_SSL_WANT_READ || status == MBEDTLS_ERR_SSL_WANT_WRITE) {
            waitFor(status, timeoutMs);
        } else {
            if (_session->socketError)
                throw *std::exchange(_session->socketError, std::nullopt);
            throw Error(QStringLiteral("TLS write failed: ") + mbedError(status), false);
        }
    }
}

} // namespace platform
