#include "scripts/data/DataManager.h"

#include "kit/core/Background.h"
#include "kit/events/Event.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/data/CollectionFile.h"
#include "scripts/data/Constants.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/vos/TesmoraItem.h"
#include "scripts/vos/ValueConversions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

namespace tesmora {

// What a load hands to the main thread.
struct LoadOutcome {
    CollectionFile::Loaded loaded;
    // What the entries' setters would have added to the name lists had they run: the
    // non-blank names in file order, each once (see collectNames).
    QList<QString> countries;
    QList<QString> persons;
    bool clean = false; // no path rewrite ran or started while it was under way
};

namespace {

DataManager* theDataManager = nullptr;

// Worked out on the worker, so that the main thread's share of a load does not grow
// with the collection: the lists take only the few distinct names. The reader fills
// only the chosen acquisition group, so an entry brings at most one person.
void collectNames(LoadOutcome& outcome)
{
    // The reader gives equal names one shared copy, so most names are known by where
    // their characters lie (and their length) before any text is hashed. A place is
    // never reused here: the entries hold every text until the lists are made.
    struct Seen {
        QSet<std::pair<const QChar*, qsizetype>> places;
        QSet<QString> texts;
    };
    Seen countries;
    Seen persons;
    const auto note = [](const QString& text, Seen& seen, QList<QString>& names) {
        if (text.isEmpty()) // null or empty: blank
            return;
        const std::pair place(text.constData(), text.size());
        if (seen.places.contains(place))
            return;
        seen.places.insert(place);
        if (conversions::isBlank(text) || seen.texts.contains(text))
            return;
        seen.texts.insert(text);
        names.append(text);
    };
    for (const auto& item : outcome.loaded.entries) {
        note(item->country(), countries, outcome.countries);
        for (const QString* person : {&item->purchaseFrom(), &item->giftedFrom(), &item->inheritatedFrom(),
                                      &item->promotionFromName()})
            note(*person, persons, outcome.persons);
    }
}

bool isRemoteAddress(const QString& path)
{
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

// The cause of a failed write in the user's words. The file layer ends its messages with
// the system's text for the error (strerror), so the causes a user can act on are known
// by that text.
QString reasonOfWriteError(const QString& detail, const QString& otherwise = {})
{
    const auto endsWithError = [&detail](std::initializer_list<int> codes) {
        for (const int code : codes) {
            if (detail.endsWith(QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code))))
                return true;
        }
        return false;
    };
    if (endsWithError({ENOSPC, EDQUOT, EFBIG}))
        return QStringLiteral("the disk is full");
    if (endsWithError({EROFS}))
        return QStringLiteral("the disk holding the storage folder is read-only");
    if (endsWithError({EACCES, EPERM}))
        return QStringLiteral("the storage folder may not be written to");
    if (detail.startsWith(QLatin1String("Cannot create folder")) || endsWithError({ENOTDIR, ENOENT}))
        return QStringLiteral("the folder of the collection file is missing and cannot be made");
    if (endsWithError({EIO}))
        return QStringLiteral("the disk reported an error");
    return otherwise.isEmpty() ? QStringLiteral("the collection file could not be written") : otherwise;
}

// What the user reads when a load found a file it could not read.
QString unreadableSentence(const CollectionFile::Loaded& outcome, const QString& path)
{
    // A file refused for its size says so: it is not damaged, and nothing in it is lost.
    const QString lead = outcome.refusal.isEmpty()
                             ? QStringLiteral("Your collection file could not be read.")
                             : QStringLiteral("Your collection file was not opened: %1.").arg(outcome.refusal);
    if (!outcome.keptAsideAs.isEmpty()) {
        const QFileInfo aside(outcome.keptAsideAs);
        return lead + QStringLiteral(" It was kept as %1 in %2. The collection starts empty.")
                          .arg(aside.fileName(), QDir::toNativeSeparators(aside.absolutePath()));
    }
    const QFileInfo file(path);
    return lead + QStringLiteral(" It stays as %1 in %2, and nothing will be saved over it. The collection starts "
                                 "empty.")
                      .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
}

// What the user reads when a load left out entries it could not read.
QString skippedSentence(const CollectionFile::Loaded& outcome, const QString& path)
{
    const auto count = outcome.skippedCount;
    const QString lead = count == 1 ? QStringLiteral("1 entry of your collection could not be read and was left out.")
                                    : QStringLiteral("%1 entries of your collection could not be read and were "
                                                     "left out.")
                                          .arg(count);
    if (!outcome.keptAsideAs.isEmpty()) {
        const QFileInfo copy(outcome.keptAsideAs);
        return lead + QStringLiteral(" The file as it was, with %1, is kept as %2 in %3.")
                          .arg(count == 1 ? QStringLiteral("it") : QStringLiteral("them"), copy.fileName(),
                               QDir::toNativeSeparators(copy.absolutePath()));
    }
    const QFileInfo file(path);
    return lead + QStringLiteral(" The file still holds %1: it stays as %2 in %3, and nothing will be saved over it.")
                      .arg(count == 1 ? QStringLiteral("it") : QStringLiteral("them"), file.fileName(),
                           QDir::toNativeSeparators(file.absolutePath()));
}

} // namespace

QString DataManager::whyNotSaved(const std::exception& error, const QString& otherwise)
{
    if (const auto* save = dynamic_cast<const SaveError*>(&error))
        return save->reason();
    return reasonOfWriteError(QString::fromUtf8(error.what()), otherwise);
}

DataManager* DataManager::getInstance()
{
    if (!theDataManager)
        throw std::logic_error("DataManager::getInstance: no application root has made the program's stores");
    return theDataManager;
}

void DataManager::setInstance(DataManager* store)
{
    theDataManager = store;
    EntryNameSink::setDefaultSink(store ? std::weak_ptr<EntryNameSink>(store->_formRecords)
                                        : std::weak_ptr<EntryNameSink>());
}

DataManager::DataManager(const QString& storageFolder)
    : _storageFolder(storageFolder.isEmpty() ? platform::storageDirectory() : storageFolder),
      _data(std::make_unique<Collection>()),
      _formRecords(std::make_shared<FormRecords>()),
      _dispatcher(GlobalEventDispatcher::getInstance()),
      _owner(std::make_unique<QObject>())
{
    if (!_storageFolder.endsWith(QLatin1Char('/')))
        _storageFolder += QLatin1Char('/');
    _file = std::make_shared<CollectionFile>(_storageFolder + DATA_PATH);
}

DataManager::~DataManager()
{
    // Late results are dropped with the owner; a write under way is let finish, so
    // that whoever opens the file next finds it whole and final.
    _owner.reset();
    for (platform::BackgroundJob& job : _jobs)
        job.waitFinished(platform::kExitBound);
    if (theDataManager == this)
        setInstance(nullptr);
}

QString DataManager::collectionFilePath() const
{
    return _file->path();
}

QStringList DataManager::itemIDs() const
{
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(_data->array().size()));
    for (const Item& item : _data->array())
        ids.append(item->id());
    return ids;
}

void DataManager::keep(platform::BackgroundJob job)
{
    std::erase_if(_jobs, [](const platform::BackgroundJob& j) { return j.isFinished(); });
    _jobs.push_back(std::move(job));
}

void DataManager::loadCollection()
{
    if (_loadsInFlight == 0 && _mirrorsFile)
        _addedDuringLoad.clear();
    ++_loadsInFlight;
    const bool noRewrite = _rewritesInFlight == 0;
    const int rewritesStarted = _rewritesStarted;
    std::weak_ptr<EntryNameSink> names = _formRecords;
    keep(kit::runInBackground(
        _owner.get(),
        [file = _file, names](const platform::CancelToken&) {
            LoadOutcome outcome{file->read(), {}, {}, false};
            for (const Item& item : outcome.loaded.entries)
                item->setNameSink(names);
            collectNames(outcome);
            return outcome;
        },
        [this, noRewrite, rewritesStarted](LoadOutcome outcome) {
            outcome.clean = noRewrite && rewritesStarted == _rewritesStarted;
            handOver(outcome);
        }));
}

void DataManager::loadIfSavesWait()
{
    if (!_pendingSaves.empty() && _loadsInFlight == 0 && _rewritesInFlight == 0)
        loadCollection();
}

void DataManager::handOver(LoadOutcome& load)
{
    --_loadsInFlight;
    CollectionFile::Loaded& outcome = load.loaded;
    if (!outcome.error.isEmpty()) {
        platform::trace(QStringLiteral("Loading the collection failed: %1%2")
                            .arg(outcome.error,
                                 outcome.keptAsideAs.isEmpty()
                                     ? QString()
                                     : QStringLiteral("; the file was kept as ") + outcome.keptAsideAs));
    }
    for (const QString& why : outcome.skipped)
        platform::trace(QStringLiteral("A collection entry could not be read and was left out: ") + why);
    if (outcome.skippedCount > static_cast<std::size_t>(outcome.skipped.size()))
        platform::trace(QStringLiteral("And %1 more entries could not be read and were left out")
                            .arg(outcome.skippedCount - static_cast<std::size_t>(outcome.skipped.size())));
    if (outcome.error.isEmpty() && !outcome.keptAsideAs.isEmpty())
        platform::trace(QStringLiteral("The collection file as it was is kept as ") + outcome.keptAsideAs);
    _writeBlocked = outcome.keepAsideFailure;
    if (!_writeBlocked.isEmpty())
        platform::trace(QStringLiteral("The collection file will not be overwritten: ") + _writeBlocked);

    _formRecords->addCountries(load.countries);
    _formRecords->addPersons(load.persons);
    _data->set_array(mergeAddedDuringLoad(std::move(outcome.entries)));
    if (load.clean)
        _mirrorsFile = true;
    if (_loadsInFlight == 0 && _mirrorsFile)
        _addedDuringLoad.clear();

    if (!outcome.error.isEmpty()) {
        // Otherwise the user would see an empty collection and believe it lost.
        kit::TextEvent unreadable(COLLECTION_UNREADABLE, unreadableSentence(outcome, _file->path()));
        _dispatcher->dispatchEvent(unreadable);
    } else if (outcome.skippedCount > 0) {
        // The next save writes the file without them: only the copy still holds them.
        kit::TextEvent skipped(ENTRIES_SKIPPED, skippedSentence(outcome, _file->path()));
        _dispatcher->dispatchEvent(skipped);
    }

    DataManagerEvent loaded(DataManagerEvent::COLLECTION_LOADED, nullptr, -1);
    _dispatcher->dispatchEvent(loaded);
    if (_loadsInFlight == 0) {
        if (_mirrorsFile)
            runPendingSaves();
        else
            loadIfSavesWait(); // a rewrite ran meanwhile: the file is not what was read
    }
}

std::vector<DataManager::Item> DataManager::mergeAddedDuringLoad(std::vector<Item> loaded)
{
    if (_addedDuringLoad.empty())
        return loaded;
    std::unordered_set<const TesmoraItem*> added;
    for (const auto& weak : _addedDuringLoad) {
        if (const auto item = weak.lock())
            added.insert(item.get());
    }
    QSet<QString> loadedIds;
    for (const Item& item : loaded)
        loadedIds.insert(item->id());
    std::vector<Item> merged;
    merged.reserve(loaded.size() + added.size());
    for (const Item& item : _data->array()) {
        if (!added.contains(item.get()))
            continue;
        if (loadedIds.contains(item->id())) {
            platform::trace(QStringLiteral("The entry %1 added while the collection loaded is already in it; "
                                           "the stored entry is kept")
                                .arg(item->id()));
            continue;
        }
        merged.push_back(item);
    }
    for (Item& item : loaded)
        merged.push_back(std::move(item));
    return merged;
}

void DataManager::saveCollection(const Item& item)
{
    if (item) {
        FormRecords::addIfAbsent(artists(), item->artist());
        FormRecords::addIfAbsent(publishers(), item->publisherLabel());
    }
    _formRecords->saveAllLists();

    if (!_mirrorsFile || _loadsInFlight > 0 || _rewritesInFlight > 0) {
        // The file holds entries we have not seen yet: write once they are in.
        _pendingSaves.push_back(item);
        loadIfSavesWait();
        return;
    }
    writeCollection();
    announceSaved(item);
}

void DataManager::writeCollection()
{
    if (!_writeBlocked.isEmpty()) {
        throw SaveError(QStringLiteral("The collection was not saved: ") + _writeBlocked,
                        QStringLiteral("the collection file that could not be read is still in its place, "
                                       "and saving would overwrite it"));
    }
    const auto& entries = _data->array();
    const platform::Done saved = _file->save(std::span(entries.data(), entries.size()));
    if (!saved.ok())
        throw SaveError(saved.failure().sentence, reasonOfWriteError(saved.failure().sentence));
    deleteReleasedPictures();
}

void DataManager::runPendingSaves()
{
    if (_pendingSaves.empty())
        return;
    const std::vector<Item> pending = std::exchange(_pendingSaves, {});
    try {
        writeCollection();
    } catch (const std::exception& e) {
        // Whoever asked has gone on long ago: the user hears it from the bus. The
        // entries stay in memory, and the next save that succeeds writes them.
        platform::trace(QStringLiteral("Saving the collection failed: ") + QString::fromUtf8(e.what()));
        kit::TextEvent failed(SAVE_FAILED, QStringLiteral("The collection could not be saved: %1. Your changes "
                                                          "stay until you close Tesmora and are written at the "
                                                          "next save that succeeds.")
                                               .arg(whyNotSaved(e)));
        _dispatcher->dispatchEvent(failed);
        return;
    }
    for (const Item& item : pending)
        announceSaved(item);
}

void DataManager::announceSaved(const Item& item)
{
    DataManagerEvent saved(DataManagerEvent::ITEM_SAVED, item, item ? _data->indexOf(item) : -1);
    _dispatcher->dispatchEvent(saved);
}

bool DataManager::holds(const Item& item) const
{
    const auto& entries = _data->array();
    return std::find(entries.begin(), entries.end(), item) != entries.end();
}

bool DataManager::holdsId(const QString& id) const
{
    for (const Item& item : _data->array()) {
        if (item->id() == id)
            return true;
    }
    return false;
}

bool DataManager::addItem(const Item& item, bool save)
{
    if (!item || holdsId(item->id()))
        return false;
    item->setNameSink(_formRecords);
    _data->addAt(item, 0);
    if (_loadsInFlight > 0 || !_mirrorsFile)
        _addedDuringLoad.push_back(item);
    if (save) {
        try {
            saveCollection(item);
        } catch (...) {
            takeOut(item);
            throw;
        }
    }
    return true;
}

void DataManager::takeOut(const Item& item)
{
    std::erase_if(_addedDuringLoad, [&item](const std::weak_ptr<TesmoraItem>& added) {
        const auto held = added.lock();
        return !held || held == item;
    });
    if (!_data->remove(item)) {
        // Hidden by the grid's filter: take it out of the array itself.
        std::erase(_data->array(), item);
        _data->refresh();
    }
}

bool DataManager::editItem(const Item& item, int index, bool save)
{
    if (!item)
        return false;
    if (index == -1)
        index = _data->indexOf(item);
    if (index >= 0 && index < _data->length()) {
        _data->removeAt(index);
        _data->addAt(item, index);
    } else if (holds(item)) {
        // Held but hidden by the grid's filter: the view has no position to renew,
        // and the change must still reach the file.
        _data->refresh();
    } else {
        return false;
    }
    if (save)
        saveCollection(item);
    return true;
}

void DataManager::removeItem(const Item& item)
{
    if (!item || !holds(item))
        return;
    releasePictures(item->coverImage(), item->thumbImage());
    takeOut(item);
}

void DataManager::removeItems(const std::vector<Item>& items)
{
    // Where each was, in the order they go, so that they can come back in reverse.
    std::vector<std::pair<Item, std::size_t>> removed;
    for (const Item& item : items) {
        auto& entries = _data->array();
        const auto at = item ? std::find(entries.begin(), entries.end(), item) : entries.end();
        if (at == entries.end())
            continue;
        removed.emplace_back(item, static_cast<std::size_t>(at - entries.begin()));
        takeOut(item);
    }
    // Released before the save: when it has to wait, it takes them along.
    const std::size_t releasedBefore = _released.size();
    for (const auto& [item, at] : removed)
        releasePictures(item->coverImage(), item->thumbImage());
    try {
        saveCollection();
    } catch (...) {
        _released.resize(std::min(releasedBefore, _released.size()));
        for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
            auto& entries = _data->array();
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(std::min(it->second, entries.size())),
                           it->first);
        }
        _data->refresh();
        throw;
    }
}

void DataManager::releasePictures(const QString& cover, const QString& thumb)
{
    for (const auto& [path, folder] : {std::pair(thumb, Constants::CACHE_PATH_THUMB),
                                       std::pair(cover, Constants::CACHE_PATH_COVER)}) {
        if (!path.isEmpty() && !isRemoteAddress(path))
            _released.push_back({QDir::cleanPath(path), folder});
    }
}

void DataManager::deleteReleasedPictures()
{
    // Called once the file is on disk: a picture that it names is still wanted (another
    // entry shares it, or the entry came back with a restore), any other may go. Each
    // picture on its own, so that a thumbnail already gone keeps no cover behind.
    if (_released.empty())
        return;
    const std::vector<ReleasedPicture> released = std::exchange(_released, {});
    const auto fileName = [](const QString& path) { return QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1); };
    // One walk over the collection, whatever the number released: a stored path is
    // compared in full only when its file name is one of theirs.
    QSet<QStringView> names;
    for (const ReleasedPicture& picture : released)
        names.insert(fileName(picture.path));
    QSet<QString> stillNamed;
    for (const Item& item : _data->array()) {
        for (const QString* stored : {&item->coverImage(), &item->thumbImage()}) {
            if (names.contains(fileName(*stored)))
                stillNamed.insert(QDir::cleanPath(*stored));
        }
    }
    for (const ReleasedPicture& picture : released) {
        if (!stillNamed.contains(picture.path))
            deletePicture(picture.path, picture.folder);
    }
}

bool DataManager::deletePicture(const QString& path, const QString& folder) const
{
    namespace fs = std::filesystem;
    if (path.isEmpty() || isRemoteAddress(path))
        return false;
    // The path comes from the collection file, which may come from a downloaded
    // backup: only a regular file directly inside our own picture folder goes.
    std::error_code ec;
    const fs::path file(QFile::encodeName(path).toStdString());
    if (!fs::is_regular_file(fs::symlink_status(file, ec)))
        return false;
    const fs::path parent = fs::weakly_canonical(file.parent_path(), ec);
    const fs::path pictures = fs::weakly_canonical(QFile::encodeName(_storageFolder + folder).toStdString(), ec);
    if (ec || parent != pictures) {
        platform::trace(QStringLiteral("Not deleting %1: it is not in the picture folder %2").arg(path, folder));
        return false;
    }
    QString why;
    if (!platform::removeEntry(path, &why)) {
        platform::trace(QStringLiteral("Cannot delete the picture %1: %2").arg(path, why));
        return false;
    }
    return true;
}

DataManager::Item DataManager::getKestoItemsAgainstID(const QString& id) const
{
    for (const Item& item : _data->array()) {
        if (item->id().compare(id, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

void DataManager::holdSaves()
{
    if (_savesHeld)
        return;
    _savesHeld = true;
    ++_rewritesInFlight;
    ++_rewritesStarted;
    _mirrorsFile = false;
}

void DataManager::normalizeAssetPaths()
{
    // The file is about to change beneath the collection in memory. A hold becomes
    // this rewrite: it ends with it.
    if (_savesHeld)
        _savesHeld = false;
    else
        ++_rewritesInFlight;
    ++_rewritesStarted;
    _mirrorsFile = false;
    keep(kit::runInBackground(
        _owner.get(),
        [file = _file, base = _storageFolder](const platform::CancelToken&) { return file->rewritePaths(base).error; },
        [this](QString error) { finishPaths(error); }));
}

void DataManager::finishPaths(const QString& error)
{
    // The restore waits for this event; a failure leaves the file as it was, and the
    // load that follows reports it.
    if (!error.isEmpty())
        platform::trace(QStringLiteral("Rewriting the picture paths failed; the collection file is unchanged: ") +
                        error);
    --_rewritesInFlight;
    DataManagerEvent done(DataManagerEvent::PATHS_NORMALIZED, nullptr, -1);
    _dispatcher->dispatchEvent(done);
    loadIfSavesWait(); // unless a listener has asked for the load already
}

QString DataManager::fixAssetPath(const QString& path, const QString& baseFolder)
{
    return CollectionFile::fixAssetPath(path, baseFolder);
}

} // namespace tesmora
