// When consent must be asked for, and the record's exact bytes.
#include "scripts/data/Constants.h"
#include "scripts/managers/ConsentManager.h"
#include "support/TestSupport.h"

#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

using namespace tesmora;

namespace {

// Each test points a ConsentManager at a temporary folder, plants consent.json there or lets the
// manager write it, and often asks a new manager on the same folder, which stands for the next
// run. The fixture pins the two outside inputs of a record, the clock and the application
// metadata, so that the written bytes can be compared exactly. Trace lines reach this list only
// while a test has installed collect as the sink.
QStringList traces;
void collect(const QString& line)
{
    traces.append(line);
}

// The clock and the metadata are static and shared by every test in the process, so the destructor
// has to undo what the constructor set.
struct ConsentTest : ::testing::Test {
    ConsentTest()
    {
        Constants::APPLICATION_META = {{QStringLiteral("version"), QStringLiteral("0.0.3")}};
        ConsentManager::setClock([] { return QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)); });
    }
    ~ConsentTest() override
    {
        ConsentManager::setClock(nullptr);
        Constants::APPLICATION_META.clear();
    }
    // Gives back the folder so that a call can stand directly as the constructor's argument.
    // Opening with WriteOnly truncates, so each table row replaces the record before it, and the
    // file is closed on return, before the manager reads it.
    QString withRecord(const QByteArray& bytes)
    {
        QFile file(folder + QStringLiteral("/consent.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return folder;
    }
    QString folder = testing_support::makeTempDir(QStringLiteral("consent"));
};

TEST_F(ConsentTest, AsksWithoutAValidAcceptanceOfPolicy10)
{
    const struct {
        const char* record;
        const char* why;
    } required[] = {
        {"not json {", "not JSON"},
        {R"({"accepted": false, "policyVersion": "1.0"})", "declined"},
        {R"({"accepted": "true", "policyVersion": "1.0"})", "a string is no acceptance"},
        {R"({"accepted": 0.5, "policyVersion": "1.0"})", "integer part zero"},
        {R"({"accepted": true, "policyVersion": 1.0})", "a number is not the text 1.0"},
        {R"({"accepted": true, "policyVersion": "0.9"})", "an older policy"},
        {R"({"accepted": true})", "no policy version"},
        {R"([true, "1.0"])", "not an object"},
    };
    // A new manager for each row means that the answer comes from the file just planted and not
    // from a state kept in memory.
    for (const auto& c : required)
        EXPECT_TRUE(ConsentManager(withRecord(c.record)).isConsentRequired()) << c.why;

    const struct {
        const char* record;
        const char* why;
    } accepted[] = {
        {R"({"accepted": true, "policyVersion": "1.0"})", "as written"},
        {R"({"accepted": 1, "policyVersion": "1.0"})", "a non-zero number"},
        {R"({"appVersion": "9.9", "policyVersion": "1.0", "extra": [1], "accepted": true})",
         "members reordered, extra ones and another app version"},
    };
    for (const auto& c : accepted)
        EXPECT_FALSE(ConsentManager(withRecord(c.record)).isConsentRequired()) << c.why;
}

TEST_F(ConsentTest, WithoutAFileTheFolderIsMadeAndConsentIsRequired)
{
    // Two missing levels: the constructor must make the parent as well as the folder itself.
    const QString inner = folder + QStringLiteral("/a/b");
    ConsentManager manager(inner);
    EXPECT_TRUE(QFileInfo(inner).isDir());
    EXPECT_TRUE(manager.isConsentRequired());
    EXPECT_FALSE(manager.hasUserConsented());
    EXPECT_EQ(manager.consentPath(), inner + QStringLiteral("/consent.json"));
}

TEST_F(ConsentTest, RecordingWritesTheExactRecordThatTheNextRunHonours)
{
    // The trailing slash must lead to the same file that is opened below without one.
    ConsentManager first(folder + QLatin1Char('/'));
    first.recordConsent();
    QFile file(folder + QStringLiteral("/consent.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{\n\t\"accepted\": true,\n\t\"acceptedAt\": \"2026-03-07 14:05:09\",\n"
                                         "\t\"policyVersion\": \"1.0\",\n\t\"appVersion\": \"0.0.3\"\n}"));
    EXPECT_FALSE(ConsentManager(folder).isConsentRequired());
}

TEST_F(ConsentTest, AnUnwritableRecordCountsForThisRunOnly)
{
    // A folder where the record should be: the write fails, even for root.
    QDir().mkpath(folder + QStringLiteral("/consent.json"));
    // The list outlives a test, so it is emptied before exactly one line is expected.
    traces.clear();
    platform::setTraceSink(&collect);
    ConsentManager manager(folder);
    manager.recordConsent();
    platform::setTraceSink(nullptr);
    ASSERT_EQ(traces.size(), 1);
    EXPECT_TRUE(traces.first().contains(QStringLiteral("Failed to write consent file: ")));
    EXPECT_TRUE(manager.hasUserConsented());
    // The first manager holds the acceptance only in memory; a second one finds no readable record
    // and asks.
    EXPECT_TRUE(ConsentManager(folder).isConsentRequired()) << "asked again at the next start";
}

TEST_F(ConsentTest, RevokingForgetsTheRecordAndDeletesTheFile)
{
    ConsentManager manager(folder);
    manager.revokeConsent(); // no file: only forgets
    manager.recordConsent();
    manager.revokeConsent();
    EXPECT_TRUE(manager.isConsentRequired());
    EXPECT_FALSE(manager.getConsentRecord().has_value());
    EXPECT_FALSE(QFileInfo::exists(manager.consentPath()));
}

TEST_F(ConsentTest, TheVersionIsUnknownWithoutMetadata)
{
    Constants::APPLICATION_META.clear();
    EXPECT_EQ(ConsentManager::getAppVersion(), QStringLiteral("unknown"));
}

} // namespace

// A consent record is a few hundred bytes: a larger file is no record. It is kept aside,
// not read whole, and the user is asked again.
TEST_F(ConsentTest, AFileLargerThanARecordIsKeptAsideUnread)
{
    // This record would be accepted if it were read, so a manager that still asks has decided by
    // size alone.
    const QByteArray accepted = "{\"accepted\": true, \"policyVersion\": \"1.0\"}";
    const QString path = folder + QStringLiteral("/consent.json");
    const struct {
        const char* why;
        std::function<void()> make;
    } cases[] = {
        {"a valid record padded past the bound",
         [&] { testing_support::makePaddedFile(path, accepted, ConsentManager::MAX_FILE_BYTES + 1); }},
        {"a sparse file of 2 GiB", [&] { testing_support::makeSparseFile(path, qint64(2) << 30); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Files set aside by the row before would break the count of one below.
        for (const QString& aside : QDir(folder).entryList({QStringLiteral("consent.json.unreadable-*")}))
            QFile::remove(folder + QLatin1Char('/') + aside);
        c.make();
        // Taken before the manager runs, since afterwards the file no longer has this name.
        const qint64 size = QFileInfo(path).size();
        EXPECT_TRUE(ConsentManager(folder).isConsentRequired());
        EXPECT_FALSE(QFileInfo::exists(path));
        const QStringList aside = QDir(folder).entryList({QStringLiteral("consent.json.unreadable-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(QFileInfo(folder + QLatin1Char('/') + aside[0]).size(), size) << "kept whole";
    }
    // The bound is inclusive: MAX_FILE_BYTES is read, one byte more is set aside.
    testing_support::makePaddedFile(path, accepted, ConsentManager::MAX_FILE_BYTES);
    EXPECT_FALSE(ConsentManager(folder).isConsentRequired()) << "a file of just the bound is read";
}
