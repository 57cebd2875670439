// The cleaning-reminder store and its file.
#include "AlertStoreFixture.h"

#include "AppStores.h"
#include "platform/DateText.h"
#include "platform/Storage.h"
#include "scripts/vos/AlertItem.h"

using namespace tesmora;
using alert_test::AlertStoreFixture;
using alert_test::FrozenFolder;

namespace {

const QDateTime NOW(QDate(2025, 6, 1), QTime(12, 0, 0));
const QByteArray PAST = "2025-01-01 00:00:00";
const QByteArray FUTURE = "2030-01-01 00:00:00";

QByteArray record(const QByteArray& id, const QByteArray& date)
{
    return "  {\n    \"id\": \"" + id + "\",\n    \"date\": \"" + date + "\"\n  }";
}

QByteArray file(const QList<QByteArray>& records)
{
    return records.isEmpty() ? QByteArray("[]") : "[\n" + records.join(",\n") + "\n]";
}

struct AlertManagerTest : AlertStoreFixture {
    QStringList dueIds() const
    {
        QStringList ids;
        const auto due = store.getAlertsToShowAt(NOW);
        for (const auto& item : *due)
            ids << item->id();
        return ids;
    }
};

} // namespace

TEST_F(AlertManagerTest, AMissingFileIsCreatedHoldingExactlyAnEmptyList)
{
    ASSERT_FALSE(QFileInfo::exists(folder + "/#data"));
    EXPECT_TRUE(store.loadAlerts().empty());
    EXPECT_EQ(fileBytes(), "[]");
    EXPECT_TRUE(alert_test::traces().isEmpty()) << "no message";
    EXPECT_EQ(store.storagePath(), filePath());
}

TEST_F(AlertManagerTest, RecordsAreWrittenInTheFilesLayoutAndKeepTheirOwnMembers)
{
    writeFile("[{\"date\":\"" + PAST + "\",\"id\":\"A\",\"note\":\"x\\\"y\"}]");
    store.loadAlerts();
    store.saveAlert(QString::fromLatin1(FUTURE), "B");
    const QByteArray expected = "[\n"
                                "  {\n"
                                "    \"date\": \"" + PAST + "\",\n"
                                "    \"id\": \"A\",\n"
                                "    \"note\": \"x\\\"y\"\n"
                                "  },\n" +
                                record("B", FUTURE) + "\n]";
    EXPECT_EQ(fileBytes(), expected) << "a record read keeps its members and their order; a new one is id, date";
    EXPECT_FALSE(fileBytes().endsWith('\n'));
}

TEST_F(AlertManagerTest, SavingOneIdTwiceReplacesItInPlace)
{
    store.loadAlerts();
    store.saveAlert(QString::fromLatin1(PAST), "A");
    store.saveAlert(QString::fromLatin1(PAST), "B");
    store.saveAlert(QString::fromLatin1(FUTURE), "A");
    EXPECT_EQ(fileBytes(), file({record("A", FUTURE), record("B", PAST)}));
}

TEST_F(AlertManagerTest, IdsMatchExactlyInTheStoreButIgnoreCaseWhenResolved)
{
    auto entry = addEntry("abc-1");
    store.loadAlerts();
    store.saveAlert(QString::fromLatin1(PAST), "abc-1");
    store.saveAlert(QString::fromLatin1(PAST), "ABC-1");
    EXPECT_EQ(store.getAllAlerts().size(), 2u) << "another record";
    const auto due = store.getAlertsToShowAt(NOW);
    ASSERT_EQ(due->length(), 2);
    EXPECT_EQ(due->get(0)->kestoItem(), entry);
    EXPECT_EQ(due->get(1)->kestoItem(), entry) << "resolved ignoring case";

    store.deleteAlerts({"ABC-1"});
    EXPECT_EQ(fileBytes(), file({record("abc-1", PAST)})) << "deleting matches exactly too";
}

TEST_F(AlertManagerTest, ResolvingTakesTheFirstMatchingEntryInCollectionOrder)
{
    auto older = addEntry("dup");
    auto newer = addEntry("DUP"); // added last: the top of the collection
    store.loadAlerts();
    store.saveAlert(QString::fromLatin1(PAST), "Dup");
    store.saveAlert(QString::fromLatin1(PAST), "other");
    const auto due = store.getAlertsToShowAt(NOW);
    ASSERT_EQ(due->length(), 2);
    EXPECT_EQ(due->get(0)->kestoItem(), collection.getKestoItemsAgainstID("Dup"));
    EXPECT_EQ(due->get(0)->kestoItem(), newer);
    EXPECT_EQ(due->get(1)->kestoItem(), nullptr);
}

TEST_F(AlertManagerTest, DeletingRemovesWhatIsThereAndAlwaysWrites)
{
    store.loadAlerts();
    store.saveAlerts({{{"id", "A"}, {"date", PAST.toStdString()}}, {{"id", "B"}, {"date", PAST.toStdString()}}});
    store.deleteAlerts({"B", "B", "unknown"});
    EXPECT_EQ(fileBytes(), file({record("A", PAST)}));

    // Each call writes even when it changes nothing: the file is brought back to the list.
    struct Call {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Call> calls = {
        {"delete of an unknown id", [&] { store.deleteAlerts({"unknown"}); }},
        {"empty delete", [&] { store.deleteAlerts({}); }},
        {"empty save", [&] { store.saveAlerts({}); }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        writeFile("[]");
        call.run();
        EXPECT_EQ(fileBytes(), file({record("A", PAST)}));
    }
}

TEST_F(AlertManagerTest, DueMeansNotLaterThanNowToTheSecond)
{
    store.loadAlerts();
    store.saveAlert(platform::formatDateText(NOW), "now");
    store.saveAlert(platform::formatDateText(NOW.addSecs(1)), "later");
    store.saveAlert("2025-06-01", "that morning");
    store.saveAlert("12:00:00", "a time of day long ago");
    EXPECT_EQ(store.getAlertCountAt(NOW), 3);
    EXPECT_EQ(dueIds(), QStringList({"now", "that morning", "a time of day long ago"}));
    EXPECT_EQ(store.getAlertCountAt(NOW.addSecs(1)), 4);
}

TEST_F(AlertManagerTest, AReminderWhoseEntryIsGoneIsCountedAndResolvesToNull)
{
    addEntry("present");
    store.loadAlerts();
    store.saveAlert(QString::fromLatin1(PAST), "present");
    store.saveAlert(QString::fromLatin1(PAST), "gone");
    EXPECT_EQ(store.getAlertCountAt(NOW), 2);
    const auto due = store.getAlertsToShowAt(NOW);
    ASSERT_EQ(due->length(), 2);
    EXPECT_NE(due->get(0)->kestoItem(), nullptr);
    EXPECT_EQ(due->get(1)->kestoItem(), nullptr);
    EXPECT_EQ(due->get(1)->date(), QString::fromLatin1(PAST));
    EXPECT_FALSE(due->get(1)->isSelected());
    EXPECT_NE(store.getAlertsToShowAt(NOW)->get(0), due->get(0)) << "new items every call";
}

TEST_F(AlertManagerTest, AnUnreadableFileIsKeptAsideAndTheNextChangeWritesANewOne)
{
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"random bytes", QByteArray("\x89\x01\xfe\x00garbage", 11)},
        {"an object", "{}"},
        {"a truncated array", "["},
        {"a string", "\"alerts\""},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        for (const QString& aside : keptAside())
            QFile::remove(folder + "/#data/" + aside);
        alert_test::traces().clear();
        store.saveAlert(QString::fromLatin1(PAST), "before"); // the list held before the load
        writeFile(bytes);
        EXPECT_TRUE(store.loadAlerts().empty());
        EXPECT_TRUE(traced("Error loading alerts: "));
        const QStringList aside = keptAside();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(platform::readFile(folder + "/#data/" + aside[0]), bytes) << "kept whole";
        EXPECT_FALSE(QFileInfo::exists(filePath()));

        store.saveAlert(QString::fromLatin1(PAST), "A");
        EXPECT_EQ(fileBytes(), file({record("A", PAST)}));
    }
}

TEST_F(AlertManagerTest, UnusableRecordsAreKeptAsReadAndNeverDue)
{
    const QByteArray unusable = "[\n"
                                "  {\n    \"date\": \"" + PAST + "\"\n  },\n"
                                "  {\n    \"id\": \"empty\",\n    \"date\": \"\"\n  },\n"
                                "  {\n    \"id\": \"month 13\",\n    \"date\": \"2025-13-01 00:00:00\"\n  },\n"
                                "  {\n    \"id\": \"seven\",\n    \"date\": \"2025-01\"\n  },\n"
                                "  {\n    \"id\": 5,\n    \"date\": \"" + PAST + "\"\n  },\n"
                                "  {\n    \"id\": \"no date\"\n  },\n"
                                "  5";
    writeFile(unusable + "\n]");
    EXPECT_EQ(store.loadAlerts().size(), 7u);
    EXPECT_EQ(store.getAlertCountAt(NOW.addYears(100)), 0);
    EXPECT_EQ(store.getAlertsToShowAt(NOW.addYears(100))->length(), 0);

    store.saveAlert(QString::fromLatin1(PAST), "A");
    EXPECT_EQ(fileBytes(), unusable + ",\n" + record("A", PAST) + "\n]") << "written back as read";
    EXPECT_TRUE(keptAside().isEmpty());
}

TEST_F(AlertManagerTest, AFailedWriteKeepsTheChangeInMemory)
{
    // The file's folder is a plain file: nothing can be written below it.
    writeFile("[]");
    QFile::remove(filePath());
    QDir(folder).rmdir("#data");
    QFile blocker(folder + "/#data");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    store.saveAlert(QString::fromLatin1(PAST), "A");
    EXPECT_TRUE(traced("Error writing alerts to file: "));
    ASSERT_EQ(store.getAllAlerts().size(), 1u);
    EXPECT_EQ(store.getAlertCountAt(NOW), 1);

    // Once the folder is back, the next write brings the file up to date.
    QFile::remove(folder + "/#data");
    store.saveAlert(QString::fromLatin1(PAST), "B");
    EXPECT_EQ(fileBytes(), file({record("A", PAST), record("B", PAST)}));
}

TEST_F(AlertManagerTest, AWriteThatFailsOverTheFileLeavesItWhole)
{
    const QByteArray before = file({record("A", PAST)});
    writeFile(before);
    store.loadAlerts();
    FrozenFolder frozen(folder + "/#data");
    if (!frozen.frozen())
        GTEST_SKIP() << "this file system cannot make a folder refuse changes";
    store.saveAlert(QString::fromLatin1(PAST), "B");
    EXPECT_TRUE(traced("Error writing alerts to file: "));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(store.getAllAlerts().size(), 2u);
}

TEST_F(AlertManagerTest, AnUnreadableFileThatCannotBeMovedIsNeverOverwritten)
{
    writeFile("not json");
    {
        FrozenFolder frozen(folder + "/#data");
        if (!frozen.frozen())
            GTEST_SKIP() << "this file system cannot make a folder refuse changes";
        EXPECT_TRUE(store.loadAlerts().empty());
    }
    EXPECT_FALSE(store.writeBlocked().isEmpty());
    store.saveAlert(QString::fromLatin1(PAST), "A");
    EXPECT_EQ(fileBytes(), "not json") << "left as it was";
    EXPECT_EQ(store.getAllAlerts().size(), 1u) << "the change stays in memory";
    EXPECT_TRUE(traced("Error writing alerts to file: "));

    // A later load that can keep the file aside lets writes through again.
    store.loadAlerts();
    EXPECT_TRUE(store.writeBlocked().isEmpty());
    EXPECT_EQ(keptAside().size(), 1);
    store.saveAlert(QString::fromLatin1(PAST), "A");
    EXPECT_EQ(fileBytes(), file({record("A", PAST)}));
}

TEST_F(AlertManagerTest, TheFirstStoreIsTheInstance)
{
    // The instance is the program's own, over the program's storage folder, never a
    // store a test made.
    AppStores program;
    AlertManager* first = AlertManager::getInstance();
    ASSERT_NE(first, nullptr);
    QString programs = platform::storageDirectory();
    if (!programs.endsWith(QLatin1Char('/')))
        programs += QLatin1Char('/');
    EXPECT_TRUE(first == &store || first->storagePath() == programs + AlertManager::ALERTS_PATH)
        << first->storagePath().toStdString();
    {
        AlertManager another(&collection, folder);
        EXPECT_EQ(AlertManager::getInstance(), first) << "a second construction leaves the first recorded";
    }
    EXPECT_EQ(AlertManager::getInstance(), first) << "the second's end leaves the first recorded";
}
