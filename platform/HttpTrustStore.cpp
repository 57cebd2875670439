#include "platform/HttpTrustStore.h"

#include "platform/Storage.h"

#include <map>
#include <mbedtls/x509_crt.h>
#include <mutex>
#include <stdexcept>

namespace platform {

QString HttpTrustStore::bundlePath()
{
    return Settings::value(QStringLiteral("ca_bundle"), QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
}

std::shared_ptr<const mbedtls_x509_crt> HttpTrustStore::roots(const QString& path)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const mbedtls_x509_crt>> cache;
    std::lock_guard lock(mutex);
    if (auto found = cache.find(path); found != cache.end())
        return found->second;

    std::shared_ptr<mbedtls_x509_crt> chain(new mbedtls_x509_crt, [](mbedtls_x509_crt* crt) {
        mbedtls_x509_crt_free(crt);
        delete crt;
    });
    mbedtls_x509_crt_init(chain.get());
    // A positive result counts certificates that could not be parsed; the rest are usable.
    const int status = mbedtls_x509_crt_parse_file(chain.get(), path.toLocal8Bit().constData());
    if (status < 0 || chain->version == 0)
        throw std::runtime_error(
            QStringLiteral("Cannot read the CA bundle %1").arg(path).toStdString());
    cache.emplace(path, chain);
    return chain;
}

} // namespace platform
