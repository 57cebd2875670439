#include "scripts/drive/DriveManager.h"

#include "kit/time/Timeout.h"
#include "platform/Crypto.h"
#include "platform/HttpRequest.h"
#include "platform/Json.h"
#include "platform/Trace.h"
#include "scripts/services/GoogleAuth.h"

#include <QObject>
#include <QRegularExpression>
#include <QThread>
#include <cstring>
#include <stdexcept>

namespace tesmora {

using platform::JsonValue;

namespace {

const QByteArray CRLF = "\r\n";

QString fromJsonString(const JsonValue& value)
{
    return value.is_string() ? platform::toQString(value) : QString();
}

// The member's text; nullopt when it is missing or not a string.
std::optional<QString> stringMember(const JsonValue& object, const char* name)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return fromJsonString(*it);
}

QString parentClause(const std::optional<QString>& parentId)
{
    return parentId ? QStringLiteral(" and ") + DriveManager::quoteLiteral(*parentId) + QStringLiteral(" in parents")
                    : QStringLiteral(" and 'root' in parents");
}

QString folderQuery(const QString& name, const std::optional<QString>& parentId)
{
    return QStringLiteral("mimeType=") + DriveManager::quoteLiteral(DriveManager::FOLDER_MIME_TYPE) +
           QStringLiteral(" and name=") + DriveManager::quoteLiteral(name) + QStringLiteral(" and trashed=false") +
           parentClause(parentId);
}

QByteArray folderMetadata(const QString& name, const std::optional<QString>& parentId)
{
    JsonValue metadata = JsonValue::object();
    metadata["name"] = platform::toJson(name);
    metadata["mimeType"] = platform::toJson(DriveManager::FOLDER_MIME_TYPE);
    if (parentId)
        metadata["parents"] = JsonValue::array({platform::toJson(*parentId)});
    return platform::writeJson(metadata);
}

// A file id as one path segment: ids are URL-safe, but one that is not cannot change the address.
QString idSegment(const QString& id)
{
    return QString::fromLatin1(id.toUtf8().toPercentEncoding());
}

// The path split at "/": the last segment is the name, the others the folders.
std::pair<QStringList, QString> splitPath(const QString& path)
{
    QStringList folders = path.split(QLatin1Char('/'));
    const QString name = folders.takeLast();
    return {folders, name};
}

} // namespace

struct DriveManager::Reply {
    bool ok = false;
    QByteArray body;
    QString message;
    bool authorization = false;
};

struct DriveManager::Request {
    QString url;
    QByteArray method;                              // empty: POST with a body, GET without
    std::vector<std::pair<QByteArray, QByteArray>> headers; // besides "Authorization"
    qsizetype authorizationAt = 0;                  // where "Authorization" goes among them
    std::optional<QByteArray> body;
    std::vector<QByteArray> bodyContinued = {};     // sent after body as they are (no copy)
};

struct DriveManager::Lookup {
    std::optional<QString> id;
    bool failed = false;
};

struct DriveManager::Prefixes {
    QString http;
    QString exception;

    // The trace texts of each operation, by the form that runs it.
    static Prefixes folderSearch(Form form)
    {
        return form == Form::Sync
                 ? Prefixes{QStringLiteral("Folder search error: "), QStringLiteral("Folder search exception: ")}
                 : Prefixes{QStringLiteral("Search failed: "), QStringLiteral("Error parsing search result: ")};
    }
    static Prefixes folderCreation(Form form)
    {
        return {QStringLiteral("Create folder failed: "), form == Form::Sync
                                                             ? QStringLiteral("Create folder exception: ")
                                                             : QStringLiteral("Error parsing create folder result: ")};
    }
    static Prefixes fileSearch(Form form)
    {
        return form == Form::Sync
                 ? Prefixes{QStringLiteral("File search error: "), QStringLiteral("File search exception: ")}
                 : Prefixes{QStringLiteral("File search failed: "), QStringLiteral("Error parsing file search result: ")};
    }
    // An upload's exception can only come from building its body.
    static Prefixes upload(Form form)
    {
        return {QStringLiteral("Upload failed: "), form == Form::Sync ? QStringLiteral("Upload exception: ")
                                                                      : QStringLiteral("Error preparing upload: ")};
    }
    static Prefixes update(Form form)
    {
        return {QStringLiteral("Update failed: "), form == Form::Sync ? QStringLiteral("Update exception: ") : QString()};
    }
    // The text callback form downloads through makeRequest, whose failures it traces.
    static Prefixes download(Form form)
    {
        switch (form) {
        case Form::Sync: return {QStringLiteral("Download error: "), QStringLiteral("Download exception: ")};
        case Form::Callback: return {QStringLiteral("HTTP Error: "), QString()};
        case Form::BytesCallback: break;
        }
        return {QStringLiteral("Download failed: "), QString()};
    }
};

// Marks one public operation: the outermost one starts with no failure recorded.
class DriveManager::Operation {
public:
    explicit Operation(DriveManager& manager) : _manager(manager)
    {
        if (_manager._depth++ == 0)
            _manager._lastFailure.reset();
    }
    ~Operation() { --_manager._depth; }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    DriveManager& _manager;
};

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

QString DriveManager::BASE_URL()
{
    const QString host = GoogleAuth::apiHost();
    return host.isEmpty() ? QString() : host + QStringLiteral("/drive/v3");
}

QString DriveManager::UPLOAD_URL()
{
    const QString host = GoogleAuth::apiHost();
    return host.isEmpty() ? QString() : host + QStringLiteral("/upload/drive/v3/files?uploadType=multipart");
}

QString DriveManager::UPDATE_URL()
{
    const QString host = GoogleAuth::apiHost();
    return host.isEmpty() ? QString() : host + QStringLiteral("/upload/drive/v3/files/");
}

QString DriveManager::BATCH_URL()
{
    const QString host = GoogleAuth::apiHost();
    return host.isEmpty() ? QString() : host + QStringLiteral("/batch/drive/v3");
}

DriveManager::DriveManager(QString accessToken)
    : _accessToken(std::move(accessToken)), _timerOwner(std::make_unique<QObject>())
{
    platform::registerSecret(_accessToken);
    quint64 seed = 0;
    const QByteArray bytes = platform::randomBytes(sizeof seed);
    std::memcpy(&seed, bytes.constData(), std::min<size_t>(sizeof seed, size_t(bytes.size())));
    _random.seed(seed);
}

DriveManager::~DriveManager() = default;

QString DriveManager::encodeQuery(const QString& query)
{
    return QString::fromLatin1(query.toUtf8().toPercentEncoding("!*'()", "~"));
}

QString DriveManager::quoteLiteral(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString DriveManager::drawBoundary(const QString& prefix)
{
    std::uniform_int_distribution<quint32> draw(0, 999'999'999);
    return prefix + QString::number(draw(_random));
}

void DriveManager::fail(const QString& prefix, const QString& message, bool authorization)
{
    platform::trace(prefix + message);
    _lastFailure = Failure{message, authorization};
}

DriveManager::Reply DriveManager::send(const Request& request)
{
    Reply reply;
    for (int attempt = 0;; ++attempt) {
        platform::HttpRequest http(request.url);
        http.method = request.method;
        http.cancelToken = _cancelToken;
        for (qsizetype i = 0; i <= qsizetype(request.headers.size()); ++i) {
            if (i == request.authorizationAt)
                http.addHeader("Authorization", "Bearer " + _accessToken.toUtf8());
            if (i < qsizetype(request.headers.size()))
                http.addHeader(request.headers[size_t(i)].first, request.headers[size_t(i)].second);
        }
        if (request.body) {
            http.setBody(*request.body);
            http.bodyContinued = request.bodyContinued;
        }
        const platform::HttpResponse& response = http.send();
        if (response.ok()) {
            reply.ok = true;
            reply.body = response.body;
            return reply;
        }
        reply.message = response.errorMessage;
        reply.authorization = response.status == 401;
        if (!reply.authorization || attempt > 0 || !_renewer)
            return reply;
        QString renewed;
        try {
            renewed = _renewer();
        } catch (const std::exception& e) {
            platform::trace(QStringLiteral("Token renewal failed: ") + QString::fromUtf8(e.what()));
        }
        if (renewed.isEmpty())
            return reply;
        _accessToken = renewed;
        platform::registerSecret(_accessToken);
    }
}

// ---- Requests, searches and folders ----

void DriveManager::makeRequest(const std::optional<QString>& method, const QString& endpoint, const Text& body,
                               TextCallback onSuccess, const std::optional<Headers>& headers)
{
    Operation op(*this);
    Request request{BASE_URL() + endpoint, {}, {}, 0, {}};
    request.method = method == QStringLiteral("GET") && !body ? QByteArray("GET") : QByteArray("POST");
    if (headers)
        for (const auto& [name, value] : *headers)
            request.headers.emplace_back(name.toUtf8(), value.toUtf8());
    if (body)
        request.body = body->toUtf8();
    const Reply reply = send(request);
    if (!reply.ok) {
        fail(QStringLiteral("HTTP Error: "), reply.message, reply.authorization);
        onSuccess(std::nullopt);
        return;
    }
    onSuccess(QString::fromUtf8(reply.body));
}

void DriveManager::listFiles(TextCallback callback)
{
    makeRequest(QStringLiteral("GET"), QStringLiteral("/files"), std::nullopt, std::move(callback));
}

void DriveManager::listFilesInFolder(const Text& folderId, ListingCallback callback)
{
    Operation op(*this);
    const QString query = QStringLiteral("trashed=false") + parentClause(folderId);
    const Reply reply =
        send({BASE_URL() + QStringLiteral("/files?q=") + encodeQuery(query) + QStringLiteral("&fields=files(id,name,mimeType)"),
              {}, {}, 0, {}});
    std::vector<ListingEntry> entries;
    if (!reply.ok) {
        fail(QStringLiteral("List files failed: "), reply.message, reply.authorization);
        callback(entries);
        return;
    }
    try {
        entries = parseListingResponse(reply.body);
    } catch (const std::exception& e) {
        fail(QStringLiteral("Error parsing list files result: "), QString::fromUtf8(e.what()));
        entries.clear();
    }
    callback(entries);
}

DriveManager::Lookup DriveManager::search(const QString& url, const Prefixes& prefixes)
{
    const Reply reply = send({url, {}, {}, 0, {}});
    if (!reply.ok) {
        fail(prefixes.http, reply.message, reply.authorization);
        return {std::nullopt, true};
    }
    try {
        return {parseSearchResponse(reply.body), false};
    } catch (const std::exception& e) {
        fail(prefixes.exception, QString::fromUtf8(e.what()));
        return {std::nullopt, true};
    }
}

DriveManager::Lookup DriveManager::findFolderCore(const QString& name, const Text& parentId, const Prefixes& prefixes)
{
    const auto key = std::make_pair(parentId, name);
    if (const auto it = _existingFolderIDs.find(key); it != _existingFolderIDs.end())
        return {it->second, false};
    Lookup found = search(BASE_URL() + QStringLiteral("/files?q=") + encodeQuery(folderQuery(name, parentId)) +
                              QStringLiteral("&fields=files(id,name)"),
                          prefixes);
    if (found.id)
        _existingFolderIDs[key] = *found.id;
    return found;
}

DriveManager::Lookup DriveManager::findFileCore(const QString& name, const Text& folderId, const Prefixes& prefixes)
{
    const QString query = QStringLiteral("name=") + quoteLiteral(name) + QStringLiteral(" and trashed=false") +
                          parentClause(folderId);
    return search(BASE_URL() + QStringLiteral("/files?q=") + encodeQuery(query) +
                      QStringLiteral("&fields=files(id,name,mimeType)"),
                  prefixes);
}

void DriveManager::findFolder(const QString& name, const Text& parentId, TextCallback callback)
{
    Operation op(*this);
    callback(findFolderCore(name, parentId, Prefixes::folderSearch(Form::Callback)).id);
}

DriveManager::Text DriveManager::findFolderSync(const QString& name, const Text& parentId)
{
    Operation op(*this);
    return findFolderCore(name, parentId, Prefixes::folderSearch(Form::Sync)).id;
}

void DriveManager::findFileInFolder(const QString& name, const Text& folderId, TextCallback callback)
{
    Operation op(*this);
    callback(findFileCore(name, folderId, Prefixes::fileSearch(Form::Callback)).id);
}

DriveManager::Text DriveManager::findFileInFolderSync(const QString& name, const Text& folderId)
{
    Operation op(*this);
    return findFileCore(name, folderId, Prefixes::fileSearch(Form::Sync)).id;
}

DriveManager::Text DriveManager::createFolderCore(const QString& name, const Text& parentId, const Prefixes& prefixes)
{
    const Reply reply = send({BASE_URL() + QStringLiteral("/files"), "POST",
                              {{"Content-Type", "application/json"}}, 0, folderMetadata(name, parentId)});
    if (!reply.ok) {
        fail(prefixes.http, reply.message, reply.authorization);
        return std::nullopt;
    }
    try {
        const std::optional<QString> id = parseCreateResponse(reply.body);
        _existingFolderIDs[std::make_pair(parentId, name)] = *id;
        platform::trace(QStringLiteral("Created folder: ") + name + QStringLiteral(" (ID: ") + *id + QLatin1Char(')'));
        return id;
    } catch (const std::exception& e) {
        fail(prefixes.exception, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void DriveManager::createFolder(const QString& name, const Text& parentId, TextCallback callback)
{
    Operation op(*this);
    callback(createFolderCore(name, parentId, Prefixes::folderCreation(Form::Callback)));
}

DriveManager::Text DriveManager::createFolderSync(const QString& name, const Text& parentId)
{
    Operation op(*this);
    return createFolderCore(name, parentId, Prefixes::folderCreation(Form::Sync));
}

// ---- Transfers ----

DriveManager::Text DriveManager::uploadCore(const QString& name, const QString& mimeType, const QByteArray& content,
                                            const std::optional<QStringList>& parents, const Prefixes& prefixes)
{
    try {
        const QByteArray boundary = drawBoundary(UPLOAD_BOUNDARY_PREFIX).toUtf8();
        JsonValue metadata = JsonValue::object();
        metadata["name"] = platform::toJson(name);
        if (parents && !parents->isEmpty()) {
            JsonValue ids = JsonValue::array();
            for (const QString& id : *parents)
                ids.push_back(platform::toJson(id));
            metadata["parents"] = ids;
        }
        // The content goes out from the caller's array: the parts around it are sent beside
        // it rather than joined to a copy of it.
        QByteArray head;
        head += "--" + boundary + CRLF;
        head += "Content-Type: application/json; charset=UTF-8" + CRLF + CRLF;
        head += platform::writeJson(metadata);
        head += CRLF + "--" + boundary + CRLF;
        head += "Content-Type: " + mimeType.toUtf8() + CRLF + CRLF;
        Request upload{UPLOAD_URL(), "POST",
                       {{"Content-Type", "multipart/related; boundary=\"" + boundary + "\""}}, 0, std::move(head)};
        upload.bodyContinued = {content, CRLF + "--" + boundary + "--"};
        const Reply reply = send(upload);
        if (!reply.ok) {
            fail(prefixes.http, reply.message, reply.authorization);
            return std::nullopt;
        }
        return QString::fromUtf8(reply.body);
    } catch (const std::exception& e) {
        fail(prefixes.exception, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void DriveManager::uploadFileBytes(const QString& name, const QString& mimeType, const QByteArray& content,
                                   TextCallback callback, const std::optional<QStringList>& parents)
{
    Operation op(*this);
    callback(uploadCore(name, mimeType, content, parents, Prefixes::upload(Form::Callback)));
}

DriveManager::Text DriveManager::uploadFileBytesSync(const QString& name, const QString& mimeType,
                                                     const QByteArray& content, const std::optional<QStringList>& parents)
{
    Operation op(*this);
    return uploadCore(name, mimeType, content, parents, Prefixes::upload(Form::Sync));
}

DriveManager::Text DriveManager::updateCore(const QString& fileId, const QString& mimeType, const QByteArray& content,
                                            const Prefixes& prefixes)
{
    const Reply reply = send({UPDATE_URL() + idSegment(fileId) + QStringLiteral("?uploadType=media"), "POST",
                              {{"X-HTTP-Method-Override", "PATCH"}, {"Content-Type", mimeType.toUtf8()}}, 1, content});
    if (!reply.ok) {
        fail(prefixes.http, reply.message, reply.authorization);
        return std::nullopt;
    }
    platform::trace(QStringLiteral("File updated successfully: ") + fileId);
    return QString::fromUtf8(reply.body);
}

void DriveManager::updateFileContent(const QString& fileId, const QString& mimeType, const QByteArray& content,
                                     TextCallback callback)
{
    Operation op(*this);
    callback(updateCore(fileId, mimeType, content, Prefixes::update(Form::Callback)));
}

DriveManager::Text DriveManager::updateFileContentSync(const QString& fileId, const QString& mimeType,
                                                       const QByteArray& content)
{
    Operation op(*this);
    return updateCore(fileId, mimeType, content, Prefixes::update(Form::Sync));
}

DriveManager::Bytes DriveManager::downloadCore(const QString& fileId, const Prefixes& prefixes)
{
    const Reply reply =
        send({BASE_URL() + QStringLiteral("/files/") + idSegment(fileId) + QStringLiteral("?alt=media"), {}, {}, 0, {}});
    if (!reply.ok) {
        fail(prefixes.http, reply.message, reply.authorization);
        return std::nullopt;
    }
    return reply.body;
}

void DriveManager::downloadFile(const QString& fileId, TextCallback callback)
{
    makeRequest(QStringLiteral("GET"), QStringLiteral("/files/") + idSegment(fileId) + QStringLiteral("?alt=media"),
                std::nullopt, std::move(callback));
}

DriveManager::Text DriveManager::downloadFileSync(const QString& fileId)
{
    Operation op(*this);
    const Bytes bytes = downloadCore(fileId, Prefixes::download(Form::Sync));
    return bytes ? Text(QString::fromUtf8(*bytes)) : std::nullopt;
}

void DriveManager::downloadFileBytes(const QString& fileId, BytesCallback callback)
{
    Operation op(*this);
    callback(downloadCore(fileId, Prefixes::download(Form::BytesCallback)));
}

DriveManager::Bytes DriveManager::downloadFileBytesSync(const QString& fileId)
{
    Operation op(*this);
    return downloadCore(fileId, Prefixes::download(Form::Sync));
}

// ---- Paths ----

DriveManager::Text DriveManager::walk(QStringList& folders, Text parentId, bool create, Form form)
{
    const Prefixes searchPrefixes = Prefixes::folderSearch(form);
    const Prefixes createPrefixes = Prefixes::folderCreation(form);
    while (!folders.isEmpty()) {
        const QString name = folders.takeFirst();
        const Lookup found = findFolderCore(name, parentId, searchPrefixes);
        if (found.failed)
            return std::nullopt;
        if (found.id) {
            parentId = found.id;
            continue;
        }
        if (!create) {
            if (form != Form::Sync)
                platform::trace(QStringLiteral("Folder not found: ") + name);
            return std::nullopt;
        }
        parentId = createFolderCore(name, parentId, createPrefixes);
        if (!parentId)
            return std::nullopt;
    }
    return parentId;
}

DriveManager::Text DriveManager::navigateToFolderSync(QStringList& folders, const Text& parentId)
{
    Operation op(*this);
    return walk(folders, parentId, false, Form::Sync);
}

void DriveManager::navigateToFolder(QStringList& folders, const Text& parentId, TextCallback callback)
{
    Operation op(*this);
    callback(walk(folders, parentId, false, Form::Callback));
}

DriveManager::Text DriveManager::ensureFolderPathSync(QStringList& folders, const Text& parentId)
{
    Operation op(*this);
    return walk(folders, parentId, true, Form::Sync);
}

void DriveManager::ensureFolderPath(QStringList& folders, const Text& parentId, TextCallback callback)
{
    Operation op(*this);
    callback(walk(folders, parentId, true, Form::Callback));
}

DriveManager::Text DriveManager::uploadOrUpdateCore(const QString& name, const Text& parentId, const QString& mimeType,
                                                    const QByteArray& content, Form form)
{
    const bool sync = form == Form::Sync;
    const Lookup found = findFileCore(name, parentId, Prefixes::fileSearch(form));
    if (found.failed)
        return std::nullopt; // a failed search is not "not found": no second copy is uploaded
    if (found.id) {
        platform::trace(QStringLiteral("File exists, updating: ") + name +
                        (sync ? QString() : QStringLiteral(" (ID: ") + *found.id + QLatin1Char(')')));
        return updateCore(*found.id, mimeType, content, Prefixes::update(form));
    }
    platform::trace(QStringLiteral("Creating new file: ") + name);
    return uploadCore(name, mimeType, content, parentId ? std::optional<QStringList>(QStringList{*parentId}) : std::nullopt,
                      Prefixes::upload(form));
}

DriveManager::Text DriveManager::uploadOrUpdateFileSync(const QString& name, const Text& parentId,
                                                        const QString& mimeType, const QByteArray& content)
{
    Operation op(*this);
    return uploadOrUpdateCore(name, parentId, mimeType, content, Form::Sync);
}

void DriveManager::uploadOrUpdateFile(const QString& name, const Text& parentId, const QString& mimeType,
                                      const QByteArray& content, TextCallback callback)
{
    Operation op(*this);
    callback(uploadOrUpdateCore(name, parentId, mimeType, content, Form::Callback));
}

DriveManager::Text DriveManager::uploadFileToPathSafeSync(const QString& path, const QString& mimeType,
                                                          const QByteArray& content)
{
    Operation op(*this);
    auto [folders, name] = splitPath(path);
    if (folders.isEmpty())
        return uploadOrUpdateCore(name, std::nullopt, mimeType, content, Form::Sync);
    const Text folder = walk(folders, std::nullopt, true, Form::Sync);
    if (!folder)
        return std::nullopt;
    return uploadOrUpdateCore(name, folder, mimeType, content, Form::Sync);
}

void DriveManager::uploadFileToPathSafe(const QString& path, const QString& mimeType, const QByteArray& content,
                                        TextCallback callback)
{
    Operation op(*this);
    auto [folders, name] = splitPath(path);
    Text folder;
    if (!folders.isEmpty()) {
        folder = walk(folders, std::nullopt, true, Form::Callback);
        if (!folder) {
            platform::trace(QStringLiteral("Failed to create folder path"));
            callback(std::nullopt);
            return;
        }
    }
    callback(uploadOrUpdateCore(name, folder, mimeType, content, Form::Callback));
}

void DriveManager::uploadFileToPath(const QString& path, const QString& mimeType, const QByteArray& content,
                                    TextCallback callback, bool batch)
{
    Operation op(*this);
    // Named, not a structured binding: the lambda below captures the name, which clang
    // (the fuzz build's compiler) does not allow of a binding.
    auto split = splitPath(path);
    QStringList& folders = split.first;
    const QString& name = split.second;
    if (folders.isEmpty()) {
        uploadFileBytes(name, mimeType, content, std::move(callback));
        return;
    }
    auto upload = [&](const Text& folder) {
        if (!folder) {
            platform::trace(QStringLiteral("Failed to create folder path"));
            callback(std::nullopt);
            return;
        }
        uploadFileBytes(name, mimeType, content, callback, QStringList{*folder});
    };
    if (batch)
        ensureFolderPathBatch(folders, std::nullopt, upload);
    else
        ensureFolderPath(folders, std::nullopt, upload);
}

DriveManager::Bytes DriveManager::downloadByPathCore(const QString& path, Form form)
{
    // Only the text callback form traces what it did not find; the others say nothing of their own.
    const bool traced = form == Form::Callback;
    auto [folders, name] = splitPath(path);
    const QString folderPart = folders.join(QLatin1Char('/'));
    const bool hasFolders = !folders.isEmpty();
    Text folder;
    if (hasFolders) {
        folder = walk(folders, std::nullopt, false, form);
        if (!folder) {
            if (traced && !_lastFailure)
                platform::trace(QStringLiteral("Folder path not found: ") + folderPart);
            return std::nullopt;
        }
    }
    const Lookup file = findFileCore(name, folder, Prefixes::fileSearch(form));
    if (!file.id) {
        if (traced && !file.failed)
            platform::trace(hasFolders ? QStringLiteral("File not found in path: ") + path
                                       : QStringLiteral("File not found: ") + name);
        return std::nullopt;
    }
    return downloadCore(*file.id, Prefixes::download(form));
}

DriveManager::Text DriveManager::downloadFileByPathSync(const QString& path)
{
    Operation op(*this);
    const Bytes bytes = downloadByPathCore(path, Form::Sync);
    return bytes ? Text(QString::fromUtf8(*bytes)) : std::nullopt;
}

void DriveManager::downloadFileByPath(const QString& path, TextCallback callback)
{
    Operation op(*this);
    const Bytes bytes = downloadByPathCore(path, Form::Callback);
    callback(bytes ? Text(QString::fromUtf8(*bytes)) : std::nullopt);
}

DriveManager::Bytes DriveManager::downloadFileBytesbyPathSync(const QString& path)
{
    Operation op(*this);
    return downloadByPathCore(path, Form::Sync);
}

void DriveManager::downloadFileBytesbyPath(const QString& path, BytesCallback callback)
{
    Operation op(*this);
    callback(downloadByPathCore(path, Form::BytesCallback));
}

void DriveManager::listFilesByPath(const Text& folderPath, ListingCallback callback)
{
    Operation op(*this);
    if (!folderPath || folderPath->isEmpty()) {
        listFilesInFolder(std::nullopt, std::move(callback));
        return;
    }
    QStringList folders = folderPath->split(QLatin1Char('/'));
    Text folder;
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
    run->total = int(entries.size());
    run->entries = std::move(entries);
    run->onProgress = std::move(onProgress);
    run->onComplete = std::move(onComplete);
    run->pauseMs = pauseMs;
    uploadStep(run, 0);
}

void DriveManager::uploadStep(const std::shared_ptr<MultipleRun>& run, int index)
{
    // Without a pause the entries run in this loop rather than nested in callbacks.
    for (;; ++index) {
        if (index >= int(run->entries.size())) {
            run->onComplete(run->stored, run->failed);
            return;
        }
        QThread::msleep(100);
        const UploadEntry& entry = run->entries[size_t(index)];
        const QString name = entry.path.split(QLatin1Char('/')).last();
        uploadFileToPathSafe(entry.path, entry.mimeType, entry.content.value_or(QByteArray()), [&](const Text& answer) {
            ++run->finished;
            bool stored = false;
            try {
                if (answer) {
                    const JsonValue json = platform::parseJson(answer->toUtf8());
                    stored = json.is_object() && json.contains("id") && !json["id"].is_null();
                }
            } catch (const std::exception&) {
                stored = false;
            }
            if (stored) {
                ++run->stored;
                run->onProgress(run->finished, run->total, name + QStringLiteral(" \u2713"),
                                answer->contains(QStringLiteral("modifiedTime")));
            } else {
                ++run->failed;
                run->onProgress(run->finished, run->total, name + QStringLiteral(" \u2717"), false);
            }
        });
        if (run->pauseMs > 0 && index + 1 < int(run->entries.size())) {
            kit::setTimeout([this, run, next = index + 1] { uploadStep(run, next); }, run->pauseMs, _timerOwner.get());
            return;
        }
    }
}

// ---- Batches ----

void DriveManager::batch(const QStringList& names, const Text& parentId, bool create, BatchCallback callback)
{
    Operation op(*this);
    if (names.isEmpty()) {
        callback({});
        return;
    }
    const QByteArray boundary = drawBoundary(BATCH_BOUNDARY_PREFIX).toUtf8();
    QByteArray body;
    for (qsizetype i = 0; i < names.size(); ++i) {
        body += "--" + boundary + CRLF;
        body += "Content-Type: application/http" + CRLF;
        body += "Content-ID: <item" + QByteArray::number(i) + ">" + CRLF;
        body += CRLF;
        if (create) {
            body += "POST /drive/v3/files" + CRLF;
            body += "Content-Type: application/json" + CRLF;
            body += CRLF;
            body += folderMetadata(names[i], parentId);
            body += CRLF;
        } else {
            body += "GET /drive/v3/files?q=" + encodeQuery(folderQuery(names[i], parentId)).toUtf8() +
                    "&fields=files(id,name)" + CRLF;
            body += CRLF;
        }
    }
    body += CRLF + "--" + boundary + "--";
    const Reply reply = send({BATCH_URL(), "POST", {{"Content-Type", "multipart/mixed; boundary=\"" + boundary + "\""}},
                              0, body});
    if (!reply.ok) {
        fail(create ? QStringLiteral("Batch create failed: ") : QStringLiteral("Batch search failed: "), reply.message,
             reply.authorization);
        callback({});
        return;
    }
    const QString answer = QString::fromUtf8(reply.body);
    callback(create ? parseBatchCreateResponse(answer, names) : parseBatchSearchResponse(answer, names));
}

void DriveManager::createFoldersBatch(const QStringList& names, const Text& parentId, BatchCallback callback)
{
    batch(names, parentId, true, std::move(callback));
}

void DriveManager::findFoldersBatch(const QStringList& names, const Text& parentId, BatchCallback callback)
{
    batch(names, parentId, false, std::move(callback));
}

namespace {

// Each part of a batch answer names the request it answers ("<response-item3>"); the
// part's place in the answer says nothing.
std::vector<DriveManager::BatchEntry> parseBatch(const QString& answer, const QStringList& names, bool create)
{
    static const QRegularExpression contentId(QStringLiteral("^content-id:[ \\t]*<?response-item(\\d{1,9})>?[ \\t]*\\r?$"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::MultilineOption);
    std::vector<std::optional<QString>> ids(size_t(names.size()));
    std::vector<bool> answered(size_t(names.size()), false);
    const QString kind = create ? QStringLiteral("create") : QStringLiteral("search");
    for (const QString& piece : answer.split(QStringLiteral("--batch"))) {
        if (!piece.contains(QStringLiteral("Content-Type: application/http")))
            continue;
        const QRegularExpressionMatch match = contentId.match(piece);
        if (!match.hasMatch())
            continue;
        const qsizetype position = match.captured(1).toLongLong();
        if (position >= names.size() || answered[size_t(position)])
            continue;
        const qsizetype open = piece.indexOf(QLatin1Char('{'));
        const qsizetype close = piece.lastIndexOf(QLatin1Char('}'));
        if (open < 0 || close < open)
            continue;
        try {
            const JsonValue json = platform::parseJson(piece.mid(open, close - open + 1).toUtf8());
            answered[size_t(position)] = true;
            std::optional<QString> id;
            if (create) {
                id = stringMember(json, "id");
            } else if (json.is_object()) {
                const auto files = json.find("files");
                if (files != json.end() && files->is_array() && !files->empty())
                    id = stringMember(files->front(), "id");
            }
            if (!id)
                continue;
            ids[size_t(position)] = id;
            platform::trace((create ? QStringLiteral("Batch created folder: ") : QStringLiteral("Batch found folder: ")) +
                            names[position] + QStringLiteral(" (ID: ") + *id + QLatin1Char(')'));
        } catch (const std::exception& e) {
            platform::trace(QStringLiteral("Error parsing batch %1 item: ").arg(kind) + QString::fromUtf8(e.what()));
        }
    }
    std::vector<DriveManager::BatchEntry> entries;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (ids[size_t(i)])
            entries.push_back({*ids[size_t(i)], names[i]});
    return entries;
}

// The answer's "files" array.
const JsonValue& filesOf(const JsonValue& answer)
{
    const auto files = answer.is_object() ? answer.find("files") : answer.end();
    if (!answer.is_object() || files == answer.end() || !files->is_array())
        throw std::runtime_error("the answer holds no \"files\" array");
    return *files;
}

} // namespace

std::optional<QString> DriveManager::parseSearchResponse(const QByteArray& answer)
{
    const JsonValue parsed = platform::parseJson(answer);
    const JsonValue& files = filesOf(parsed);
    if (files.empty())
        return std::nullopt;
    const std::optional<QString> id = stringMember(files.front(), "id");
    if (!id)
        throw std::runtime_error("the first match has no \"id\"");
    return id;
}

QString DriveManager::parseCreateResponse(const QByteArray& answer)
{
    const std::optional<QString> id = stringMember(platform::parseJson(answer), "id");
    if (!id)
        throw std::runtime_error("the answer has no \"id\"");
    return *id;
}

std::vector<DriveManager::ListingEntry> DriveManager::parseListingResponse(const QByteArray& answer)
{
    const JsonValue parsed = platform::parseJson(answer);
    std::vector<ListingEntry> entries;
    for (const JsonValue& file : filesOf(parsed))
        entries.push_back({stringMember(file, "id"), stringMember(file, "name"), stringMember(file, "mimeType")});
    return entries;
}

std::vector<DriveManager::BatchEntry> DriveManager::parseBatchCreateResponse(const QString& answer, const QStringList& names)
{
    return parseBatch(answer, names, true);
}

std::vector<DriveManager::BatchEntry> DriveManager::parseBatchSearchResponse(const QString& answer, const QStringList& names)
{
    return parseBatch(answer, names, false);
}

void DriveManager::ensureFolderPathBatch(const QStringList& folders, const Text& parentId, TextCallback callback)
{
    Operation op(*this);
    Text current = parentId;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const Lookup found = findFolderCore(folders[i], current, Prefixes::folderSearch(Form::Callback));
        if (found.failed) {
            callback(std::nullopt);
            return;
        }
        if (!found.id) {
            createFolderHierarchyBatch(folders.mid(i), current, std::move(callback));
            return;
        }
        current = found.id;
    }
    callback(current);
}

void DriveManager::createFolderHierarchyBatch(const QStringList& folders, const Text& parentId, TextCallback callback)
{
    Operation op(*this);
    if (folders.isEmpty()) {
        callback(parentId);
        return;
    }
    const Prefixes prefixes = Prefixes::folderCreation(Form::Callback);
    const Text first = createFolderCore(folders.first(), parentId, prefixes);
    if (folders.size() == 1 || !first) {
        callback(first);
        return;
    }
    QStringList rest = folders.mid(1);
    createLinearFoldersBatch(rest, first, std::move(callback));
}

void DriveManager::createLinearFoldersBatch(QStringList& folders, const Text& parentId, TextCallback callback)
{
    Operation op(*this);
    Text current = parentId;
    const Prefixes prefixes = Prefixes::folderCreation(Form::Callback);
    while (!folders.isEmpty()) {
        current = createFolderCore(folders.takeFirst(), current, prefixes);
        if (!current)
            break;
    }
    callback(current);
}

} // namespace tesmora
