#pragma once

#include "platform/Background.h"
#include "platform/MainThread.h"
#include "platform/Outcome.h"
#include "platform/Zip.h"
#include "scripts/utils/FailureWords.h"

#include <QString>
#include <functional>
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

// The most a feed may be: it names one release in a few hundred bytes.
inline constexpr qint64 MAX_FEED_BYTES = qint64(1) << 20;

// The feed check's core, synchronous: GET url and its body as it came. Refused for an
// address that is not https or a reply longer than MAX_FEED_BYTES, Cancelled once token
// turns (the request stops at once), else the client's failure by its kind. Any thread.
platform::Outcome<QByteArray> fetchUpdateFeed(const QString& url, const platform::CancelToken& token = {});

// What the check's worker posts for that outcome: {"data", the body as text} or {"error",
// the failure's sentence}.
UpdaterMessage feedMessage(const platform::Outcome<QByteArray>& feed);

// What a finished download leaves: the folder of the unpacked installer and the body's length.
struct InstallerReady {
    QString folder;
    qint64 bytes = 0;
};

// How a download ended: the installer, or a failure whose kind is Refused (not an https
// address, or a reply longer than the feed announced), Transport, NotFound or Unauthorised
// (the request failed), Damaged (wrong length or digest, not a usable archive, no installer
// in it), Disk (the download or the unpacked files cannot be written), Cancelled (the owner
// went away) or Unexpected. The sentence is for the person; the detail is traced.
using InstallerOutcome = platform::Outcome<InstallerReady>;

// The installer download: everything a download worker does, from the request to the
// unpacked installer. Its own state only; it never touches an updater.
struct InstallerDownload {
    QString url;
    QString folder;       // the fresh installer folder, this download's own: a failure removes it
    QString file;         // the raw download's path inside it
    qint64 expectedSize = 0; // checked when at least 1; also the base of the progress
    QString sha256;       // lower-case hex; checked when not empty

    // What an installer archive may unpack to: far above any release, far below a full
    // disk. Checked against what the archive declares before anything is unpacked.
    static constexpr qint64 MAX_UNPACKED_BYTES = qint64(1) << 30;
    static constexpr qint64 MAX_ENTRIES = 10'000;
    platform::ZipLimits limits{.maxTotalSize = MAX_UNPACKED_BYTES, .maxEntries = MAX_ENTRIES};
    // The transfer stops at expectedSize plus this margin, or at MAX_DOWNLOAD_BYTES when the
    // feed announces no size: an endless or oversized reply fills neither memory nor disk.
    static constexpr qint64 SIZE_MARGIN = 64 * 1024;
    static constexpr qint64 MAX_DOWNLOAD_BYTES = qint64(512) << 20;
    // The most this download's transfer may bring.
    qint64 replyCap() const;

    // The name the raw download is saved under: the address after its last "/". Nothing
    // when the address is not https or that name is empty, "." or "..".
    static std::optional<QString> fileNameOf(const QString& url);
    // A new private folder (mode 0700) in the system's temporary folder (TMPDIR honoured).
    // Throws platform::IoError.
    static QString makeFolder();

    // Told once, when the whole body is in (before it is checked) and expectedSize is at
    // least 1: the percentage of expectedSize received (above 100 for a longer body) and
    // the bytes.
    using Progress = std::function<void(double percent, qint64 bytes)>;

    // The core, synchronous: fetches the body, writing and hashing each piece as it
    // arrives, checks its length and digest and unpacks it into the folder within limits
    // (what a failed unpack wrote is removed again). Returns the installer or a failure;
    // Cancelled once token turns (the transfer stops at once). May throw on what it does
    // not foresee; run() turns that into a failure too.
    InstallerOutcome fetch(const platform::CancelToken& token = {}, const Progress& progress = {}) const;

    // The worker: posts DOWNLOAD_PROGRESS (at most once) and then exactly one outcome,
    // INSTALLER_READY with the folder or DOWNLOAD_ERROR with the sentence. A download that
    // fails or is cancelled removes its folder, and all it wrote there, before it says so.
    void run(UpdaterQueue& queue, const platform::CancelToken& token = {}) const;
    // Removes the folder with everything in it (what cannot be removed is traced).
    void discard() const;

    // What run() does around fetch, for any core: progress messages as core reports
    // them, then exactly one outcome message, whichever way core ends (a result, or an
    // exception of any kind, whose detail is traced and never shown). On a failure,
    // discard runs before the message goes.
    using Core = std::function<InstallerOutcome(const Progress& progress)>;
    static void report(UpdaterQueue& queue, const Core& core, const std::function<void()>& discard = {});

    // The sentences of the download's and of the feed check's failures, by kind.
    static const FailureWords& failureWords();
    static const FailureWords& feedFailureWords();
    // A download's failure as the person reads it (what failed, what to do); detail, which
    // may hold a status, a path or a client's error, goes to the trace only.
    static platform::Failure failure(platform::FailureKind kind, const QString& detail);
    // The failure for an installer address that is not an https address of a file.
    static platform::Failure addressRefused();
};

} // namespace tesmora
