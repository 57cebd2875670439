#include "platform/DateText.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace platform;

namespace {

// Every case runs in a zone with daylight saving, so that the summer and winter
// offsets, the skipped hour and the repeated hour all exist.
class DateText : public ::testing::Test {
protected:
    void SetUp() override
    {
        _savedTz = qgetenv("TZ");
        _hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void TearDown() override
    {
        if (_hadTz)
            qputenv("TZ", _savedTz);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray _savedTz;
    bool _hadTz = false;
};

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

TEST_F(DateText, ReadsEachFormByLength)
{
    const struct {
        const char* text;
        QDateTime expectedUtc;
        const char* why;
    } cases[] = {
        {"2021-07-15 13:45:10", utc(2021, 7, 15, 11, 45, 10), "summer time, UTC+2"},
        {"2021-01-15 13:45:10", utc(2021, 1, 15, 12, 45, 10), "winter time, UTC+1"},
        {"2021-07-15", utc(2021, 7, 14, 22, 0, 0), "date alone: that day at midnight"},
        {"13:45:10", utc(1970, 1, 1, 12, 45, 10), "time alone: on 1 January 1970"},
        {"00:00:00", utc(1969, 12, 31, 23, 0, 0), "local midnight of the epoch day"},
        {"2024-02-29 23:59:59", utc(2024, 2, 29, 22, 59, 59), "leap day"},
        {"2021-03-28 02:30:00", utc(2021, 3, 28, 1, 30, 0), "skipped hour: moved forward to 03:30 summer time"},
        {"2021-03-28 03:00:00", utc(2021, 3, 28, 1, 0, 0), "first minute after the change"},
        {"2021-10-31 02:30:00", utc(2021, 10, 31, 0, 30, 0), "repeated hour: the first (summer) one"},
        {"0999-01-01 00:00:00", QDateTime(QDate(999, 1, 1), QTime(0, 0), Qt::LocalTime).toUTC(), "early year"},
    };
    for (const auto& c : cases) {
        const QDateTime got = parseDateText(QString::fromLatin1(c.text));
        ASSERT_TRUE(got.isValid()) << c.why;
        EXPECT_EQ(got.toUTC(), c.expectedUtc) << c.why << ": " << got.toUTC().toString(Qt::ISODate).toStdString();
    }
}

TEST_F(DateText, RefusesEverythingElse)
{
    const char* cases[] = {
        "",                     // empty
        "2021-07-15 13:45",     // 16 characters
        "2021-07-15 13:45:10Z", // 20 characters
        "2021-7-15",            // 9 characters
        "2021-07-15T13:45:10",  // ISO separator
        "2021/07/15",           // wrong separators
        "13.45.10",
        "2021-13-01",           // no month 13
        "2021-02-29",           // not a leap year
        "2021-00-10",
        "24:00:00",             // no hour 24
        "12:60:00",
        "12:00:61",
        "abcd-ef-gh",
        "+021-07-15",           // a sign is not a digit
        " 2021-07-15",          // 11 characters
        "2021-07-15 13:45:1 ",  // space for a digit
    };
    for (const char* text : cases)
        EXPECT_THROW(parseDateText(QString::fromLatin1(text)), DateTextError) << '"' << text << '"';
    // Digits of other scripts are not ASCII digits.
    EXPECT_THROW(parseDateText(QStringLiteral("\uFF11\uFF12:00:00")), DateTextError);
    try {
        parseDateText(u"2021-07-15 13:45");
        FAIL();
    } catch (const DateTextError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("2021-07-15 13:45"))) << e.what();
    }
}

TEST_F(DateText, WritesLocalTimeAndReadsItBack)
{
    const struct {
        QDateTime moment;
        const char* text;
    } cases[] = {
        {utc(2021, 7, 15, 11, 45, 10), "2021-07-15 13:45:10"},
        {utc(2021, 1, 5, 23, 5, 9), "2021-01-06 00:05:09"},
        {utc(2021, 3, 28, 0, 59, 59), "2021-03-28 01:59:59"}, // last second of winter time
        {utc(2021, 3, 28, 1, 0, 0), "2021-03-28 03:00:00"},   // first of summer time
        {utc(2021, 10, 31, 0, 30, 0), "2021-10-31 02:30:00"}, // first of the repeated hours
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDateText(c.moment), QString::fromLatin1(c.text));
        EXPECT_EQ(parseDateText(formatDateText(c.moment)).toUTC(), c.moment) << c.text;
    }
    EXPECT_TRUE(formatDateText(QDateTime()).isNull());
}

TEST_F(DateText, DisplaysDayMonthYear)
{
    EXPECT_EQ(displayDate(utc(2021, 7, 4, 23, 30, 0)), QStringLiteral("05/07/2021")) << "the local day";
    EXPECT_EQ(displayDate(parseDateText(u"1999-12-31")), QStringLiteral("31/12/1999"));
    EXPECT_TRUE(displayDate(QDateTime()).isEmpty());
}
