#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace platform {

// SHA-256 over data that arrives in pieces (a download, a file read in chunks); the
// digest equals sha256Hex of the pieces joined.
//
//     Sha256 hash;
//     hash.update(first);
//     hash.update(second);
//     QString hex = hash.finalHex();
//
// After a final call the object starts over, empty.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const char* data, qsizetype size);
    void update(const QByteArray& bytes) { update(bytes.constData(), bytes.size()); }
    // The 32 digest bytes, or their 64 lower-case hexadecimal digits.
    QByteArray finalBytes();
    QString finalHex();

private:
    struct Context;
    std::unique_ptr<Context> _context;
};

} // namespace platform
