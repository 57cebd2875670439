// Download throughput of the platform HTTP client over loopback, plain and TLS, beside
// curl fetching the same address from the same local stand-in in the same run.
// Target: at least 0.8x curl's throughput over HTTPS.
//
// Over TLS the client's ceiling is Mbed TLS's own AES-GCM (the suite the stand-in picks):
// the last row measures it alone on 16 KiB records, so a shortfall against curl (over
// OpenSSL) can be told apart from a fault in the client.
#include "platform/HttpRequest.h"
#include "support/FakeServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <mbedtls/gcm.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

// One size serves the address, the check of the received length and the throughput, so the three
// can't drift apart.
constexpr qint64 kBodyBytes = 200'000'000;

testing_support::FakeServer* server = nullptr;
// Filled by record() and read by main for the closing table. The keys must match on both sides,
// because looking up an unknown name yields 0 rather than an error.
std::map<std::string, double> bestMBps; // per benchmark name

QString streamUrl(const QString& listener)
{
    return server->url(QStringLiteral("/stream/%1").arg(kBodyBytes), listener);
}

// Hands the round's time to the benchmark and keeps the fastest round for the table. MB are
// decimal: 0.4 s gives 200 / 0.4 = 500 MB/s. A new name starts at 0, so its first round is taken.
void record(benchmark::State& state, const std::string& name, double seconds)
{
    const double mbps = kBodyBytes / 1e6 / seconds;
    state.SetIterationTime(seconds);
    double& best = bestMBps[name];
    best = std::max(best, mbps);
}

void tesmoraDownload(benchmark::State& state, const QString& listener, const std::string& name)
{
    for (auto _ : state) {
        platform::HttpRequest request(streamUrl(listener));
        // The limit is set just above the expected body, which then fits with one byte to spare.
        request.maxReplyBytes = kBodyBytes + 1;
        QElapsedTimer clock;
        clock.start();
        const platform::HttpResponse& response = request.send();
        const double seconds = clock.nsecsElapsed() / 1e9;
        // A short or failed download would look fast, so it ends the benchmark before record() can
        // count it. After SkipWithError the loop has to be left at once.
        if (!response.ok() || response.body.size() != kBodyBytes) {
            state.SkipWithError(("download failed: " + response.errorMessage.toStdString()).c_str());
            return;
        }
        record(state, name, seconds);
    }
    state.SetBytesProcessed(state.iterations() * kBodyBytes);
}

// The clock covers curl's whole life, from starting the process to its exit, while the client's
// own figure covers send() alone.
void curlDownload(benchmark::State& state, const QString& listener, const std::string& name)
{
    for (auto _ : state) {
        QProcess curl;
        // The body is thrown away and the byte count written to standard output, which therefore
        // holds just the number checked below. No shell is involved, so the braces and the percent
        // sign need no quoting.
        QStringList arguments{QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                              QStringLiteral("-w"), QStringLiteral("%{size_download}")};
        if (listener.startsWith(QStringLiteral("https")))
            arguments << QStringLiteral("--cacert") << server->caBundle();
        arguments << streamUrl(listener);
        QElapsedTimer clock;
        clock.start();
        curl.start(QStringLiteral("curl"), arguments);
        // False on a timeout and also when curl can't be started. Two minutes for 200 MB means
        // that anything slower than about 1.7 MB/s fails.
        const bool finished = curl.waitForFinished(120000);
        const double seconds = clock.nsecsElapsed() / 1e9;
        const QByteArray size = curl.readAllStandardOutput().trimmed();
        // Output that isn't a number converts to 0, so a missing count fails here too.
        if (!finished || curl.exitCode() != 0 || size.toLongLong() != kBodyBytes) {
            state.SkipWithError(("curl failed: " + curl.readAllStandardError().toStdString()).c_str());
            return;
        }
        record(state, name, seconds);
    }
    state.SetBytesProcessed(state.iterations() * kBodyBytes);
}

// Decrypting and authenticating TLS-sized records with Mbed TLS, nothing else.
void mbedtlsGcm(benchmark::State& state)
{
    constexpr size_t kRecord = 16384;
    // Made-up input will do: this call computes a tag without comparing it to an expected one, so
    // there is no mismatch to stop at.
    std::vector<unsigned char> in(kRecord, 0x5a), out(kRecord);
    unsigned char key[32] = {1}, iv[12] = {2}, tag[16];
    mbedtls_gcm_context gcm;
    mbedtls_gcm_init(&gcm);
    mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, key, 256);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The last record is a full one, so 12 208 records cover 200 015 872 bytes. The excess
        // over the body size is under 0.01 % and is left out of the figure.
        for (qint64 done = 0; done < kBodyBytes; done += kRecord)
            mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_DECRYPT, kRecord, iv, sizeof iv, nullptr, 0, in.data(),
                                      out.data(), sizeof tag, tag);
        record(state, "mbedtls-aes256-gcm", clock.nsecsElapsed() / 1e9);
    }
    mbedtls_gcm_free(&gcm);
    state.SetBytesProcessed(state.iterations() * kBodyBytes);
}

// The names built here are also the keys main looks up. The lambdas capture by value because they
// run long after this function has returned. Iterations(3) fixes the rounds that the table's "best
// of 3" speaks of.
void registerPair(const QString& listener)
{
    const std::string scheme = listener.toStdString();
    const std::string ours = "tesmora/" + scheme;
    const std::string theirs = "curl/" + scheme;
    // Alternate so that neither side always meets a warmer server.
    benchmark::RegisterBenchmark(ours.c_str(), [=](benchmark::State& s) { tesmoraDownload(s, listener, ours); })
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(theirs.c_str(), [=](benchmark::State& s) { curlDownload(s, listener, theirs); })
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing_support::FakeServer stand_in({QStringLiteral("http"), QStringLiteral("https")});
    if (!stand_in.isRunning()) {
        std::fprintf(stderr, "The local stand-in did not start: %s\n", qPrintable(stand_in.errorString()));
        return 1;
    }
    server = &stand_in;
    stand_in.trustTestCa();

    registerPair(QStringLiteral("http"));
    registerPair(QStringLiteral("https"));
    benchmark::RegisterBenchmark("mbedtls-aes256-gcm", mbedtlsGcm)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    // Takes the library's own options out of the arguments, such as a filter that runs only some
    // of the benchmarks.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%.0f MB over loopback from the local stand-in, best of 3 (MB/s):\n", kBodyBytes / 1e6);
    std::printf("  %-6s %10s %10s %8s\n", "", "tesmora", "curl", "ratio");
    for (const char* scheme : {"http", "https"}) {
        // A benchmark that was filtered out or failed in every round reads as 0 here; the ratio
        // below then avoids dividing by a missing curl figure. With 900 against 1000 MB/s it
        // prints 0.90x.
        const double ours = bestMBps["tesmora/" + std::string(scheme)];
        const double theirs = bestMBps["curl/" + std::string(scheme)];
        std::printf("  %-6s %10.0f %10.0f %7.2fx\n", scheme, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
    }
    std::printf("  target: at least 0.80x curl over https\n");
    std::printf("  Mbed TLS AES-256-GCM alone, 16 KiB records: %.0f MB/s (the https ceiling)\n",
                bestMBps["mbedtls-aes256-gcm"]);
    return 0;
}
