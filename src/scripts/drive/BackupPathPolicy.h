#pragma once

#include "platform/Json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tesmora {

// Where the files of a backup live: which files of the storage folder a backup sends and
// under which Drive path, and where each entry of a Drive manifest may be written back on
// this machine. Confinement lives here and nowhere else: a restore writes only what this
// class maps into the storage folder.
//
// Paths of this machine are "/"-separated; a manifest made on Windows carries
// backslash-separated paths, which are split at both separators.
class BackupPathPolicy {
public:
    // The folder on Drive that holds the backup.
    inline static const QString REMOTE_FOLDER = QStringLiteral("Tesmora");
    inline static const QString MANIFEST_PATH_REMOTE = QStringLiteral("Tesmora/index.json");
    inline static const QString MANIFEST_PATH_LOCAL = QStringLiteral("index.json");
    // Never backed up (a file of that name, or anything below a folder of that name).
    inline static const QStringList EXCLUDE_LIST = {QStringLiteral("user_tokens.json"), QStringLiteral("consent.json"),
                                                   QStringLiteral("start"), QStringLiteral("search_thumb")};

    // One manifest entry's places: on Drive, on this machine, and relative to the storage
    // folder ("/" between the parts).
    struct RestoreTarget {
        QString drivePath;
        QString localPath;
        QString relative;
    };

    // Where an entry goes, or why it goes nowhere: a reason for the trace (it has a ".."
    // part).
    struct Placement {
        std::optional<RestoreTarget> target;
        QString refusal;
    };

    // The folder's path without trailing separators ("/" stays "/").
    static QString withoutTrailingSeparator(QString folder);
    // The path relative to the storage folder with "/" between its parts; null when the
    // path does not lie below the folder.
    static std::optional<QString> relativePath(const QString& path, const QString& storageFolder);
    // Whether a backup leaves the file out: a part of its relative path in EXCLUDE_LIST,
    // or the name "index.json".
    static bool isExcluded(const QString& relative);
    // The Drive path a backup stores a relative path under.
    static QString drivePathOf(const QString& relative);
    // Where a manifest entry's path comes from on Drive and goes on this machine: the
    // parts below backedUpFrom (the storage folder the manifest was made in) when the
    // manifest names it, else the parts after the last one equal to "Tesmora" (older
    // manifests). Null when refused (not below that folder, no such part, an empty, "."
    // or ".." part, or a target not inside the storage folder).
    static std::optional<RestoreTarget> mapRestorePath(const QString& manifestPath, const QString& storageFolder,
                                                       const QString& backedUpFrom = {});
    // The same, with the reason of a refusal.
    static Placement placeForRestore(const QString& manifestPath, const QString& storageFolder,
                                     const QString& backedUpFrom = {});
    // Where a restore puts one element of the manifest's "files": its text "path" mapped
    // as above; null for an element without one.
    static std::optional<RestoreTarget> restoreTargetOf(const platform::JsonValue& element,
                                                        const QString& storageFolder,
                                                        const QString& backedUpFrom = {});
    static Placement placeOf(const platform::JsonValue& element, const QString& storageFolder,
                             const QString& backedUpFrom = {});
    // The same for an entry's path as read (none: the entry names no path).
    static Placement placeOf(const std::optional<QString>& path, const QString& storageFolder,
                             const QString& backedUpFrom = {});

private:
    // Why the folders of tail that exist already, links resolved, do not keep a write
    // inside root; empty when they do.
    static QString leavesRoot(const QString& root, const QStringList& tail);
};

} // namespace tesmora
