#include "platform/HttpTrustStore.h"

#include "platform/FileIO.h"
#include "platform/Storage.h"
#include "platform/Trace.h"

#include <map>
#include <mbedtls/error.h>
#include <mbedtls/x509_crt.h>
#include <mutex>

namespace platform {
namespace {

using Chain = std::shared_ptr<const mbedtls_x509_crt>;

// A bundle as it was found: its certificates, or the sentence that says it is unusable.
struct Parsed {
    Chain chain;
    QString failure;
};

QString unreadableSentence(const QString& path)
{
    return QStringLiteral("The certificate bundle ca_bundle = %1 cannot be read, so no secure connection can be "
                          "made: set ca_bundle in settings.ini to a file of trusted certificates (PEM)")
        .arg(path);
}

Parsed parse(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = readBoundedFile(path, HttpTrustStore::MAX_BUNDLE_BYTES);
    } catch (const IoError& e) {
        trace(QStringLiteral("CA bundle: ") + e.message());
        return {nullptr, unreadableSentence(path)};
    }
    std::shared_ptr<mbedtls_x509_crt> chain(new mbedtls_x509_crt, [](mbedtls_x509_crt* crt) {
        mbedtls_x509_crt_free(crt);
        delete crt;
    });
    mbedtls_x509_crt_init(chain.get());
    // PEM is told by its closing zero, which a QByteArray always has past its size.
    const int status = mbedtls_x509_crt_parse(chain.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                              static_cast<size_t>(bytes.size()) + 1);
    // A positive result counts certificates that could not be parsed; the rest are usable.
    if (status < 0 || chain->version == 0) {
        char reason[160] = {};
        mbedtls_strerror(status, reason, sizeof reason);
        trace(QStringLiteral("CA bundle: %1 holds no usable certificate (%2)").arg(path, QString::fromUtf8(reason)));
        return {nullptr, unreadableSentence(path)};
    }
    return {chain, {}};
}

} // namespace

QString HttpTrustStore::bundlePath()
{
    return Settings::value(QStringLiteral("ca_bundle"), QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
}

Chain HttpTrustStore::roots(const QString& path)
{
    static std::mutex mutex;
    static std::map<QString, Parsed> cache;
    std::lock_guard lock(mutex);
    auto found = cache.find(path);
    // Read under the lock, so that requests starting together read the file once; the
    // read is bounded in size and never waits on a FIFO, so the lock is held briefly.
    if (found == cache.end())
        found = cache.emplace(path, parse(path)).first;
    if (!found->second.chain)
        throw Unreadable(found->second.failure.toStdString());
    return found->second.chain;
}

} // namespace platform
