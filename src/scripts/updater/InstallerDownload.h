#pragma once

#include "platform/Background.h"
#include "platform/MainThread.h"

#include <QString>
#include <optional>

namespace tesmora {

// What an updater worker hands to the main thread: a type and a value, which is a text
// (the feed, an error, the installer folder) or a number (a percentage).
struct UpdaterMessage {
    QString type;
    QString text;
    double number = 0;
    qint64 bytes = 0; // the body's length, in a download's progress and ready messages
};

// One queue per check and per download: a watch reads only its own operation's messages.
using UpdaterQueue = platform::MessageQueue<UpdaterMessage>;

// The feed check, synchronous: GET url; {"data", body} or {"error", why}. Only https.
// The request stops when token turns.
UpdaterMessage fetchUpdateFeed(const QString& url, const platform::CancelToken& token = {});

// The installer download, synchronous: everything a download worker does, from the
// request to the unpacked installer. Its own state only; it never touches an updater.
struct InstallerDownload {
    QString url;
    QString folder;       // the fresh installer folder
    QString file;         // the raw download's path inside it
    qint64 expectedSize = 0; // checked when at least 1; also the base of the progress
    QString sha256;       // lower-case hex; checked when not empty

    // The name the raw download is saved under: the address after its last "/". Nothing
    // when the address is not https or that name is empty, "." or "..".
    static std::optional<QString> fileNameOf(const QString& url);
    // A new private folder (mode 0700) in the system's temporary folder (TMPDIR honoured).
    // Throws platform::IoError.
    static QString makeFolder();

    // Fetches, saves and hashes the body as it arrives, checks its length and digest,
    // unpacks it into the folder and posts, in order: DOWNLOAD_PROGRESS (once, when
    // expectedSize is at least 1) and INSTALLER_READY with the folder, or DOWNLOAD_ERROR
    // with what failed. Once token turns the transfer stops and nothing more is posted.
    void run(UpdaterQueue& queue, const platform::CancelToken& token = {}) const;
};

} // namespace tesmora
