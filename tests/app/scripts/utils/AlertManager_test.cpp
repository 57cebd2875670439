// The cleaning-reminder store and its file.
#include "AlertStoreFixture.h"

#include "AppStores.h"
#include "kit/events/Event.h"
#include "kit/layout/LayoutGroup.h"
#include "platform/DateText.h"
#include "platform/Storage.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/events/NotificationEvent.h"
#include "views/core/notification/NotificationItemView.h"
#include "scripts/utils/NotificationManager.h"
#include "scripts/vos/AlertItem.h"

#include "support/ServiceViews.h"

#include <functional>

using namespace tesmora;
using alert_test::AlertStoreFixture;
using alert_test::FrozenFolder;

namespace {

// The tests pass this moment to the store instead of letting it read the clock, so PAST stays due
// and FUTURE stays not due whatever day they run.
const QDateTime NOW(QDate(2025, 6, 1), QTime(12, 0, 0));
const QByteArray PAST = "2025-01-01 00:00:00";
const QByteArray FUTURE = "2030-01-01 00:00:00";

// Builds the text of a record the store creates itself: id first, then date, indented by two and
// four spaces. Nothing is escaped, so both arguments must be text that JSON can hold as it is.
QByteArray record(const QByteArray& id, const QByteArray& date)
{
    return "  {\n    \"id\": \"" + id + "\",\n    \"date\": \"" + date + "\"\n  }";
}

// Joins records the way the store writes them, with no line break at the end. An empty list is
// "[]" on one line, not brackets on separate lines, so it needs its own case.
QByteArray file(const QList<QByteArray>& records)
{
    return records.isEmpty() ? QByteArray("[]") : "[\n" + records.join(",\n") + "\n]";
}

// Adds to the fixture a record of what the store announces through the global dispatcher. The
// handler captures this and appends to told, which is declared before listeners and is therefore
// destroyed after it.
struct AlertManagerTest : AlertStoreFixture {
    AlertManagerTest()
    {
        listeners.add(GlobalEventDispatcher::getInstance(), AlertManager::ALERTS_UNREADABLE, [this](kit::Event& e) {
            const auto* text = e.as<kit::TextEvent>();
            // An event of another type is recorded under a marker instead of being skipped, so it
            // still counts in the size of told and fails the comparison with the expected
            // sentence.
            told << (text ? text->text() : QStringLiteral("<no text>"));
        });
    }
    QStringList dueIds() const
    {
        QStringList ids;
        const auto due = store.getAlertsToShowAt(NOW);
        for (const auto& item : *due)
            ids << item->id();
        return ids;
    }
    // The sentence a load tells when it kept the file aside as name.
    QString keptAsideSentence(const QString& name, bool tooLarge = false) const
    {
        // All three values go into a single arg call, which replaces the markers in one pass. With
        // chained calls, a percent sign and digit in the folder's path could be taken for a
        // marker.
        return QStringLiteral("%1 It was kept as %2 in %3. Your cleaning reminders start empty.")
            .arg(tooLarge ? QStringLiteral("Your reminders file is too large for Tesmora to read.")
                          : QStringLiteral("Your reminders file could not be read."),
                 name, folder + QStringLiteral("/#data"));
    }

    QStringList told; // what ALERTS_UNREADABLE said
    kit::ScopedListeners listeners;
};

// A notification area of its own, so that a test reads the toasts the store shows.
struct ToastArea {
    // The notification manager is global, so toasts reach this area only while the object lives. A
    // test has to create it before the action whose toasts it wants to read.
    ToastArea()
    {
        testing_support::giveToastsTheirView();
        NotificationManager::getInstance()->set_rootContainer(&area);
    }
    // This body runs before the member area is destroyed, so the manager is not left pointing at a
    // dead container for the tests that follow.
    ~ToastArea() { NotificationManager::getInstance()->set_rootContainer(nullptr); }
    // Returns the toasts in child order and skips children of other kinds. Nothing is cleared
    // between calls, so the list grows over the life of the area. Reading it also fails the test
    // if a toast is not an error.
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < area.numChildren(); ++i)
            if (const auto* toast = dynamic_cast<NotificationItemView*>(area.getChildAt(i))) {
                // An error toast says its value as it is.
                EXPECT_EQ(toast->notification().notificationType(), NotificationType::ERROR);
                out << toast->notification().notificationValue();
            }
        return out;
    }
    kit::LayoutGroup area;
};

} // namespace

TEST_F(AlertManagerTest, AMissingFileIsCreatedHoldingExactlyAnEmptyList)
{
    // The folder itself is absent at this point, so the load has to make the folder as well as the
    // file.
    ASSERT_FALSE(QFileInfo::exists(folder + "/#data"));
    EXPECT_TRUE(store.loadAlerts().empty());
    EXPECT_EQ(fileBytes(), "[]");
    EXPECT_TRUE(alert_test::traces().isEmpty()) << "no message";
    EXPECT_EQ(store.storagePath(), filePath());
}

TEST_F(AlertManagerTest, RecordsAreWrittenInTheFilesLayoutAndKeepTheirOwnMembers)
{
    // The input is a single line with date before id and an extra member holding an escaped quote.
    // Saving B rewrites the whole file, so record A shows that the layout changes while member
    // order, unknown members and escapes do not.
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
    // The order is what matters here: removing A and appending it again would also leave two
    // records, but as B, A.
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

    // If deletion ignored case, both records would go and the file would be "[]".
    store.deleteAlerts({"ABC-1"});
    EXPECT_EQ(fileBytes(), file({record("abc-1", PAST)})) << "deleting matches exactly too";
}

TEST_F(AlertManagerTest, ResolvingTakesTheFirstMatchingEntryInCollectionOrder)
{
    // Neither entry is spelled "Dup", so an exact match cannot decide between them and only the
    // position in the collection does. The reminder "other" has no entry at all and must still
    // yield an item, with a null entry.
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
    // The second "B" finds nothing left to remove and the unknown id never matched; neither may
    // disturb the deletion of the first "B" or touch record A.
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
        // The file is emptied behind the store's back while its list still holds A. Only a real
        // write from memory can bring A back, so a call that skipped writing for lack of changes
        // would leave "[]".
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
    // Equality counts as due, so "now" is in. A date without a time is taken as the start of that
    // day, before 12:00, and the bare time of day is due as well, which makes three. "later" lies
    // one second ahead and joins when the clock moves by that second.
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
    // The items of the first call are still held by due, so a new item cannot happen to get the
    // same address. Separate items also mean that selecting one in a list does not mark it in the
    // next list.
    EXPECT_NE(store.getAlertsToShowAt(NOW)->get(0), due->get(0)) << "new items every call";
}

TEST_F(AlertManagerTest, AnUnreadableFileIsKeptAsideAndTheNextChangeWritesANewOne)
{
    // The first content has a zero byte inside, so its length of 11 is given explicitly (4 bytes
    // and "garbage"); without it the text would end at the zero. The object and the string are
    // valid JSON, which shows that the root must be an array.
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"random bytes", QByteArray("\x89\x01\xfe\x00garbage", 11)},
        {"an object", "{}"},
        {"a truncated array", "["},
        {"a string", "\"alerts\""},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        // Copies kept in earlier rounds are removed so that the count of one below speaks for this
        // round alone.
        for (const QString& aside : keptAside())
            QFile::remove(folder + "/#data/" + aside);
        alert_test::traces().clear();
        // With a reminder already in memory, an empty result proves that the failed load dropped
        // the old list. The file written at the end of the round must likewise hold only A.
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
    // Seven records, each unusable for its own reason: no id, an empty date, month 13, a date
    // without a day, a numeric id, no date, and a number in place of an object. Two of them carry
    // a valid past date, so a good date alone does not make a reminder due.
    writeFile(unusable + "\n]");
    EXPECT_EQ(store.loadAlerts().size(), 7u);
    // A hundred years on, even a date misread as some later day would have passed, so a count of 0
    // means the records are left out and not merely waiting.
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
    // The file has to go first because rmdir removes only an empty folder. A plain file then takes
    // the folder's name, which makes creating the folder fail as well.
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
    // A write puts out the whole list rather than the latest change, so A, whose own write failed,
    // reaches the file together with B.
    store.saveAlert(QString::fromLatin1(PAST), "B");
    EXPECT_EQ(fileBytes(), file({record("A", PAST), record("B", PAST)}));
}

TEST_F(AlertManagerTest, AWriteThatFailsOverTheFileLeavesItWhole)
{
    const QByteArray before = file({record("A", PAST)});
    writeFile(before);
    store.loadAlerts();
    // The folder stays frozen until the end of the test, so the checks below read the file while
    // writes are still refused. The test is skipped where freezing has no effect, since the save
    // would then succeed.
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
        // The freeze covers only the load and ends with this block. When the save below comes, the
        // folder accepts changes again, so what protects the file is the store's own block and not
        // the file system.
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
    // The second load emptied the list along with moving the file, so the earlier A is gone from
    // memory and has to be saved again.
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
    // The paths are compared as plain text, so the separator is added only if the folder does not
    // already end with one; a doubled slash would count as a difference.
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

TEST_F(AlertManagerTest, AFileThatCannotBeReadIsToldNamingTheKeptCopy)
{
    const QByteArray valid = file({record("A", PAST)});
    // The padded file holds valid records and exceeds the bound by a single byte, so its size is
    // the only possible reason to refuse it. The sparse file has 2147483648 bytes, one more than a
    // signed 32-bit integer can hold, hence the 64-bit operand in the shift.
    const struct {
        const char* what;
        std::function<void()> make;
        bool tooLarge; // told as such, not as damaged
    } cases[] = {
        {"not JSON", [&] { writeFile("not json"); }, false},
        {"valid, but larger than the bound",
         [&] { testing_support::makePaddedFile(filePath(), valid, AlertManager::MAX_FILE_BYTES + 1); }, true},
        {"a sparse file of 2 GiB", [&] { testing_support::makeSparseFile(filePath(), qint64(2) << 30); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& aside : keptAside())
            QFile::remove(folder + "/#data/" + aside);
        told.clear();
        c.make();
        // The size is taken before the load, because the load moves the file away from this path.
        // Comparing sizes also avoids reading 2 GiB back to see that the copy is whole.
        const qint64 size = QFileInfo(filePath()).size();
        EXPECT_TRUE(store.loadAlerts().empty());
        const QStringList aside = keptAside();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(QFileInfo(folder + "/#data/" + aside[0]).size(), size) << "kept whole";
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0], keptAsideSentence(aside[0], c.tooLarge));
    }

    told.clear();
    // The bound is inclusive: this size is read, while one byte more was refused above.
    testing_support::makePaddedFile(filePath(), valid, AlertManager::MAX_FILE_BYTES);
    EXPECT_EQ(store.loadAlerts().size(), 1u) << "a file of just the bound is read";
    writeFile("[]");
    store.loadAlerts();
    EXPECT_TRUE(told.isEmpty()) << "a good file says nothing";
}

// What the store writes at its bound is read back: a reminder for every entry of the largest
// collection fits, a file of just the bound is written and read whole, and a change that
// would take it past is told and written nowhere, the file keeping what it held.
TEST_F(AlertManagerTest, WritesNothingItWouldNotReadBack)
{
    store.loadAlerts();
    store.saveAlert(QString::fromLatin1(FUTURE), QStringLiteral("0123ABCD-0123-4567-89AB-0123456789AB"));
    // The 4 bytes taken off are the frame around a single record, "[\n" before it and "\n]" after
    // it, which leaves the size of the record itself.
    EXPECT_LE(fileBytes().size() - 4, AlertManager::RECORD_BYTES) << "a record of an identifier the program made";

    // One record whose identifier makes the file exactly as large as the bound.
    const qint64 frame = file({record("", FUTURE)}).size();
    const QString id(qsizetype(AlertManager::MAX_FILE_BYTES - frame), QLatin1Char('i'));
    // The first reminder has to be gone before the long one is saved, or the two together would
    // exceed the bound and the save would be refused.
    store.deleteAlerts({QStringLiteral("0123ABCD-0123-4567-89AB-0123456789AB")});
    store.saveAlert(QString::fromLatin1(FUTURE), id);
    ASSERT_EQ(QFileInfo(filePath()).size(), AlertManager::MAX_FILE_BYTES);
    {
        AlertManager next(&collection, folder); // the next start
        ASSERT_EQ(next.loadAlerts().size(), 1u);
        EXPECT_TRUE(next.reminderDateOf(id) == QString::fromLatin1(FUTURE)) << "read back whole";
    }
    EXPECT_TRUE(keptAside().isEmpty());

    ToastArea toasts;
    // The file is already at the bound, so even the shortest further record would take it past.
    store.saveAlert(QString::fromLatin1(FUTURE), QStringLiteral("one more"));
    EXPECT_EQ(toasts.texts(),
              QStringList{AlertManager::SAVE_FAILED_MESSAGE.arg("there are more reminders than Tesmora can keep")});
    EXPECT_EQ(QFileInfo(filePath()).size(), AlertManager::MAX_FILE_BYTES) << "the file keeps what it held";
    EXPECT_EQ(store.getAllAlerts().size(), 2u) << "the change stays in memory";
}

TEST_F(AlertManagerTest, AFileThatCanNeitherBeReadNorMovedIsToldAsStayingAndNoWriteIsSilent)
{
    writeFile("not json");
    // The toast area outlives the freeze on purpose. The load fails to move the file while the
    // folder is frozen, but the save happens after the thaw, so the toast must name the unreadable
    // file as the cause and not the folder.
    ToastArea toasts;
    {
        FrozenFolder frozen(folder + "/#data");
        if (!frozen.frozen())
            GTEST_SKIP() << "this file system cannot make a folder refuse changes";
        store.loadAlerts();
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], QStringLiteral("Your reminders file could not be read. It stays as alerts.json in %1, and "
                                      "nothing will be saved over it. Your cleaning reminders start empty.")
                           .arg(folder + "/#data"));
    store.saveAlert(QString::fromLatin1(PAST), "A");
    EXPECT_EQ(toasts.texts(), QStringList{AlertManager::SAVE_FAILED_MESSAGE.arg(
                                  "the reminders file that could not be read is still in its place, and saving "
                                  "would overwrite it")});
}

TEST_F(AlertManagerTest, AFailedWriteIsToldInAnErrorToast)
{
    writeFile(file({record("A", PAST)}));
    store.loadAlerts();
    ToastArea toasts;
    FrozenFolder frozen(folder + "/#data");
    if (!frozen.frozen())
        GTEST_SKIP() << "this file system cannot make a folder refuse changes";
    store.saveAlert(QString::fromLatin1(PAST), "B");
    EXPECT_EQ(toasts.texts(), QStringList{AlertManager::SAVE_FAILED_MESSAGE.arg(
                                  "the storage folder may not be written to")});
    // The deletion fails for the same reason as the save before it. Toasts accumulate in the area,
    // so a total of two means that a repeated failure is not swallowed.
    store.deleteAlerts({"A"});
    EXPECT_EQ(toasts.texts().size(), 2) << "every failed write is told";
}

// A change the file could not take is written when the store ends, as the program exits,
// once the cause is gone; a store whose list the file holds leaves the file alone then.
TEST_F(AlertManagerTest, AChangeNotYetWrittenIsWrittenWhenTheStoreEnds)
{
    writeFile(file({record("A", PAST)}));
    {
        // The store has a block of its own so that its destructor runs before the file is checked
        // again. The freeze sits in a block inside that one and ends earlier, which is what lets
        // the final write succeed.
        AlertManager ending(&collection, folder);
        ending.loadAlerts();
        {
            ToastArea toasts;
            FrozenFolder frozen(folder + "/#data");
            if (!frozen.frozen())
                GTEST_SKIP() << "this file system cannot make a folder refuse changes";
            ending.saveAlert(QString::fromLatin1(FUTURE), "B");
            EXPECT_EQ(toasts.texts().size(), 1);
        }
        EXPECT_EQ(fileBytes(), file({record("A", PAST)})) << "not written yet";
    }
    EXPECT_EQ(fileBytes(), file({record("A", PAST), record("B", FUTURE)}));

    // "[ ]" is a valid empty list in a spelling the store does not use, as it writes "[]". A
    // needless write at the end would therefore show, although the list is the same.
    writeFile("[ ]");
    {
        AlertManager unchanged(&collection, folder);
        unchanged.loadAlerts();
    }
    EXPECT_EQ(fileBytes(), "[ ]") << "nothing to write";
}

// A restore replaces the file while the form may still set reminders: what was changed
// meanwhile is made again on the restored list once it is loaded, and written.
TEST_F(AlertManagerTest, ChangesMadeDuringARestoreAreKeptOverTheRestoredList)
{
    writeFile(file({record("A", PAST), record("C", PAST)}));
    store.loadAlerts();
    // The hold has to start before the file is replaced. Otherwise a save in between would write
    // the old list over the restored one.
    store.holdSaves();
    const QByteArray restored = file({record("R1", PAST), record("R2", PAST), record("C", PAST)});
    writeFile(restored);
    store.saveAlert(QString::fromLatin1(FUTURE), "B");
    store.saveAlert(QString::fromLatin1(FUTURE), "C");
    // R2 exists only in the restored file and not in the list the store holds now. The deletion
    // must therefore be remembered and made again after the load, not just applied to the list in
    // memory.
    store.deleteAlerts({"R2"});
    EXPECT_EQ(fileBytes(), restored) << "nothing written over the restored file while held";

    store.loadAlerts();
    EXPECT_FALSE(store.savesHeld());
    // Starting from R1, R2, C, the replay changes C where it stands, removes R2 and appends B,
    // which was not in the restored list. This one load also lifts the hold and writes the result.
    EXPECT_EQ(fileBytes(), file({record("R1", PAST), record("C", FUTURE), record("B", FUTURE)}));
    // Only R1 still has a past date. C was PAST in the restored file, so a count of two would mean
    // that its change had been lost.
    EXPECT_EQ(store.getAlertCountAt(NOW), 1);

    store.loadAlerts();
    EXPECT_EQ(fileBytes(), file({record("R1", PAST), record("C", FUTURE), record("B", FUTURE)}))
        << "made again once, not at every load";
}
