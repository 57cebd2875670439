/*
 * Speaks the Google Drive v3 REST interface one item at a time: builds addresses, query texts and
 * bodies, sends them over the given transport and reads ids and entries out of the JSON answers.
 * Searches, listings and folder creation go through one helper that sends, traces and parses;
 * content transfers send directly and hand back raw bytes. Path operations stack on these: a walk
 * turns folder names into an id level by level, a file search runs in that folder, and an upload,
 * update or download follows. Calls share the folder cache, the trace wording and the random
 * source for boundaries.
 */
#include "scripts/drive/DriveItems.h"

#include "platform/Crypto.h"
#include "platform/Json.h"
#include "platform/Trace.h"
#include "scripts/drive/BackupPathPolicy.h"
#include "scripts/drive/DriveMultipart.h"
#include "scripts/services/GoogleAuth.h"

#include <cstring>
#include <stdexcept>

namespace tesmora {

using platform::Failure;
using platform::JsonValue;
using platform::Outcome;

namespace {

// The answer's "files" array.
const JsonValue& filesOf(const JsonValue& answer)
{
    // For an answer that is no object, end() is a mere placeholder: the test below stops at
    // is_object() before it looks at the iterator.
    const auto files = answer.is_object() ? answer.find("files") : answer.end();
    if (!answer.is_object() || files == answer.end() || !files->is_array())
        throw std::runtime_error("the answer holds no \"files\" array");
    // The reference points into the caller's value, so both parsers keep the parsed answer in a
    // named variable while they use it.
    return *files;
}

// A file id as one path segment: ids are URL-safe, but one that is not cannot change the address.
QString idSegment(const QString& id)
{
    // A "/" inside an id becomes "%2F" and a "?" becomes "%3F", so neither can start a new segment
    // or a query.
    return QString::fromLatin1(id.toUtf8().toPercentEncoding());
}

} // namespace

DriveItems::Wording DriveItems::syncWording()
{
    Wording w;
    w.folderSearch = {QStringLiteral("Folder search error: "), QStringLiteral("Folder search exception: ")};
    w.fileSearch = {QStringLiteral("File search error: "), QStringLiteral("File search exception: ")};
    w.folderCreation = {QStringLiteral("Create folder failed: "), QStringLiteral("Create folder exception: ")};
    w.listing = {QStringLiteral("List files failed: "), QStringLiteral("Error parsing list files result: ")};
    w.upload = {QStringLiteral("Upload failed: "), QStringLiteral("Upload exception: ")};
    w.update = {QStringLiteral("Update failed: "), QStringLiteral("Update exception: ")};
    w.download = {QStringLiteral("Download error: "), QStringLiteral("Download exception: ")};
    return w;
}

DriveItems::DriveItems(DriveTransport& transport) : _transport(transport), _wording(syncWording())
{
    quint64 seed = 0;
    const QByteArray bytes = platform::randomBytes(sizeof seed);
    // The copy is bounded by the bytes actually delivered; with fewer than eight, the rest of the
    // seed keeps its zero start value.
    std::memcpy(&seed, bytes.constData(), std::min<size_t>(sizeof seed, size_t(bytes.size())));
    _random.seed(seed);
}

QByteArray DriveItems::drawBoundary(const QString& prefix)
{
    // The number is not padded: a draw of 42 gives the prefix followed by "42". Batch requests
    // draw from the same generator, so a seeded sequence depends on the order of both kinds of
    // call.
    std::uniform_int_distribution<quint32> draw(0, 999'999'999);
    return (prefix + QString::number(draw(_random))).toUtf8();
}

// ---- Addresses and query texts ----

QString DriveItems::baseUrl()
{
    // Without a host the whole text is empty, not a bare "/drive/v3"; callers still append their
    // own part to it.
    const QString host = GoogleAuth::apiHost();
    return host.isEmpty() ? QString() : host + QStringLiteral("/drive/v3");
}

QString DriveItems::uploadUrl()
{
    const QString host = GoogleAuth::apiHost();
    return host.isEmpty() ? QString() : host + QStringLiteral("/upload/drive/v3/files?uploadType=multipart");
}

QString DriveItems::updateUrl()
{
    const QString host = GoogleAuth::apiHost();
    // Ends in "/" because update() appends the file id and then the upload type.
    return host.isEmpty() ? QString() : host + QStringLiteral("/upload/drive/v3/files/");
}

QString DriveItems::batchUrl()
{
    const QString host = GoogleAuth::apiHost();
    return host.isEmpty() ? QString() : host + QStringLiteral("/batch/drive/v3");
}

const QString& DriveItems::folderMimeType()
{
    static const QString mime = QStringLiteral("application/vnd.google-apps.folder");
    return mime;
}

QString DriveItems::encodeQuery(const QString& query)
{
    // The first argument lists what stays as it is, the second what is encoded although Qt would
    // leave it. The query name='a b' becomes name%3D'a%20b'.
    return QString::fromLatin1(query.toUtf8().toPercentEncoding("!*'()", "~"));
}

QString DriveItems::quoteLiteral(const QString& text)
{
    QString escaped = text;
    // Backslashes go first. In the other order the backslash put before a quote would itself be
    // doubled, and the quote would end the literal early. The name it's becomes 'it\'s'.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString DriveItems::parentClause(const ParentId& parentId)
{
    // Starts with " and ", so it can only follow another condition. 'root' is Drive's alias for
    // the top folder of the user's Drive.
    return parentId ? QStringLiteral(" and ") + quoteLiteral(*parentId) + QStringLiteral(" in parents")
                    : QStringLiteral(" and 'root' in parents");
}

QString DriveItems::folderQuery(const QString& name, const ParentId& parentId)
{
    // The trashed condition matters because Drive still finds items that lie in the trash; without
    // it a walk could settle on a deleted folder.
    return QStringLiteral("mimeType=") + quoteLiteral(folderMimeType()) + QStringLiteral(" and name=") +
           quoteLiteral(name) + QStringLiteral(" and trashed=false") + parentClause(parentId);
}

QByteArray DriveItems::folderMetadata(const QString& name, const ParentId& parentId)
{
    JsonValue metadata = JsonValue::object();
    metadata["name"] = platform::toJson(name);
    metadata["mimeType"] = platform::toJson(folderMimeType());
    // Without a "parents" member Drive creates the folder in the root, which matches what an empty
    // ParentId means.
    if (parentId)
        metadata["parents"] = JsonValue::array({platform::toJson(*parentId)});
    return platform::writeJson(metadata);
}

std::pair<QStringList, QString> DriveItems::splitPath(const QString& path)
{
    // "Tesmora/a/b.json" gives the folders Tesmora and a and the name b.json; a path without "/"
    // gives no folders. Empty parts are kept, so "/a" yields one folder with an empty name. Even
    // an empty path splits into one empty part, so takeLast() has something to take.
    QStringList folders = path.split(QLatin1Char('/'));
    const QString name = folders.takeLast();
    return {folders, name};
}

// ---- Answers ----

std::optional<QString> DriveItems::parseSearchResponse(const QByteArray& answer)
{
    // Drive allows several items of the same name in one folder; the first one listed is taken. An
    // empty array is the one case that means "not found".
    const JsonValue parsed = platform::parseJson(answer);
    const JsonValue& files = filesOf(parsed);
    if (files.empty())
        return std::nullopt;
    const std::optional<QString> id = platform::stringMember(files.front(), "id");
    // Throwing here keeps an unusable match apart from no match; otherwise uploadOrUpdate() would
    // upload a second copy beside the existing file.
    if (!id)
        throw std::runtime_error("the first match has no \"id\"");
    return id;
}

QString DriveItems::parseCreateResponse(const QByteArray& answer)
{
    const std::optional<QString> id = platform::stringMember(platform::parseJson(answer), "id");
    if (!id)
        throw std::runtime_error("the answer has no \"id\"");
    return *id;
}

std::vector<DriveItems::ListingEntry> DriveItems::parseListingResponse(const QByteArray& answer)
{
    const JsonValue parsed = platform::parseJson(answer);
    std::vector<ListingEntry> entries;
    // An entry that lacks one of the three texts keeps an empty optional there instead of failing
    // the whole listing.
    for (const JsonValue& file : filesOf(parsed))
        entries.push_back(
            {platform::stringMember(file, "id"), platform::stringMember(file, "name"), platform::stringMember(file, "mimeType")});
    return entries;
}

// ---- Single items ----

template <typename Parse>
auto DriveItems::ask(const DriveRequest& request, const Prefixes& prefixes, Parse&& read)
    -> Outcome<std::invoke_result_t<Parse, const QByteArray&>>
{
    // Two stages can fail, each with its own prefix: the exchange itself, then the reading of its
    // answer. The transport's detail is fetched directly after the stage it belongs to, before
    // another call is made.
    Outcome<QByteArray> reply = _transport.send(request);
    if (!reply) {
        platform::trace(prefixes.http + _transport.detail());
        return reply.failure();
    }
    // The parsers report trouble by throwing; the transport's parse gives back an Outcome, so
    // callers of this helper test one kind of result for both stages.
    auto value = _transport.parse(reply.value(), std::forward<Parse>(read));
    if (!value)
        platform::trace(prefixes.unreadable + _transport.detail());
    return value;
}

Outcome<std::optional<QString>> DriveItems::search(const QString& url, const Prefixes& prefixes)
{
    DriveRequest request{url, {}, {}, 0, {}};
    request.reply = DriveReply::Search;
    return ask(request, prefixes, &DriveItems::parseSearchResponse);
}

Outcome<std::optional<QString>> DriveItems::findFolder(const QString& name, const ParentId& parentId)
{
    // The parent is part of the key, so folders of the same name under different parents do not
    // mix. A hit is answered without a request.
    auto key = std::make_pair(parentId, name);
    if (const auto it = _folderIds.find(key); it != _folderIds.end())
        return std::optional<QString>(it->second);
    Outcome<std::optional<QString>> found =
        search(baseUrl() + QStringLiteral("/files?q=") + encodeQuery(folderQuery(name, parentId)) +
                   QStringLiteral("&fields=files(id,name)"),
               _wording.folderSearch);
    // A miss is not stored, so a folder that appears later is found by the next search.
    if (found && found.value())
        _folderIds[std::move(key)] = *found.value();
    return found;
}

Outcome<std::optional<QString>> DriveItems::findFile(const QString& name, const ParentId& folderId)
{
    // Files are not cached: uploadOrUpdate() decides between a new file and an update on this
    // answer, so it has to come from Drive.
    const QString query =
        QStringLiteral("name=") + quoteLiteral(name) + QStringLiteral(" and trashed=false") + parentClause(folderId);
    return search(baseUrl() + QStringLiteral("/files?q=") + encodeQuery(query) +
                      QStringLiteral("&fields=files(id,name,mimeType)"),
                  _wording.fileSearch);
}

// Makes a folder without looking for one of the same name first, and Drive would accept the
// duplicate. walk() therefore searches before it calls this.
Outcome<QString> DriveItems::createFolder(const QString& name, const ParentId& parentId)
{
    Outcome<QString> id = ask({baseUrl() + QStringLiteral("/files"), "POST", {{"Content-Type", "application/json"}}, 0,
                               folderMetadata(name, parentId)},
                              _wording.folderCreation, &DriveItems::parseCreateResponse);
    if (id) {
        // Stored under the same key findFolder() looks up, so a later path through this folder
        // needs no search for it.
        _folderIds[std::make_pair(parentId, name)] = id.value();
        platform::trace(QStringLiteral("Created folder: ") + name + QStringLiteral(" (ID: ") + id.value() +
                        QLatin1Char(')'));
    }
    return id;
}

Outcome<std::vector<DriveItems::ListingEntry>> DriveItems::listFolder(const ParentId& folderId)
{
    // The trashed condition stands first because parentClause() needs something before its " and
    // "; for the root the result is trashed=false and 'root' in parents.
    const QString query = QStringLiteral("trashed=false") + parentClause(folderId);
    DriveRequest request{baseUrl() + QStringLiteral("/files?q=") + encodeQuery(query) +
                             QStringLiteral("&fields=files(id,name,mimeType)"),
                         {}, {}, 0, {}};
    request.reply = DriveReply::Listing;
    return ask(request, _wording.listing, &DriveItems::parseListingResponse);
}

Outcome<QByteArray> DriveItems::upload(const QString& name, const QString& mimeType, const QByteArray& content,
                                       const std::optional<QStringList>& parents)
{
    DriveRequest request;
    // Building the body may throw, and this turns it into a Failure like other errors. Sending
    // stays outside the block, as it reports through its Outcome.
    try {
        const QByteArray boundary = drawBoundary(UPLOAD_BOUNDARY_PREFIX);
        DriveMultipart::UploadBody body = DriveMultipart::uploadBody(boundary, name, mimeType, parents);
        request = {uploadUrl(), "POST", {{"Content-Type", "multipart/related; boundary=\"" + boundary + "\""}}, 0,
                   std::move(body.head)};
        // The body goes out as head, content, tail. The content stays a piece of its own, and
        // copying a QByteArray shares its data, so a large file is not duplicated here.
        request.bodyContinued = {content, std::move(body.tail)};
    } catch (const std::exception& e) {
        platform::trace(_wording.upload.unreadable + QString::fromUtf8(e.what()));
        return Failure{platform::FailureKind::Unexpected,
                       QStringLiteral("A file could not be prepared for Google Drive: try again"), 0};
    }
    Outcome<QByteArray> answer = _transport.send(request);
    if (!answer)
        platform::trace(_wording.upload.http + _transport.detail());
    return answer;
}

Outcome<QByteArray> DriveItems::update(const QString& fileId, const QString& mimeType, const QByteArray& content)
{
    // A POST that carries the override header is handled by Google as a PATCH. With
    // uploadType=media the body is the new content alone, so the file keeps its id, name and
    // folders.
    Outcome<QByteArray> answer = _transport.send({updateUrl() + idSegment(fileId) + QStringLiteral("?uploadType=media"),
                                                  "POST",
                                                  {{"X-HTTP-Method-Override", "PATCH"}, {"Content-Type", mimeType.toUtf8()}},
                                                  1,
                                                  content});
    if (!answer) {
        platform::trace(_wording.update.http + _transport.detail());
        return answer;
    }
    platform::trace(QStringLiteral("File updated successfully: ") + fileId);
    return answer;
}

Outcome<QByteArray> DriveItems::download(const QString& fileId, DriveReply reply)
{
    // alt=media asks for the file's content; without it Drive would answer with the file's
    // metadata.
    DriveRequest request{baseUrl() + QStringLiteral("/files/") + idSegment(fileId) + QStringLiteral("?alt=media"), {}, {}, 0, {}};
    request.reply = reply;
    Outcome<QByteArray> content = _transport.send(request);
    if (!content)
        platform::trace(_wording.download.http + _transport.detail());
    return content;
}

// ---- Paths ----

Outcome<DriveItems::ParentId> DriveItems::walk(QStringList& folders, ParentId parentId, bool create)
{
    // Names leave the list as they are visited: if b fails in a/b/c, only c remains. A caller that
    // still needs the path must copy it beforehand.
    while (!folders.isEmpty()) {
        const QString name = folders.takeFirst();
        Outcome<std::optional<QString>> found = findFolder(name, parentId);
        if (!found)
            return found.failure();
        if (found.value()) {
            parentId = std::move(found.value());
            continue;
        }
        if (!create) {
            if (_wording.traceMissingFolder)
                platform::trace(QStringLiteral("Folder not found: ") + name);
            // An empty ParentId also stands for the root, so callers must read an empty result of
            // a walk over at least one folder as "not there", never as a place to store into.
            return ParentId();
        }
        Outcome<QString> made = createFolder(name, parentId);
        if (!made)
            return made.failure();
        parentId = std::move(made.value());
    }
    return parentId;
}

Outcome<QByteArray> DriveItems::uploadOrUpdate(const QString& name, const ParentId& parentId, const QString& mimeType,
                                               const QByteArray& content)
{
    const Outcome<std::optional<QString>> found = findFile(name, parentId);
    if (!found)
        return found.failure(); // a failed search is not "not found": no second copy is uploaded
    if (const std::optional<QString>& id = found.value()) {
        platform::trace(QStringLiteral("File exists, updating: ") + name +
                        (_wording.idOnUpdate ? QStringLiteral(" (ID: ") + *id + QLatin1Char(')') : QString()));
        return update(*id, mimeType, content);
    }
    platform::trace(QStringLiteral("Creating new file: ") + name);
    // With no parent the list is left out altogether, which puts the file in the root.
    return upload(name, mimeType, content, parentId ? std::optional<QStringList>(QStringList{*parentId}) : std::nullopt);
}

Outcome<QByteArray> DriveItems::storeAtPath(const QString& path, const QString& mimeType, const QByteArray& content)
{
    auto [folders, name] = splitPath(path);
    if (folders.isEmpty())
        return uploadOrUpdate(name, std::nullopt, mimeType, content);
    // With create set and at least one folder, a successful walk yields a real id, so this value
    // cannot be mistaken for the root.
    const Outcome<ParentId> folder = walk(folders, std::nullopt, true);
    if (!folder)
        return folder.failure();
    return uploadOrUpdate(name, folder.value(), mimeType, content);
}

Outcome<std::optional<QByteArray>> DriveItems::readManifest()
{
    return readByPath(BackupPathPolicy::MANIFEST_PATH_REMOTE, DriveReply::Manifest);
}

Outcome<std::optional<QByteArray>> DriveItems::readByPath(const QString& path, DriveReply reply)
{
    auto [folders, name] = splitPath(path);
    // Joined now because the walk empties the list; the flag below is taken early for the same
    // reason.
    const QString folderPart = folders.join(QLatin1Char('/'));
    const bool hasFolders = !folders.isEmpty();
    ParentId folder;
    if (hasFolders) {
        const Outcome<ParentId> walked = walk(folders, std::nullopt, false);
        if (!walked)
            return walked.failure();
        if (!walked.value()) {
            if (_wording.traceMissingPath)
                platform::trace(QStringLiteral("Folder path not found: ") + folderPart);
            // An Outcome that holds an empty optional says "absent"; a failure is returned as
            // such, so the caller can tell a first backup from a lost connection.
            return std::optional<QByteArray>();
        }
        folder = walked.value();
    }
    const Outcome<std::optional<QString>> file = findFile(name, folder);
    if (!file)
        return file.failure();
    if (!file.value()) {
        if (_wording.traceMissingPath)
            platform::trace(hasFolders ? QStringLiteral("File not found in path: ") + path
                                       : QStringLiteral("File not found: ") + name);
        return std::optional<QByteArray>();
    }
    // The reply kind travels down to the transport, which is how readManifest() gets treatment of
    // its own for its answer.
    Outcome<QByteArray> content = download(*file.value(), reply);
    if (!content)
        return content.failure();
    return std::optional<QByteArray>(std::move(content).value());
}

} // namespace tesmora
