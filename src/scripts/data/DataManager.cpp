#include "scripts/data/DataManager.h"

#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/MainThread.h"
#include "platform/Storage.h"
#include "platform/Trace.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/CollectionWriter.h"
#include "scripts/data/Constants.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/vos/TesmoraItem.h"
#include "scripts/vos/ValueConversions.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace tesmora {

// What the workers share with the store: where the file is, and the lock every
// writer of it takes, so that a save and a path rewrite never interleave.
struct StoreFiles {
    QString path;
    QString storageFolder; // with a trailing "/"
    std::mutex writeMutex;
};

// What a load hands to the main thread.
struct LoadOutcome {
    std::vector<DataManager::Item> entries;
    QStringList skipped;
    QString error;
    QString keptAsideAs;      // where the unreadable or partly read file went
    QString keepAsideFailure; // why it could not be kept aside
    bool clean = false;       // no path rewrite ran or started while it was under way
};

struct DataManager::Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

namespace {

DataManager* instance = nullptr;

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// A name beside path that does not exist yet: "saves.json.<what>-<time>[-n]".
QString asideName(const QString& path, const QString& what)
{
    const QString base = path + QLatin1Char('.') + what + QLatin1Char('-') + stamp();
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

// Runs on the loading worker, holding the write lock: nothing can replace the file
// between reading it and putting it aside.
LoadOutcome loadFile(StoreFiles& files)
{
    LoadOutcome out;
    std::lock_guard lock(files.writeMutex);
    if (!QFileInfo::exists(files.path))
        return out;
    try {
        CollectionReadResult read = CollectionReader::readFile(files.path);
        out.entries = std::move(read.entries);
        out.skipped = std::move(read.skipped);
        if (!out.skipped.isEmpty()) {
            // The next save would drop the skipped elements: keep the whole file.
            const QString copy = asideName(files.path, QStringLiteral("skipped"));
            if (QFile::copy(files.path, copy))
                out.keptAsideAs = copy;
            else
                out.keepAsideFailure = QStringLiteral("cannot copy %1 to %2").arg(files.path, copy);
        }
        return out;
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    } catch (...) {
        out.error = QStringLiteral("unknown error");
    }
    out.entries.clear();
    out.skipped.clear();
    const QString aside = asideName(files.path, QStringLiteral("unreadable"));
    if (QFile::rename(files.path, aside))
        out.keptAsideAs = aside;
    else
        out.keepAsideFailure = QStringLiteral("cannot move %1 to %2").arg(files.path, aside);
    return out;
}

// Runs on the path-rewrite worker, holding the write lock from read to write so that
// a save in between cannot be overwritten with older content.
void rewritePaths(StoreFiles& files)
{
    std::lock_guard lock(files.writeMutex);
    if (!QFileInfo::exists(files.path))
        return;
    const QByteArray bytes = platform::readFile(files.path);
    if (bytes.trimmed().isEmpty())
        return;
    platform::JsonValue root = platform::parseJson(bytes);
    if (!root.is_array())
        throw platform::JsonError(std::string("The collection is not a JSON array but ") + root.type_name());
    QString base = files.storageFolder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    bool changed = false;
    for (auto& element : root) {
        if (!element.is_object())
            continue;
        for (const char* key : {"_coverImage", "_thumbImage"}) {
            const auto it = element.find(key);
            if (it == element.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
                continue;
            const QString stored = platform::toQString(*it);
            const QString fixed = DataManager::fixAssetPath(stored, base);
            if (fixed != stored) {
                *it = platform::toJsonString(fixed);
                changed = true;
            }
        }
    }
    if (changed)
        platform::writeFileAtomic(files.path, platform::writeJson(root));
}

bool isWebAddress(const QString& path)
{
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

bool hasParentSegment(QStringView path)
{
    for (const auto segment : path.tokenize(QLatin1Char('/'))) {
        if (segment == QLatin1String(".."))
            return true;
    }
    return false;
}

} // namespace

QString DataManager::asideName(const QString& path, const QString& what)
{
    return tesmora::asideName(path, what);
}

DataManager* DataManager::getInstance()
{
    static std::unique_ptr<DataManager> owned;
    if (!instance) {
        owned = std::make_unique<DataManager>();
        owned->getFormRecords();
    }
    return instance;
}

DataManager::DataManager(const QString& storageFolder)
    : _storageFolder(storageFolder.isEmpty() ? platform::storageDirectory() : storageFolder),
      _data(std::make_unique<Collection>()),
      _dispatcher(GlobalEventDispatcher::getInstance()),
      _files(std::make_shared<StoreFiles>()),
      _alive(std::make_shared<char>())
{
    if (!_storageFolder.endsWith(QLatin1Char('/')))
        _storageFolder += QLatin1Char('/');
    _files->storageFolder = _storageFolder;
    _files->path = _storageFolder + DATA_PATH;
    if (!instance)
        instance = this;
}

DataManager::~DataManager()
{
    _alive.reset();
    for (auto& worker : _workers) {
        if (worker->thread.joinable())
            worker->thread.join();
    }
    if (instance == this)
        instance = nullptr;
}

QString DataManager::collectionFilePath() const
{
    return _files->path;
}

QStringList DataManager::itemIDs() const
{
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(_data->array().size()));
    for (const Item& item : _data->array())
        ids.append(item->id());
    return ids;
}

void DataManager::startWorker(std::function<void()> work)
{
    reapWorkers();
    auto worker = std::make_unique<Worker>();
    worker->thread = std::thread([work = std::move(work), done = worker->done] {
        work();
        done->store(true);
    });
    _workers.push_back(std::move(worker));
}

void DataManager::reapWorkers()
{
    std::erase_if(_workers, [](const std::unique_ptr<Worker>& w) {
        if (!w->done->load())
            return false;
        w->thread.join();
        return true;
    });
}

void DataManager::loadCollection()
{
    if (_loadsInFlight == 0 && _mirrorsFile)
        _addedDuringLoad.clear();
    ++_loadsInFlight;
    const bool noRewrite = _rewritesInFlight == 0;
    const int rewritesStarted = _rewritesStarted;
    std::weak_ptr<char> alive = _alive;
    startWorker([this, files = _files, alive, noRewrite, rewritesStarted] {
        auto outcome = std::make_shared<LoadOutcome>(loadFile(*files));
        platform::postToMain([this, alive, outcome, noRewrite, rewritesStarted] {
            if (!alive.lock())
                return;
            outcome->clean = noRewrite && rewritesStarted == _rewritesStarted;
            handOver(*outcome);
        });
    });
}

void DataManager::loadIfSavesWait()
{
    if (!_pendingSaves.empty() && _loadsInFlight == 0 && _rewritesInFlight == 0)
        loadCollection();
}

void DataManager::handOver(LoadOutcome& outcome)
{
    --_loadsInFlight;
    if (!outcome.error.isEmpty()) {
        platform::trace(QStringLiteral("Loading the collection failed: %1%2")
                            .arg(outcome.error,
                                 outcome.keptAsideAs.isEmpty()
                                     ? QString()
                                     : QStringLiteral("; the file was kept as ") + outcome.keptAsideAs));
    }
    for (const QString& why : outcome.skipped)
        platform::trace(QStringLiteral("A collection entry could not be read and was left out: ") + why);
    if (outcome.error.isEmpty() && !outcome.keptAsideAs.isEmpty())
        platform::trace(QStringLiteral("The collection file as it was is kept as ") + outcome.keptAsideAs);
    _writeBlocked = outcome.keepAsideFailure;
    if (!_writeBlocked.isEmpty())
        platform::trace(QStringLiteral("The collection file will not be overwritten: ") + _writeBlocked);

    noteNames(outcome.entries);
    _data->set_array(mergeAddedDuringLoad(std::move(outcome.entries)));
    if (outcome.clean)
        _mirrorsFile = true;
    if (_loadsInFlight == 0 && _mirrorsFile)
        _addedDuringLoad.clear();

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

void DataManager::noteNames(const std::vector<Item>& entries)
{
    // What the entries' setters would have added had they run here, in file order.
    // The reader fills only the chosen acquisition group, so at most one name is set.
    QList<QString> countries;
    QList<QString> persons;
    countries.reserve(static_cast<qsizetype>(entries.size()));
    for (const Item& item : entries) {
        countries.append(item->country());
        for (const QString* person : {&item->purchaseFrom(), &item->giftedFrom(), &item->inheritatedFrom(),
                                      &item->promotionFromName()}) {
            if (!person->isNull())
                persons.append(*person);
        }
    }
    _formRecords.addCountries(countries);
    _formRecords.addPersons(persons);
}

void DataManager::saveCollection(const Item& item)
{
    if (item) {
        FormRecords::addIfAbsent(artists(), item->artist());
        FormRecords::addIfAbsent(publishers(), item->publisherLabel());
    }
    _formRecords.saveAllLists();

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
    if (!_writeBlocked.isEmpty())
        throw platform::IoError(QStringLiteral("The collection was not saved: ") + _writeBlocked);
    const auto& entries = _data->array();
    const QByteArray bytes = CollectionWriter::write(std::span(entries.data(), entries.size()));
    std::lock_guard lock(_files->writeMutex);
    platform::writeFileAtomic(_files->path, bytes);
}

void DataManager::runPendingSaves()
{
    if (_pendingSaves.empty())
        return;
    const std::vector<Item> pending = std::exchange(_pendingSaves, {});
    try {
        writeCollection();
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("Saving the collection failed: ") + QString::fromUtf8(e.what()));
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
    _data->addAt(item, 0);
    if (_loadsInFlight > 0 || !_mirrorsFile)
        _addedDuringLoad.push_back(item);
    if (save)
        saveCollection(item);
    return true;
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
    // Each picture on its own: a thumbnail that is already gone must not keep the
    // cover on disk.
    deletePicture(item->thumbImage(), Constants::CACHE_PATH_THUMB);
    deletePicture(item->coverImage(), Constants::CACHE_PATH_COVER);
    if (!_data->remove(item)) {
        // Hidden by the grid's filter: take it out of the array itself.
        std::erase(_data->array(), item);
        _data->refresh();
    }
}

bool DataManager::deletePicture(const QString& path, const QString& folder) const
{
    namespace fs = std::filesystem;
    if (path.isEmpty() || isWebAddress(path))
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
    if (!fs::remove(file, ec)) {
        platform::trace(QStringLiteral("Cannot delete the picture %1: %2").arg(path, QString::fromStdString(ec.message())));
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

void DataManager::normalizeAssetPaths()
{
    // The file is about to change beneath the collection in memory.
    ++_rewritesInFlight;
    ++_rewritesStarted;
    _mirrorsFile = false;
    std::weak_ptr<char> alive = _alive;
    startWorker([this, files = _files, alive] {
        QString error;
        try {
            rewritePaths(*files);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        platform::postToMain([this, alive, error] {
            if (alive.lock())
                finishPaths(error);
        });
    });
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
    if (isWebAddress(path))
        return path;
    const qsizetype at = path.indexOf(QLatin1String("#assets"));
    if (at < 0)
        return path;
    QString tail = path.mid(at);
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (hasParentSegment(tail))
        return path;
    return baseFolder + QLatin1Char('/') + tail;
}

} // namespace tesmora
