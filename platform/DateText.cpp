#include "platform/DateText.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {
namespace {

constexpr qint64 kDay = 86400;
// No zone is further from UTC than this.
constexpr qint64 kWidestOffset = 14 * 3600;

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The C library's offset of the zone in force at the UTC moment utc.
int askLibrary(qint64 utc)
{
    const time_t moment = static_cast<time_t>(utc);
    struct tm parts {};
    if (!localtime_r(&moment, &parts))
        return 0;
    return static_cast<int>(parts.tm_gmtoff);
}

// The offset of a whole UTC day as the C library gives it, or none when it changes
// during the day. A day whose offset is the same at its start, middle and end is taken
// to hold that offset throughout.
std::optional<int> askDay(qint64 day)
{
    const int start = askLibrary(day * kDay);
    if (start == askLibrary((day + 1) * kDay) && start == askLibrary(day * kDay + kDay / 2))
        return start;
    return std::nullopt;
}

} // namespace

// One zone's offsets per UTC day, cached for the life of the process. The C library's
// conversions look the zone up on every call (its file, stat calls), which dominates
// reading and writing a collection of many dates. Days from 1900 to 2100 are kept in
// a flat table filled as they are asked for; a slot is written once with what the C
// library says, so threads filling the same day at once write the same value and no
// lock is needed. Days outside that span are asked each time.
struct LocalZone::Offsets {
    static constexpr qint64 kFirstDay = -25567; // 1900-01-01
    static constexpr qint64 kDays = 73049;      // to 2100-01-01
    // A slot holds 0 while unknown, kChanging for a day the offset changes during, and
    // otherwise the offset plus kBias (so that a known offset is never 0).
    static constexpr std::int32_t kChanging = -1;
    static constexpr std::int32_t kBias = 1 << 20;

    explicit Offsets(std::optional<std::string> name) : zone(std::move(name)), days(kDays) {}

    // The offset of a whole UTC day, or none when it changes during the day.
    std::optional<int> ofDay(qint64 day)
    {
        const qint64 slot = day - kFirstDay;
        if (slot < 0 || slot >= kDays)
            return askDay(day);
        std::atomic<std::int32_t>& cell = days[static_cast<std::size_t>(slot)];
        std::int32_t known = cell.load(std::memory_order_relaxed);
        if (known == 0) {
            const std::optional<int> asked = askDay(day);
            known = asked ? *asked + kBias : kChanging;
            cell.store(known, std::memory_order_relaxed);
        }
        return known == kChanging ? std::nullopt : std::optional<int>(known - kBias);
    }

    // The offset at the UTC moment utc.
    int at(qint64 utc)
    {
        const std::optional<int> offset = ofDay(floorDiv(utc, kDay));
        return offset ? *offset : askLibrary(utc);
    }

    // The offset that holds, unchanged, from a day before the UTC moment utc to a day
    // after it, if one does: then a wall time near utc has exactly one moment.
    std::optional<int> steadyAround(qint64 utc)
    {
        const qint64 day = floorDiv(utc, kDay);
        const std::optional<int> offset = ofDay(day);
        if (offset && ofDay(day - 1) == offset && ofDay(day + 1) == offset)
            return offset;
        return std::nullopt;
    }

    const std::optional<std::string> zone; // TZ when the table was started
    std::vector<std::atomic<std::int32_t>> days;
};

namespace {

struct Civil {
    int year, month, day, hour, minute, second;
};

Civil civilOf(qint64 seconds)
{
    const qint64 days = floorDiv(seconds, kDay);
    const qint64 rest = seconds - days * kDay;
    const QDate date = QDate::fromJulianDay(days + 2440588);
    return {date.year(), date.month(), date.day(), static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
            static_cast<int>(rest % 60)};
}

// The UTC moment of a local wall time, given as seconds since 1970-01-01 00:00:00 of
// the wall clock. A repeated wall time (the clock went back) is the first of its two
// moments; a skipped one (the clock went forward) is read with the offset that held
// before the change, landing as far past the change as the text is past its start,
// as the C library's mktime does.
qint64 utcOfLocal(LocalZone::Offsets& zone, qint64 wall, int& offset)
{
    // Far from any change of the clock, which is where nearly every date lies.
    if (const std::optional<int> steady = zone.steadyAround(wall)) {
        offset = *steady;
        return wall - offset;
    }
    std::optional<qint64> first;
    for (const qint64 probe : {wall - kWidestOffset, wall, wall + kWidestOffset}) {
        const int candidate = zone.at(probe);
        const qint64 utc = wall - candidate;
        if (zone.at(utc) == candidate && (!first || utc < *first)) {
            first = utc;
            offset = candidate;
        }
    }
    if (first)
        return *first;
    const int before = zone.at(wall - kDay);
    const qint64 utc = wall - before;
    offset = zone.at(utc);
    return utc;
}

QDateTime localMomentAt(LocalZone::Offsets& zone, qint64 wall)
{
    int offset = 0;
    const qint64 utc = utcOfLocal(zone, wall, offset);
    return QDateTime::fromSecsSinceEpoch(utc, Qt::OffsetFromUTC, offset);
}

QDateTime localMoment(LocalZone::Offsets& zone, const QDate& date, const QTime& time)
{
    const qint64 wall = (date.toJulianDay() - 2440588) * kDay + time.msecsSinceStartOfDay() / 1000;
    int offset = 0;
    const qint64 utc = utcOfLocal(zone, wall, offset);
    return QDateTime::fromSecsSinceEpoch(utc, Qt::OffsetFromUTC, offset);
}

char16_t charAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

char16_t charAt(std::string_view text, qsizetype i)
{
    return static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
}

// The number in text[at, at + length), ASCII digits only.
template <typename Text>
std::optional<int> digits(Text text, qsizetype at, qsizetype length)
{
    int value = 0;
    for (qsizetype i = at; i < at + length; ++i) {
        const char16_t c = charAt(text, i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

template <typename Text>
bool separatorsAt(Text text, std::initializer_list<std::pair<qsizetype, char16_t>> expected)
{
    for (const auto& [at, c] : expected)
        if (charAt(text, at) != c)
            return false;
    return true;
}

QString shown(QStringView text)
{
    return text.left(40).toString();
}

QString shown(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min<std::size_t>(text.size(), 40)));
}

template <typename Text>
[[noreturn]] void fail(Text text, const char* why)
{
    throw DateTextError(QStringLiteral("Invalid date \"%1\": %2").arg(shown(text), QLatin1String(why)));
}

template <typename Text>
QDate readDate(Text text)
{
    const auto y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
    if (!y || !m || !d || !separatorsAt(text, {{4, u'-'}, {7, u'-'}}))
        fail(text, "expected YYYY-MM-DD");
    const QDate date(*y, *m, *d);
    if (!date.isValid())
        fail(text, "no such day");
    return date;
}

template <typename Text>
QTime readTime(Text text, qsizetype at)
{
    const auto h = digits(text, at, 2), m = digits(text, at + 3, 2), s = digits(text, at + 6, 2);
    if (!h || !m || !s || !separatorsAt(text, {{at + 2, u':'}, {at + 5, u':'}}))
        fail(text, "expected HH:MM:SS");
    const QTime time(*h, *m, *s);
    if (!time.isValid())
        fail(text, "no such time of day");
    return time;
}

// Days from 1970-01-01 to a day of the (proleptic) Gregorian calendar.
qint64 daysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const qint64 era = floorDiv(year, 400);
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The wall time of a well-formed "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD" in file bytes, as
// seconds since 1970-01-01 00:00:00 of the wall clock, read in one pass; none for any
// other text, which the full reading below then reads or names the fault of.
std::optional<qint64> quickWall(std::string_view text)
{
    if (text.size() != 19 && text.size() != 10)
        return std::nullopt;
    const auto digit = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(text[i]) - '0'); };
    const auto two = [&](std::size_t i) -> int {
        const unsigned a = digit(i), b = digit(i + 1);
        return a <= 9 && b <= 9 ? static_cast<int>(a * 10 + b) : -1;
    };
    const int century = two(0), yy = two(2), month = two(5), day = two(8);
    if (century < 0 || yy < 0 || month < 1 || month > 12 || day < 1 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const int year = century * 100 + yy;
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 1 || day > kDaysIn[month - 1] + (month == 2 && leap))
        return std::nullopt;
    qint64 wall = daysFromCivil(year, month, day) * kDay;
    if (text.size() == 10)
        return wall;
    const int hour = two(11), minute = two(14), second = two(17);
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':' || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    return wall + hour * 3600 + minute * 60 + second;
}

template <typename Text>
QDateTime parse(LocalZone::Offsets& zone, Text text)
{
    if constexpr (std::is_same_v<Text, std::string_view>) {
        if (const std::optional<qint64> wall = quickWall(text))
            return localMomentAt(zone, *wall);
    }
    switch (static_cast<qsizetype>(text.size())) {
    case 19:
        if (charAt(text, 10) != u' ')
            fail(text, "expected a space between date and time");
        return localMoment(zone, readDate(text), readTime(text, 11));
    case 10:
        return localMoment(zone, readDate(text), QTime(0, 0));
    case 8:
        return localMoment(zone, QDate(1970, 1, 1), readTime(text, 0));
    default:
        fail(text, "expected 19, 10 or 8 characters");
    }
}

void putDigits(char16_t*& out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<char16_t>(u'0' + value % 10);
    out += width;
}

} // namespace

LocalZone LocalZone::current()
{
    static std::mutex mutex;
    static std::shared_ptr<Offsets> latest;
    const std::lock_guard lock(mutex);
    const char* tz = std::getenv("TZ");
    const std::optional<std::string> zone = tz ? std::optional<std::string>(tz) : std::nullopt;
    if (!latest || latest->zone != zone) {
        tzset(); // the C library follows TZ only when told to
        latest = std::make_shared<Offsets>(zone);
    }
    return LocalZone(latest);
}

int LocalZone::offsetAt(qint64 utcSeconds) const
{
    return _offsets->at(utcSeconds);
}

QDateTime LocalZone::parse(QStringView text) const
{
    return platform::parse(*_offsets, text);
}

QDateTime LocalZone::parse(std::string_view text) const
{
    return platform::parse(*_offsets, text);
}

QString LocalZone::format(const QDateTime& moment) const
{
    if (!moment.isValid())
        return {};
    const qint64 utc = floorDiv(moment.toMSecsSinceEpoch(), 1000);
    const Civil c = civilOf(utc + offsetAt(utc));
    if (c.year < FIRST_DATE_TEXT_YEAR || c.year > LAST_DATE_TEXT_YEAR) // beyond four digits: Qt's own form
        return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString text(19, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    putDigits(out, c.year, 4);
    *out++ = u'-';
    putDigits(out, c.month, 2);
    *out++ = u'-';
    putDigits(out, c.day, 2);
    *out++ = u' ';
    putDigits(out, c.hour, 2);
    *out++ = u':';
    putDigits(out, c.minute, 2);
    *out++ = u':';
    putDigits(out, c.second, 2);
    return text;
}

int localOffsetAt(qint64 utcSeconds)
{
    return LocalZone::current().offsetAt(utcSeconds);
}

QString formatDateText(const QDateTime& moment)
{
    return LocalZone::current().format(moment);
}

QDateTime parseDateText(QStringView text)
{
    return LocalZone::current().parse(text);
}

QDateTime parseDateText(std::string_view text)
{
    return LocalZone::current().parse(text);
}

QString displayDate(const QDateTime& moment)
{
    if (!moment.isValid())
        return {};
    return moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace platform
