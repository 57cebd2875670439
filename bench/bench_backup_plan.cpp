// Backup planning over a realistic storage folder: a 20 000-entry collection, 5 000 covers
// and thumbnails, an alerts file. Prints, all from the same run:
//   the planning (walk, hashing, manifest text, diff) on a worker while the main thread
//   runs frames: the planning time beside `sha256sum` over the same files (target within
//   1.25x), and the longest main-thread frame (target at most 16.7 ms);
//   the diff alone, on the folder's manifest and on synthetic 20 000-entry manifests
//   (target under 100 ms);
//   a second backup of the unchanged folder against the Drive stand-in: upload requests
//   sent (target 0);
//   a manifest read back from Drive: 300 000 real entries (about as large as the bound on
//   a manifest's bytes lets through), and 50 MB of empty entries: the time and the heap
//   held after reading (target under 400 MB for both, against some 1 GB that a whole-text
//   tree of the empty entries took).
#include "CollectionGenerator.h"

#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Sprite.h"
#include "platform/Background.h"
#include "platform/FileIO.h"
#include "platform/HttpRequest.h"
#include "platform/Json.h"
#include "scripts/data/CollectionWriter.h"
#include "scripts/drive/DriveManager.h"
#include "scripts/drive/ManifestGenerator.h"
#include "scripts/drive/RemoteManifest.h"
#include "scripts/drive/SyncEngine.h"
#include "scripts/utils/FileListUtil.h"
#include "support/FakeServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <random>

using tesmora::BackupManifest;
using tesmora::SyncEngine;

namespace {

QByteArray randomBytes(std::mt19937_64& rng, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i + 8 <= size; i += 8) {
        const quint64 v = rng();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    return bytes;
}

void makeStorage(const QString& storage)
{
    bench::CollectionGenerator generator;
    const auto entries = generator.make(20000, storage);
    platform::writeFileAtomic(storage + "/#data/saves.json", tesmora::CollectionWriter::write(entries));
    platform::writeFileAtomic(storage + "/#data/alerts.json", QByteArray(12000, ' ') + "[]");
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> cover(60'000, 220'000), thumb(6'000, 14'000);
    for (int i = 0; i < 5000; ++i) {
        platform::writeFileAtomic(storage + QStringLiteral("/#assets/covers/%1.jpg").arg(i), randomBytes(rng, cover(rng)));
        platform::writeFileAtomic(storage + QStringLiteral("/#assets/thumbs/%1.jpg").arg(i), randomBytes(rng, thumb(rng)));
    }
}

double sha256sumSeconds(const QStringList& files)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(QStringLiteral("sha256sum"), files);
    process.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (process.exitCode() != 0)
        std::printf("sha256sum failed: %s\n", process.readAllStandardError().constData());
    return seconds;
}

BackupManifest synthetic(int count, int changeEvery)
{
    BackupManifest m;
    for (int i = 0; i < count; ++i)
        m.files.push_back({QString::number(i % changeEvery == 0 ? i + 1 : i, 16).rightJustified(64, QLatin1Char('0')),
                           QStringLiteral("/home/u/.local/share/Tesmora/Tesmora/#assets/covers/%1.jpg").arg(i), 100000});
    return m;
}

// The heap in use now, in MB.
double heapMb()
{
    return double(mallinfo2().uordblks) / 1e6;
}

// Reads a manifest text back as a backup or restore does; prints its time and the heap it holds.
void readBack(const char* what, const QByteArray& text)
{
    const double before = heapMb();
    QElapsedTimer clock;
    clock.start();
    QString outcome;
    double held = 0;
    try {
        const tesmora::RemoteManifest read = tesmora::RemoteManifest::parse(text);
        held = heapMb() - before;
        outcome = QStringLiteral("%1 entries").arg(read.files.size());
    } catch (const std::exception& e) {
        held = heapMb() - before;
        outcome = QStringLiteral("refused (%1)").arg(QString::fromUtf8(e.what()));
    }
    std::printf("manifest read back, %s (%.1f MB of text): %.2f s, %s, heap held %.0f MB  (target under 400 MB)\n",
                what, text.size() / 1e6, clock.nsecsElapsed() / 1e9, qPrintable(outcome), held);
}

double diffMs(const BackupManifest& local, const std::optional<BackupManifest>& remote, size_t* changed)
{
    QElapsedTimer clock;
    clock.start();
    *changed = SyncEngine::diffForBackup(local, remote).size();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    const QString storage = root.path() + QStringLiteral("/Tesmora");
    std::printf("making the storage folder...\n");
    makeStorage(storage);
    const auto listing = tesmora::FileListUtil::getFilesWithSizesSync(storage);
    QStringList files;
    qint64 bytes = 0;
    for (const auto& entry : listing) {
        files << entry.path;
        bytes += entry.size;
    }
    std::printf("storage folder: %lld files, %.1f MB\n", qlonglong(files.size()), bytes / 1e6);
    sha256sumSeconds(files); // both read from the page cache from here on
    const double reference = sha256sumSeconds(files);

    // The planning on a worker, as the engine runs it, while the main thread draws frames.
    kit::WindowAttributes attributes;
    attributes.width = 400;
    attributes.height = 300;
    attributes.frameRate = 60;
    attributes.hidden = true;
    kit::Window window(attributes);
    auto* sprite = window.stage()->addChild(new kit::Sprite);
    QElapsedTimer frameClock;
    frameClock.start();
    qint64 lastFrame = 0, longestGap = 0;
    int frames = 0;
    sprite->addEventListener(kit::Event::ENTER_FRAME, [&](kit::Event&) {
        const qint64 now = frameClock.nsecsElapsed();
        if (frames++ > 0)
            longestGap = std::max(longestGap, now - lastFrame);
        lastFrame = now;
    });
    std::atomic<bool> done{false};
    double planning = 0;
    BackupManifest manifest;
    size_t changed = 0;
    platform::BackgroundJob job = platform::startInBackground([&](const platform::CancelToken&) {
        QElapsedTimer clock;
        clock.start();
        manifest = tesmora::ManifestGenerator::generateSync(storage);
        const QByteArray text = manifest.toJson();
        changed = SyncEngine::diffForBackup(manifest, SyncEngine::parseRemoteManifest(text)).size();
        planning = clock.nsecsElapsed() / 1e9;
        done = true;
    });
    QElapsedTimer busiest;
    qint64 longestFrameWork = 0;
    while (!done) {
        busiest.start();
        app.processEvents(QEventLoop::AllEvents, 5);
        longestFrameWork = std::max(longestFrameWork, busiest.nsecsElapsed());
    }
    job.waitFinished(std::chrono::seconds(10));
    std::printf("planning on the worker:    %.3f s (%zu changed against itself)\n", planning, changed);
    std::printf("sha256sum, same files:     %.3f s\n", reference);
    std::printf("  ratio:                   %.2fx  (target at most 1.25x)\n", planning / reference);
    std::printf("main thread: %d frames, longest gap between frames %.1f ms, longest event-loop pass %.1f ms"
                "  (target: no frame over 16.7 ms)\n",
                frames, longestGap / 1e6, longestFrameWork / 1e6);

    BackupManifest edited = manifest;
    for (size_t i = 0; i < edited.files.size(); i += 100)
        edited.files[i].sha256 = QString(64, QLatin1Char('f'));
    std::printf("diff alone, folder manifest (%zu entries): %.2f ms (%zu changed)  (target under 100 ms)\n",
                manifest.files.size(), diffMs(edited, manifest, &changed), changed);
    std::printf("diff alone, synthetic 20 000 entries:      %.2f ms (%zu changed)\n",
                diffMs(synthetic(20000, 50), synthetic(20000, 1 << 30), &changed), changed);

    readBack("300 000 real entries", synthetic(300000, 1 << 30).toJson());
    QByteArray empties = "{\"files\": [{}";
    while (empties.size() < 50'000'000)
        empties += ",{}";
    readBack("50 MB of empty entries", empties + "]}");

    // A second backup of the unchanged folder: Drive holds this folder's manifest.
    testing_support::FakeServer stand_in({QStringLiteral("https")}, {QStringLiteral("google"), QStringLiteral("drive")});
    if (!stand_in.isRunning()) {
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(stand_in.errorString()));
        return 1;
    }
    stand_in.trustTestCa();
    qputenv("TESMORA_GOOGLE_API_HOST", stand_in.url(QString(), QStringLiteral("https")).toUtf8());
    const auto control = [&](const QByteArray& body) {
        platform::HttpRequest request(stand_in.url(QStringLiteral("/__drive/control"), QStringLiteral("https")));
        request.setBody(body);
        request.send();
    };
    control("{\"tokens\": [\"bench-token\"]}");
    tesmora::DriveManager drive(QStringLiteral("bench-token"));
    drive.uploadFileToPathSafeSync(SyncEngine::MANIFEST_PATH_REMOTE, QStringLiteral("application/json"),
                                   tesmora::ManifestGenerator::generateSync(storage).toJson());
    const size_t before = stand_in.requests().size();
    SyncEngine::Run run;
    run.drive = &drive;
    run.storageFolder = storage;
    QString last;
    run.post = [&](const tesmora::SyncProgressMessage& m) { last = m.phase; };
    run.cancelled = [] { return false; };
    QElapsedTimer clock;
    clock.start();
    SyncEngine::backupSync(run);
    int uploads = 0;
    const auto requests = stand_in.requests();
    for (size_t i = before; i < requests.size(); ++i)
        uploads += requests[i].path.startsWith(QStringLiteral("/upload/")) ? 1 : 0;
    std::printf("second backup of the unchanged folder: \"%s\" in %.2f s, %d upload requests  (target 0)\n",
                qPrintable(last), clock.nsecsElapsed() / 1e9, uploads);
    return 0;
}
