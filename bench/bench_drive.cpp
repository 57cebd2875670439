// The Drive client against the local Drive stand-in, each figure beside a bare platform
// request of the same size in the same run:
//   storing 1 000 small files by path under "Tesmora/#assets/covers/": requests per file
//   once the folders are cached (target 2: the file search and the transfer) and time per
//   file (target at most 2.2x a bare request's time);
//   a 50 MB upload and download (target at least 0.9x the bare throughput; the best of three
//   rounds of each).
//
//     bench_drive [small|large]      (default: both)
#include "platform/HttpRequest.h"
#include "platform/Json.h"
#include "scripts/drive/DriveManager.h"
#include "support/FakeServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>
#include <functional>

using tesmora::DriveManager;

namespace {

testing_support::FakeServer* server = nullptr;
const QString kToken = QStringLiteral("bench-drive-token");

QByteArray post(const QString& path, const QByteArray& body)
{
    platform::HttpRequest request(server->url(path, QStringLiteral("https")));
    request.setBody(body);
    request.maxReplyBytes = 200'000'000;
    return request.send().body;
}

int requestCount()
{
    return int(platform::parseJson(post(QStringLiteral("/__requests"), {})).size());
}

// The processor time this process (the client; the stand-in runs in its own) spent in
// the last seconds() call: it tells the client's own cost from the stand-in's.
double lastClientCpu = 0;

double seconds(const std::function<bool()>& run, bool* ok = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    const std::clock_t cpu = std::clock();
    const bool good = run();
    lastClientCpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    if (ok)
        *ok = good;
    return clock.nsecsElapsed() / 1e9;
}

void smallFiles()
{
    constexpr int kFiles = 1000;
    const QByteArray content(600, 'c');
    DriveManager drive(kToken);
    drive.uploadFileToPathSafeSync(QStringLiteral("Tesmora/#assets/covers/warm.jpg"), "image/jpeg", content);
    const int before = requestCount();
    bool ok = true;
    const double ours = seconds([&] {
        for (int i = 0; i < kFiles; ++i)
            if (!drive.uploadFileToPathSafeSync(QStringLiteral("Tesmora/#assets/covers/%1.jpg").arg(i), "image/jpeg", content))
                return false;
        return true;
    }, &ok);
    const double oursCpu = lastClientCpu;
    const double perRequestsFile = double(requestCount() - before - 1) / kFiles;
    const double bare = seconds([&] {
        for (int i = 0; i < kFiles; ++i) {
            platform::HttpRequest request(server->url(QStringLiteral("/status/200"), QStringLiteral("https")));
            request.setBody(content);
            if (!request.send().ok())
                return false;
        }
        return true;
    });
    const double bareCpu = lastClientCpu;
    std::printf("store by path, %d files of %lld bytes: %s\n", kFiles, qlonglong(content.size()), ok ? "ok" : "FAILED");
    std::printf("  requests per file:        %.2f   (target 2)\n", perRequestsFile);
    std::printf("  time per file:            %.2f ms\n", ours * 1000 / kFiles);
    std::printf("  bare request of that size: %.2f ms\n", bare * 1000 / kFiles);
    std::printf("  ratio:                    %.2fx  (target at most 2.2x)\n", ours / bare);
    std::printf("  client processor time per file: %.2f ms (bare request %.2f ms)\n", oursCpu * 1000 / kFiles,
                bareCpu * 1000 / kFiles);
}

// The shortest of a few rounds, each run in the same order: on a shared machine one slow
// round says more about the neighbours than about the client.
struct Best {
    double seconds = 1e300;
    double cpu = 0;
    void take(double s)
    {
        if (s < seconds) {
            seconds = s;
            cpu = lastClientCpu;
        }
    }
};

void largeFile()
{
    constexpr qint64 kBytes = 50'000'000;
    constexpr int kRounds = 3;
    const QByteArray content(kBytes, 'L');
    DriveManager drive(kToken);
    Best up, bareUp, down, bareDown;
    bool ok = true;
    bool downOk = true;
    for (int round = 0; round < kRounds; ++round) {
        QString id;
        bool good = false;
        up.take(seconds([&] {
            const auto answer = drive.uploadFileBytesSync(QStringLiteral("big.bin"), "application/octet-stream", content);
            if (answer)
                id = QString::fromStdString(platform::parseJson(answer->toUtf8()).value("id", std::string()));
            return !id.isEmpty();
        }, &good));
        ok = ok && good;
        bareUp.take(seconds([&] {
            platform::HttpRequest request(server->url(QStringLiteral("/status/200"), QStringLiteral("https")));
            request.setBody(content);
            return request.send().ok();
        }));
        down.take(seconds([&] {
            const auto bytes = drive.downloadFileBytesSync(id);
            return bytes && bytes->size() == kBytes;
        }, &good));
        downOk = downOk && good;
        bareDown.take(seconds([&] {
            platform::HttpRequest request(server->url(QStringLiteral("/bytes/%1").arg(kBytes), QStringLiteral("https")));
            return request.send().body.size() == kBytes;
        }));
    }
    const auto mbps = [&](const Best& b) { return kBytes / 1e6 / b.seconds; };
    std::printf("50 MB upload:   %.1f MB/s, bare %.1f MB/s: %.2fx (target at least 0.9x; best of %d)%s\n", mbps(up),
                mbps(bareUp), bareUp.seconds / up.seconds, kRounds, ok ? "" : " FAILED");
    std::printf("50 MB download: %.1f MB/s, bare %.1f MB/s: %.2fx (target at least 0.9x; best of %d)%s\n", mbps(down),
                mbps(bareDown), bareDown.seconds / down.seconds, kRounds, downOk ? "" : " FAILED");
    std::printf("  client processor time: upload %.2f s (bare %.2f s), download %.2f s (bare %.2f s)\n", up.cpu,
                bareUp.cpu, down.cpu, bareDown.cpu);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing_support::FakeServer stand_in({QStringLiteral("https")}, {QStringLiteral("google"), QStringLiteral("drive")});
    if (!stand_in.isRunning()) {
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(stand_in.errorString()));
        return 1;
    }
    stand_in.trustTestCa();
    server = &stand_in;
    qputenv("TESMORA_GOOGLE_API_HOST", stand_in.url(QString(), QStringLiteral("https")).toUtf8());
    post(QStringLiteral("/__drive/control"), "{\"tokens\": [\"bench-drive-token\"]}");
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (only.isEmpty() || only == "small")
        smallFiles();
    if (only.isEmpty() || only == "large")
        largeFile();
    return 0;
}
