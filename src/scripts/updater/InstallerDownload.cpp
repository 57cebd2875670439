#include "scripts/updater/InstallerDownload.h"

#include "platform/CryptoDigest.h"
#include "platform/FileIO.h"
#include "platform/HttpCancelToken.h"
#include "platform/HttpRequest.h"
#include "platform/Trace.h"
#include "platform/Zip.h"
#include "scripts/updater/ApplicationUpdateEvent.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>

namespace tesmora {
namespace {

const QString INSTALLER_NAME = QStringLiteral("Tesmora.exe");
const QString UNEXPECTED = QStringLiteral("The update could not be downloaded because of an unexpected error");

bool isHttps(const QString& url)
{
    return QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// SHA-256 on a worker of its own while the transfer goes on, so that on a machine with a
// spare core the digest costs the download next to nothing. At most kMaxQueued bytes wait
// to be hashed; the receiving side waits beyond that.
class OverlappedSha256 {
public:
    OverlappedSha256() : _state(std::make_shared<State>())
    {
        _job = platform::startInBackground([state = _state](const platform::CancelToken& token) {
            token.onCancel([state] { state->stop(); });
            state->run();
        });
    }
    ~OverlappedSha256() { _state->close(); }
    OverlappedSha256(const OverlappedSha256&) = delete;
    OverlappedSha256& operator=(const OverlappedSha256&) = delete;

    void update(const char* data, qsizetype size) { _state->push(QByteArray(data, size)); }
    // The digest of everything given; empty when the hashing was stopped (the program ends).
    QString finalHex()
    {
        _state->close();
        while (!_job.waitFinished(std::chrono::seconds(1))) {
        }
        return _state->hex;
    }

private:
    static constexpr qint64 kMaxQueued = 8 << 20;

    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<QByteArray> pieces;
        qint64 queued = 0;
        bool closed = false;
        bool stopped = false;
        platform::Sha256 hash; // the worker's alone until it has finished
        QString hex;           // written by the worker before it finishes

        void push(QByteArray piece)
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return queued < kMaxQueued || stopped; });
            if (stopped || closed)
                return;
            queued += piece.size();
            pieces.push_back(std::move(piece));
            changed.notify_all();
        }
        void close()
        {
            std::lock_guard lock(mutex);
            closed = true;
            changed.notify_all();
        }
        void stop()
        {
            std::lock_guard lock(mutex);
            stopped = true;
            changed.notify_all();
        }
        void run()
        {
            for (;;) {
                QByteArray piece;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return !pieces.empty() || closed || stopped; });
                    if (stopped)
                        return;
                    if (pieces.empty())
                        break;
                    piece = std::move(pieces.front());
                    pieces.pop_front();
                    queued -= piece.size();
                    changed.notify_all();
                }
                hash.update(piece);
            }
            hex = hash.finalHex();
        }
    };

    std::shared_ptr<State> _state;
    platform::BackgroundJob _job;
};

// The entries an installer never needs: macOS resource forks and their folder, and folder
// entries (the folders of the files are made anyway).
bool isWanted(const platform::ZipEntry& entry)
{
    if (entry.isFolder || entry.name.contains(QLatin1String("__MACOSX/")))
        return false;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return !entry.name.split(separators).last().startsWith(QLatin1String("._"));
}

UpdaterMessage error(const QString& text)
{
    return {ApplicationUpdateEvent::DOWNLOAD_ERROR, text};
}

// A request that wakes and fails at once when token turns.
void stopWith(platform::HttpRequest& request, const platform::CancelToken& token)
{
    auto http = std::make_shared<platform::HttpCancelToken>();
    token.onCancel([http] { http->cancel(); });
    request.cancelToken = http;
}

} // namespace

UpdaterMessage fetchUpdateFeed(const QString& url, const platform::CancelToken& token)
{
    if (!isHttps(url))
        return {QStringLiteral("error"), QStringLiteral("The update feed address is not https")};
    // The check's watch ends with its first message: one comes whatever happens.
    try {
        platform::HttpRequest request(url);
        stopWith(request, token);
        request.maxReplyBytes = MAX_FEED_BYTES;
        const platform::HttpResponse& response = request.send();
        if (!response.ok())
            return {QStringLiteral("error"), response.errorMessage};
        return {QStringLiteral("data"), response.text()};
    } catch (const std::exception& e) {
        return {QStringLiteral("error"), QString::fromUtf8(e.what())};
    } catch (...) {
        return {QStringLiteral("error"), QStringLiteral("an error of unknown kind")};
    }
}

std::optional<QString> InstallerDownload::fileNameOf(const QString& url)
{
    if (!isHttps(url))
        return std::nullopt;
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
    using Failure = InstallerOutcome::Failure;
    const auto cancelled = [&] { return token.isCancelled(); };
    const auto stopped = [] { return InstallerOutcome::failed(Failure::Cancelled, QStringLiteral("The download was cancelled")); };
    if (!isHttps(url))
        return InstallerOutcome::failed(Failure::Refused, QStringLiteral("The installer address is not https"));
    try {
        // The raw download, written as it arrives; a fresh private folder needs no flush.
        platform::ExclusiveFile raw(file);
        std::optional<OverlappedSha256> hash; // only when there is a digest to check
        if (!sha256.isEmpty())
            hash.emplace();
        qint64 received = 0;
        platform::HttpRequest request(url);
        stopWith(request, token);
        request.onStatus = [](int status) { platform::trace(QStringLiteral("HTTP Status: ") + QString::number(status)); };
        request.bodySink = [&](const char* data, qsizetype size) {
            if (cancelled() || !raw.write(data, size))
                return false;
            if (hash)
                hash->update(data, size);
            received += size;
            return true;
        };
        const platform::HttpResponse& response = request.send();
        if (cancelled())
            return stopped();
        if (!raw.error().isEmpty())
            return InstallerOutcome::failed(Failure::Disk, raw.error());
        if (!response.ok())
            return InstallerOutcome::failed(Failure::Transport, response.errorMessage);
        raw.close();

        // Progress is known only now; it may pass 100 when the body is longer than announced.
        if (expectedSize >= 1 && progress)
            progress(double(received) / double(expectedSize) * 100.0, received);
        if (expectedSize >= 1 && received != expectedSize)
            return InstallerOutcome::failed(Failure::Damaged,
                                            QStringLiteral("The download is damaged: %1 bytes received, %2 announced")
                                                .arg(received)
                                                .arg(expectedSize));
        if (hash && hash->finalHex() != sha256)
            return InstallerOutcome::failed(
                Failure::Damaged, QStringLiteral("The download is damaged: its SHA-256 digest does not match the update feed"));

        const platform::Zip archive = platform::Zip::openFile(file, limits);
        const platform::ZipExtraction done = archive.extractTo(folder, isWanted, platform::ZipWrite::Fresh);
        if (cancelled())
            return stopped();
        // Written by the archive, not merely there: the raw download may carry the name.
        if (!done.written.contains(INSTALLER_NAME))
            return InstallerOutcome::failed(Failure::Damaged,
                                            QStringLiteral("The downloaded archive holds no %1").arg(INSTALLER_NAME));
        return InstallerOutcome::ready(folder, received);
    } catch (const platform::ZipError& e) {
        return InstallerOutcome::failed(Failure::Damaged, e.message());
    } catch (const platform::IoError& e) {
        return InstallerOutcome::failed(Failure::Disk, e.message());
    }
}

void InstallerDownload::run(UpdaterQueue& queue, const platform::CancelToken& token) const
{
    report(queue, [&](const Progress& progress) { return fetch(token, progress); });
}

void InstallerDownload::report(UpdaterQueue& queue, const Core& core)
{
    const Progress progress = [&queue](double percent, qint64 bytes) {
        queue.push({ApplicationUpdateEvent::DOWNLOAD_PROGRESS, {}, percent, bytes});
    };
    using Failure = InstallerOutcome::Failure;
    // Whatever way the work ends, the watch on the main thread hears of it once: an error
    // nobody foresaw must not leave the popup on "Downloading" for ever.
    InstallerOutcome outcome;
    try {
        outcome = core(progress);
    } catch (const platform::ZipError& e) {
        outcome = InstallerOutcome::failed(Failure::Damaged, e.message());
    } catch (const platform::IoError& e) {
        outcome = InstallerOutcome::failed(Failure::Disk, e.message());
    } catch (const std::bad_alloc&) {
        platform::trace(QStringLiteral("Installer download: out of memory"));
        outcome = InstallerOutcome::failed(Failure::Unexpected,
                                           QStringLiteral("The update could not be downloaded: there is not enough memory"));
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("Installer download failed: ") + QString::fromUtf8(e.what()));
        outcome = InstallerOutcome::failed(Failure::Unexpected, UNEXPECTED);
    } catch (...) {
        platform::trace(QStringLiteral("Installer download failed with an error of unknown kind"));
        outcome = InstallerOutcome::failed(Failure::Unexpected, UNEXPECTED);
    }
    if (outcome.ok())
        queue.push({ApplicationUpdateEvent::INSTALLER_READY, outcome.text, 0, outcome.bytes});
    else
        queue.push(error(outcome.text));
}

} // namespace tesmora
