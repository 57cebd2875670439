// The Drive client against the local Drive stand-in, each figure beside a bare platform
// request of the same size in the same run:
//   storing 1 000 small files by path under "Tesmora/#assets/covers/": requests per file
//   once the folders are cached (target 2: the file search and the transfer) and time per
//   file (target at most 2.2x a bare request's time; after a warm-up, the median of ten
//   rounds, the bare requests interleaved with the files);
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
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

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

// A figure over rounds: the median, and the spread of the rounds around it.
struct Spread {
    std::vector<double> values;
    double median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n == 0 ? 0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double low() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double high() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Time and client processor time summed over the runs of one kind in a round.
struct Tally {
    double seconds = 0;
    double cpu = 0;
    void add(double s)
    {
        seconds += s;
        cpu += lastClientCpu;
    }
};

// Requests the stand-in received for Drive (neither the bare ones nor these counts).
int driveRequestCount()
{
    int count = 0;
    for (const auto& entry : platform::parseJson(post(QStringLiteral("/__requests"), {}))) {
        const std::string path = entry.value("path", std::string());
        if (path.rfind("/drive/", 0) == 0 || path.rfind("/upload/", 0) == 0 || path.rfind("/batch/", 0) == 0)
            ++count;
    }
    return count;
}

// Storing by path, in rounds: within a round every stored file is followed by a bare
// request and by the file's two requests built by hand, so whatever else the machine does
// weighs on all three alike. The ratio is taken per round; the median of the rounds is
// the figure. The requests by hand are what the stand-in's Drive routes cost beside its
// bare route: the client's own share is the rest.
void smallFiles()
{
    constexpr int kRounds = 10;
    constexpr int kFilesPerRound = 100;
    constexpr int kFiles = kRounds * kFilesPerRound;
    constexpr int kWarmUp = 50;
    const QByteArray content(600, 'c');
    const QString folder = QStringLiteral("Tesmora/#assets/covers/");
    DriveManager drive(kToken);
    const auto store = [&](const QString& name) {
        return bool(drive.uploadFileToPathSafeSync(folder + name, "image/jpeg", content));
    };
    const auto bareRequest = [&] {
        platform::HttpRequest request(server->url(QStringLiteral("/status/200"), QStringLiteral("https")));
        request.setBody(content);
        return request.send().ok();
    };

    // Warm-up: the folders made and cached, a TLS session kept, the stand-in and the
    // processor's caches used to this work.
    bool ok = store(QStringLiteral("warm.jpg"));
    QStringList folders = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const std::optional<QString> folderId = drive.navigateToFolderSync(folders, std::nullopt); // cached: no request
    ok = ok && folderId;
    const auto byHand = [&](const QString& name, int n) {
        const QString query = QStringLiteral("name=") + DriveManager::quoteLiteral(name) +
                              QStringLiteral(" and trashed=false and ") + DriveManager::quoteLiteral(*folderId) +
                              QStringLiteral(" in parents");
        platform::HttpRequest search(DriveManager::BASE_URL() + QStringLiteral("/files?q=") +
                                     DriveManager::encodeQuery(query) + QStringLiteral("&fields=files(id,name,mimeType)"));
        search.addHeader("Authorization", "Bearer " + kToken.toUtf8());
        if (search.send().body != "{\"files\": []}")
            return false;
        const QByteArray boundary = DriveManager::UPLOAD_BOUNDARY_PREFIX.toUtf8() + QByteArray::number(100'000'000 + n);
        platform::HttpRequest upload(DriveManager::UPLOAD_URL());
        upload.addHeader("Authorization", "Bearer " + kToken.toUtf8());
        upload.addHeader("Content-Type", "multipart/related; boundary=\"" + boundary + "\"");
        upload.setBody({"--" + boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n{\"name\":\"" +
                            name.toUtf8() + "\",\"parents\":[\"" + folderId->toUtf8() + "\"]}\r\n--" + boundary +
                            "\r\nContent-Type: image/jpeg\r\n\r\n",
                        content, "\r\n--" + boundary + "--"});
        return upload.send().ok();
    };
    for (int i = 0; i < kWarmUp && ok; ++i)
        ok = store(QStringLiteral("warm%1.jpg").arg(i)) && bareRequest() &&
             byHand(QStringLiteral("warm-hand%1.jpg").arg(i), kFiles + i);

    const int before = driveRequestCount();
    Spread ratios, oursMs, bareMs, handMs, handRatios;
    Tally oursAll, bareAll, handAll;
    for (int round = 0; round < kRounds && ok; ++round) {
        Tally ours, bare, hand;
        for (int i = 0; i < kFilesPerRound && ok; ++i) {
            const int n = round * kFilesPerRound + i;
            bool stored = false, bareOk = false, handOk = false;
            ours.add(seconds([&] { return store(QStringLiteral("%1.jpg").arg(n)); }, &stored));
            bare.add(seconds(bareRequest, &bareOk));
            hand.add(seconds([&] { return byHand(QStringLiteral("hand%1.jpg").arg(n), n); }, &handOk));
            ok = stored && bareOk && handOk;
        }
        ratios.values.push_back(ours.seconds / bare.seconds);
        handRatios.values.push_back(hand.seconds / bare.seconds);
        oursMs.values.push_back(ours.seconds * 1000 / kFilesPerRound);
        bareMs.values.push_back(bare.seconds * 1000 / kFilesPerRound);
        handMs.values.push_back(hand.seconds * 1000 / kFilesPerRound);
        for (auto [all, one] : {std::pair{&oursAll, &ours}, std::pair{&bareAll, &bare}, std::pair{&handAll, &hand}}) {
            all->seconds += one->seconds;
            all->cpu += one->cpu;
        }
    }
    // Each file by hand made exactly its two requests.
    const double requestsPerFile = double(driveRequestCount() - before - 2 * kFiles) / kFiles;
    const auto line = [](const char* what, const Spread& spread, const char* unit) {
        std::printf("  %-29s %.2f%s (median of the rounds; %.2f-%.2f)\n", what, spread.median(), unit, spread.low(),
                    spread.high());
    };
    std::printf("store by path, %d files of %lld bytes, %d rounds of %d, each file followed by a bare request: %s\n",
                kFiles, qlonglong(content.size()), kRounds, kFilesPerRound, ok ? "ok" : "FAILED");
    std::printf("  %-29s %.2f   (target 2)\n", "requests per file:", requestsPerFile);
    line("time per file:", oursMs, " ms");
    line("bare request of that size:", bareMs, " ms");
    line("ratio (target at most 2.2x):", ratios, "x");
    line("file's requests sent bare:", handMs, " ms");
    line("their ratio to a bare one:", handRatios, "x");
    std::printf("  client processor time per file: %.2f ms (bare request %.2f ms, the file's requests sent bare %.2f ms)\n",
                oursAll.cpu * 1000 / kFiles, bareAll.cpu * 1000 / kFiles, handAll.cpu * 1000 / kFiles);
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
