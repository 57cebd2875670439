#pragma once

#include "kit/data/ArrayCollection.h"
#include "scripts/data/CollectionReader.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kit {
class DisplayObject;
}

namespace tesmora {

class AlertItem;
class DataManager;

// The cleaning reminders: one record {"id", "date"} per collection entry, kept in the
// alerts file "#data/alerts.json" of the storage folder (a JSON array, two-space
// indentation), whose only writer this is. The list in memory is the truth; the file is
// rewritten whole, atomically, after every change. Main thread only.
//
// Bad input loses nothing:
// - a record that is not an object, has no text "id" or no valid date text is kept and
//   written back as read, but is never due, counted or shown;
// - an unreadable file (not readable, larger than MAX_FILE_BYTES, not JSON, not an
//   array) is moved aside as "alerts.json.unreadable-<time>" and the list starts empty;
//   when it cannot be moved, nothing is written and changes stay in memory until a load
//   succeeds. Either way ALERTS_UNREADABLE tells the user where the file is. While the
//   owner defers it (deferKeepingAside), the file stays where it is, unwritten, until
//   keepAsideNow: a person who has not agreed to the program's use yet has nothing moved;
//   a person who declines finds the file in its place, and is told at the next start;
// - a write that fails is traced and told in an error toast; the change stays in memory
//   and the file as it was (unwritten) until a write succeeds: the next change, the
//   form's next Save, or the store's end as the program exits;
// - a change made while a restore replaces the file (holdSaves) is kept and made again
//   on the restored list when the restore's load ends the hold.
class AlertManager {
public:
    // The alerts file, relative to the storage folder.
    inline static const QString ALERTS_PATH = QStringLiteral("#data/alerts.json");

    // A record as written takes under 100 bytes with an identifier the program made.
    static constexpr qint64 RECORD_BYTES = 128;
    // The largest alerts file read: a reminder for every entry of the largest collection
    // the store reads. Nothing larger is written: a change that would make the file larger
    // is told, as a failed write is, and stays in memory.
    static constexpr qint64 MAX_FILE_BYTES = qint64(CollectionReader::MAX_ENTRIES) * RECORD_BYTES;
    // On the application bus, a kit::TextEvent whose text is a sentence for the user: a
    // load found a file it could not read, and says where it is now.
    inline static const QString ALERTS_UNREADABLE = QStringLiteral("event-alerts-unreadable");
    // The error toast of a failed write; %1 is the cause in the user's words.
    inline static const QString SAVE_FAILED_MESSAGE =
        QStringLiteral("The reminders could not be saved: %1. Your changes stay until you close Tesmora and are "
                       "written at the next save that succeeds.");

    using Alerts = kit::ArrayCollection<std::shared_ptr<AlertItem>>;

    // The program's store: the one the application root made (AppStores). Throws
    // std::logic_error when no root has made one.
    static AlertManager* getInstance();

    // A store over dataManager's collection (default: the program's) and the alerts file
    // of storageFolder (default: the program's storage folder); only AppStores makes one
    // the program's.
    explicit AlertManager(DataManager* dataManager = nullptr, const QString& storageFolder = {});
    // Writes what the file still lacks (unwritten), unless writes are held or blocked; a
    // failure then is only traced.
    ~AlertManager();
    AlertManager(const AlertManager&) = delete;
    AlertManager& operator=(const AlertManager&) = delete;

    // Replaces the list with the file's records; a missing file is created as "[]".
    // May be called again at any time. Ends a hold (holdSaves): the file is the truth
    // again.
    const platform::JsonValue& loadAlerts();
    // Until keepAsideNow, a load that finds the file unreadable leaves it where it is and
    // tells nothing; changes stay in memory meanwhile, and are not written.
    void deferKeepingAside() { _deferKeepingAside = true; }
    // Ends deferKeepingAside: an unreadable file found meanwhile is moved aside now, and
    // ALERTS_UNREADABLE says so.
    void keepAsideNow();
    // A restore is about to replace the alerts file: from now on changes stay in memory
    // and nothing is written, so that a reminder saved meanwhile never overwrites the
    // restored file. The load that follows the restore's path rewrite ends the hold: the
    // changes made meanwhile are made again on the restored list, and written.
    void holdSaves() { _savesHeld = true; }
    bool savesHeld() const { return _savesHeld; }
    // Adds or replaces (in place, same id exactly) the reminder of id; writes the file.
    void saveAlert(const QString& date, const QString& id);
    // Replaces each stored record whose id equals a given record's, or appends the
    // given one; writes the file once.
    void saveAlerts(const std::vector<platform::JsonValue>& records);
    // The date text of the first stored record of id (exact id), so that a caller writes
    // only what changes; a null text when that record's date is not text, nullopt when
    // no record has id.
    std::optional<QString> reminderDateOf(const QString& id) const;
    // Removes every stored record with one of the ids; writes the file once.
    void deleteAlerts(const QStringList& ids);
    // Stored records due now (their entries may be gone).
    int getAlertCount() const { return getAlertCountAt(QDateTime::currentDateTime()); }
    int getAlertCountAt(const QDateTime& now) const;
    // The records due now, in list order, each resolved to its collection entry
    // (ignoring letter case; null when the collection holds none). New items every call.
    std::shared_ptr<Alerts> getAlertsToShow() const { return getAlertsToShowAt(QDateTime::currentDateTime()); }
    std::shared_ptr<Alerts> getAlertsToShowAt(const QDateTime& now) const;
    // The stored list itself (a JSON array).
    const platform::JsonValue& getAllAlerts() const { return _alerts; }
    // Shows a new reminder card in the notification area; without a card maker, nothing
    // (traced).
    void showAlerts();
    // Makes the reminder card showAlerts shows, over this store. The card is a view, a
    // layer above the store: the program's stores are given theirs by the root
    // (NotificationCleaningAlertView), a store of a test by the test.
    using CardMaker = std::function<kit::DisplayObject*(AlertManager& store)>;
    void setCardMaker(CardMaker maker) { _cardMaker = std::move(maker); }
    // Writes the list to the alerts file; nothing while held. A failure is traced and told
    // in an error toast, not thrown.
    void writeToFile();
    // Whether the list holds changes the file lacks: the last write failed.
    bool unwritten() const { return _unwritten; }

    const QString& storagePath() const { return _storagePath; }
    // Later reads and writes use path.
    void setStoragePath(const QString& path) { _storagePath = path; }
    // Why writes are held back (the unreadable file could not be moved aside); empty
    // while they are not.
    const QString& writeBlocked() const { return _writeBlocked; }

private:
    friend class AppStores;
    static void setInstance(AlertManager* store);

    // Why a load could not use the file.
    struct Unreadable {
        QString error;
        bool tooLarge = false;
    };
    void startEmptyAfterFailure(const Unreadable& unreadable);
    void keepUnreadableAside(bool tooLarge);
    void upsert(const std::vector<platform::JsonValue>& records);
    void remove(const QStringList& ids);
    bool replayHeldChanges();
    // Writes the list: the reason in the user's words when it could not, none when it was
    // written or is held.
    std::optional<QString> write();
    void tellWriteFailed(const QString& reason);
    std::optional<qint64> dueAt(const platform::JsonValue& record) const;

    QString _storagePath;
    platform::JsonValue _alerts = platform::JsonValue::array();
    DataManager* _dataManager;
    QString _writeBlocked;
    bool _deferKeepingAside = false;
    // The file found unreadable while keeping it aside is deferred.
    std::optional<Unreadable> _unreadableUntold;
    bool _savesHeld = false;
    bool _unwritten = false;
    // The changes made while held, in order: records saved, or ids deleted.
    struct HeldChange {
        std::vector<platform::JsonValue> saved;
        QStringList deleted;
    };
    std::vector<HeldChange> _heldChanges;
    CardMaker _cardMaker;
    // Date text -> when it falls due (none when it is not valid date text).
    mutable std::unordered_map<std::string, std::optional<qint64>> _parsedDates;
};

} // namespace tesmora
