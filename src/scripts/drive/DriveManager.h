#pragma once

#include "scripts/drive/DriveMultipart.h"
#include "scripts/drive/DriveItems.h"
#include "scripts/drive/DriveTransport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace tesmora {

// The client of the Google Drive REST API (version 3) through which backup and restore
// reach Drive. Every call builds its own synchronous request on the calling thread and
// blocks until the exchange ends; a callback form calls its callback before it returns,
// a `…Sync` form returns its result. Results are optional: nullopt is "null", which a
// synchronous form also gives for every failure. To tell a failure from "not found",
// ask lastFailure() after the call.
//
// These forms are adapters over three units that return outcomes with the failure's kind:
// transport() (one authorised exchange), items() (items by id and by path) and DriveMultipart
// (multipart bodies and batch answers). A caller that acts on a failure's kind uses those.
//
// A search that failed (no answer, an answer that is not JSON, no "files" array, a first
// match without a string "id") is never taken for "not found": nothing is uploaded and no
// folder is created after it.
//
// A 401 answer asks the token renewer (when one is set) once for a new token and sends
// the request once more with it.
//
// No locks: one thread uses an instance at a time. uploadMultipleFiles alone goes on from
// main-thread timers, which end with the instance.
class DriveManager {
public:
    // The service's addresses, from the "google_api_host" setting; an empty text when the
    // setting is not an https address (every request then fails).
    static QString BASE_URL();
    static QString UPLOAD_URL();
    static QString UPDATE_URL(); // the prefix of a content update, followed by the file id
    static QString BATCH_URL();
    inline static const QString FOLDER_MIME_TYPE = QStringLiteral("application/vnd.google-apps.folder");
    inline static const QString UPLOAD_BOUNDARY_PREFIX = DriveItems::UPLOAD_BOUNDARY_PREFIX;
    inline static const QString BATCH_BOUNDARY_PREFIX = QStringLiteral("----tavo-batch-");

    using ListingEntry = DriveItems::ListingEntry;
    using BatchEntry = DriveMultipart::Entry;
    struct UploadEntry {
        QString path;
        std::optional<QByteArray> content; // none is sent as no bytes
        QString mimeType;
    };
    struct Failure {
        QString message;
        bool authorization = false; // the credentials refused: a 401 that renewing the token did not cure
    };

    using Text = std::optional<QString>;
    using Bytes = std::optional<QByteArray>;
    using TextCallback = std::function<void(const Text&)>;
    using BytesCallback = std::function<void(const Bytes&)>;
    using ListingCallback = std::function<void(const std::vector<ListingEntry>&)>;
    using BatchCallback = std::function<void(const std::vector<BatchEntry>&)>;
    using Headers = QList<QPair<QString, QString>>;
    using ProgressCallback = std::function<void(int finished, int total, const QString& message, bool modified)>;
    using CompletionCallback = std::function<void(int stored, int failed)>;
    // A new access token, or a null or empty text when none can be had.
    using TokenRenewer = DriveTransport::TokenRenewer;

    explicit DriveManager(QString accessToken);
    ~DriveManager();
    DriveManager(const DriveManager&) = delete;
    DriveManager& operator=(const DriveManager&) = delete;

    QString accessToken() const { return _transport.accessToken(); }
    void setTokenRenewer(TokenRenewer renewer) { _transport.setTokenRenewer(std::move(renewer)); }
    // Every request of this client watches the token: cancelling it (from any thread) ends the
    // request in flight at once, as a failure, and every later one before it is sent.
    void setCancelToken(std::shared_ptr<platform::HttpCancelToken> token) { _transport.setCancelToken(std::move(token)); }
    // The boundaries' random source; seeded from the system unless a test seeds it.
    void seedRandom(quint64 seed) { _items.seedRandom(seed); }

    // The units under the forms below, for callers that act on a failure's kind. The items
    // unit shares the folder cache with the forms and traces in the synchronous forms' words.
    DriveTransport& transport() { return _transport; }
    DriveItems& items() { return _items; }
    // Why the last operation failed; nullopt when it succeeded or merely found nothing.
    const std::optional<Failure>& lastFailure() const { return _lastFailure; }

    // Requests, searches and folders. A null parent or folder id is the Drive root.
    // Any endpoint's answer may be a file's content: bounded as one unless reply says otherwise.
    void makeRequest(const std::optional<QString>& method, const QString& endpoint, const Text& body,
                     TextCallback onSuccess, const std::optional<Headers>& headers = std::nullopt,
                     DriveReply reply = DriveReply::Content);
    void listFiles(TextCallback callback);
    void listFilesInFolder(const Text& folderId, ListingCallback callback);
    void findFolder(const QString& name, const Text& parentId, TextCallback callback);
    Text findFolderSync(const QString& name, const Text& parentId);
    void findFileInFolder(const QString& name, const Text& folderId, TextCallback callback);
    Text findFileInFolderSync(const QString& name, const Text& folderId);
    void createFolder(const QString& name, const Text& parentId, TextCallback callback);
    Text createFolderSync(const QString& name, const Text& parentId);

    // Transfers. Upload and update give the service's answer text.
    void uploadFileBytes(const QString& name, const QString& mimeType, const QByteArray& content,
                         TextCallback callback, const std::optional<QStringList>& parents = std::nullopt);
    Text uploadFileBytesSync(const QString& name, const QString& mimeType, const QByteArray& content,
                             const std::optional<QStringList>& parents = std::nullopt);
    void updateFileContent(const QString& fileId, const QString& mimeType, const QByteArray& content,
                           TextCallback callback);
    Text updateFileContentSync(const QString& fileId, const QString& mimeType, const QByteArray& content);
    void downloadFile(const QString& fileId, TextCallback callback);
    Text downloadFileSync(const QString& fileId);
    void downloadFileBytes(const QString& fileId, BytesCallback callback);
    Bytes downloadFileBytesSync(const QString& fileId);

    // Paths: "/"-separated folder names from the root, then the item's name. The walks
    // take the folder names from the front of the list as they go.
    Text navigateToFolderSync(QStringList& folders, const Text& parentId);
    void navigateToFolder(QStringList& folders, const Text& parentId, TextCallback callback);
    Text ensureFolderPathSync(QStringList& folders, const Text& parentId);
    void ensureFolderPath(QStringList& folders, const Text& parentId, TextCallback callback);
    Text uploadOrUpdateFileSync(const QString& name, const Text& parentId, const QString& mimeType,
                                const QByteArray& content);
    void uploadOrUpdateFile(const QString& name, const Text& parentId, const QString& mimeType,
                            const QByteArray& content, TextCallback callback);
    Text uploadFileToPathSafeSync(const QString& path, const QString& mimeType, const QByteArray& content);
    void uploadFileToPathSafe(const QString& path, const QString& mimeType, const QByteArray& content,
                              TextCallback callback);
    void uploadFileToPath(const QString& path, const QString& mimeType, const QByteArray& content,
                          TextCallback callback, bool batch = true);
    Text downloadFileByPathSync(const QString& path);
    void downloadFileByPath(const QString& path, TextCallback callback);
    Bytes downloadFileBytesbyPathSync(const QString& path);
    void downloadFileBytesbyPath(const QString& path, BytesCallback callback);
    void listFilesByPath(const Text& folderPath, ListingCallback callback);
    // Main thread: the pauses between entries are timers.
    void uploadMultipleFiles(std::vector<UploadEntry> entries, ProgressCallback onProgress,
                             CompletionCallback onComplete, int pauseMs = 500);

    // Batches: many searches or creations under one parent in one request. The entries
    // come in the order of the names they answer.
    void createFoldersBatch(const QStringList& names, const Text& parentId, BatchCallback callback);
    void findFoldersBatch(const QStringList& names, const Text& parentId, BatchCallback callback);
    static std::vector<BatchEntry> parseBatchCreateResponse(const QString& answer, const QStringList& names);
    static std::vector<BatchEntry> parseBatchSearchResponse(const QString& answer, const QStringList& names);
    // The answers of single requests, read as the calls above read them; std::runtime_error
    // (saying why) when an answer cannot be used. A search: the first match's id, nullopt
    // when nothing matched. A creation: the new item's id. A listing: its entries.
    static std::optional<QString> parseSearchResponse(const QByteArray& answer);
    static QString parseCreateResponse(const QByteArray& answer);
    static std::vector<ListingEntry> parseListingResponse(const QByteArray& answer);
    void ensureFolderPathBatch(const QStringList& folders, const Text& parentId, TextCallback callback);
    void createFolderHierarchyBatch(const QStringList& folders, const Text& parentId, TextCallback callback);
    void createLinearFoldersBatch(QStringList& folders, const Text& parentId, TextCallback callback);

    // Percent-encoding of a search query: letters, digits and ! ' ( ) * - . _ stay.
    static QString encodeQuery(const QString& query);
    // A name or id as a query string literal, quotes included.
    static QString quoteLiteral(const QString& text);

private:
    class Operation;
    struct MultipleRun;
    // Which form of an operation runs: each traces its own texts, the callback forms
    // those of the callback operations they are built on.
    enum class Form { Sync, Callback, BytesCallback };
    static DriveItems::Wording wordingOf(Form form);

    // Keeps why an outcome failed for lastFailure(); true when it did.
    bool failed(const platform::Failure& failure);
    template <typename T>
    bool failed(const platform::Outcome<T>& outcome)
    {
        return !outcome.ok() && failed(outcome.failure());
    }
    platform::Outcome<QByteArray> storeAtPath(const QString& path, const QString& mimeType, const QByteArray& content);
    void batch(const QStringList& names, const Text& parentId, bool create, BatchCallback callback);
    void uploadStep(const std::shared_ptr<MultipleRun>& run, int index);

    DriveTransport _transport;
    DriveItems _items{_transport};
    std::optional<Failure> _lastFailure;
    int _depth = 0;
    std::unique_ptr<QObject> _timerOwner;
};

} // namespace tesmora
