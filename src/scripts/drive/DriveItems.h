#pragma once

#include "platform/Outcome.h"
#include "scripts/drive/DriveTransport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace tesmora {

// The items of the user's Drive by id and by path, over one DriveTransport: folder and file
// searches, folder creation, listings, and the transfers of file contents (upload, content
// update, download); then the walks along a "/"-separated path from the root that find (or
// make) its folders, and the store and read of a file by path.
//
// Every operation returns an Outcome: a failed search (no answer, an answer that is not
// JSON, no "files" array, a first match without a text "id") is a failure, never "not
// found"; a folder or file that is not there is a value (an empty optional). Folders found
// or made are cached by (parent, name) for the life of the instance.
//
// Failures are traced here, each with the wording its caller's form uses (setWording).
// No locks: one thread uses an instance at a time.
class DriveItems {
public:
    using ParentId = std::optional<QString>; // none: the Drive root
    inline static const QString UPLOAD_BOUNDARY_PREFIX = QStringLiteral("----tavo-drive-boundary-");

    struct ListingEntry {
        std::optional<QString> id, name, mimeType;
        bool operator==(const ListingEntry&) const = default;
    };

    // The trace texts that precede a failure's sentence: one for a failed exchange, one for an
    // answer that cannot be used (or, for an upload, a body that cannot be built).
    struct Prefixes {
        QString http;
        QString unreadable;
    };
    struct Wording {
        Prefixes folderSearch, fileSearch, folderCreation, listing, upload, update, download;
        bool traceMissingFolder = false; // "Folder not found: " in a walk that creates nothing
        bool traceMissingPath = false;   // "Folder path not found: ", "File not found…" in a read by path
        bool idOnUpdate = false;         // the file's id in "File exists, updating: "
    };
    // The wording of the synchronous forms, the default.
    static Wording syncWording();

    explicit DriveItems(DriveTransport& transport);

    void setWording(Wording wording) { _wording = std::move(wording); }
    const Wording& wording() const { return _wording; }
    // A multipart boundary: prefix and a number drawn from 0 to 999 999 999.
    QByteArray drawBoundary(const QString& prefix);
    // The boundaries' random source; seeded from the system unless a test seeds it.
    void seedRandom(quint64 seed) { _random.seed(seed); }

    // Single items.
    platform::Outcome<std::optional<QString>> findFolder(const QString& name, const ParentId& parentId);
    platform::Outcome<std::optional<QString>> findFile(const QString& name, const ParentId& folderId);
    platform::Outcome<QString> createFolder(const QString& name, const ParentId& parentId);
    platform::Outcome<std::vector<ListingEntry>> listFolder(const ParentId& folderId);
    // Upload and update give the service's answer; a download the content.
    platform::Outcome<QByteArray> upload(const QString& name, const QString& mimeType, const QByteArray& content,
                                         const std::optional<QStringList>& parents);
    platform::Outcome<QByteArray> update(const QString& fileId, const QString& mimeType, const QByteArray& content);
    platform::Outcome<QByteArray> download(const QString& fileId, DriveReply reply = DriveReply::Content);

    // Paths. A walk takes the folder names from the front of the list as it goes; without
    // create, a folder that is not there ends it with an empty value.
    platform::Outcome<ParentId> walk(QStringList& folders, ParentId parentId, bool create);
    // Updates the folder's file of that name, or uploads a new one.
    platform::Outcome<QByteArray> uploadOrUpdate(const QString& name, const ParentId& parentId,
                                                 const QString& mimeType, const QByteArray& content);
    // Makes the path's folders as needed, then uploads or updates its file.
    platform::Outcome<QByteArray> storeAtPath(const QString& path, const QString& mimeType, const QByteArray& content);
    // The file's content; an empty value when a folder of the path or the file is not there.
    platform::Outcome<std::optional<QByteArray>> readByPath(const QString& path, DriveReply reply = DriveReply::Content);
    // The backup's manifest "Tesmora/index.json", within the manifest's own bound.
    platform::Outcome<std::optional<QByteArray>> readManifest();

    // The service's addresses, from the "google_api_host" setting; an empty text when the
    // setting is not an https address (every request then fails).
    static QString baseUrl();
    static QString uploadUrl();
    static QString updateUrl();
    static QString batchUrl();
    static const QString& folderMimeType();

    // Query texts. Percent-encoding of a search query: letters, digits and ! ' ( ) * - . _ stay.
    static QString encodeQuery(const QString& query);
    // A name or id as a query string literal, quotes included.
    static QString quoteLiteral(const QString& text);
    static QString parentClause(const ParentId& parentId);
    static QString folderQuery(const QString& name, const ParentId& parentId);
    static QByteArray folderMetadata(const QString& name, const ParentId& parentId);
    // A Drive path split at "/": its folders, then its last part, the item's name.
    static std::pair<QStringList, QString> splitPath(const QString& path);

    // The answers, read from their bytes; std::runtime_error (saying why) when an answer
    // cannot be used. A search: the first match's id, none when nothing matched. A
    // creation: the new item's id. A listing: its entries.
    static std::optional<QString> parseSearchResponse(const QByteArray& answer);
    static QString parseCreateResponse(const QByteArray& answer);
    static std::vector<ListingEntry> parseListingResponse(const QByteArray& answer);

private:
    template <typename Parse>
    auto ask(const DriveRequest& request, const Prefixes& prefixes, Parse&& read)
        -> platform::Outcome<std::invoke_result_t<Parse, const QByteArray&>>;
    platform::Outcome<std::optional<QString>> search(const QString& url, const Prefixes& prefixes);

    DriveTransport& _transport;
    Wording _wording;
    std::map<std::pair<ParentId, QString>, QString> _folderIds;
    std::mt19937_64 _random;
};

} // namespace tesmora
