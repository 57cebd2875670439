/*
 * Tests the making, checking and byte conversion of 36-character identifiers: 32 upper-case
 * hexadecimal digits in groups of 8, 4, 4, 4 and 12. Eight digits, at positions 24 to 31, carry
 * the low 32 bits of the time in milliseconds, and the others outside the dashes are random. For
 * the uniqueness tests an identifier is packed into two 64-bit numbers and put into a compact hash
 * set, which reports a repeat on insertion. The remaining tests cover malformed texts, reading
 * from a position in a byte array and single digits.
 */
#include "scripts/data/UIDUtil.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using tesmora::UIDUtil;

namespace {

// The 32 digits of an identifier as two 64-bit halves (the 16 bytes of toByteArray).
struct Key {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool operator==(const Key&) const = default;
};

// Expects a well-formed identifier and checks nothing itself. Dashes are skipped, and no digit is
// lost, so two keys are equal exactly when their identifiers are.
Key keyOf(const QString& uid)
{
    Key key;
    int digits = 0;
    const QStringView view(uid);
    for (const char16_t* c = view.utf16(), *end = c + view.size(); c != end; ++c) {
        if (*c == u'-')
            continue;
        // Works for upper-case digits only: 'A' gives 10 and 'F' 15, but 'a' would give 42 and
        // spill into the neighbouring digit.
        const std::uint64_t value = *c <= u'9' ? *c - u'0' : *c - u'A' + 10;
        // The first 16 digits fill the high half, the next 16 the low one.
        std::uint64_t& half = digits++ < 16 ? key.high : key.low;
        half = (half << 4) | value;
    }
    return key;
}

// A fixed-size open-addressing set: a million keys without a million allocations, so the
// uniqueness check stays quick under the sanitizers.
class KeySet {
public:
    // Twice as many slots as keys keeps the table at most half full, so a search meets a free slot
    // and ends. Callers must not insert more than capacity keys, and capacity must be above zero
    // because the slot is found by a remainder.
    explicit KeySet(size_t capacity) : _slots(capacity * 2), _used(capacity * 2, 0) {}

    // False when key was already present.
    bool insert(const Key& key)
    {
        size_t i = (key.high ^ (key.low * 0x9E3779B97F4A7C15ULL)) % _slots.size();
        // A taken slot with another key is only a collision, so the search moves on, wrapping at
        // the end of the table. Reaching a free slot proves the key is new, as keys are not
        // removed.
        while (_used[i]) {
            if (_slots[i] == key)
                return false;
            i = (i + 1) % _slots.size();
        }
        _used[i] = 1;
        _slots[i] = key;
        return true;
    }

private:
    std::vector<Key> _slots;
    std::vector<unsigned char> _used;
};

} // namespace

TEST(UIDUtil, CreatedIdentifiersHaveTheForm)
{
    for (int n = 0; n < 1000; ++n) {
        const QString uid = UIDUtil::createUID();
        ASSERT_EQ(uid.size(), 36) << uid.toStdString();
        for (int i : {8, 13, 18, 23})
            ASSERT_EQ(uid[i], u'-') << uid.toStdString();
        ASSERT_EQ(uid, uid.toUpper()) << "no lower-case letters: " << uid.toStdString();
        ASSERT_TRUE(UIDUtil::isUID(uid)) << uid.toStdString();
    }
}

TEST(UIDUtil, TimeDigitsAreTheLow32BitsOfTheMilliseconds)
{
    struct Case {
        qint64 ms;
        const char* digits;
        const char* why;
    };
    // 1'700'000'000'000 is 395 times 2^32 plus 3487918080, which is CFE56800 in hexadecimal.
    // 1'700'807'049'216 is exactly 396 times 2^32, so its digits are all zero.
    const Case cases[] = {
        {1'700'000'000'000, "CFE56800", "2023-11-14 22:13:20 UTC"},
        {1'700'807'049'216, "00000000", "the low 32 bits wrap to zero"},
        {0xABCD, "0000ABCD", "a small value is zero-padded on the left"},
        {0xFFFFFFFFLL, "FFFFFFFF", "the largest 32-bit value"},
        {0x1'2345'6789LL, "23456789", "only the low 32 bits are kept"},
    };
    for (const Case& c : cases) {
        const QString uid = UIDUtil::createUIDAt(c.ms);
        EXPECT_EQ(uid.mid(24, 8), QLatin1String(c.digits)) << c.why;
        EXPECT_TRUE(UIDUtil::isUID(uid)) << c.why;
    }
}

// The time digits alone cannot keep identifiers of one millisecond apart, so the random ones have
// to.
TEST(UIDUtil, SameMillisecondSharesTimeDigitsButNotRandomOnes)
{
    const QString a = UIDUtil::createUIDAt(1'700'000'000'000);
    const QString b = UIDUtil::createUIDAt(1'700'000'000'000);
    EXPECT_EQ(a.mid(24, 8), b.mid(24, 8));
    EXPECT_NE(a, b);
}

TEST(UIDUtil, CurrentTimeLandsInTheLastGroup)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString uid = UIDUtil::createUID();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const quint32 digits = uid.mid(24, 8).toUInt(nullptr, 16);
    // The clock may have moved on between the reads; any of these instants is right.
    bool matched = false;
    // The cast keeps the low 32 bits, the same cut the identifier makes, so the comparison holds
    // across a wrap as well.
    for (qint64 t = before; t <= after && !matched; ++t)
        matched = digits == static_cast<quint32>(t);
    EXPECT_TRUE(matched) << uid.toStdString();
}

TEST(UIDUtil, EveryRandomPositionTakesAllSixteenDigits)
{
    std::vector<std::set<QChar>> seen(36);
    for (int n = 0; n < 4000; ++n) {
        // A fixed time of 0 holds the time digits still, so any variety seen comes from the random
        // positions.
        const QString uid = UIDUtil::createUIDAt(0);
        for (int i = 0; i < 36; ++i)
            seen[i].insert(uid[i]);
    }
    for (int i = 0; i < 36; ++i) {
        // Leaves out the four dashes and the eight time digits; the 24 positions left must each
        // have shown 16 different digits. With 4000 draws, the chance that a given digit is
        // missing at a position is (15/16)^4000, practically none.
        if (i == 8 || i == 13 || i == 18 || i == 23 || (i >= 24 && i < 32))
            continue;
        EXPECT_EQ(seen[i].size(), 16u) << "position " << i;
    }
}

TEST(UIDUtil, AMillionIdentifiersAreUnique)
{
    constexpr int count = 1'000'000;
    KeySet keys(count);
    for (int n = 0; n < count; ++n) {
        if (!keys.insert(keyOf(UIDUtil::createUID())))
            FAIL() << "a duplicate after " << n << " identifiers";
    }
}

TEST(UIDUtil, ThreadsMakeValidDistinctIdentifiers)
{
    constexpr int perThread = 20'000;
    // The four lists exist before the threads start and each thread appends only to its own, so no
    // lock is needed. They are read after the joins.
    std::vector<std::vector<QString>> made(4);
    std::vector<std::thread> threads;
    for (auto& list : made)
        threads.emplace_back([&list] {
            for (int n = 0; n < perThread; ++n)
                list.push_back(UIDUtil::createUID());
        });
    for (auto& t : threads)
        t.join();
    KeySet keys(made.size() * perThread);
    for (const auto& list : made)
        for (const QString& uid : list) {
            ASSERT_TRUE(UIDUtil::isUID(uid)) << uid.toStdString();
            ASSERT_TRUE(keys.insert(keyOf(uid))) << "two threads drew the same identifier";
        }
}

TEST(UIDUtil, IsUIDRejectsEverythingElse)
{
    const QString valid = QStringLiteral("0123ABCD-4567-89EF-0A1B-CFE56800FFFF");
    ASSERT_TRUE(UIDUtil::isUID(valid));
    struct Case {
        QString text;
        const char* why;
    };
    // Still 36 characters with four dashes, so only a check of the positions can refuse it.
    QString dashMoved = valid;
    dashMoved[8] = u'0';
    dashMoved[9] = u'-';
    QString colon = valid;
    colon[0] = u':';
    QString at = valid;
    at[35] = u'@';
    QString slash = valid;
    slash[2] = u'/';
    QString g = valid;
    g[3] = u'G';
    QString dashForDigit = valid;
    dashForDigit[0] = u'-';
    // The last row ends in U+0130, whose low byte is 0x30, the code of '0'. A check that cut
    // characters down to one byte would accept it.
    const Case cases[] = {
        {QString(), "empty"},
        {valid.left(35), "35 characters"},
        {valid + QLatin1Char('0'), "37 characters"},
        {valid.toLower(), "lower-case letters"},
        {dashMoved, "a dash out of place"},
        {dashForDigit, "a dash in place of a digit"},
        {colon, "':' lies between '9' and 'A'"},
        {at, "'@' lies between '9' and 'A'"},
        {slash, "'/' lies just below '0'"},
        {g, "'G' lies just above 'F'"},
        {QStringLiteral("0123ABCD-4567-89EF-0A1B-CFE56800FFF\u0130"), "a non-ASCII character"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(UIDUtil::isUID(c.text)) << c.why;
}

TEST(UIDUtil, ByteArrayRoundTrip)
{
    for (int n = 0; n < 100; ++n) {
        const QString uid = UIDUtil::createUID();
        const auto bytes = UIDUtil::toByteArray(uid);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(bytes->size(), 16);
        EXPECT_EQ(UIDUtil::fromByteArray(*bytes), uid);
    }
    // Text that is not a valid identifier, lower-case letters included, gives no value instead of
    // a partial array.
    EXPECT_FALSE(UIDUtil::toByteArray(QStringLiteral("0123abcd-4567-89ef-0a1b-cfe56800ffff")));
    EXPECT_FALSE(UIDUtil::toByteArray(QString()));
}

TEST(UIDUtil, BytesMapToDigitPairsHighNibbleFirst)
{
    const QString uid = QStringLiteral("0FF00001-0203-0405-0607-08090A0B0C0D");
    const auto bytes = UIDUtil::toByteArray(uid);
    ASSERT_TRUE(bytes);
    // Plain char may be signed, in which case the byte F0 would read as -16 and not 240.
    EXPECT_EQ(static_cast<unsigned char>(bytes->at(0)), 15);
    EXPECT_EQ(static_cast<unsigned char>(bytes->at(1)), 240);
    // fromHex skips characters that are not hexadecimal, so the space in the literal has no
    // effect.
    EXPECT_EQ(*bytes, QByteArray::fromHex("0FF00001020304050607 08090A0B0C0D"));
    EXPECT_EQ(UIDUtil::fromByteArray(*bytes), uid);
}

TEST(UIDUtil, FromByteArrayReadsFromThePositionAndMovesIt)
{
    QByteArray twenty(20, '\0');
    // Multiples of 17 give bytes with two equal digits, 4 * 17 being 0x44, up to 0xFF at index 15.
    // From index 16 on they wrap: 272 becomes 0x10.
    for (int i = 0; i < 20; ++i)
        twenty[i] = static_cast<char>(i * 17);

    qsizetype position = 4;
    const auto uid = UIDUtil::fromByteArray(twenty, position);
    ASSERT_TRUE(uid);
    EXPECT_EQ(*uid, QStringLiteral("44556677-8899-AABB-CCDD-EEFF10213243")) << "bytes 4 to 19 (i * 17, modulo 256)";
    EXPECT_EQ(position, 20);

    // Sixteen bytes are needed and 20 - 5 leaves 15, so the read is refused.
    position = 5;
    EXPECT_FALSE(UIDUtil::fromByteArray(twenty, position)) << "only 15 bytes after position 5";
    EXPECT_EQ(position, 5) << "a refused read leaves the position alone";

    qsizetype zero = 0;
    EXPECT_FALSE(UIDUtil::fromByteArray(twenty.left(15), zero));
    EXPECT_EQ(zero, 0);
    EXPECT_FALSE(UIDUtil::fromByteArray(QByteArray()));
}

TEST(UIDUtil, DigitsAndTheirValues)
{
    QString digits;
    // The order matters, because the index of a digit in this table is its value.
    for (const int code : UIDUtil::ALPHA_CHAR_CODES)
        digits += QChar(code);
    EXPECT_EQ(digits, QStringLiteral("0123456789ABCDEF"));
    EXPECT_EQ(QChar(UIDUtil::DASH), QLatin1Char('-'));
    // getDigit accepts the lower-case f, which isUID refuses. A result of 0 is ambiguous, standing
    // for the digit 0 as well as for text that is no number.
    const struct {
        const char* hex;
        int value;
        const char* why;
    } cases[] = {
        {"0", 0, "a decimal digit"},
        {"9", 9, "a decimal digit"},
        {"A", 10, "upper-case letter"},
        {"f", 15, "lower-case letters too"},
        {"G", 0, "past F: not a number"},
        {"-", 0, "the dash is no digit"},
        {"", 0, "nothing"},
        {"12", 12, "more than one character reads as a decimal number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIDUtil::getDigit(QString::fromLatin1(c.hex)), c.value) << c.why;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(UIDUtil::getDigit(digits.sliced(i, 1)), i);
}
