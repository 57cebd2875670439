/*
 * Translates paths between the storage folder and Drive, in both directions. For a backup, the
 * storage folder is cut off the front, the rest is tested against the exclusions, and the remote
 * folder is put in its place. For a restore, the overloads all end in placeForRestore(), which
 * takes the part of a manifest path below its original folder, refuses malformed parts and then
 * has leavesRoot() check the existing folders on disk. A refusal carries its reason in the
 * Placement; the functions returning only a RestoreTarget drop it.
 */
#include "scripts/drive/BackupPathPolicy.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace tesmora {

QString BackupPathPolicy::withoutTrailingSeparator(QString folder)
{
    // The size test keeps the root folder: "/data//" becomes "/data", but "/" stays "/".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

std::optional<QString> BackupPathPolicy::relativePath(const QString& path, const QString& storageFolder)
{
    // The added separator makes the match end at a folder boundary, so "/data/store2/a" is not
    // taken to be inside "/data/store". The folder itself gives nothing.
    const QString root = withoutTrailingSeparator(storageFolder) + QLatin1Char('/');
    if (!path.startsWith(root) || path.size() == root.size())
        return std::nullopt;
    return path.mid(root.size());
}

bool BackupPathPolicy::isExcluded(const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (EXCLUDE_LIST.contains(part))
            return true;
    }
    // The manifest's name counts only as the last part, unlike the names in EXCLUDE_LIST, which
    // exclude everything below a folder so called.
    return parts.last() == MANIFEST_PATH_LOCAL;
}

QString BackupPathPolicy::drivePathOf(const QString& relative)
{
    return REMOTE_FOLDER + QLatin1Char('/') + relative;
}

std::optional<BackupPathPolicy::RestoreTarget> BackupPathPolicy::mapRestorePath(const QString& manifestPath,
                                                                                const QString& storageFolder,
                                                                                const QString& backedUpFrom)
{
    return placeForRestore(manifestPath, storageFolder, backedUpFrom).target;
}

BackupPathPolicy::Placement BackupPathPolicy::placeForRestore(const QString& manifestPath, const QString& storageFolder,
                                                              const QString& backedUpFrom)
{
    const auto refused = [](const QString& why) { return Placement{std::nullopt, why}; };
    // A path made here (Linux) keeps backslashes as characters of its names; one made on
    // Windows is split at both separators.
    const auto split = [](const QString& path) {
        return path.startsWith(QLatin1Char('/')) ? path.split(QLatin1Char('/'))
                                                 : path.split(QRegularExpression(QStringLiteral("[\\\\/]")));
    };
    QStringList tail;
    if (!backedUpFrom.isEmpty()) {
        // The manifest names the folder it was made in: each path is that folder, a
        // separator and the part that matters, whatever the folders are called.
        QStringList root = split(backedUpFrom);
        // A trailing separator leaves an empty last part, which would keep the comparison below
        // from ever matching.
        while (root.size() > 1 && root.last().isEmpty())
            root.removeLast();
        const QStringList segments = split(manifestPath);
        // Whole parts are compared, not characters. From "C:\Store", the path
        // "C:\Store\covers\a.jpg" leaves "covers" and "a.jpg", while "C:\Store2\a.jpg" is refused,
        // as is the folder itself.
        if (segments.size() <= root.size() || segments.mid(0, root.size()) != root)
            return refused(QStringLiteral("it is not in the folder the backup was made from"));
        tail = segments.mid(root.size());
    } else {
        const QStringList segments = split(manifestPath);
        // The last match is taken, so "/home/Tesmora/old/Tesmora/a.jpg" gives "a.jpg". A path that
        // ends at that folder has no file and is refused.
        const qsizetype anchor = segments.lastIndexOf(REMOTE_FOLDER);
        if (anchor < 0 || anchor + 1 >= segments.size())
            return refused(QStringLiteral("it has no folder \"Tesmora\" with a file below it"));
        tail = segments.mid(anchor + 1);
    }
    // These checks come before the parts are joined to the storage folder: a ".." would climb out
    // of it, and a NUL would cut the name short in system calls that take C strings.
    for (const QString& part : tail) {
        if (part.isEmpty())
            return refused(QStringLiteral("it has an empty part"));
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return refused(QStringLiteral("it has a \"%1\" part").arg(part));
        if (part.contains(QChar(u'\0')))
            return refused(QStringLiteral("it holds a NUL character"));
    }
    const QString relative = tail.join(QLatin1Char('/'));
    const QString root = withoutTrailingSeparator(storageFolder);
    if (const QString why = leavesRoot(root, tail); !why.isEmpty())
        return refused(why);
    // The file itself, when it is a link, is replaced as a link: the write renames over it.
    return {RestoreTarget{drivePathOf(relative), root + QLatin1Char('/') + relative, relative}, {}};
}

QString BackupPathPolicy::leavesRoot(const QString& root, const QStringList& tail)
{
    // The folders that exist already, links resolved, must keep the target inside the
    // storage folder: a link planted there must not carry a write elsewhere.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return QStringLiteral("the storage folder does not exist");
    QString existing = root;
    // Only the parent folders are walked, not the last part. The walk ends at the first one that
    // does not exist, since nothing below it can be a link yet.
    for (qsizetype i = 0; i + 1 < tail.size(); ++i) {
        const QString next = existing + QLatin1Char('/') + tail[i];
        const QFileInfo info(next);
        // QFileInfo::exists() follows links and is false for a dangling one, hence the second
        // test. Such a link is kept as the folder to resolve, its canonical path comes out empty,
        // and the target is refused below.
        if (!info.exists() && !info.isSymLink())
            break;
        existing = next;
    }
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    // The separator after the root keeps a sibling such as "/data/store2" from passing as part of
    // "/data/store".
    if (resolved.isEmpty() || !(resolved == canonicalRoot || resolved.startsWith(canonicalRoot + QLatin1Char('/'))))
        return QStringLiteral("a link in the storage folder leads outside it");
    return {};
}

std::optional<BackupPathPolicy::RestoreTarget> BackupPathPolicy::restoreTargetOf(const platform::JsonValue& element,
                                                                                 const QString& storageFolder,
                                                                                 const QString& backedUpFrom)
{
    return placeOf(element, storageFolder, backedUpFrom).target;
}

BackupPathPolicy::Placement BackupPathPolicy::placeOf(const platform::JsonValue& element, const QString& storageFolder,
                                                      const QString& backedUpFrom)
{
    // An element that is no object, or whose path is missing or not a string, becomes an empty
    // optional and is refused with a reason instead of raising an error.
    const bool named = element.is_object() && element.contains("path") && element["path"].is_string();
    return placeOf(named ? std::optional<QString>(platform::toQString(element["path"])) : std::nullopt, storageFolder,
                   backedUpFrom);
}

BackupPathPolicy::Placement BackupPathPolicy::placeOf(const std::optional<QString>& path, const QString& storageFolder,
                                                      const QString& backedUpFrom)
{
    if (!path)
        return {std::nullopt, QStringLiteral("the entry names no path")};
    return placeForRestore(*path, storageFolder, backedUpFrom);
}

} // namespace tesmora
