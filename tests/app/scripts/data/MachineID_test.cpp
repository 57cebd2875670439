/*
 * Checks how a machine identifier is picked from a list of candidate files given in order of
 * preference. The tests write small files into a temporary folder and pass their paths on; the
 * first one whose trimmed first line is 32 hexadecimal digits wins, and a null string comes back
 * when none qualifies. A second test captures the trace output to show that an unreadable
 * candidate is reported and does not stop the search.
 */
#include "scripts/data/MachineID.h"

#include "platform/Trace.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using tesmora::MachineID;

namespace {

QString writeFile(const QString& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

} // namespace

TEST(MachineID, ReadsTheFirstValidIdentifier)
{
    const QString dir = testing_support::makeTempDir();
    const QString valid = writeFile(dir, "valid", "0f3c9a17d2e84b6c9a51e0b7c3d2f4a8\n");
    const QString other = writeFile(dir, "other", "ABCDEF0123456789abcdef0123456789\n");
    const QString padded = writeFile(dir, "padded", "  0f3c9a17d2e84b6c9a51e0b7c3d2f4a8  \r\nsecond line\n");
    const QString uninitialised = writeFile(dir, "uninit", "uninitialized\n");
    const QString shortId = writeFile(dir, "short", "0f3c9a17d2e84b6c\n");
    const QString guid = writeFile(dir, "guid", "0f3c9a17-d2e8-4b6c-9a51-e0b7c3d2f4a8\n");
    const QString notHex = writeFile(dir, "nothex", "0f3c9a17d2e84b6c9a51e0b7c3d2f4ag\n");
    const QString empty = writeFile(dir, "empty", "");
    const QString missing = dir + QStringLiteral("/missing");

    // Letter case is returned as found, so the upper-case letters of the second file survive.
    const struct {
        const char* why;
        QStringList sources;
        QString expected;
    } cases[] = {
        {"the first file", {valid, other}, QStringLiteral("0f3c9a17d2e84b6c9a51e0b7c3d2f4a8")},
        {"the fallback when the first is missing", {missing, other}, QStringLiteral("ABCDEF0123456789abcdef0123456789")},
        {"the fallback when the first is not set up yet", {uninitialised, other},
         QStringLiteral("ABCDEF0123456789abcdef0123456789")},
        {"the first line, trimmed", {padded}, QStringLiteral("0f3c9a17d2e84b6c9a51e0b7c3d2f4a8")},
        {"too short", {shortId}, QString()},
        {"hyphens are not the format", {guid}, QString()},
        {"not hexadecimal", {notHex}, QString()},
        {"empty", {empty}, QString()},
        {"none at all", {missing}, QString()},
    };
    for (const auto& c : cases) {
        const QString id = MachineID::getWindowsMachineGuid(c.sources);
        EXPECT_EQ(id, c.expected) << c.why;
        // An empty string would equal the expected null one, so null is checked on its own.
        EXPECT_EQ(id.isNull(), c.expected.isNull()) << c.why;
    }
}

TEST(MachineID, AnUnreadableFileIsTracedAndSkipped)
{
    const QString dir = testing_support::makeTempDir();
    // A folder exists but cannot be read as a file.
    const QString folder = dir + QStringLiteral("/folder");
    QDir().mkpath(folder);
    const QString other = writeFile(dir, "other", "ABCDEF0123456789abcdef0123456789\n");
    // Static, so the sink can reach it without capturing anything. It outlives the test, hence the
    // clearing before use when tests are repeated in one process.
    static QStringList traced;
    traced.clear();
    platform::setTraceSink([](const QString& line) { traced << line; });
    const QString id = MachineID::getWindowsMachineGuid({folder, other});
    // The sink is removed before the checks, since a failing ASSERT leaves the test at once and
    // would otherwise leave it installed.
    platform::setTraceSink(nullptr);
    EXPECT_EQ(id, QStringLiteral("ABCDEF0123456789abcdef0123456789"));
    ASSERT_EQ(traced.size(), 1);
    EXPECT_TRUE(traced.first().contains(QStringLiteral("Error retrieving Windows MachineGuid: "))) << traced.first().toStdString();
}
