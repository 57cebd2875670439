/*
 * Holds the cleaning reminders as a JSON array in memory and mirrors them to one file. A save or
 * delete changes the array first and then rewrites the whole file through write, which gives back
 * a reason when it fails. A load replaces the array; a file it cannot use leads to an empty list
 * and to moving that file aside, or to blocking writes while it stays in place. Changes made
 * during a hold are applied at once and also queued, and the next load replays them. The due
 * queries share dueAt, which caches parsed dates.
 */
#include "scripts/utils/AlertManager.h"

#include "kit/events/Event.h"
#include "platform/DateText.h"
#include "platform/FileIO.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/events/NotificationEvent.h"
#include "scripts/utils/NotificationManager.h"
#include "scripts/vos/AlertItem.h"
#include "scripts/vos/TesmoraItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <optional>
#include <stdexcept>
#include <utility>

namespace tesmora {

namespace {

// Not owned: the pointer is set through setInstance and cleared by the destructor of the store it
// points to.
AlertManager* theAlertManager = nullptr;

// The record's "id" when it is text.
const std::string* idText(const platform::JsonValue& record)
{
    // The pointer returned below leads into the record itself, so it is good only until that
    // record is changed, moved or removed.
    if (!record.is_object())
        return nullptr;
    const auto found = record.find("id");
    return found != record.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

std::optional<std::string> idOf(const platform::JsonValue& record)
{
    const std::string* id = idText(record);
    return id ? std::optional<std::string>(*id) : std::nullopt;
}

// A hash of the text as a case-insensitive comparison sees it, without a folded copy.
size_t foldedHash(QStringView text)
{
    // Each UTF-16 unit is folded before it is mixed in, so "Ab1" and "aB1" hash alike. Different
    // ids may share a hash too, so a match here still has to be confirmed by comparing the texts.
    size_t hash = 1469598103934665603ull;
    for (const QChar c : text) {
        hash ^= c.toCaseFolded().unicode();
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

// When the record falls due; none for a record that cannot be read as a reminder.
// Parsed date texts are remembered: the due rule runs over every record on every call.
std::optional<qint64> AlertManager::dueAt(const platform::JsonValue& record) const
{
    if (!idText(record))
        return std::nullopt;
    const auto date = record.find("date");
    if (date == record.end() || !date->is_string())
        return std::nullopt;
    const std::string& text = date->get_ref<const std::string&>();
    // A text that failed to parse is remembered as well, with an empty value, so a bad date costs
    // one parse and not one per query. The key is the text itself, so replacing a record's date
    // needs no invalidation.
    const auto known = _parsedDates.find(text);
    if (known != _parsedDates.end())
        return known->second;
    std::optional<qint64> due;
    try {
        const QDateTime moment = platform::parseDateText(QString::fromStdString(text));
        if (moment.isValid())
            due = moment.toMSecsSinceEpoch();
    } catch (const platform::DateTextError&) {
    }
    _parsedDates.emplace(text, due);
    return due;
}

AlertManager* AlertManager::getInstance()
{
    if (!theAlertManager)
        throw std::logic_error("AlertManager::getInstance: no application root has made the program's stores");
    return theAlertManager;
}

void AlertManager::setInstance(AlertManager* store)
{
    theAlertManager = store;
}

// Nothing is read here. The list is an empty array until loadAlerts runs, and since a save writes
// the whole list, a save before the first load would replace the file with that save alone.
AlertManager::AlertManager(DataManager* dataManager, const QString& storageFolder)
    : _dataManager(dataManager ? dataManager : DataManager::getInstance())
{
    QString folder = storageFolder.isEmpty() ? platform::storageDirectory() : storageFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    _storagePath = QDir::toNativeSeparators(folder + ALERTS_PATH);
}

AlertManager::~AlertManager()
{
    // Another store may be the registered one, so only its own registration is withdrawn.
    if (theAlertManager == this)
        theAlertManager = nullptr;
    // The program's exit: a reminder the file could not take before is not lost with it.
    if (_unwritten && !_savesHeld && _writeBlocked.isEmpty())
        write();
}

const platform::JsonValue& AlertManager::loadAlerts()
{
    // The hold has to end before anything below writes, because write returns early while it is
    // set. The queued changes are left alone here: replayHeldChanges needs them after the new list
    // is in place.
    _savesHeld = false;
    _unwritten = false; // the file is the truth again
    _writeBlocked.clear();
    _unreadableUntold.reset();
    _parsedDates.clear();
    if (!QFileInfo::exists(_storagePath)) {
        const QString folder = QFileInfo(_storagePath).path();
        if (!folder.isEmpty() && !QFileInfo::exists(folder))
            QDir().mkpath(folder);
        _alerts = platform::JsonValue::array();
        // Replayed before the write, so the new file already contains the held changes. The result
        // is ignored because the file has to be created either way.
        replayHeldChanges();
        writeToFile();
        return _alerts;
    }
    try {
        platform::JsonValue read = platform::parseJson(platform::readBoundedFile(_storagePath, MAX_FILE_BYTES));
        // Valid JSON of another shape, such as an object, must not reach _alerts: the other
        // methods append to it and walk it as an array.
        if (!read.is_array())
            throw platform::JsonError(std::string("The alerts are not a JSON array but ") + read.type_name());
        _alerts = std::move(read);
    } catch (const platform::FileTooLarge& e) {
        // This handler has to stand before the general one, because the tooLarge flag picks the
        // sentence that keepUnreadableAside shows.
        startEmptyAfterFailure({e.message(), true});
    } catch (const std::exception& e) {
        startEmptyAfterFailure({QString::fromUtf8(e.what()), false});
    }
    // A load without held changes leaves the file as it was; only replayed changes make a rewrite
    // necessary.
    if (replayHeldChanges())
        writeToFile();
    return _alerts;
}

void AlertManager::startEmptyAfterFailure(const Unreadable& unreadable)
{
    platform::trace(QStringLiteral("Error loading alerts: ") + unreadable.error);
    _alerts = platform::JsonValue::array();
    if (_deferKeepingAside) {
        // Left as it is, and nothing written over it, until keepAsideNow.
        _unreadableUntold = unreadable;
        // A non-empty text here is what stops write from touching the file. The text itself goes
        // to the trace, while the user gets the wording chosen in write.
        _writeBlocked = QStringLiteral("the unreadable alerts file is not kept aside yet");
        return;
    }
    keepUnreadableAside(unreadable.tooLarge);
}

void AlertManager::keepAsideNow()
{
    _deferKeepingAside = false;
    if (!_unreadableUntold)
        return;
    // Copied first, because the reset on the next line destroys the value it is read from.
    const bool tooLarge = _unreadableUntold->tooLarge;
    _unreadableUntold.reset();
    // Cleared so that keepUnreadableAside alone decides the outcome: it sets the block again when
    // the move fails, and the test after the call relies on that.
    _writeBlocked.clear();
    keepUnreadableAside(tooLarge);
    // What was changed meanwhile, now that nothing is written over the user's file.
    if (_writeBlocked.isEmpty())
        writeToFile();
}

void AlertManager::keepUnreadableAside(bool tooLarge)
{
    // The next write would replace the user's file: keep it aside first.
    const QString what = tooLarge ? QStringLiteral("Your reminders file is too large for Tesmora to read.")
                                  : QStringLiteral("Your reminders file could not be read.");
    QString sentence;
    try {
        const QFileInfo aside(platform::keepAside(_storagePath, QStringLiteral("unreadable")));
        platform::trace(QStringLiteral("The unreadable alerts file was kept as ") + aside.filePath());
        // All three texts go into a single arg call, so a "%2" inside a folder name is not taken
        // for a placeholder.
        sentence = QStringLiteral("%1 It was kept as %2 in %3. Your cleaning reminders start empty.")
                       .arg(what, aside.fileName(), QDir::toNativeSeparators(aside.absolutePath()));
    } catch (const platform::IoError& e) {
        // The user's file is still at _storagePath, so from here on write must refuse until a load
        // or keepAsideNow clears the block.
        _writeBlocked = e.message();
        platform::trace(QStringLiteral("Alerts will not be written: ") + _writeBlocked);
        const QFileInfo file(_storagePath);
        sentence = QStringLiteral("%1 It stays as %2 in %3, and nothing will be saved over it. Your cleaning "
                                  "reminders start empty.")
                       .arg(what, file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
    }
    // Otherwise the reminders would be gone without a word.
    kit::TextEvent unreadable(ALERTS_UNREADABLE, sentence);
    // Sent after _writeBlocked is settled, so a listener that asks writeBlocked sees the outcome
    // of the move. On a load, the held changes are not replayed yet at this point.
    GlobalEventDispatcher::getInstance()->dispatchEvent(unreadable);
}

void AlertManager::saveAlert(const QString& date, const QString& id)
{
    // The record carries these two fields only, and upsert replaces a stored record whole, so
    // other fields of an earlier record with this id are dropped.
    platform::JsonValue record = platform::JsonValue::object();
    record["id"] = platform::toJsonString(id);
    record["date"] = platform::toJsonString(date);
    saveAlerts({std::move(record)});
}

void AlertManager::saveAlerts(const std::vector<platform::JsonValue>& records)
{
    upsert(records);
    // The change is already in the current list, so queries see it during the hold. The queue is
    // needed because the coming load throws that list away.
    if (_savesHeld)
        _heldChanges.push_back({records, {}});
    writeToFile();
}

void AlertManager::deleteAlerts(const QStringList& ids)
{
    remove(ids);
    if (_savesHeld)
        _heldChanges.push_back({{}, ids});
    // The file is rewritten even when no record had one of the ids.
    writeToFile();
}

std::optional<QString> AlertManager::reminderDateOf(const QString& id) const
{
    const std::string key = platform::toJsonString(id);
    for (const platform::JsonValue& stored : _alerts) {
        const std::string* storedId = idText(stored);
        if (!storedId || *storedId != key)
            continue;
        const auto date = stored.find("date");
        return date != stored.end() && date->is_string() ? platform::toQString(*date) : QString();
    }
    return std::nullopt;
}

// Works through the given records in order, each seeing the effect of the one before. With A and B
// stored, giving B, C and C again leaves A, the new B and the second C.
void AlertManager::upsert(const std::vector<platform::JsonValue>& records)
{
    for (const platform::JsonValue& given : records) {
        // A record without a text id matches nothing and is appended, so giving it twice stores it
        // twice.
        const std::optional<std::string> id = idOf(given);
        bool replaced = false;
        if (id) {
            for (platform::JsonValue& stored : _alerts) {
                const std::string* storedId = idText(stored);
                if (storedId && *storedId == *id) {
                    stored = given;
                    replaced = true;
                    // Only the first stored record with the id is replaced; a later duplicate
                    // keeps its old content.
                    break;
                }
            }
        }
        if (!replaced)
            _alerts.push_back(given);
    }
}

// Rebuilds the list once per id. Unlike upsert it acts on every duplicate, and records without a
// text id stay.
void AlertManager::remove(const QStringList& ids)
{
    for (const QString& id : ids) {
        const std::string key = platform::toJsonString(id);
        platform::JsonValue kept = platform::JsonValue::array();
        for (platform::JsonValue& stored : _alerts) {
            const std::string* storedId = idText(stored);
            if (!storedId || *storedId != key)
                kept.push_back(std::move(stored));
        }
        _alerts = std::move(kept);
    }
}

bool AlertManager::replayHeldChanges()
{
    if (_heldChanges.empty())
        return false;
    // The queue is emptied as it is taken, so a later load does not repeat these changes. Order
    // matters: saving A and then deleting it must leave no A, while the reverse must leave one.
    for (const HeldChange& change : std::exchange(_heldChanges, {})) {
        upsert(change.saved);
        remove(change.deleted);
    }
    platform::trace(QStringLiteral("Reminders changed during the restore were made again on the restored list"));
    return true;
}

int AlertManager::getAlertCountAt(const QDateTime& now) const
{
    const qint64 limit = now.toMSecsSinceEpoch();
    int count = 0;
    for (const platform::JsonValue& record : _alerts) {
        const std::optional<qint64> due = dueAt(record);
        // The limit is inclusive: a reminder due in this very millisecond counts.
        // getAlertsToShowAt applies the same rule, so for the same moment and list the count
        // equals the number of items it returns.
        if (due && *due <= limit)
            ++count;
    }
    return count;
}

std::shared_ptr<AlertManager::Alerts> AlertManager::getAlertsToShowAt(const QDateTime& now) const
{
    const qint64 limit = now.toMSecsSinceEpoch();
    std::vector<std::shared_ptr<AlertItem>> items;
    // Items waiting for their entry, by the case-insensitive hash of their id.
    QHash<size_t, std::vector<AlertItem*>> waiting;
    for (const platform::JsonValue& record : _alerts) {
        const std::optional<qint64> due = dueAt(record);
        if (!due || *due > limit)
            continue;
        items.push_back(AlertItem::objectFromString(record));
        waiting[foldedHash(items.back()->id())].push_back(items.back().get());
    }
    // One walk over the collection for all of them: each takes the first entry whose id
    // matches its own, ignoring letter case, as a lookup by id would.
    std::size_t unresolved = items.size();
    if (unresolved > 0 && _dataManager) {
        for (const DataManager::Item& entry : _dataManager->getCollection()->array()) {
            if (!entry)
                continue;
            const auto found = waiting.find(foldedHash(entry->id()));
            if (found == waiting.end())
                continue;
            // The slot is taken by reference, so setting it to null marks the item as served and a
            // later entry with the same id cannot replace the first. One entry "Ab" serves
            // reminders "AB" and "ab" alike and brings unresolved from 2 to 0.
            for (AlertItem*& item : *found) {
                if (item && entry->id().compare(item->id(), Qt::CaseInsensitive) == 0) {
                    item->set_kestoItem(entry);
                    item = nullptr;
                    --unresolved;
                }
            }
            if (unresolved == 0)
                break;
        }
    }
    return std::make_shared<Alerts>(std::move(items));
}

void AlertManager::showAlerts()
{
    if (!_cardMaker) {
        platform::trace(QStringLiteral("Reminders not shown: no card to show them in"));
        return;
    }
    // The maker is called anew for every showing, so no card is reused from an earlier one.
    kit::DisplayObject* view = _cardMaker(*this);
    NotificationManager::getInstance()->showNotification(
        NotificationEvent(NotificationEvent::NOTIFICATION, NotificationType::WORKING, QString(), view));
}

void AlertManager::writeToFile()
{
    if (const std::optional<QString> failure = write())
        tellWriteFailed(*failure);
}

// An empty result covers both a finished write and a held one, so callers cannot take it as proof
// that the file is current.
std::optional<QString> AlertManager::write()
{
    if (_savesHeld) {
        platform::trace(QStringLiteral("Alerts not written while a restore replaces the file; the change is kept"));
        return std::nullopt;
    }
    if (!_writeBlocked.isEmpty()) {
        platform::trace(QStringLiteral("Error writing alerts to file: ") + _writeBlocked);
        return QStringLiteral("the reminders file that could not be read is still in its place, "
                              "and saving would overwrite it");
    }
    try {
        const QByteArray text = platform::writeJson(_alerts, platform::JsonIndent::TwoSpaces);
        // What is written is read back: a file past the reader's bound would lose every
        // reminder at the next start.
        if (text.size() > MAX_FILE_BYTES) {
            platform::trace(QStringLiteral("Error writing alerts to file: %1 bytes, over the %2 a file may hold")
                                .arg(text.size())
                                .arg(MAX_FILE_BYTES));
            // The oversized list stays in memory, and a later write succeeds once deletions bring
            // the text back to the limit or below.
            _unwritten = true;
            return QStringLiteral("there are more reminders than Tesmora can keep");
        }
        platform::writeFileAtomic(_storagePath, text);
        // Cleared only after the write has returned, so an exception leaves the change marked as
        // missing from the file.
        _unwritten = false;
        return std::nullopt;
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("Error writing alerts to file: ") + QString::fromUtf8(e.what()));
        _unwritten = true;
        return DataManager::whyNotSaved(e, QStringLiteral("the reminders file could not be written"));
    }
}

void AlertManager::tellWriteFailed(const QString& reason)
{
    // As a failed collection save is told: the user set the reminder in good faith.
    NotificationManager::getInstance()->showNotification(
        NotificationEvent(NotificationEvent::NOTIFICATION, NotificationType::ERROR,
                          SAVE_FAILED_MESSAGE.arg(reason)));
}

} // namespace tesmora
