/*
 * Keeps a running SHA-256 state behind a pointer, so the header needs no mbedtls types. Pieces go
 * in through update, and finalHex goes through finalBytes, so either one ends the current digest.
 */
#include "platform/CryptoDigest.h"

#include <mbedtls/sha256.h>

namespace platform {

struct Sha256::Context {
    mbedtls_sha256_context ctx;
    Context() { start(); }
    ~Context() { mbedtls_sha256_free(&ctx); }
    void start()
    {
        mbedtls_sha256_init(&ctx);
        mbedtls_sha256_starts_ret(&ctx, 0);
    }
};

Sha256::Sha256() : _context(std::make_unique<Context>()) {}

Sha256::~Sha256() = default;

void Sha256::update(const char* data, qsizetype size)
{
    // An empty piece leaves the digest unchanged, and its pointer is not used.
    if (size > 0)
        mbedtls_sha256_update_ret(&_context->ctx, reinterpret_cast<const unsigned char*>(data), size_t(size));
}

QByteArray Sha256::finalBytes()
{
    QByteArray digest(32, Qt::Uninitialized);
    mbedtls_sha256_finish_ret(&_context->ctx, reinterpret_cast<unsigned char*>(digest.data()));
    // Must precede start(), which initialises the context anew.
    mbedtls_sha256_free(&_context->ctx);
    _context->start();
    return digest;
}

QString Sha256::finalHex()
{
    return QString::fromLatin1(finalBytes().toHex());
}

} // namespace platform
