#pragma once

#include "kit/data/ArrayCollection.h"
#include "platform/Background.h"
#include "platform/FileIO.h"
#include "kit/events/EventDispatcher.h"
#include "scripts/data/FormRecords.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tesmora {

class CollectionFile;
class TesmoraItem;
struct LoadOutcome;

// The single owner of the user's collection on the main thread: the entries, newest
// first, and the auto-complete lists of the entry form. Loads the collection file
// "#data/saves.json" of the storage folder on a worker, adds, replaces and removes
// entries, writes the file back whole, and after a restore rewrites the picture paths
// in it. The file itself (reading, writing, keeping aside, the path rewrite) is
// CollectionFile's; this class decides when. Every save, completed load and completed
// path rewrite is announced on the application bus with a DataManagerEvent. Every
// operation is for the main thread.
//
// The file is never lost to a fault:
// - every write is atomic, and all writers (saves, the path rewrite) take turns;
// - a load that fails (unreadable file, not JSON) moves the file aside as
//   "saves.json.unreadable-<time>" before anything can overwrite it, traces why, says
//   where it went (COLLECTION_UNREADABLE) and still announces the (empty) collection;
//   elements that cannot be read are traced and skipped, a copy of the file is kept as
//   "saves.json.skipped-<time>", and ENTRIES_SKIPPED says how many and where the copy is;
// - a save that cannot write the file leaves the collection as the file holds it where
//   it can (an added entry is taken out again, removed ones are put back);
// - a save asked for before a load has handed its result over waits for it: the
//   entries added meanwhile go first, then the loaded ones (an added entry whose
//   identifier the file already holds is dropped, as addItem would have refused it),
//   and the file is written once. A save before any load starts one. When that write
//   fails, SAVE_FAILED says so (the entries stay, for the next save to write);
// - a path rewrite means the file changed beneath the store (a restore put another
//   collection there): until a load started after the rewrite has been handed over,
//   saves wait in the same way, so that neither the restored entries, the rewritten
//   paths nor an entry added meanwhile are overwritten.
class DataManager : public kit::EventDispatcher {
public:
    // The collection file, relative to the storage folder.
    inline static const QString DATA_PATH = QStringLiteral("#data/saves.json");
    // On the bus, each a kit::TextEvent whose text is a sentence for the user:
    // a save that had to wait for a load and then could not write the file (a save asked
    // for directly throws SaveError to its caller instead);
    inline static const QString SAVE_FAILED = QStringLiteral("event-collection-save-failed");
    // a load that found a file it could not read, said before "event-collection-loaded".
    inline static const QString COLLECTION_UNREADABLE = QStringLiteral("event-collection-unreadable");
    // a load that left out entries it could not read, said before "event-collection-loaded".
    inline static const QString ENTRIES_SKIPPED = QStringLiteral("event-collection-entries-skipped");

    // Thrown when the collection file cannot be written: what() is the detail for the
    // trace, reason() the cause in the user's words ("the disk is full").
    class SaveError : public platform::IoError {
    public:
        SaveError(const QString& detail, QString reason) : IoError(detail), _reason(std::move(reason)) {}
        const QString& reason() const { return _reason; }

    private:
        QString _reason;
    };
    // The cause of a failed save in the user's words, for any error a save threw (or a
    // write of another data file; otherwise is said when the cause is not one a user can
    // act on, default "the collection file could not be written").
    static QString whyNotSaved(const std::exception& error, const QString& otherwise = {});

    using Item = std::shared_ptr<TesmoraItem>;
    using Collection = kit::ArrayCollection<Item>;

    // The program's store: the one the application root made (AppStores), with the
    // auto-complete lists loaded. Its lists are the default name sink of entries that no
    // store has taken (EntryNameSink). Throws std::logic_error when no root has made one.
    static DataManager* getInstance();

    // A store over storageFolder (default: the program's storage folder); only AppStores
    // makes one the program's.
    explicit DataManager(const QString& storageFolder = {});
    // Drops the late results of the store's background work and waits for it to end.
    ~DataManager() override;

    // The collection, newest first. One list for the store's life: every completed load
    // replaces its content, so views holding it stay valid.
    Collection* getCollection() const { return _data.get(); }
    // The identifiers of the entries held, in collection order (may repeat when the
    // file held two entries with one identifier).
    QStringList itemIDs() const;

    // Starts a background load; ends with "event-collection-loaded" on the bus.
    void loadCollection();
    // Adds the entry's artist and publisher to their lists when absent, stores the
    // four lists, writes the collection file and announces "event-item-saved" with the
    // entry and its index (-1 when none). Throws SaveError when the file cannot be
    // written (the event is then not announced). Waits for a pending load; when the
    // write it then makes fails, SAVE_FAILED is announced instead.
    void saveCollection(const Item& item = nullptr);
    // Inserts the entry at the top unless an entry with its identifier (exact text) is
    // held; saves when asked. False when refused. Positions are those of the
    // collection's view (the grid may filter and sort it); identifiers, lookups and the
    // file cover every entry, hidden or not. When the save throws, the entry is taken
    // out again before the error goes on: the collection stays what the file holds.
    bool addItem(const Item& item, bool save = true);
    // Puts the entry at index again (its own position when -1) so that views see the
    // change, and saves when asked. False when it is not held.
    bool editItem(const Item& item, int index = -1, bool save = true);
    // Removes the entry and releases its pictures (see releasePictures). Does not save:
    // the pictures go with the caller's save.
    void removeItem(const Item& item);
    // Removes the entries and saves. When the file cannot be written they are put back
    // where they were, their pictures untouched, and the SaveError goes on; their
    // pictures are deleted only once the file no longer names them, so a save that
    // waits (for a load or a restore) takes them along.
    void removeItems(const std::vector<Item>& items);
    // Pictures an entry no longer names (a cover and thumbnail the form replaced, those
    // of a removed entry). Each is deleted after the next save written to disk, unless
    // an entry of that save still names it; then it is kept and forgotten. Only regular
    // files directly in the storage folder's cover or thumbnail folder go.
    void releasePictures(const QString& cover, const QString& thumb);
    // The first entry whose identifier matches, ignoring letter case; null when none.
    Item getKestoItemsAgainstID(const QString& id) const;

    // Starts a background rewrite of the picture paths stored in the file so that they
    // point into this machine's storage folder; ends with "event-paths-normalized".
    void normalizeAssetPaths();
    // A restore is about to replace the collection file: from now on saves wait, as they
    // do during a path rewrite, so that the collection in memory never overwrites the
    // restored file. The next normalizeAssetPaths (which ends every restore) takes the
    // hold over and releases it when done; saves then wait for a load of the new file.
    void holdSaves();
    bool savesHeld() const { return _savesHeld; }
    // The path with its part from "#assets" on moved under baseFolder. Web addresses,
    // paths without "#assets" and paths whose tail holds a ".." segment are returned
    // unchanged.
    static QString fixAssetPath(const QString& path, const QString& baseFolder);

    // The auto-complete lists and their store.
    // Entries this store builds or takes send their names here.
    FormRecords& formRecords() { return *_formRecords; }
    FormRecords::List& artists() { return _formRecords->artists(); }
    FormRecords::List& publishers() { return _formRecords->publishers(); }
    FormRecords::List& fromPerson() { return _formRecords->fromPerson(); }
    FormRecords::List& countries() { return _formRecords->countries(); }
    void getFormRecords() { _formRecords->load(); }
    void saveArtistsList() { _formRecords->saveArtistsList(); }
    void savePublishersList() { _formRecords->savePublishersList(); }
    void saveFromPersonList() { _formRecords->saveFromPersonList(); }
    void saveCountriesList() { _formRecords->saveCountriesList(); }

    // Where this store keeps its collection file.
    QString collectionFilePath() const;
    // True from loadCollection until its result has been handed over.
    bool isLoading() const { return _loadsInFlight > 0; }

private:
    friend class AppStores;
    static void setInstance(DataManager* store);

    void keep(platform::BackgroundJob job);
    void loadIfSavesWait();
    void handOver(LoadOutcome& outcome);
    void finishPaths(const QString& error);
    std::vector<Item> mergeAddedDuringLoad(std::vector<Item> loaded);
    void writeCollection();
    void runPendingSaves();
    void announceSaved(const Item& item);
    bool holds(const Item& item) const;
    bool holdsId(const QString& id) const;
    bool deletePicture(const QString& path, const QString& folder) const;
    void deleteReleasedPictures();
    void takeOut(const Item& item);

    QString _storageFolder;
    std::unique_ptr<Collection> _data;
    // Shared with the entries as their name sink: an entry may outlive the store.
    std::shared_ptr<FormRecords> _formRecords;
    kit::EventDispatcher* _dispatcher = nullptr;

    std::shared_ptr<CollectionFile> _file; // shared with the workers
    // Owns the background work: its results are dropped once it is gone.
    std::unique_ptr<QObject> _owner;
    std::vector<platform::BackgroundJob> _jobs; // running, or finished since the last start

    int _loadsInFlight = 0;
    int _rewritesInFlight = 0;
    // Set by holdSaves until the next rewrite starts; counted in _rewritesInFlight.
    bool _savesHeld = false;
    // Counts path rewrites started; a load that saw none start mirrors the file.
    int _rewritesStarted = 0;
    // True once a load has been handed over that reflects the file as it now is.
    bool _mirrorsFile = false;
    // Entries added while a load was running: they are kept when its result arrives.
    std::vector<std::weak_ptr<TesmoraItem>> _addedDuringLoad;
    // Saves asked for while a load was running, each with its entry (or none).
    std::vector<Item> _pendingSaves;
    // Pictures released since the last written save, each with its picture folder.
    struct ReleasedPicture {
        QString path;
        QString folder;
    };
    std::vector<ReleasedPicture> _released;
    // Set when the file could not be kept aside after a failed load: overwriting it
    // would lose it, so saves refuse until a load succeeds.
    QString _writeBlocked;
};

} // namespace tesmora
