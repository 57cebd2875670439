#pragma once

#include <QString>
#include <memory>
#include <stdexcept>
#include <string>

typedef struct mbedtls_x509_crt mbedtls_x509_crt;

namespace platform {

// The trusted root certificates for TLS: the CA bundle named by the "ca_bundle" setting
// (TESMORA_CA_BUNDLE; default /etc/ssl/certs/ca-certificates.crt), read through the bounded
// read (a regular file of at most MAX_BUNDLE_BYTES), parsed in time linear in its
// certificates and shared, read-only, by every connection on every thread. What was read
// of a file, its certificates or why it cannot be used, is kept while the file stays the
// same (its device, inode, size and times) and read again once it changes: a bundle
// missing for a moment, or replaced, is taken up by the next request without a restart.
class HttpTrustStore {
public:
    // The system's bundle holds about 150 roots in some 200 KiB.
    static constexpr qint64 MAX_BUNDLE_BYTES = qint64(16) << 20;

    // The bundle cannot be used. what() is a sentence for the user that names the file and
    // the setting where it was set; why it failed (the system's or the parser's words) went
    // to the trace.
    class Unreadable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
        QString sentence() const { return QString::fromUtf8(what()); }
    };

    // One reading of a bundle: its certificates, and what tells this reading from any other
    // (the path and the file's identity), so that nothing verified against one set of roots
    // is taken for verified against another.
    struct Roots {
        std::shared_ptr<const mbedtls_x509_crt> chain;
        std::string reading;
    };

    // The bundle file in force now.
    static QString bundlePath();
    // The certificates of path as the file is now. Throws Unreadable when the file cannot
    // be read, is no regular file, is over the bound or holds no certificate. Requests for
    // one file wait for each other's reading of it; other files' requests go on.
    static Roots roots(const QString& path);
};

} // namespace platform
