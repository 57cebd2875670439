/*
 * Checks where the program keeps its data, how it reads settings, and what it writes to the trace.
 * A setting is looked up in the environment first, then in the settings file, then taken from the
 * caller's fallback, and the messages must name the source that applied. The tests change
 * process-wide state, namely environment variables, the trace sink and the settings file itself,
 * so the order of setting, reading and restoring matters within each one.
 */
#include "platform/FileIO.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

TEST(Storage, StorageFolderComesFromTheEnvironmentAndIsCreated)
{
    // Two levels are missing below the temporary folder, so creating just the last one would not
    // be enough.
    const QString dir = testing_support::makeTempDir() + QStringLiteral("/not/yet");
    qputenv("TESMORA_STORAGE_DIR", dir.toUtf8());
    const QString got = storageDirectory();
    // The result ends in a slash, so callers can append a file name directly.
    EXPECT_EQ(got, dir + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST(Storage, XdgDataHomeIsTheFallback)
{
    // The variable takes precedence over XDG_DATA_HOME, so it is removed for this test and its
    // value put back at the end.
    const QByteArray saved = qgetenv("TESMORA_STORAGE_DIR");
    qunsetenv("TESMORA_STORAGE_DIR");
    const QString data = testing_support::makeTempDir();
    qputenv("XDG_DATA_HOME", data.toUtf8());
    EXPECT_EQ(storageDirectory(), data + QStringLiteral("/Tesmora/Tesmora/"));
    qputenv("TESMORA_STORAGE_DIR", saved);
}

TEST(Settings, EnvironmentOverridesTheFile)
{
    Settings::setValue(QStringLiteral("discogs_url"), QStringLiteral("https://file.example"));
    EXPECT_EQ(Settings::value(QStringLiteral("discogs_url")), QStringLiteral("https://file.example"));
    // The file still holds the other address; the variable hides it without changing it.
    qputenv("TESMORA_DISCOGS_URL", "http://127.0.0.1:9");
    EXPECT_EQ(Settings::value(QStringLiteral("discogs_url")), QStringLiteral("http://127.0.0.1:9"));
    qunsetenv("TESMORA_DISCOGS_URL");
    EXPECT_EQ(Settings::value(QStringLiteral("missing"), QStringLiteral("fb")), QStringLiteral("fb"));
}

// The name is the prefix plus the key in capitals, with dots and hyphens turned into underscores:
// "google.client-id" ends in GOOGLE_CLIENT_ID.
TEST(Settings, EnvironmentNames)
{
    EXPECT_EQ(Settings::environmentName(QStringLiteral("ca_bundle")), QStringLiteral("TESMORA_CA_BUNDLE"));
    EXPECT_EQ(Settings::environmentName(QStringLiteral("google.client-id")), QStringLiteral("TESMORA_GOOGLE_CLIENT_ID"));
}

// A sentence that asks to mend a setting names it where this run reads it: the environment
// variable when one is set (even empty, it wins over the file), else the key in the settings
// file, named whole.
TEST(Settings, ASettingIsNamedWhereItsValueComesFrom)
{
    const QString file = Settings::filePath();
    // Keys from the environment are listed before those from the file, and "variable" turns plural
    // when there are two. The third row sets a variable to empty text, which counts as set.
    const struct {
        const char* a; // TESMORA_A_KEY; null: unset
        const char* b; // TESMORA_B_KEY
        QStringList keys;
        QString named;
    } cases[] = {
        {nullptr, nullptr, {"a_key"}, "a_key in " + file},
        {"1", nullptr, {"a_key"}, "the environment variable TESMORA_A_KEY"},
        {"", nullptr, {"a_key"}, "the environment variable TESMORA_A_KEY"},
        {nullptr, nullptr, {"a_key", "b_key", "c_key"}, "a_key, b_key and c_key in " + file},
        {"1", nullptr, {"a_key", "b_key"}, "the environment variable TESMORA_A_KEY and b_key in " + file},
        {"1", "2", {"a_key", "b_key"}, "the environment variables TESMORA_A_KEY and TESMORA_B_KEY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        // Both variables are tied to one pass of the loop, so a row cannot inherit the values of
        // the row before.
        const testing_support::ScopedEnvironment a("TESMORA_A_KEY", c.a);
        const testing_support::ScopedEnvironment b("TESMORA_B_KEY", c.b);
        EXPECT_EQ(Settings::mention(c.keys), c.named);
    }
    ASSERT_TRUE(file.startsWith(QLatin1Char('/'))) << file.toStdString();
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Tesmora/settings.ini"))) << file.toStdString();
}

namespace {
// Kept outside the test because the sink lambda captures nothing and so cannot reach a local
// variable.
QStringList settingLines;
} // namespace

// A number out of range is taken at its nearest bound: a wish for a long wait or a large
// reply is honoured as far as the program allows, never turned into the default's opposite.
// Text that is no number takes the default. Either is traced once, not at every reading.
TEST(Settings, NumbersOutsideTheirRangeTakeTheNearestBoundAndTextTheDefault)
{
    QStringList& lines = settingLines;
    setTraceSink([](const QString& line) { settingLines.append(line); });
    struct Case {
        const char* value; // null: not set
        int expected;
        bool traced;
        const char* why;
    };
    // The default is 30 and the range 1 to 86400. Text that reads as a whole number is clamped
    // even if no integer type could hold it, so twenty nines give 86400 and not 30. 2147484
    // seconds would be 2,147,484,000 ms, above the largest 32-bit int of 2,147,483,647. "3e2" is
    // not read as 300 but counts as text and gives 30.
    const Case cases[] = {
        {nullptr, 30, false, "unset: the default, silently"},
        {"", 30, false, "empty: the default, silently"},
        {"45", 45, false, "within the range"},
        {" 7 ", 7, false, "spaces around a number"},
        {"+7", 7, false, "a sign"},
        {"1", 1, false, "the least"},
        {"86400", 86400, false, "the most"},
        {"0", 1, true, "below the least"},
        {"86401", 86400, true, "above the most"},
        {"2147484", 86400, true, "would overflow as milliseconds"},
        {"99999999999999999999", 86400, true, "beyond any integer"},
        {"-2147483649", 1, true, "below any int"},
        {"-99999999999999999999", 1, true, "below any integer"},
        {"3e2", 30, true, "not a whole number"},
        {"12 s", 30, true, "a number with a unit"},
        {"thirty", 30, true, "no number"},
        {"-", 30, true, "a sign alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        lines.clear();
        if (c.value)
            qputenv("TESMORA_TEST_SECONDS", c.value);
        else
            qunsetenv("TESMORA_TEST_SECONDS");
        // Three readings may leave one line at most. The key is the same in every row, yet each
        // bad value gets its own line, so "once" applies to the value and not to the key.
        for (int reading = 0; reading < 3; ++reading)
            EXPECT_EQ(Settings::intValue(QStringLiteral("test_seconds"), 30, 1, 86400), c.expected);
        EXPECT_EQ(lines.size(), c.traced ? 1 : 0) << lines.join('\n').toStdString();
        // The count was checked with EXPECT, which does not stop the test, so an empty list must
        // be ruled out before lines[0] is read.
        if (c.traced && !lines.isEmpty()) {
            EXPECT_TRUE(lines[0].contains(QStringLiteral("test_seconds"))) << lines[0].toStdString();
            EXPECT_TRUE(lines[0].contains(QString::number(c.expected))) << "says what is used: " << lines[0].toStdString();
        }
    }
    // Without this the sink would go on collecting lines from later tests.
    setTraceSink(nullptr);
    qunsetenv("TESMORA_TEST_SECONDS");
}

namespace {
// Filled by capture() below, which as a plain function has no other place to put its lines.
QStringList traced;
void capture(const QString& line)
{
    traced.append(line);
}
} // namespace

TEST(Trace, CarriesThePositionAndNeverASecret)
{
    qputenv("TESMORA_TEST_TOKEN", "s3cr3t-token-value");
    // The value is read through secret(), and in the traced line below *** stands in its place.
    const QString token = Settings::secret(QStringLiteral("test_token"));
    setTraceSink(capture);
    trace(QStringLiteral("sending ") + token);
    setTraceSink(nullptr);
    ASSERT_EQ(traced.size(), 1);
    // The line starts with the name of the file that called trace(), so the position is the
    // caller's.
    EXPECT_TRUE(traced[0].startsWith(QStringLiteral("Storage_test.cpp:"))) << traced[0].toStdString();
    EXPECT_FALSE(traced[0].contains(QStringLiteral("s3cr3t"))) << traced[0].toStdString();
    EXPECT_TRUE(traced[0].endsWith(QStringLiteral("sending ***")));
}

TEST(Settings, ASettingsFileThatIsNoRegularFileWithinItsBoundIsNotOpenedAndIsTold)
{
    Settings::setValue(QStringLiteral("bounded_key"), QStringLiteral("kept"));
    const QString path = Settings::filePath();
    const QString saved = path + QStringLiteral(".saved");
    ASSERT_TRUE(QFile::rename(path, saved));
    // A set variable would win over the file, and the file would then not be consulted for this
    // key.
    qunsetenv("TESMORA_BOUNDED_KEY");
    // Each row puts something else at the settings path. Opening it or reading it to the end would
    // block, never finish or take far too much memory, so the check has to come before the open.
    const struct {
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {[&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "a FIFO: QSettings would wait for a writer before the first frame"},
        {[&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); }, "a link to an endless device"},
        {[&] { testing_support::makeSparseFile(path, qint64(1) << 30); }, "1 GiB of settings"},
        {[&] { ASSERT_TRUE(QDir().mkpath(path)); }, "a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // An ASSERT inside the lambda leaves just the lambda; the loop goes on to the checks
        // below.
        c.make();
        EXPECT_EQ(Settings::value(QStringLiteral("bounded_key"), QStringLiteral("default")), QStringLiteral("default"));
        // The whole path, as this run resolves it: "settings.ini" alone leaves the folder to guess.
        EXPECT_TRUE(Settings::fileProblem().startsWith(QStringLiteral("The settings file %1 ").arg(path)))
            << Settings::fileProblem().toStdString();
        EXPECT_THROW(Settings::setValue(QStringLiteral("bounded_key"), QStringLiteral("x")), IoError)
            << "what is in the file's place is neither copied nor replaced";
        // A folder needs a recursive removal. For the link, remove() takes away the link and not
        // the device it points to.
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    ASSERT_TRUE(QFile::rename(saved, path));
    EXPECT_EQ(Settings::value(QStringLiteral("bounded_key")), QStringLiteral("kept"));
    // The problem is gone once a regular file is back, so it describes the present state and needs
    // no restart to clear.
    EXPECT_TRUE(Settings::fileProblem().isEmpty());
}
