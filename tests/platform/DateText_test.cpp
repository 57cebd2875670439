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

namespace {

// Sets TZ for its life and restores it.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) : _saved(qgetenv("TZ")), _had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (_had)
            qputenv("TZ", _saved);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray _saved;
    bool _had;
};

TEST_F(DateText, FileBytesReadAsTexts)
{
    // The bytes of a file are read by a quicker path: same moments, same refusals.
    const auto outcome = [](auto text) -> std::string {
        try {
            const QDateTime read = parseDateText(text);
            return std::to_string(read.toSecsSinceEpoch()) + " " + std::to_string(read.offsetFromUtc()) + " " +
                   std::to_string(static_cast<int>(read.timeSpec()));
        } catch (const DateTextError& e) {
            return e.what();
        }
    };
    const auto same = [&](const std::string& text) {
        EXPECT_EQ(outcome(std::string_view(text)), outcome(QString::fromStdString(text))) << '"' << text << '"';
    };
    for (const char* text :
         {"0000-01-01", "0001-01-01 00:00:00", "9999-12-31 23:59:59", "1900-02-29", "2000-02-29", "2100-02-29",
          "2024-02-29 12:00:00", "2023-04-31", "2023-04-30 24:00:00", "2023-04-30 23:60:00", "2023-04-30 23:59:60",
          "2023-04-30T23:59:59", "2023-04-30 23-59-59", "2023/04/30", "2023-4-30", "2023-00-30", "2023-12-00",
          "2023-13-01", "2021-03-28 02:30:00", "2021-10-31 02:30:00", "1969-12-31 23:59:59", "13:45:10", "",
          "2023-04-30 23:59:5x", "20x3-04-30", "2023-04-3 ", "1945-05-24 01:30:00"})
        same(text);
    // Every day from before 1900 to after 2100, at a time that moves through the day.
    for (QDate day(1899, 12, 1); day < QDate(2101, 2, 1); day = day.addDays(1)) {
        const int seconds = static_cast<int>(day.toJulianDay() * 7919 % 86400);
        same(day.toString(QStringLiteral("yyyy-MM-dd ")).toStdString() +
             QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss")).toStdString());
    }
}


} // namespace

// The cached offsets must say what Qt's own local-time conversion says, in zones with
// daylight saving both sides of the equator, half-hour changes, a skipped day, wartime
// and other changes before 1970.
TEST(DateTextZones, AgreesWithQtAcrossZonesAndYears)
{
    const struct {
        const char* zone;
        int years[4];
        const char* why;
    } zones[] = {
        {"Europe/Berlin", {1945, 1969, 2024, 2040}, "double summer time in 1945; changes at 01:00 UTC"},
        {"America/New_York", {1918, 1967, 2007, 2024}, "the first daylight saving; the 2007 rule change"},
        {"Australia/Lord_Howe", {1985, 1999, 2023, 2024}, "a half-hour change, southern summer"},
        {"America/Sao_Paulo", {1963, 1990, 2018, 2024}, "southern summer, changes at midnight, none since 2019"},
        {"Pacific/Apia", {1950, 2011, 2012, 2021}, "the day skipped when it moved across the date line"},
        {"Europe/London", {1916, 1968, 1970, 2024}, "British Standard Time all year from 1968 to 1971"},
    };
    constexpr qint64 step = 5 * 3600 + 17 * 60 + 3; // lands on every hour of the day and most minutes
    for (const auto& z : zones) {
        const ZoneScope scope(z.zone);
        for (const int year : z.years) {
            const qint64 from = QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
            const qint64 to = QDateTime(QDate(year + 1, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
            int wrong = 0;
            for (qint64 t = from; t < to && wrong < 3; t += step) {
                const QDateTime moment = QDateTime::fromSecsSinceEpoch(t, Qt::UTC);
                const QString qt = moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                const QString ours = formatDateText(moment);
                if (ours != qt) {
                    ++wrong;
                    ADD_FAILURE() << z.zone << " " << qt.toStdString() << ": written " << ours.toStdString();
                    continue;
                }
                // Read back: the same moment, or the first of two with this wall time.
                const QDateTime read = parseDateText(ours);
                const qint64 back = read.toSecsSinceEpoch();
                if (back != t && !(back < t && formatDateText(read) == ours)) {
                    ++wrong;
                    ADD_FAILURE() << z.zone << " " << ours.toStdString() << ": read as "
                                  << read.toUTC().toString(Qt::ISODate).toStdString() << " (" << z.why << ")";
                }
            }
        }
    }
}

TEST(DateTextZones, ARepeatedLocalTimeIsTheFirstOfItsMoments)
{
    const struct {
        const char* zone;
        const char* text;
        QDateTime first;
    } cases[] = {
        {"Europe/Berlin", "2024-10-27 02:30:00", QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC)},
        {"Europe/Berlin", "2024-10-27 02:00:00", QDateTime(QDate(2024, 10, 27), QTime(0, 0), Qt::UTC)},
        {"America/New_York", "2024-11-03 01:59:59", QDateTime(QDate(2024, 11, 3), QTime(5, 59, 59), Qt::UTC)},
        {"Australia/Lord_Howe", "2024-04-07 01:45:00", QDateTime(QDate(2024, 4, 6), QTime(14, 45), Qt::UTC)},
        {"Europe/London", "1971-10-31 02:30:00", QDateTime(QDate(1971, 10, 31), QTime(1, 30), Qt::UTC)},
    };
    for (const auto& c : cases) {
        const ZoneScope scope(c.zone);
        const QDateTime read = parseDateText(QString::fromLatin1(c.text));
        EXPECT_EQ(read.toUTC(), c.first) << c.zone << " " << c.text;
        EXPECT_EQ(formatDateText(read), QString::fromLatin1(c.text)) << c.zone;
        EXPECT_EQ(formatDateText(read.addSecs(-3600)) == QString::fromLatin1(c.text), false)
            << c.zone << " " << c.text << ": nothing earlier reads the same";
    }
}

// A reader takes the zone once for a whole file; a snapshot taken after TZ changes must
// convert in the new zone, also for days an earlier snapshot already looked at, and a
// zone set again after another one must not keep that other zone's offsets.
TEST(DateTextZones, ASnapshotFollowsTheZoneInForceWhenTaken)
{
    const char* text = "2021-07-15 13:45:10";
    const QDateTime berlin(QDate(2021, 7, 15), QTime(11, 45, 10), Qt::UTC);
    const QDateTime newYork(QDate(2021, 7, 15), QTime(17, 45, 10), Qt::UTC);
    const struct {
        const char* zone;
        QDateTime expected;
    } steps[] = {{"Europe/Berlin", berlin}, {"America/New_York", newYork}, {"Europe/Berlin", berlin}};
    for (const auto& step : steps) {
        const ZoneScope scope(step.zone);
        const LocalZone zone = LocalZone::current();
        EXPECT_EQ(zone.parse(std::string_view(text)).toUTC(), step.expected) << step.zone;
        EXPECT_EQ(zone.parse(QString::fromLatin1(text)).toUTC(), step.expected) << step.zone;
        EXPECT_EQ(zone.format(step.expected), QString::fromLatin1(text)) << step.zone;
        EXPECT_EQ(zone.offsetAt(step.expected.toSecsSinceEpoch()), step.expected.secsTo(
                      QDateTime(QDate(2021, 7, 15), QTime(13, 45, 10), Qt::UTC))) << step.zone;
        EXPECT_EQ(parseDateText(text).toUTC(), step.expected) << step.zone << ": the free function";
    }
}
