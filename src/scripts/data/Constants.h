#pragma once

#include <QMap>
#include <QString>
#include <atomic>

namespace tesmora {

// Values several subsystems share. Static members only.
class Constants {
public:
    Constants() = delete;

    static constexpr int APP_MIN_WIDTH = 1300;
    static constexpr int APP_MIN_HEIGHT = 900;

    // Picture folders, relative to the storage folder.
    inline static const QString CACHE_PATH_COVER = QStringLiteral("#assets/covers");
    inline static const QString CACHE_PATH_THUMB = QStringLiteral("#assets/thumb");
    // A former cache location inside the storage folder; the folder set-up removes it.
    inline static const QString CACHE_PATH_SEARCH_THUMB = QStringLiteral("#assets/search_thumb");

    // Whether the program runs on macOS (never, on this Linux build; kept for the path
    // checks that ask).
    static const bool IS_MACOS;

    // Set once the remote-switch reply has been applied, so the fetch runs once per run.
    inline static std::atomic<bool> IS_END_CHECKD{false};

    // The application's metadata (version, build, names), set by the root class at
    // start before anything reads it.
    inline static QMap<QString, QString> APPLICATION_META;

    // The search-thumbnail cache folder: $TEMP, else $TMP, else the per-user cache
    // folder ($XDG_CACHE_HOME, default ~/.cache), followed by "/Tesmora/search_thumb".
    // Never a shared world-writable folder: the program deletes this one recursively.
    // Computed afresh at every call; neither created nor checked.
    static QString getSearchThumbCachePath();
};

} // namespace tesmora
