// The installer download from the local HTTPS stand-in: downloadUpdate to INSTALLER_READY
// for a 50 MB archive (a large poorly compressible entry, a compressible one and a few
// hundred small files; the feed carries its size and SHA-256), beside what the same bytes
// cost without the updater in the same run: the platform client's bare download into
// memory plus unzip unpacking it, and curl plus unzip for reference.
//
// Targets:
//   - downloadUpdate at most 1.2x (bare platform download + unzip): hashing, writing and
//     unpacking add little to what the transfer itself costs;
//   - peak resident memory of download and unpack, in a child process per size less its
//     baseline, under 64 MiB for 50 MB and 200 MB archives, the two within 16 MiB;
//   - the longest main-thread frame during the download under 16 ms.
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/Sprite.h"
#include "platform/CryptoDigest.h"
#include "platform/FileIO.h"
#include "platform/HttpRequest.h"
#include "platform/Zip.h"
#include "scripts/updater/ApplicationUpdateEvent.h"
#include "scripts/updater/ApplicationUpdater.h"
#include "support/FakeServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

constexpr qint64 kArchiveBytes = 50'000'000;
constexpr qint64 kLargeArchiveBytes = 200'000'000;

testing_support::FakeServer* server = nullptr;
QString serverBase; // "https://localhost:<port>" of the stand-in, in the parent and the child
QString workDir;
std::map<std::string, double> bestSeconds;
double longestFrameMs = 0;
double longestGapMs = 0;

QString feedUrl(qint64 size)
{
    return serverBase + QStringLiteral("/updater/sized-feed/%1.xml").arg(size);
}
QString archiveUrl(qint64 size)
{
    return serverBase + QStringLiteral("/updater/sized/%1.zip").arg(size);
}

void keepBest(const std::string& name, double seconds)
{
    auto [it, fresh] = bestSeconds.emplace(name, seconds);
    if (!fresh)
        it->second = std::min(it->second, seconds);
}

// A fresh folder for one run's files, emptied when the run is done.
QString freshFolder(const QString& name)
{
    const QString path = workDir + QLatin1Char('/') + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

qint64 residentKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::string(field).size()));
    return 0;
}

// One check and one download through the updater, frames driven by a hidden window's
// stage. Returns the download's seconds (downloadUpdate to INSTALLER_READY), or -1.
double updaterRun(qint64 size, bool measureFrames, qint64* peakAboveBaselineKiB = nullptr)
{
    kit::WindowAttributes attributes;
    attributes.width = 100;
    attributes.height = 100;
    attributes.hidden = true;
    kit::Window window(attributes);
    auto* source = new kit::Sprite;
    window.stage()->addChild(source);
    qputenv("TMPDIR", freshFolder(QStringLiteral("updater")).toUtf8());

    tesmora::ApplicationUpdater updater(source);
    updater.currentVersion = QStringLiteral("0.0.3");
    updater.updateCheckURL = feedUrl(size);
    bool checked = false;
    bool done = false;
    bool failed = false;
    updater.addEventListener(tesmora::ApplicationUpdateEvent::UPDATE_STATUS_AVAILABLE, [&](kit::Event&) { checked = true; });
    updater.addEventListener(tesmora::ApplicationUpdateEvent::UPDATE_ERROR, [&](kit::Event&) { failed = true; });
    updater.addEventListener(tesmora::ApplicationUpdateEvent::INSTALLER_READY, [&](kit::Event&) { done = true; });
    updater.addEventListener(tesmora::ApplicationUpdateEvent::DOWNLOAD_ERROR, [&](kit::Event& e) {
        std::fprintf(stderr, "download failed: %s\n",
                     qPrintable(static_cast<tesmora::ApplicationUpdateEvent&>(e).value().toString()));
        failed = true;
    });
    updater.check();
    while (!checked && !failed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (failed)
        return -1;

    // A frame's own work lies between the first and the last enterFrame listener.
    QElapsedTimer frameClock;
    qint64 frameStart = 0;
    qint64 lastFrameStart = -1;
    if (measureFrames) {
        source->addEventListener(kit::Event::ENTER_FRAME, [&](kit::Event&) {
            frameStart = frameClock.nsecsElapsed();
            if (lastFrameStart >= 0)
                longestGapMs = std::max(longestGapMs, (frameStart - lastFrameStart) / 1e6);
            lastFrameStart = frameStart;
        }, 1000);
        source->addEventListener(kit::Event::ENTER_FRAME, [&](kit::Event&) {
            longestFrameMs = std::max(longestFrameMs, (frameClock.nsecsElapsed() - frameStart) / 1e6);
        }, -1000);
    }
    // The high-water mark starts again here, so start-up and the check do not count.
    if (peakAboveBaselineKiB)
        std::ofstream("/proc/self/clear_refs") << "5";
    const qint64 baseline = residentKiB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    frameClock.start();
    updater.downloadUpdate();
    while (!done && !failed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (peakAboveBaselineKiB)
        *peakAboveBaselineKiB = residentKiB("VmHWM:") - baseline;
    return failed ? -1 : seconds;
}

bool unzip(const QString& archive, const QString& folder)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"), folder});
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void updaterDownload(benchmark::State& state)
{
    for (auto _ : state) {
        const double seconds = updaterRun(kArchiveBytes, true);
        if (seconds < 0) {
            state.SkipWithError("the updater's download failed");
            return;
        }
        state.SetIterationTime(seconds);
        keepBest("updater", seconds);
    }
    state.SetBytesProcessed(state.iterations() * kArchiveBytes);
}

void platformDownloadAndUnzip(benchmark::State& state)
{
    for (auto _ : state) {
        const QString folder = freshFolder(QStringLiteral("bare"));
        QElapsedTimer clock;
        clock.start();
        platform::HttpRequest request(archiveUrl(kArchiveBytes));
        const platform::HttpResponse& response = request.send();
        const double download = clock.nsecsElapsed() / 1e9;
        if (!response.ok()) {
            state.SkipWithError(("download failed: " + response.errorMessage.toStdString()).c_str());
            return;
        }
        clock.restart();
        platform::writeFileAtomic(folder + QStringLiteral("/archive.zip"), response.body);
        const double write = clock.nsecsElapsed() / 1e9;
        clock.restart();
        if (!unzip(folder + QStringLiteral("/archive.zip"), folder + QStringLiteral("/out"))) {
            state.SkipWithError("unzip failed");
            return;
        }
        const double unpack = clock.nsecsElapsed() / 1e9;
        keepBest("platform-download", download);
        keepBest("platform-write", write);
        keepBest("platform-unzip", unpack);
        keepBest("platform-download+unzip", download + unpack);
        state.SetIterationTime(download + unpack);
    }
}

// The updater's steps one after the other on one thread: the transfer streamed to a file,
// the digest of the same bytes, and the unpacking from the file. The updater hashes each
// piece in its download worker as it writes it, so its time is at most the three together,
// less what the hashing hides in the waits for the network.
void updaterSteps(benchmark::State& state)
{
    for (auto _ : state) {
        const QString folder = freshFolder(QStringLiteral("steps"));
        QFile file(folder + QStringLiteral("/archive.zip"));
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the archive");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        platform::HttpRequest request(archiveUrl(kArchiveBytes));
        request.bodySink = [&](const char* data, qsizetype size) { return file.write(data, size) == size; };
        if (!request.send().ok()) {
            state.SkipWithError("download failed");
            return;
        }
        file.close();
        const double download = clock.nsecsElapsed() / 1e9;
        const QByteArray bytes = platform::readFile(file.fileName());
        clock.restart();
        platform::Sha256 hash;
        hash.update(bytes);
        (void)hash.finalHex();
        const double digest = clock.nsecsElapsed() / 1e9;
        clock.restart();
        platform::Zip::openFile(file.fileName()).extractTo(folder + QStringLiteral("/out"), {}, platform::ZipWrite::Fresh);
        const double unpack = clock.nsecsElapsed() / 1e9;
        keepBest("steps-download", download);
        keepBest("steps-sha256", digest);
        keepBest("steps-unpack", unpack);
        state.SetIterationTime(download + digest + unpack);
    }
}

void curlDownloadAndUnzip(benchmark::State& state)
{
    for (auto _ : state) {
        const QString folder = freshFolder(QStringLiteral("curl"));
        QElapsedTimer clock;
        clock.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--cacert"), server->caBundle(),
                                            QStringLiteral("-o"), folder + QStringLiteral("/archive.zip"),
                                            archiveUrl(kArchiveBytes)});
        if (!curl.waitForFinished(300000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        const double download = clock.nsecsElapsed() / 1e9;
        clock.restart();
        if (!unzip(folder + QStringLiteral("/archive.zip"), folder + QStringLiteral("/out"))) {
            state.SkipWithError("unzip failed");
            return;
        }
        const double unpack = clock.nsecsElapsed() / 1e9;
        keepBest("curl-download", download);
        keepBest("curl-unzip", unpack);
        keepBest("curl-download+unzip", download + unpack);
        state.SetIterationTime(download + unpack);
    }
}

// Runs this program as a child that downloads the archive of that size once and prints
// its peak resident memory above its baseline, in KiB.
qint64 childPeakKiB(const QString& self, qint64 size)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--child-download"), QString::number(size), serverBase});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return -1;
    return child.readAllStandardOutput().trimmed().toLongLong();
}

// The parent's stand-in is reached by its address; its test CA comes through the environment.
int childMain(qint64 size)
{
    qint64 peak = 0;
    if (updaterRun(size, false, &peak) < 0)
        return 1;
    std::printf("%lld\n", static_cast<long long>(peak));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/tesmora-bench-updater-XXXXXX"));
    workDir = work.path();
    if (argc == 4 && std::string(argv[1]) == "--child-download") {
        serverBase = QString::fromLocal8Bit(argv[3]);
        return childMain(QByteArray(argv[2]).toLongLong());
    }
    testing_support::FakeServer stand_in({QStringLiteral("https")}, {QStringLiteral("updater")});
    if (!stand_in.isRunning()) {
        std::fprintf(stderr, "The local stand-in did not start: %s\n", qPrintable(stand_in.errorString()));
        return 1;
    }
    server = &stand_in;
    serverBase = stand_in.url(QString(), QStringLiteral("https"));
    stand_in.trustTestCa();

    // The archives are made on first use; make them before anything is timed.
    for (qint64 size : {kArchiveBytes, kLargeArchiveBytes}) {
        platform::HttpRequest warm(feedUrl(size));
        warm.readTimeoutMs = 300000;
        if (!warm.send().ok()) {
            std::fprintf(stderr, "The stand-in could not make the %lld byte archive\n", static_cast<long long>(size));
            return 1;
        }
    }

    benchmark::RegisterBenchmark("updater/downloadUpdate", updaterDownload)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("updater-steps", updaterSteps)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("platform-download+unzip", platformDownloadAndUnzip)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("curl+unzip", curlDownloadAndUnzip)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const QString self = QCoreApplication::applicationFilePath();
    const qint64 peak50 = childPeakKiB(self, kArchiveBytes);
    const qint64 peak200 = childPeakKiB(self, kLargeArchiveBytes);

    const double updater = bestSeconds["updater"];
    const double bare = bestSeconds["platform-download+unzip"];
    std::printf("\nInstaller archive of %.0f MB from the local HTTPS stand-in, best of 3 (ms):\n", kArchiveBytes / 1e6);
    std::printf("  updater: downloadUpdate to INSTALLER_READY  %8.0f\n", updater * 1e3);
    std::printf("    its steps alone: download streamed to disk  %8.0f\n", bestSeconds["steps-download"] * 1e3);
    std::printf("                     SHA-256 of the bytes       %8.0f\n", bestSeconds["steps-sha256"] * 1e3);
    std::printf("                     unpack from the file       %8.0f\n", bestSeconds["steps-unpack"] * 1e3);
    std::printf("  platform client: download into memory       %8.0f\n", bestSeconds["platform-download"] * 1e3);
    std::printf("                   (writing it for unzip       %8.0f, not counted)\n", bestSeconds["platform-write"] * 1e3);
    std::printf("                   unzip                       %8.0f\n", bestSeconds["platform-unzip"] * 1e3);
    std::printf("                   together                    %8.0f\n", bare * 1e3);
    std::printf("  curl download                               %8.0f\n", bestSeconds["curl-download"] * 1e3);
    std::printf("       unzip                                  %8.0f\n", bestSeconds["curl-unzip"] * 1e3);
    std::printf("       together                               %8.0f\n", bestSeconds["curl-download+unzip"] * 1e3);
    std::printf("  updater / (platform download + unzip): %.2fx   target: at most 1.20x\n", bare > 0 ? updater / bare : 0.0);
    std::printf("\nPeak resident memory of download and unpack, above the child's baseline:\n");
    std::printf("  %4.0f MB archive: %6.1f MiB\n", kArchiveBytes / 1e6, peak50 / 1024.0);
    std::printf("  %4.0f MB archive: %6.1f MiB\n", kLargeArchiveBytes / 1e6, peak200 / 1024.0);
    std::printf("  target: each under 64 MiB, the two within 16 MiB (difference %.1f MiB)\n",
                std::abs(peak200 - peak50) / 1024.0);
    std::printf("\nMain thread during the download: longest frame %.2f ms (target under 16 ms), "
                "longest time between frames %.1f ms\n",
                longestFrameMs, longestGapMs);
    return 0;
}
