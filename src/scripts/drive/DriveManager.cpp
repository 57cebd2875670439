/*
 * Offers the Drive operations in pairs, one form returning its result and one handing it to a
 * callback, both over the same DriveItems. A typical call opens an Operation, runs the item
 * operation, records a failure through failed() and reduces the Outcome to an optional or a list.
 * An empty result can thus mean "absent" or "failed", and the recorded last failure tells them
 * apart. Callbacks run before the call returns, except in a multiple upload with a pause, which
 * continues from a timer. Folder cache, wording, nesting depth and last failure are shared by all
 * calls on one manager.
 */
#include "scripts/drive/DriveManager.h"

#include "kit/time/Timeout.h"
#include "platform/Json.h"
#include "platform/Trace.h"

#include <QObject>
#include <QThread>

namespace tesmora {

using platform::Outcome;

// Marks one public operation: the outermost one starts with no failure recorded, and each
// traces in the words of its own form while it runs.
class DriveManager::Operation {
public:
    // Saves the current wording before replacing it, so nested operations restore one another's
    // words in reverse order. Callbacks run while the Operation is alive, so a call made from
    // inside a callback counts as nested.
    Operation(DriveManager& manager, Form form) : _manager(manager), _previous(manager._items.wording())
    {
        // A nested operation must not clear the record: in uploadFileToPath() the folder walk and
        // the upload are operations of their own, and a failure of the walk has to survive until
        // the outer call ends.
        if (_manager._depth++ == 0)
            _manager._lastFailure.reset();
        _manager._items.setWording(wordingOf(form));
    }
    ~Operation()
    {
        // Being in the destructor, this runs on every early return too. It writes to the manager,
        // so a callback must not destroy the manager that is calling it.
        _manager._items.setWording(std::move(_previous));
        --_manager._depth;
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    DriveManager& _manager;
    DriveItems::Wording _previous;
};

// The state of one multiple upload, held by shared_ptr so that it outlives the call that started
// it while a pause is pending. After each entry, finished equals stored plus failed.
struct DriveManager::MultipleRun {
    std::vector<UploadEntry> entries;
    ProgressCallback onProgress;
    CompletionCallback onComplete;
    int pauseMs = 0;
    int total = 0;
    int finished = 0;
    int stored = 0;
    int failed = 0;
};

DriveItems::Wording DriveManager::wordingOf(Form form)
{
    if (form == Form::Sync)
        return DriveItems::syncWording();
    DriveItems::Wording w;
    w.folderSearch = {QStringLiteral("Search failed: "), QStringLiteral("Error parsing search result: ")};
    w.fileSearch = {QStringLiteral("File search failed: "), QStringLiteral("Error parsing file search result: ")};
    w.folderCreation = {QStringLiteral("Create folder failed: "), QStringLiteral("Error parsing create folder result: ")};
    w.listing = {QStringLiteral("List files failed: "), QStringLiteral("Error parsing list files result: ")};
    // An upload's other failure can only come from building its body.
    w.upload = {QStringLiteral("Upload failed: "), QStringLiteral("Error preparing upload: ")};
    // Neither an update nor a download reads its answer as JSON, so the second prefix is never
    // used for them and stays empty.
    w.update = {QStringLiteral("Update failed: "), QString()};
    // The text callback form downloads through makeRequest, whose failures it traces.
    w.download = form == Form::Callback ? DriveItems::Prefixes{QStringLiteral("HTTP Error: "), QString()}
                                        : DriveItems::Prefixes{QStringLiteral("Download failed: "), QString()};
    w.traceMissingFolder = true;
    // Only the text callback form traces what it did not find by path.
    w.traceMissingPath = form == Form::Callback;
    w.idOnUpdate = true;
    return w;
}

QString DriveManager::BASE_URL()
{
    return DriveItems::baseUrl();
}

QString DriveManager::UPLOAD_URL()
{
    return DriveItems::uploadUrl();
}

QString DriveManager::UPDATE_URL()
{
    return DriveItems::updateUrl();
}

QString DriveManager::BATCH_URL()
{
    return DriveItems::batchUrl();
}

// The timer owner is an otherwise empty QObject handed to the pause timers as their context, which
// ties a pending pause to this manager's lifetime.
DriveManager::DriveManager(QString accessToken)
    : _transport(std::move(accessToken)), _timerOwner(std::make_unique<QObject>())
{
}

// Defined here because destroying the unique_ptr needs the complete QObject type.
DriveManager::~DriveManager() = default;

QString DriveManager::encodeQuery(const QString& query)
{
    return DriveItems::encodeQuery(query);
}

QString DriveManager::quoteLiteral(const QString& text)
{
    return DriveItems::quoteLiteral(text);
}

// Keeps the sentence and whether the credentials were refused; a later failure in the same
// operation replaces an earlier one. The constant true lets a caller record and branch in one
// condition.
bool DriveManager::failed(const platform::Failure& failure)
{
    _lastFailure = Failure{failure.sentence, DriveTransport::credentialsRefused(failure)};
    return true;
}

namespace {

// Bytes that are not valid UTF-8 come out as replacement characters, so binary content belongs to
// the byte forms, which use valueOf() instead.
DriveManager::Text textOf(const Outcome<QByteArray>& bytes)
{
    return bytes ? DriveManager::Text(QString::fromUtf8(bytes.value())) : std::nullopt;
}

// A failure and an absent file both become null here. An existing file of zero length gives an
// empty text, which is not null.
DriveManager::Text textOf(const Outcome<std::optional<QByteArray>>& bytes)
{
    return bytes && bytes.value() ? DriveManager::Text(QString::fromUtf8(*bytes.value())) : std::nullopt;
}

template <typename T>
std::optional<T> valueOf(const Outcome<T>& outcome)
{
    return outcome ? std::optional<T>(outcome.value()) : std::nullopt;
}

// More specialized than the overload above, so it is chosen when the Outcome already holds an
// optional, and flattens the two levels into one.
template <typename T>
std::optional<T> valueOf(const Outcome<std::optional<T>>& outcome)
{
    return outcome ? outcome.value() : std::nullopt;
}

} // namespace

// ---- Requests, searches and folders ----

void DriveManager::makeRequest(const std::optional<QString>& method, const QString& endpoint, const Text& body,
                               TextCallback onSuccess, const std::optional<Headers>& headers, DriveReply kind)
{
    Operation op(*this, Form::Callback);
    // The endpoint is appended as it stands, so it must begin with "/" and have its ids and
    // queries encoded already.
    DriveRequest request{BASE_URL() + endpoint, {}, {}, 0, {}};
    request.reply = kind;
    // GET needs both the method "GET" and no body. A null method, another method, or "GET" with a
    // body goes out as POST.
    request.method = method == QStringLiteral("GET") && !body ? QByteArray("GET") : QByteArray("POST");
    if (headers)
        for (const auto& [name, value] : *headers)
            request.headers.emplace_back(name.toUtf8(), value.toUtf8());
    if (body)
        request.body = body->toUtf8();
    const Outcome<QByteArray> reply = _transport.send(request);
    if (failed(reply)) {
        platform::trace(QStringLiteral("HTTP Error: ") + _transport.detail());
        // The callback is called on failure too, with null, so a caller waiting for it is not left
        // hanging.
        onSuccess(std::nullopt);
        return;
    }
    onSuccess(QString::fromUtf8(reply.value()));
}

void DriveManager::listFiles(TextCallback callback)
{
    // Hands over the answer's JSON as text, unparsed, whereas listFilesInFolder() gives ready
    // entries.
    makeRequest(QStringLiteral("GET"), QStringLiteral("/files"), std::nullopt, std::move(callback), std::nullopt,
                DriveReply::Listing);
}

void DriveManager::listFilesInFolder(const Text& folderId, ListingCallback callback)
{
    Operation op(*this, Form::Callback);
    const Outcome<std::vector<ListingEntry>> listing = _items.listFolder(folderId);
    // A failed listing arrives as an empty list, just like an empty folder; the last failure is
    // what separates them.
    callback(failed(listing) ? std::vector<ListingEntry>() : listing.value());
}

void DriveManager::findFolder(const QString& name, const Text& parentId, TextCallback callback)
{
    Operation op(*this, Form::Callback);
    const auto found = _items.findFolder(name, parentId);
    // Called for its side effect of recording a failure. The result is not needed, since valueOf()
    // gives null for a failure anyway.
    failed(found);
    callback(valueOf(found));
}

DriveManager::Text DriveManager::findFolderSync(const QString& name, const Text& parentId)
{
    Operation op(*this, Form::Sync);
    const auto found = _items.findFolder(name, parentId);
    failed(found);
    return valueOf(found);
}

void DriveManager::findFileInFolder(const QString& name, const Text& folderId, TextCallback callback)
{
    Operation op(*this, Form::Callback);
    const auto found = _items.findFile(name, folderId);
    failed(found);
    callback(valueOf(found));
}

DriveManager::Text DriveManager::findFileInFolderSync(const QString& name, const Text& folderId)
{
    Operation op(*this, Form::Sync);
    const auto found = _items.findFile(name, folderId);
    failed(found);
    return valueOf(found);
}

void DriveManager::createFolder(const QString& name, const Text& parentId, TextCallback callback)
{
    Operation op(*this, Form::Callback);
    // Does not look for an existing folder, so two calls with the same name make two folders.
    // ensureFolderPath() searches first.
    const auto made = _items.createFolder(name, parentId);
    failed(made);
    callback(valueOf(made));
}

DriveManager::Text DriveManager::createFolderSync(const QString& name, const Text& parentId)
{
    Operation op(*this, Form::Sync);
    const auto made = _items.createFolder(name, parentId);
    failed(made);
    return valueOf(made);
}

// ---- Transfers ----

void DriveManager::uploadFileBytes(const QString& name, const QString& mimeType, const QByteArray& content,
                                   TextCallback callback, const std::optional<QStringList>& parents)
{
    Operation op(*this, Form::Callback);
    const Outcome<QByteArray> answer = _items.upload(name, mimeType, content, parents);
    failed(answer);
    // The text is the service's JSON answer about the new file, not its id alone.
    callback(textOf(answer));
}

DriveManager::Text DriveManager::uploadFileBytesSync(const QString& name, const QString& mimeType,
                                                     const QByteArray& content, const std::optional<QStringList>& parents)
{
    Operation op(*this, Form::Sync);
    const Outcome<QByteArray> answer = _items.upload(name, mimeType, content, parents);
    failed(answer);
    return textOf(answer);
}

void DriveManager::updateFileContent(const QString& fileId, const QString& mimeType, const QByteArray& content,
                                     TextCallback callback)
{
    Operation op(*this, Form::Callback);
    const Outcome<QByteArray> answer = _items.update(fileId, mimeType, content);
    failed(answer);
    callback(textOf(answer));
}

DriveManager::Text DriveManager::updateFileContentSync(const QString& fileId, const QString& mimeType,
                                                       const QByteArray& content)
{
    Operation op(*this, Form::Sync);
    const Outcome<QByteArray> answer = _items.update(fileId, mimeType, content);
    failed(answer);
    return textOf(answer);
}

void DriveManager::downloadFile(const QString& fileId, TextCallback callback)
{
    // The id is encoded here because makeRequest() does not touch the endpoint. That call also
    // opens the Operation and traces, so neither is done here.
    makeRequest(QStringLiteral("GET"), QStringLiteral("/files/") + QString::fromLatin1(fileId.toUtf8().toPercentEncoding()) +
                                           QStringLiteral("?alt=media"),
                std::nullopt, std::move(callback));
}

DriveManager::Text DriveManager::downloadFileSync(const QString& fileId)
{
    Operation op(*this, Form::Sync);
    const Outcome<QByteArray> content = _items.download(fileId);
    failed(content);
    return textOf(content);
}

void DriveManager::downloadFileBytes(const QString& fileId, BytesCallback callback)
{
    Operation op(*this, Form::BytesCallback);
    const Outcome<QByteArray> content = _items.download(fileId);
    failed(content);
    // The bytes are passed on without going through text, which keeps images and other binary
    // files intact.
    callback(valueOf(content));
}

DriveManager::Bytes DriveManager::downloadFileBytesSync(const QString& fileId)
{
    Operation op(*this, Form::Sync);
    const Outcome<QByteArray> content = _items.download(fileId);
    failed(content);
    return valueOf(content);
}

// ---- Paths ----

DriveManager::Text DriveManager::navigateToFolderSync(QStringList& folders, const Text& parentId)
{
    Operation op(*this, Form::Sync);
    // The walk consumes the caller's list. Null means that a folder is missing or a request
    // failed, and also comes back for an empty list with a null parent, where it stands for the
    // root.
    const auto folder = _items.walk(folders, parentId, false);
    failed(folder);
    return valueOf(folder);
}

void DriveManager::navigateToFolder(QStringList& folders, const Text& parentId, TextCallback callback)
{
    Operation op(*this, Form::Callback);
    const auto folder = _items.walk(folders, parentId, false);
    failed(folder);
    callback(valueOf(folder));
}

DriveManager::Text DriveManager::ensureFolderPathSync(QStringList& folders, const Text& parentId)
{
    Operation op(*this, Form::Sync);
    // With creation on, a missing folder is made rather than reported, so for a list that is not
    // empty null means failure.
    const auto folder = _items.walk(folders, parentId, true);
    failed(folder);
    return valueOf(folder);
}

void DriveManager::ensureFolderPath(QStringList& folders, const Text& parentId, TextCallback callback)
{
    Operation op(*this, Form::Callback);
    const auto folder = _items.walk(folders, parentId, true);
    failed(folder);
    callback(valueOf(folder));
}

DriveManager::Text DriveManager::uploadOrUpdateFileSync(const QString& name, const Text& parentId,
                                                        const QString& mimeType, const QByteArray& content)
{
    Operation op(*this, Form::Sync);
    const Outcome<QByteArray> answer = _items.uploadOrUpdate(name, parentId, mimeType, content);
    failed(answer);
    return textOf(answer);
}

void DriveManager::uploadOrUpdateFile(const QString& name, const Text& parentId, const QString& mimeType,
                                      const QByteArray& content, TextCallback callback)
{
    Operation op(*this, Form::Callback);
    // Searches the folder first and replaces the content of a file of that name; a failed search
    // ends the operation without an upload.
    const Outcome<QByteArray> answer = _items.uploadOrUpdate(name, parentId, mimeType, content);
    failed(answer);
    callback(textOf(answer));
}

DriveManager::Text DriveManager::uploadFileToPathSafeSync(const QString& path, const QString& mimeType,
                                                          const QByteArray& content)
{
    Operation op(*this, Form::Sync);
    const Outcome<QByteArray> answer = _items.storeAtPath(path, mimeType, content);
    failed(answer);
    return textOf(answer);
}

// The callback form's store: as the items unit's, with a trace of its own when the folders
// cannot be had.
Outcome<QByteArray> DriveManager::storeAtPath(const QString& path, const QString& mimeType, const QByteArray& content)
{
    auto [folders, name] = DriveItems::splitPath(path);
    DriveItems::ParentId folder;
    if (!folders.isEmpty()) {
        Outcome<DriveItems::ParentId> walked = _items.walk(folders, std::nullopt, true);
        if (!walked) {
            // Comes in addition to the trace DriveItems wrote for the request that failed.
            platform::trace(QStringLiteral("Failed to create folder path"));
            return walked.failure();
        }
        // For a path without folders this is skipped and folder stays empty, which places the file
        // in the root.
        folder = std::move(walked.value());
    }
    return _items.uploadOrUpdate(name, folder, mimeType, content);
}

void DriveManager::uploadFileToPathSafe(const QString& path, const QString& mimeType, const QByteArray& content,
                                        TextCallback callback)
{
    Operation op(*this, Form::Callback);
    const Outcome<QByteArray> answer = storeAtPath(path, mimeType, content);
    failed(answer);
    callback(textOf(answer));
}

void DriveManager::uploadFileToPath(const QString& path, const QString& mimeType, const QByteArray& content,
                                    TextCallback callback, bool batch)
{
    Operation op(*this, Form::Callback);
    // Named, not a structured binding: the lambda below captures the name, which clang
    // (the fuzz build's compiler) does not allow of a binding.
    auto split = DriveItems::splitPath(path);
    QStringList& folders = split.first;
    const QString& name = split.second;
    // No folders means the root, so the upload goes out without a parent list.
    if (folders.isEmpty()) {
        uploadFileBytes(name, mimeType, content, std::move(callback));
        return;
    }
    // Captures the split path and the callback by reference. That holds because both ensure
    // functions call it before they return; one that called it later would find these locals gone.
    auto upload = [&](const Text& folder) {
        if (!folder) {
            platform::trace(QStringLiteral("Failed to create folder path"));
            callback(std::nullopt);
            return;
        }
        // Uploads a new file without searching for one of that name, so repeating the call adds
        // another file. uploadFileToPathSafe() updates the existing one instead.
        uploadFileBytes(name, mimeType, content, callback, QStringList{*folder});
    };
    // Both branches find or make the same folders. The batch one stops searching at the first
    // missing folder, the other searches at every level.
    if (batch)
        ensureFolderPathBatch(folders, std::nullopt, upload);
    else
        ensureFolderPath(folders, std::nullopt, upload);
}

DriveManager::Text DriveManager::downloadFileByPathSync(const QString& path)
{
    Operation op(*this, Form::Sync);
    const auto content = _items.readByPath(path);
    failed(content);
    return textOf(content);
}

void DriveManager::downloadFileByPath(const QString& path, TextCallback callback)
{
    Operation op(*this, Form::Callback);
    const auto content = _items.readByPath(path);
    failed(content);
    callback(textOf(content));
}

DriveManager::Bytes DriveManager::downloadFileBytesbyPathSync(const QString& path)
{
    Operation op(*this, Form::Sync);
    const auto content = _items.readByPath(path);
    failed(content);
    // Null covers a missing folder, a missing file and a failure; a file of zero length gives an
    // empty byte array.
    return valueOf(content);
}

void DriveManager::downloadFileBytesbyPath(const QString& path, BytesCallback callback)
{
    Operation op(*this, Form::BytesCallback);
    const auto content = _items.readByPath(path);
    failed(content);
    callback(valueOf(content));
}

void DriveManager::listFilesByPath(const Text& folderPath, ListingCallback callback)
{
    Operation op(*this, Form::Callback);
    // A null or empty path lists the root. Splitting an empty text would instead give one folder
    // with an empty name.
    if (!folderPath || folderPath->isEmpty()) {
        listFilesInFolder(std::nullopt, std::move(callback));
        return;
    }
    // Every part is a folder here, unlike in splitPath(), which sets the last part aside as a file
    // name.
    QStringList folders = folderPath->split(QLatin1Char('/'));
    Text folder;
    // The callback runs before navigateToFolder() returns, so folder holds the result when it is
    // tested below.
    navigateToFolder(folders, std::nullopt, [&](const Text& id) { folder = id; });
    if (!folder) {
        platform::trace(QStringLiteral("Folder path not found: ") + *folderPath);
        callback({});
        return;
    }
    listFilesInFolder(folder, std::move(callback));
}

void DriveManager::uploadMultipleFiles(std::vector<UploadEntry> entries, ProgressCallback onProgress,
                                       CompletionCallback onComplete, int pauseMs)
{
    auto run = std::make_shared<MultipleRun>();
    // Counted before the entries are moved into the run, as the parameter no longer holds them
    // afterwards.
    run->total = int(entries.size());
    run->entries = std::move(entries);
    run->onProgress = std::move(onProgress);
    run->onComplete = std::move(onComplete);
    run->pauseMs = pauseMs;
    // The first entry runs inside this call. With a pause and more than one entry, the call then
    // returns before the upload is complete.
    uploadStep(run, 0);
}

void DriveManager::uploadStep(const std::shared_ptr<MultipleRun>& run, int index)
{
    // Without a pause the entries run in this loop rather than nested in callbacks.
    for (;; ++index) {
        // The single place where the run completes. An empty list gets here at once and reports 0
        // stored and 0 failed.
        if (index >= int(run->entries.size())) {
            run->onComplete(run->stored, run->failed);
            return;
        }
        // Blocks the thread before each entry, on top of the pause: three entries with a pause of
        // 500 ms wait 3 × 100 + 2 × 500 = 1300 ms besides the transfers.
        QThread::msleep(100);
        const UploadEntry& entry = run->entries[size_t(index)];
        const QString name = entry.path.split(QLatin1Char('/')).last();
        // A placeholder, since the answer must outlive the block below; it is overwritten there.
        Outcome<QByteArray> answer = platform::Failure::cancelled();
        {
            // The block ends the Operation before the progress callback runs, so calls made from
            // that callback are not nested in it. When started outside other operations, each
            // entry clears the failure of the one before.
            Operation op(*this, Form::Callback);
            // An entry without content is stored as an empty file.
            answer = storeAtPath(entry.path, entry.mimeType, entry.content.value_or(QByteArray()));
            failed(answer);
        }
        ++run->finished;
        bool stored = false;
        if (answer) {
            try {
                const platform::JsonValue json = platform::parseJson(answer.value());
                // A successful exchange is not enough: the answer must be a JSON object whose "id"
                // is present and not null. Text that is not JSON throws and counts as failed as
                // well.
                stored = json.is_object() && json.contains("id") && !json["id"].is_null();
            } catch (const std::exception&) {
                stored = false;
            }
        }
        if (stored) {
            ++run->stored;
            // The last argument tells whether the answer's bytes contain the text modifiedTime. It
            // is a plain byte search, not a lookup of a JSON member.
            run->onProgress(run->finished, run->total, name + QStringLiteral(" \u2713"),
                            answer.value().contains("modifiedTime"));
        } else {
            ++run->failed;
            run->onProgress(run->finished, run->total, name + QStringLiteral(" \u2717"), false);
        }
        // Pauses fall between entries, with none after the last, so completion is reported without
        // delay. Three entries pause after index 0 and index 1.
        if (run->pauseMs > 0 && index + 1 < int(run->entries.size())) {
            // The lambda holds a share of the run, which keeps entries and counts alive until the
            // next step. Returning right after it lets the event loop run during the pause.
            kit::setTimeout([this, run, next = index + 1] { uploadStep(run, next); }, run->pauseMs, _timerOwner.get());
            return;
        }
    }
}

// ---- Batches ----

void DriveManager::batch(const QStringList& names, const Text& parentId, bool create, BatchCallback callback)
{
    Operation op(*this, Form::Callback);
    // Nothing to ask for, so no request is sent and no boundary is drawn.
    if (names.isEmpty()) {
        callback({});
        return;
    }
    const QByteArray boundary = _items.drawBoundary(BATCH_BOUNDARY_PREFIX);
    const Outcome<std::vector<BatchEntry>> entries = DriveMultipart::request(_transport, boundary, names, parentId, create);
    if (failed(entries)) {
        platform::trace((create ? QStringLiteral("Batch create failed: ") : QStringLiteral("Batch search failed: ")) +
                        _transport.detail());
        // A failed batch gives an empty list, the same as for no names; the trace and the last
        // failure carry the difference.
        callback({});
        return;
    }
    callback(entries.value());
}

void DriveManager::createFoldersBatch(const QStringList& names, const Text& parentId, BatchCallback callback)
{
    batch(names, parentId, true, std::move(callback));
}

void DriveManager::findFoldersBatch(const QStringList& names, const Text& parentId, BatchCallback callback)
{
    batch(names, parentId, false, std::move(callback));
}

std::optional<QString> DriveManager::parseSearchResponse(const QByteArray& answer)
{
    return DriveItems::parseSearchResponse(answer);
}

QString DriveManager::parseCreateResponse(const QByteArray& answer)
{
    return DriveItems::parseCreateResponse(answer);
}

std::vector<DriveManager::ListingEntry> DriveManager::parseListingResponse(const QByteArray& answer)
{
    return DriveItems::parseListingResponse(answer);
}

std::vector<DriveManager::BatchEntry> DriveManager::parseBatchCreateResponse(const QString& answer, const QStringList& names)
{
    return DriveMultipart::parseBatchAnswer(answer.toUtf8(), names, true);
}

std::vector<DriveManager::BatchEntry> DriveManager::parseBatchSearchResponse(const QString& answer, const QStringList& names)
{
    return DriveMultipart::parseBatchAnswer(answer.toUtf8(), names, false);
}

void DriveManager::ensureFolderPathBatch(const QStringList& folders, const Text& parentId, TextCallback callback)
{
    Operation op(*this, Form::Callback);
    Text current = parentId;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const auto found = _items.findFolder(folders[i], current);
        if (failed(found)) {
            callback(std::nullopt);
            return;
        }
        // Nothing can exist below a folder that is missing, so from here on folders are created
        // without searching. For a/b/c with a present, b is made under a and c under b.
        if (!found.value()) {
            // mid(i) copies the remaining names, missing one included, so the caller's list stays
            // whole, unlike in ensureFolderPath().
            createFolderHierarchyBatch(folders.mid(i), current, std::move(callback));
            return;
        }
        current = found.value();
    }
    // Reached when all folders exist; an empty list gives the starting parent back unchanged.
    callback(current);
}

void DriveManager::createFolderHierarchyBatch(const QStringList& folders, const Text& parentId, TextCallback callback)
{
    Operation op(*this, Form::Callback);
    if (folders.isEmpty()) {
        callback(parentId);
        return;
    }
    const Outcome<QString> first = _items.createFolder(folders.first(), parentId);
    // Ends here on failure, with null, or when one folder was all there was to make, with its id.
    if (failed(first) || folders.size() == 1) {
        callback(valueOf(first));
        return;
    }
    // A named copy, because the next call takes its list by reference and empties it.
    QStringList rest = folders.mid(1);
    createLinearFoldersBatch(rest, first.value(), std::move(callback));
}

void DriveManager::createLinearFoldersBatch(QStringList& folders, const Text& parentId, TextCallback callback)
{
    Operation op(*this, Form::Callback);
    Text current = parentId;
    // Each folder needs the id of the one before as its parent, so they are made one request at a
    // time.
    while (!folders.isEmpty()) {
        const Outcome<QString> made = _items.createFolder(folders.takeFirst(), current);
        if (failed(made)) {
            // Reports null rather than the deepest folder reached, which a caller would take for
            // the end of the path. Folders made before the failure stay on Drive and in the folder
            // cache.
            current = std::nullopt;
            break;
        }
        current = made.value();
    }
    callback(current);
}

} // namespace tesmora
