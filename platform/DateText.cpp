#include "platform/DateText.h"

#include <optional>

namespace platform {
namespace {

// The number in text[at, at + length), ASCII digits only.
std::optional<int> digits(QStringView text, qsizetype at, qsizetype length)
{
    int value = 0;
    for (qsizetype i = at; i < at + length; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool separatorsAt(QStringView text, std::initializer_list<std::pair<qsizetype, char16_t>> expected)
{
    for (const auto& [at, c] : expected)
        if (text[at].unicode() != c)
            return false;
    return true;
}

[[noreturn]] void fail(QStringView text, const char* why)
{
    throw DateTextError(QStringLiteral("Invalid date \"%1\": %2").arg(text.left(40), QLatin1String(why)));
}

QDate readDate(QStringView text)
{
    const auto y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
    if (!y || !m || !d || !separatorsAt(text, {{4, u'-'}, {7, u'-'}}))
        fail(text, "expected YYYY-MM-DD");
    const QDate date(*y, *m, *d);
    if (!date.isValid())
        fail(text, "no such day");
    return date;
}

QTime readTime(QStringView text, qsizetype at)
{
    const auto h = digits(text, at, 2), m = digits(text, at + 3, 2), s = digits(text, at + 6, 2);
    if (!h || !m || !s || !separatorsAt(text, {{at + 2, u':'}, {at + 5, u':'}}))
        fail(text, "expected HH:MM:SS");
    const QTime time(*h, *m, *s);
    if (!time.isValid())
        fail(text, "no such time of day");
    return time;
}

QDateTime localMoment(const QDate& date, const QTime& time)
{
    QDateTime moment(date, time, Qt::LocalTime);
    if (moment.isValid())
        return moment;
    // The clock skipped this time (daylight saving began): read it with the offset that
    // held before the change, which lands as far past the change as the text is past
    // its start.
    const QDateTime asUtc(date, time, Qt::UTC);
    const int offsetBefore = asUtc.addDays(-1).toLocalTime().offsetFromUtc();
    return asUtc.addSecs(-offsetBefore).toLocalTime();
}

} // namespace

QString formatDateText(const QDateTime& moment)
{
    if (!moment.isValid())
        return {};
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime parseDateText(QStringView text)
{
    switch (text.size()) {
    case 19:
        if (text[10] != u' ')
            fail(text, "expected a space between date and time");
        return localMoment(readDate(text), readTime(text, 11));
    case 10:
        return localMoment(readDate(text), QTime(0, 0));
    case 8:
        return localMoment(QDate(1970, 1, 1), readTime(text, 0));
    default:
        fail(text, "expected 19, 10 or 8 characters");
    }
}

QString displayDate(const QDateTime& moment)
{
    if (!moment.isValid())
        return {};
    return moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace platform
