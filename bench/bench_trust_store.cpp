// Reading the CA bundle: the system's bundle (some 150 roots) repeated up to ten thousand
// certificates, each reading of a fresh file parsed whole. The time per thousand
// certificates stays the same as the bundle grows (the parse is linear), and ten thousand
// take well under a second: a request never waits long on it, and never within the time
// it has to connect.
// Target: ten thousand certificates in under 1 s in Release, and no more per certificate
// at ten thousand than at 150.
#include "platform/FileIO.h"
#include "platform/HttpTrustStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

const QString kSystemBundle = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");

QTemporaryDir* folder = nullptr;
std::map<int, double> bestSeconds;        // by copies of the system bundle
std::map<int, int> certificatesOf;        // by copies

int certificatesIn(const QByteArray& pem)
{
    return int(pem.count("-----BEGIN CERTIFICATE-----"));
}

void parseBundle(benchmark::State& state)
{
    const int copies = int(state.range(0));
    const QByteArray bundle = platform::readFile(kSystemBundle).repeated(copies);
    certificatesOf[copies] = certificatesIn(bundle);
    const QString path = folder->filePath(QStringLiteral("bundle-%1.pem").arg(copies));
    for (auto _ : state) {
        state.PauseTiming();
        // A new file each time: what was read of the last one is not read again.
        platform::writeFileAtomic(path, bundle);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const platform::HttpTrustStore::Roots roots = platform::HttpTrustStore::roots(path);
        const double seconds = clock.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(roots.chain.get());
        state.SetIterationTime(seconds);
        double& best = bestSeconds[copies];
        best = best == 0 ? seconds : std::min(best, seconds);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    if (!QFileInfo::exists(kSystemBundle)) {
        std::fprintf(stderr, "No system bundle at %s\n", qPrintable(kSystemBundle));
        return 1;
    }
    for (const int copies : {1, 10, 68})
        benchmark::RegisterBenchmark("trust-store/parse", parseBundle)
            ->Arg(copies)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nCA bundle read and parsed, best of 5:\n");
    std::printf("  %14s %10s %22s\n", "certificates", "ms", "ms per 1000 certificates");
    for (const auto& [copies, seconds] : bestSeconds)
        std::printf("  %14d %10.1f %22.1f\n", certificatesOf[copies], seconds * 1e3,
                    seconds * 1e6 / std::max(1, certificatesOf[copies]));
    std::printf("  target: ten thousand certificates under 1000 ms, and no more per certificate than at 150\n");
    return 0;
}
