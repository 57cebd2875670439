/*
 * Fetches the update feed, and downloads, checks and unpacks an installer archive, handing each
 * result over as a message for a queue. For a download, run() passes fetch() to report(), which
 * turns a result or an exception into one closing message after any progress. fetch() works in a
 * fixed order: address, transfer, length, digest, unpacking, presence of the installer; the first
 * step that fails decides the outcome. The sentences a person reads come from two tables, one for
 * the feed and one for the download, or from the few constants for cases the tables do not cover.
 */
#include "scripts/updater/InstallerDownload.h"

#include "platform/CryptoDigest.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "platform/HttpRequest.h"
#include "platform/Trace.h"
#include "platform/Zip.h"
#include "scripts/utils/FailureWords.h"
#include "scripts/updater/ApplicationUpdateEvent.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <new>

namespace tesmora {
namespace {

const QString INSTALLER_NAME = QStringLiteral("Tesmora.exe");
// Shared by the download table and by the outcome report() starts from, so an unforeseen end reads
// the same whichever way it is reached.
const QString UNEXPECTED = QStringLiteral("The update could not be downloaded because of an unexpected error");

const QString NOT_HTTPS = QStringLiteral(
    "The update could not be downloaded: the update feed names no secure (https) address of a file. Try again later.");
const QString LONGER_THAN_ANNOUNCED = QStringLiteral(
    "The update could not be installed: the download is larger than announced, so it is not the update. Try again "
    "later.");
const QString LARGER_THAN_ANY = QStringLiteral(
    "The update could not be installed: the download is larger than any update of this program. Try again later.");

// What the person reads when the silent check fails (in the trace only for now) and when a
// download they asked for fails (the "Error!" alert).
const FailureWords& feedWords()
{
    // The sentences are matched to failures by their position alone, so their order must stay that
    // of the FailureWords members. The table is built on the first call, which C++ makes safe when
    // two workers arrive at once.
    static const FailureWords words{
        QStringLiteral("Update check"),
        QStringLiteral("The maker's server has no update information: try again later"),
        QStringLiteral("The maker's server refused the update check: try again later"),
        QStringLiteral("The maker's server could not be reached to look for an update: check the internet "
                       "connection"),
        QStringLiteral("The update information was refused: the server could not show it is the maker's, or sent "
                       "far too much"),
        QStringLiteral("The update information from the maker's server is damaged: try again later"),
        QStringLiteral("The update feed could not be read"),
        QStringLiteral("The update feed could not be read"),
        QStringLiteral("The maker's server sent the update information too slowly: check the internet connection "
                       "and try again later"),
    };
    return words;
}

const FailureWords& downloadWords()
{
    static const FailureWords words{
        QStringLiteral("Update download"),
        QStringLiteral("The update could not be downloaded: the maker's server no longer offers it. Try again "
                       "later."),
        QStringLiteral("The update could not be downloaded: the maker's server refused it. Try again later."),
        QStringLiteral("The update could not be downloaded: the maker's server could not be reached. Check the "
                       "internet connection and try again."),
        QStringLiteral("The update could not be downloaded: the server could not show it is the maker's. Try again "
                       "later."),
        QStringLiteral("The update could not be installed: the download is damaged. Try again later."),
        QStringLiteral("The update could not be saved on this computer: make room on the disk and try again."),
        UNEXPECTED,
        QStringLiteral("The update could not be downloaded: the maker's server sent it too slowly. Check the internet "
                       "connection and try again."),
    };
    return words;
}

bool isHttps(const QString& url)
{
    // The scheme alone decides: an empty or relative address has none and is refused, as is plain
    // http.
    return QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The entries an installer never needs: macOS resource forks and their folder, and folder
// entries (the folders of the files are made anyway).
bool isWanted(const platform::ZipEntry& entry)
{
    // The folder name is looked for anywhere in the path, so a copy nested below another folder is
    // left out too.
    if (entry.isFolder || entry.name.contains(QLatin1String("__MACOSX/")))
        return false;
    // Both kinds of slash separate, since an archive may have been made on Windows. For
    // "app/._icon.png" the last part is "._icon.png", so the entry is skipped; "app/icon.png" is
    // kept.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return !entry.name.split(separators).last().startsWith(QLatin1String("._"));
}

UpdaterMessage error(const QString& text)
{
    return {ApplicationUpdateEvent::DOWNLOAD_ERROR, text};
}

// For sentences already worded for the person: they go out as they are, without passing through a
// word table.
platform::Failure updaterFailure(platform::FailureKind kind, const QString& sentence)
{
    return {kind, sentence, 0};
}

} // namespace

platform::Outcome<QByteArray> fetchUpdateFeed(const QString& url, const platform::CancelToken& token)
{
    // Checked before anything else, so a refused address never leads to a request.
    if (!isHttps(url))
        return updaterFailure(platform::FailureKind::Refused, QStringLiteral("The update feed address is not https"));
    if (token.isCancelled())
        return platform::Failure::cancelled();
    // The check's watch ends with its first message: an outcome comes whatever happens.
    try {
        platform::HttpRequest request(url);
        request.cancelToken = platform::httpCancelTokenFor(token);
        request.maxReplyBytes = MAX_FEED_BYTES;
        const platform::HttpResponse& response = request.send();
        if (!response.ok())
            return feedWords().told(platform::failureOf(response));
        return response.body;
    } catch (const std::exception& e) {
        // Only the trace gets the exception's text. Control then falls through to the general
        // failure below, which both handlers share.
        platform::trace(QStringLiteral("Update feed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        platform::trace(QStringLiteral("Update feed: an error of unknown kind"));
    }
    return updaterFailure(platform::FailureKind::Unexpected, feedWords().unexpected);
}

UpdaterMessage feedMessage(const platform::Outcome<QByteArray>& feed)
{
    if (!feed)
        return {QStringLiteral("error"), feed.failure().sentence};
    // The bytes are read as UTF-8 whatever encoding the XML itself declares; invalid sequences
    // become replacement characters rather than an error.
    return {QStringLiteral("data"), QString::fromUtf8(feed.value())};
}

std::optional<QString> InstallerDownload::fileNameOf(const QString& url)
{
    if (!isHttps(url))
        return std::nullopt;
    // An address ending in "/a/setup.zip" gives "setup.zip"; one ending in "/" gives an empty
    // name, refused below. "." and ".." are refused as well because they name folders, not a file.
    const QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    return name;
}

QString InstallerDownload::makeFolder()
{
    return platform::makePrivateFolder(QDir::tempPath(), QStringLiteral("Tesmora-update-"));
}

InstallerOutcome InstallerDownload::fetch(const platform::CancelToken& token, const Progress& progress) const
{
    using Kind = platform::FailureKind;
    const auto stopped = [] { return updaterFailure(Kind::Cancelled, QStringLiteral("The download was cancelled")); };
    if (!isHttps(url))
        return addressRefused();
    // Only archive and file errors are turned into failures here; any other exception leaves
    // fetch() and is caught in report().
    try {
        // The raw download, written as it arrives; a fresh private folder needs no flush.
        platform::ExclusiveFile raw(file);
        // Hashed here, piece by piece, while the piece is still in the cache from its
        // write: a second thread would only copy every piece once more to hand it over.
        const bool checkDigest = !sha256.isEmpty();
        platform::Sha256 hash;
        qint64 received = 0;
        platform::HttpRequest request(url);
        request.cancelToken = platform::httpCancelTokenFor(token);
        // The feed's size, and a little more, so that a longer body still reads as one that
        // does not match; never more than any installer may be.
        const qint64 cap = replyCap();
        request.maxReplyBytes = cap;
        request.onStatus = [](int status) { platform::trace(QStringLiteral("HTTP Status: ") + QString::number(status)); };
        // Returning false ends the transfer, both for a cancelled download and for a failed write.
        // The response alone does not tell these apart, so the token and raw.error() are asked
        // again after send(). A piece is hashed and counted only once it is written, so received
        // and the digest describe what is in the file.
        request.bodySink = [&](const char* data, qsizetype size) {
            if (token.isCancelled() || !raw.write(data, size))
                return false;
            if (checkDigest)
                hash.update(data, size);
            received += size;
            return true;
        };
        const platform::HttpResponse& response = request.send();
        // These two checks come before the response is looked at: a transfer broken off by the
        // sink would otherwise be reported as a fault of the server or the connection.
        if (token.isCancelled())
            return stopped();
        if (!raw.error().isEmpty())
            return failure(Kind::Disk, raw.error());
        // Taken out ahead of the general check below, because the table has no sentence for a body
        // that is too long.
        if (response.error == platform::HttpErrorKind::TooLarge) {
            platform::trace(QStringLiteral("Update download stopped after %1 bytes: %2").arg(cap).arg(response.errorMessage));
            return updaterFailure(Kind::Refused, expectedSize >= 1 ? LONGER_THAN_ANNOUNCED : LARGER_THAN_ANY);
        }
        if (!response.ok())
            return downloadWords().told(platform::failureOf(response));
        // Closed before the archive is opened again by its path, so that the reader finds the
        // complete file.
        raw.close();

        // Progress is known only now; it may pass 100 when the body is longer than announced.
        if (expectedSize >= 1 && progress)
            progress(double(received) / double(expectedSize) * 100.0, received);
        // A body longer than announced but still within the margin gets this far and is refused
        // here, as is one that is too short. Without an announced size there is nothing to
        // compare.
        if (expectedSize >= 1 && received != expectedSize)
            return failure(Kind::Damaged,
                                   QStringLiteral("%1 bytes received, %2 announced").arg(received).arg(expectedSize));
        // The texts are compared exactly, so sha256 must already be in lower case; an upper-case
        // digest would fail a sound archive.
        if (checkDigest && hash.finalHex() != sha256)
            return failure(Kind::Damaged, QStringLiteral("its SHA-256 digest does not match the update feed"));

        // The archive is opened only after length and digest have passed. It unpacks into the
        // folder that also holds the raw download.
        const platform::Zip archive = platform::Zip::openFile(file, limits);
        const platform::ZipExtraction done = archive.extractTo(folder, isWanted, platform::ZipWrite::Fresh);
        // The unpacking is not given the token, so a cancellation during it takes effect only
        // here.
        if (token.isCancelled())
            return stopped();
        // Written by the archive, not merely there: the raw download may carry the name.
        if (!done.written.contains(INSTALLER_NAME))
            return failure(Kind::Damaged, QStringLiteral("The downloaded archive holds no %1").arg(INSTALLER_NAME));
        return InstallerReady{folder, received};
    } catch (const platform::ZipError& e) {
        return failure(Kind::Damaged, e.message());
    } catch (const platform::IoError& e) {
        return failure(Kind::Disk, e.message());
    }
}

platform::Failure InstallerDownload::failure(platform::FailureKind kind, const QString& detail)
{
    return downloadWords().told({kind, detail, 0});
}

const FailureWords& InstallerDownload::failureWords()
{
    return downloadWords();
}

const FailureWords& InstallerDownload::feedFailureWords()
{
    return feedWords();
}

platform::Failure InstallerDownload::addressRefused()
{
    return {platform::FailureKind::Refused, NOT_HTTPS, 0};
}

qint64 InstallerDownload::replyCap() const
{
    // With 52428800 bytes announced the cap is 52428800 + 65536 = 52494336, so the progress can
    // reach 100.125 at most. Announced sizes near or above 536870912 are held to that figure, and
    // so is a feed without a size.
    if (expectedSize < 1)
        return MAX_DOWNLOAD_BYTES;
    return std::min(expectedSize + SIZE_MARGIN, MAX_DOWNLOAD_BYTES);
}

void InstallerDownload::discard() const
{
    QString error;
    // An empty path means there is no folder to remove. A failed removal is only traced, so the
    // person still reads why the download itself failed.
    if (!folder.isEmpty() && !platform::removeTreeNoFollow(folder, &error))
        platform::trace(QStringLiteral("Update download: what it wrote could not be removed: ") + error);
}

void InstallerDownload::run(UpdaterQueue& queue, const platform::CancelToken& token) const
{
    // The lambdas refer to this object, the token and the queue; that holds because report() calls
    // them before it returns and keeps neither.
    report(queue, [&](const Progress& progress) { return fetch(token, progress); }, [this] { discard(); });
}

void InstallerDownload::report(UpdaterQueue& queue, const Core& core, const std::function<void()>& discard)
{
    const Progress progress = [&queue](double percent, qint64 bytes) {
        queue.push({ApplicationUpdateEvent::DOWNLOAD_PROGRESS, {}, percent, bytes});
    };
    using Kind = platform::FailureKind;
    // Whatever way the work ends, the watch on the main thread hears of it once: an error
    // nobody foresaw must not leave the popup on "Downloading" for ever.
    InstallerOutcome outcome = updaterFailure(Kind::Unexpected, UNEXPECTED);
    // The specific handlers must stay above the one for std::exception, which would otherwise take
    // std::bad_alloc as well. The last two leave outcome untouched, so the general failure set
    // above is what gets told.
    try {
        outcome = core(progress);
    } catch (const platform::ZipError& e) {
        outcome = failure(Kind::Damaged, e.message());
    } catch (const platform::IoError& e) {
        outcome = failure(Kind::Disk, e.message());
    } catch (const std::bad_alloc&) {
        platform::trace(QStringLiteral("Installer download: out of memory"));
        outcome = updaterFailure(Kind::Unexpected, QStringLiteral("The update could not be downloaded: there is not enough memory"));
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("Installer download failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        platform::trace(QStringLiteral("Installer download failed with an error of unknown kind"));
    }
    if (outcome) {
        // Returns without calling discard: the folder stays on disk, and whoever reads the message
        // finds the installer there.
        queue.push({ApplicationUpdateEvent::INSTALLER_READY, outcome.value().folder, 0, outcome.value().bytes});
        return;
    }
    // Gone before the failure is told: the temporary folder keeps nothing of a download
    // that will not be installed.
    if (discard)
        discard();
    // A cancelled download ends here too, as an ordinary error message with its own sentence.
    queue.push(error(outcome.failure().sentence));
}

} // namespace tesmora
