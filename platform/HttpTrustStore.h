#pragma once

#include <QString>
#include <memory>
#include <stdexcept>

typedef struct mbedtls_x509_crt mbedtls_x509_crt;

namespace platform {

// The trusted root certificates for TLS: the CA bundle named by the "ca_bundle" setting
// (TESMORA_CA_BUNDLE; default /etc/ssl/certs/ca-certificates.crt). Each bundle file is
// read once per process, through the bounded read (a regular file of at most
// MAX_BUNDLE_BYTES), parsed once and shared, read-only, by every connection on every
// thread. A bundle that cannot be used is remembered as such too: every later request
// fails at once with the same sentence, until the setting names another file.
class HttpTrustStore {
public:
    // The system's bundle holds about 150 roots in some 200 KiB.
    static constexpr qint64 MAX_BUNDLE_BYTES = qint64(16) << 20;

    // The bundle cannot be used. what() is a sentence for the user that names the setting
    // and the file; why it failed (the system's or the parser's words) went to the trace.
    class Unreadable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
        QString sentence() const { return QString::fromUtf8(what()); }
    };

    // The bundle file in force now.
    static QString bundlePath();
    // The parsed certificates of path. Throws Unreadable when the file cannot be read, is
    // no regular file, is over the bound or holds no certificate.
    static std::shared_ptr<const mbedtls_x509_crt> roots(const QString& path);
};

} // namespace platform
