#pragma once

#include <QString>
#include <memory>

typedef struct mbedtls_x509_crt mbedtls_x509_crt;

namespace platform {

// The trusted root certificates for TLS: the CA bundle named by the "ca_bundle" setting
// (TESMORA_CA_BUNDLE; default /etc/ssl/certs/ca-certificates.crt). Each bundle file is
// parsed once per process and shared, read-only, by every connection on every thread.
class HttpTrustStore {
public:
    // The bundle file in force now.
    static QString bundlePath();
    // The parsed certificates of path. Throws std::runtime_error when the file cannot be
    // read or holds no certificate.
    static std::shared_ptr<const mbedtls_x509_crt> roots(const QString& path);
};

} // namespace platform
