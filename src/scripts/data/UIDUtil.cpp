#include "scripts/data/UIDUtil.h"

#include <QDateTime>

#include <array>
#include <random>

namespace tesmora {
namespace {

constexpr char16_t kDash = static_cast<char16_t>(UIDUtil::DASH);
constexpr qsizetype UID_LENGTH = 36;
constexpr qsizetype UID_BYTES = 16;
// Where the dashes are: every other character is a digit.
constexpr char LAYOUT[] = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";

bool isDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// Each thread draws from its own generator, seeded once from the system's entropy source,
// so identifiers made on different threads share no state and no seed.
std::mt19937_64& engine()
{
    thread_local std::mt19937_64 generator = [] {
        std::random_device entropy;
        std::array<std::uint32_t, 8> seed{};
        for (auto& word : seed)
            word = entropy();
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    return generator;
}

char16_t digit(unsigned value)
{
    return static_cast<char16_t>(UIDUtil::ALPHA_CHAR_CODES[value & 0xF]);
}

// Writes the low count digits of value, most significant first, zero-padded; returns
// the position after them.
char16_t* writeHex(char16_t* out, std::uint64_t value, int count)
{
    for (int shift = 4 * (count - 1); shift >= 0; shift -= 4)
        *out++ = digit(static_cast<unsigned>(value >> shift));
    return out;
}

} // namespace

int UIDUtil::getDigit(QStringView hex)
{
    if (hex.size() == 1) {
        const char16_t c = hex[0].unicode() | 0x20; // lower case for letters
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
    }
    bool ok = false;
    const int value = hex.toInt(&ok);
    return ok ? value : 0;
}

QString UIDUtil::createUID()
{
    return createUIDAt(QDateTime::currentMSecsSinceEpoch());
}

QString UIDUtil::createUIDAt(qint64 msSinceEpoch)
{
    // 24 random digits of four bits each: 96 distinct bits of two draws, every digit
    // uniform over the 16.
    const std::uint64_t r0 = engine()();
    const std::uint64_t r1 = engine()();
    const auto time = static_cast<std::uint32_t>(static_cast<std::uint64_t>(msSinceEpoch));

    char16_t text[UID_LENGTH];
    char16_t* out = writeHex(text, r0, 8);
    *out++ = kDash;
    out = writeHex(out, r0 >> 32, 4);
    *out++ = kDash;
    out = writeHex(out, r0 >> 48, 4);
    *out++ = kDash;
    out = writeHex(out, r1, 4);
    *out++ = kDash;
    out = writeHex(out, time, 8);
    writeHex(out, r1 >> 16, 4);
    return QString(reinterpret_cast<const QChar*>(text), UID_LENGTH);
}

bool UIDUtil::isUID(QStringView uid)
{
    if (uid.size() != UID_LENGTH)
        return false;
    const char16_t* text = uid.utf16();
    for (qsizetype i = 0; i < UID_LENGTH; ++i) {
        const bool ok = LAYOUT[i] == '-' ? text[i] == kDash : isDigit(text[i]);
        if (!ok)
            return false;
    }
    return true;
}

std::optional<QByteArray> UIDUtil::toByteArray(QStringView uid)
{
    if (!isUID(uid))
        return std::nullopt;
    const char16_t* text = uid.utf16();
    QByteArray bytes(UID_BYTES, Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype i = 0; i < UID_LENGTH;) {
        if (text[i] == kDash) {
            ++i;
            continue;
        }
        *out++ = static_cast<char>((getDigit(uid.sliced(i, 1)) << 4) | getDigit(uid.sliced(i + 1, 1)));
        i += 2;
    }
    return bytes;
}

std::optional<QString> UIDUtil::fromByteArray(QByteArrayView ba, qsizetype& position)
{
    if (position < 0 || ba.size() - position < UID_BYTES)
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(ba.data()) + position;
    QString uid(UID_LENGTH, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(uid.data());
    for (qsizetype i = 0; i < UID_LENGTH; ++i) {
        if (LAYOUT[i] == '-') {
            out[i] = kDash;
            continue;
        }
        out[i] = digit(*in >> 4);
        out[i + 1] = digit(*in & 0xF);
        ++in;
        ++i;
    }
    position += UID_BYTES;
    return uid;
}

std::optional<QString> UIDUtil::fromByteArray(QByteArrayView ba)
{
    qsizetype position = 0;
    return fromByteArray(ba, position);
}

} // namespace tesmora
