// Drive's answers on arbitrary text, through every reader that takes one: the manifest's
// one-pass reader (RemoteManifest), the backup's manifest read (parseRemoteManifest) and
// what a backup then uploads (diffForBackup); the restore's walk over the manifest's
// "files"; the answers of a search, a creation and a listing. Checks, besides the
// sanitizers' own:
// - the one-pass reader refuses exactly the texts that are not JSON, and keeps what the
//   whole-text reader gives: whether there is a "files" array, one entry per element with
//   its text "path" or none, and the text "storageFolder";
// - a manifest is read exactly when the text is JSON with a "files" array, keeps every
//   element with a text "path", and writes back to the same entries; the backup uploads
//   exactly the local entries that Drive lacks or holds with another digest, in order;
// - every element of a restore is refused or lands inside the storage folder (its
//   folders that exist, links resolved, included), and what is fetched is never the
//   sign-in's token file or the consent record;
// - a search gives the first match's id, a creation its id, a listing one entry per
//   element, or say why not; an id from an answer, quoted into the next search, stays one
//   literal of that search and cannot change where the request goes.
#include "platform/HttpUrl.h"
#include "platform/Json.h"
#include "platform/Trace.h"
#include "scripts/drive/DriveManager.h"
#include "scripts/drive/RemoteManifest.h"
#include "scripts/drive/SyncEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace tesmora;
using platform::JsonValue;

namespace {

[[noreturn]] void fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz_drive_answer: %s %s\n", what, qPrintable(detail));
    std::abort();
}

struct Folder {
    QTemporaryDir root;
    QString storage;
    QString canonical;
    BackupManifest local;
    Folder()
    {
        storage = root.path() + QStringLiteral("/Tesmora");
        QDir().mkpath(storage + QStringLiteral("/#data"));
        QDir().mkpath(storage + QStringLiteral("/#assets/covers"));
        QDir().mkpath(root.path() + QStringLiteral("/outside"));
        // Links out of the folder, as planted ones would be.
        QFile::link(root.path() + QStringLiteral("/outside"), storage + QStringLiteral("/escape"));
        QFile::link(QStringLiteral("/"), storage + QStringLiteral("/#data/up"));
        canonical = QFileInfo(storage).canonicalFilePath();
        // The seeds' manifests name these paths and digests, so that the fuzzer meets equal
        // and changed ones.
        const char* const relatives[] = {"#data/collection.json", "#data/alerts.json", "#assets/covers/a.jpg", "index.json"};
        for (int i = 0; i < 4; ++i)
            local.files.push_back({QString(2, QLatin1Char(char('0' + i))),
                                   QStringLiteral("/home/u/.local/share/Tesmora/Tesmora/") + QLatin1String(relatives[i]), 10});
    }
};

bool inside(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

void checkManifest(const JsonValue* json, const QByteArray& text, const BackupManifest& local)
{
    const std::optional<BackupManifest> remote = SyncEngine::parseRemoteManifest(text);
    const bool hasFiles = json && json->is_object() && json->contains("files") && (*json)["files"].is_array();
    if (remote.has_value() != hasFiles)
        fail("a manifest read from what has no \"files\" array, or refused with one");
    if (remote) {
        std::size_t withPath = 0;
        for (const JsonValue& element : (*json)["files"])
            withPath += element.is_object() && element.contains("path") && element["path"].is_string();
        if (remote->files.size() != withPath)
            fail("entries lost or made up");
        const std::optional<BackupManifest> again = SyncEngine::parseRemoteManifest(remote->toJson());
        if (!again || again->files != remote->files)
            fail("the manifest written does not read back the same", QString::fromUtf8(remote->toJson()));
    }

    const std::vector<ManifestEntry> changed = SyncEngine::diffForBackup(local, remote);
    std::map<QString, QString> digests;
    if (remote)
        for (const ManifestEntry& entry : remote->files)
            digests[entry.path] = entry.sha256;
    std::vector<ManifestEntry> expected;
    for (const ManifestEntry& entry : local.files) {
        const auto it = digests.find(entry.path);
        if (!remote || it == digests.end() || it->second != entry.sha256)
            expected.push_back(entry);
    }
    if (changed != expected)
        fail("the backup would upload other files than those Drive lacks or holds otherwise");
}

void checkRemoteManifest(const JsonValue* json, const QByteArray& text)
{
    RemoteManifest read;
    try {
        read = RemoteManifest::parse(text);
    } catch (const platform::JsonError&) {
        if (json)
            fail("a JSON text refused by the manifest's reader");
        return;
    }
    if (!json)
        fail("a text that is not JSON read as a manifest");
    const bool hasFiles = json->is_object() && json->contains("files") && (*json)["files"].is_array();
    if (read.hasFiles != hasFiles)
        fail("the manifest's reader sees another \"files\" than the whole-text reader");
    const std::size_t count = hasFiles ? (*json)["files"].size() : 0;
    if (read.files.size() != count)
        fail("the manifest's reader keeps another number of entries");
    for (std::size_t i = 0; i < count; ++i) {
        const JsonValue& element = (*json)["files"][i];
        const bool named = element.is_object() && element.contains("path") && element["path"].is_string();
        if (read.files[i].path.has_value() != named || (named && *read.files[i].path != platform::toQString(element["path"])))
            fail("the manifest's reader keeps another path");
    }
    const bool folderNamed = json->is_object() && json->contains("storageFolder") && (*json)["storageFolder"].is_string();
    if (read.storageFolder != (folderNamed ? platform::toQString((*json)["storageFolder"]) : QString()))
        fail("the manifest's reader keeps another storage folder");
}

void checkRestore(const JsonValue& json, const Folder& folder)
{
    if (!json.is_object() || !json.contains("files") || !json["files"].is_array())
        return;
    // As the restore does: a manifest that names the folder it was made in is mapped by it.
    const QString backedUpFrom = json.contains("storageFolder") && json["storageFolder"].is_string()
                                     ? platform::toQString(json["storageFolder"])
                                     : QString();
    for (const JsonValue& element : json["files"]) {
        const auto target = SyncEngine::restoreTargetOf(element, folder.storage, backedUpFrom);
        if (!target)
            continue;
        if (!element.is_object() || !element.contains("path") || !element["path"].is_string())
            fail("a target for an element without a text path");
        for (const QString& part : target->relative.split(QLatin1Char('/')))
            if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QChar(u'\0')))
                fail("a target with an empty, dot or NUL part:", target->relative);
        if (target->localPath != folder.storage + QLatin1Char('/') + target->relative ||
            target->drivePath != SyncEngine::REMOTE_FOLDER + QLatin1Char('/') + target->relative)
            fail("a target whose places differ from its relative path:", target->relative);
        QString existing = QFileInfo(target->localPath).absolutePath();
        while (!QFileInfo::exists(existing) && existing.size() > folder.storage.size())
            existing = QFileInfo(existing).absolutePath();
        const QString resolved = QFileInfo(existing).canonicalFilePath();
        if (resolved != folder.canonical && !inside(resolved, folder.canonical))
            fail("a target outside the storage folder:", target->localPath);
        // The walk leaves out what a backup never sends, the top "index.json" apart.
        const bool fetched = !SyncEngine::isExcluded(target->relative) ||
                             target->relative == SyncEngine::MANIFEST_PATH_LOCAL;
        const QStringList parts = target->relative.split(QLatin1Char('/'));
        if (fetched && (parts.contains(QStringLiteral("user_tokens.json")) || parts.contains(QStringLiteral("consent.json"))))
            fail("a restore would fetch the token file or the consent record:", target->relative);
    }
}

// The literal as the search's query language reads it back; null when it is no single
// quoted literal.
QString unquoted(const QString& literal)
{
    if (literal.size() < 2 || !literal.startsWith(QLatin1Char('\'')) || !literal.endsWith(QLatin1Char('\'')))
        return {};
    QString value = QStringLiteral("");
    for (qsizetype i = 1; i + 1 < literal.size(); ++i) {
        QChar c = literal[i];
        if (c == QLatin1Char('\'') )
            return {};
        if (c == QLatin1Char('\\')) {
            if (i + 2 >= literal.size())
                return {};
            c = literal[++i];
        }
        value += c;
    }
    return value;
}

void checkId(const QString& id)
{
    const QString literal = DriveManager::quoteLiteral(id);
    if (unquoted(literal) != id)
        fail("an id does not stay one literal:", literal);
    const QString query = QStringLiteral("name=") + literal + QStringLiteral(" and trashed=false");
    const QString url = QStringLiteral("https://www.googleapis.com/drive/v3/files?q=") + DriveManager::encodeQuery(query);
    const auto parsed = platform::HttpUrl::parse(url);
    if (!parsed || parsed->host() != "www.googleapis.com" ||
        parsed->target() != "/drive/v3/files?q=" + DriveManager::encodeQuery(query).toLatin1())
        fail("an id changes where the search goes:", url);
}

void checkAnswers(const JsonValue* json, const QByteArray& text)
{
    const JsonValue* files = nullptr;
    if (json && json->is_object() && json->contains("files") && (*json)["files"].is_array())
        files = &(*json)["files"];

    try {
        const std::optional<QString> id = DriveManager::parseSearchResponse(text);
        if (!files)
            fail("a search answer without a \"files\" array was read");
        if (id.has_value() == files->empty())
            fail("a search answer read otherwise than its matches say");
        if (id) {
            const JsonValue& first = files->front();
            if (!first.is_object() || !first.contains("id") || platform::toQString(first["id"]) != *id)
                fail("a search gives another id than its first match's");
            checkId(*id);
        }
    } catch (const std::runtime_error&) {
        if (files && (files->empty() || (files->front().is_object() && files->front().contains("id") &&
                                         files->front()["id"].is_string())))
            fail("a usable search answer was refused");
    }

    try {
        const QString id = DriveManager::parseCreateResponse(text);
        if (!json || !json->is_object() || !json->contains("id") || platform::toQString((*json)["id"]) != id)
            fail("a creation gives another id than its answer's");
        checkId(id);
    } catch (const std::runtime_error&) {
        if (json && json->is_object() && json->contains("id") && (*json)["id"].is_string())
            fail("a usable creation answer was refused");
    }

    try {
        const std::vector<DriveManager::ListingEntry> entries = DriveManager::parseListingResponse(text);
        if (!files || entries.size() != files->size())
            fail("a listing with other entries than its elements");
    } catch (const std::runtime_error&) {
        if (files)
            fail("a usable listing was refused");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Folder folder;
    platform::setTraceSink([](const QString&) {});
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<JsonValue> json;
    try {
        json = platform::parseJson(text);
    } catch (const platform::JsonError&) {
    }
    checkRemoteManifest(json ? &*json : nullptr, text);
    checkManifest(json ? &*json : nullptr, text, folder.local);
    if (json)
        checkRestore(*json, folder);
    checkAnswers(json ? &*json : nullptr, text);
    return 0;
}
