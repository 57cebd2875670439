#include "platform/HttpTrustStore.h"

#include "platform/FileIO.h"
#include "platform/Storage.h"
#include "platform/Trace.h"

#include <QFile>
#include <map>
#include <mbedtls/error.h>
#include <mbedtls/pem.h>
#include <mbedtls/x509_crt.h>
#include <mutex>
#include <sys/stat.h>

namespace platform {
namespace {

// Why a bundle cannot be used, told when a request needs it: the setting is named where
// its value comes from at that moment.
enum class Fault { None, Unreadable, TooLarge, NoCertificate };

QString faultSentence(Fault fault, const QString& path)
{
    const QString what = fault == Fault::TooLarge
                             ? QStringLiteral("is larger than %1 MiB").arg(HttpTrustStore::MAX_BUNDLE_BYTES >> 20)
                         : fault == Fault::NoCertificate ? QStringLiteral("holds no certificate that can be used")
                                                         : QStringLiteral("cannot be read");
    return QStringLiteral("The certificate bundle %1 %2, so no secure connection can be made: set %3 to a file of "
                          "trusted certificates (PEM)")
        .arg(path, what, Settings::mention(QStringLiteral("ca_bundle")));
}

// The file as it is now: a new reading is due when any of these changed.
std::string identityOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return "absent";
    return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' + std::to_string(info.st_size) + ':' +
           std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec) + ':' +
           std::to_string(info.st_ctim.tv_sec) + '.' + std::to_string(info.st_ctim.tv_nsec);
}

std::shared_ptr<mbedtls_x509_crt> emptyChain()
{
    std::shared_ptr<mbedtls_x509_crt> chain(new mbedtls_x509_crt, [](mbedtls_x509_crt* crt) {
        mbedtls_x509_crt_free(crt);
        delete crt;
    });
    mbedtls_x509_crt_init(chain.get());
    return chain;
}

// Every certificate of a PEM text onto chain. Mbed TLS's own reader appends each by walking
// the chain from its head, and looks for each next block from where it is to the end of the
// text: both grow with the square of the certificates (ten thousand took seconds). Here each
// block is cut out first and added after the last certificate. Returns the first error of a
// block that could not be used (0: none), like the reader whose place this takes.
int parsePem(mbedtls_x509_crt* chain, const QByteArray& text)
{
    static const QByteArray begin = QByteArrayLiteral("-----BEGIN CERTIFICATE-----");
    static const QByteArray end = QByteArrayLiteral("-----END CERTIFICATE-----");
    mbedtls_x509_crt* last = chain;
    int firstError = 0;
    for (qsizetype from = 0;;) {
        const qsizetype start = text.indexOf(begin, from);
        const qsizetype stop = start < 0 ? -1 : text.indexOf(end, start);
        if (stop < 0)
            return firstError;
        from = stop + end.size();
        // Its own text, ending in the zero a QByteArray keeps past its size, as the reader needs.
        const QByteArray block = text.mid(start, from - start);
        mbedtls_pem_context pem;
        mbedtls_pem_init(&pem);
        size_t used = 0;
        int status = mbedtls_pem_read_buffer(&pem, begin.constData(), end.constData(),
                                             reinterpret_cast<const unsigned char*>(block.constData()), nullptr, 0,
                                             &used);
        if (status == 0)
            status = mbedtls_x509_crt_parse_der(last, pem.buf, pem.buflen);
        mbedtls_pem_free(&pem);
        if (status == MBEDTLS_ERR_X509_ALLOC_FAILED)
            return status;
        if (status != 0) {
            firstError = firstError ? firstError : status;
            continue;
        }
        // Into the empty head first, then one after the other.
        if (last->version != 0 && last->next)
            last = last->next;
    }
}

struct Reading {
    std::shared_ptr<const mbedtls_x509_crt> chain;
    Fault fault = Fault::None;
};

Reading read(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = readBoundedFile(path, HttpTrustStore::MAX_BUNDLE_BYTES);
    } catch (const FileTooLarge& e) {
        trace(QStringLiteral("CA bundle: ") + e.message());
        return {nullptr, Fault::TooLarge};
    } catch (const IoError& e) {
        trace(QStringLiteral("CA bundle: ") + e.message());
        return {nullptr, Fault::Unreadable};
    }
    std::shared_ptr<mbedtls_x509_crt> chain = emptyChain();
    const int status = bytes.contains("-----BEGIN CERTIFICATE-----")
                           ? parsePem(chain.get(), bytes)
                           : mbedtls_x509_crt_parse_der(chain.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                        static_cast<size_t>(bytes.size()));
    // Certificates that could not be parsed are left out; the rest are usable.
    if (chain->version == 0) {
        char reason[160] = {};
        mbedtls_strerror(status, reason, sizeof reason);
        trace(QStringLiteral("CA bundle: %1 holds no usable certificate (%2)").arg(path, QString::fromUtf8(reason)));
        return {nullptr, Fault::NoCertificate};
    }
    return {chain, Fault::None};
}

// What was read of one file, with the identity it had then.
struct Kept {
    std::mutex reading; // held while the file is read and parsed
    std::string identity;
    Reading read;
    bool done = false;
};

} // namespace

QString HttpTrustStore::bundlePath()
{
    return Settings::value(QStringLiteral("ca_bundle"), QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
}

HttpTrustStore::Roots HttpTrustStore::roots(const QString& path)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<Kept>> files;
    std::shared_ptr<Kept> kept;
    {
        std::lock_guard lock(mutex);
        std::shared_ptr<Kept>& slot = files[path];
        if (!slot)
            slot = std::make_shared<Kept>();
        kept = slot;
    }
    const std::string identity = identityOf(path);
    std::lock_guard lock(kept->reading);
    if (!kept->done || kept->identity != identity) {
        kept->read = read(path);
        kept->identity = identity;
        kept->done = true;
    }
    if (!kept->read.chain)
        throw Unreadable(faultSentence(kept->read.fault, path).toStdString());
    return {kept->read.chain, path.toStdString() + '\0' + identity};
}

} // namespace platform
