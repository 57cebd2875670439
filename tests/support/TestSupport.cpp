#include "support/TestSupport.h"

#include "support/FakeServer.h"

#include "platform/Background.h"
#include "platform/FileIO.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

QTemporaryDir& baseDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tesmora-test-XXXXXX"));
    return dir;
}

QString processTempDir()
{
    return baseDir().path();
}

QString makeTempDir(const QString& name)
{
    static std::atomic<int> counter{0};
    const QString path = processTempDir() + QStringLiteral("/%1-%2").arg(name).arg(counter++);
    QDir().mkpath(path);
    return path;
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    if (pred())
        return true;
    QDeadlineTimer deadline(timeoutMs);
    // Wakes the loop every millisecond, for a pred that another thread turns without
    // posting anything; every other event wakes it at once.
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.start(1);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        platform::runPostedCallbacks();
    }
    return true;
}

bool spinUntil(const std::function<bool()>& pred, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return pred();
        std::this_thread::yield();
    }
    return true;
}

bool waitForBackgroundWork(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // A job queues its hand-over before it counts as finished, so once none runs,
        // every hand-over is queued; running them may start more work or post more.
        if (!waitUntil([] { return platform::runningBackgroundJobs() == 0; }, int(deadline.remainingTime())))
            return false;
        if (platform::runPostedCallbacks() == 0 && platform::runningBackgroundJobs() == 0)
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

namespace {

// The kernel's statistics of a TCP socket (the kernel's header: glibc's copy lacks the
// byte counts), when the kernel fills them up to the byte counts.
std::optional<tcp_info> tcpInfoOf(int descriptor)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return std::nullopt;
    return info;
}

} // namespace

qint64 tcpBytesReceived(int descriptor)
{
    const auto info = tcpInfoOf(descriptor);
    return info ? static_cast<qint64>(info->tcpi_bytes_received) : -1;
}

int tcpAcceptQueueLength(int descriptor)
{
    // A listening socket reports its accept queue's length in the unacknowledged count.
    const auto info = tcpInfoOf(descriptor);
    return info ? static_cast<int>(info->tcpi_unacked) : -1;
}

int currentThreadId()
{
    return static_cast<int>(::syscall(SYS_gettid));
}

namespace {

// The state letter of /proc/self/task/<tid>/stat is 'S' while the thread sleeps in the
// kernel; read without allocating, so the check itself never waits on a lock.
bool sleepsInTheKernel(int tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", tid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char line[256];
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    line[n] = '\0';
    // "tid (name) S ...": the name may hold spaces and parentheses; the state follows the last.
    const char* nameEnd = std::strrchr(line, ')');
    return nameEnd && nameEnd[1] == ' ' && nameEnd[2] == 'S';
}

} // namespace

bool waitUntilThreadBlocks(int tid, int timeoutMs)
{
    return spinUntil([tid] { return sleepsInTheKernel(tid); }, timeoutMs);
}

void makeSparseFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size))
        throw std::runtime_error("cannot make the sparse file " + path.toStdString());
}

void makePaddedFile(const QString& path, const QByteArray& content, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size() ||
        file.write(QByteArray(size - content.size(), ' ')) != size - content.size())
        throw std::runtime_error("cannot make the padded file " + path.toStdString());
}

QString testData(const QString& relative)
{
    return QStringLiteral(TESMORA_TEST_DATA) + QLatin1Char('/') + relative;
}

QString artefactDir()
{
    const QString dir = QStringLiteral(TESMORA_BUILD_DIR) + QStringLiteral("/artefacts");
    QDir().mkpath(dir);
    return dir;
}

platform::JsonValue parsedByPyYaml(const QString& yaml)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, json, yaml; print(json.dumps(yaml.safe_load(sys.stdin.read())))")});
    if (!python.waitForStarted())
        return nullptr;
    python.write(yaml.toUtf8());
    python.closeWriteChannel();
    python.waitForFinished();
    return platform::parseJson(python.readAllStandardOutput());
}

// Here rather than beside the stand-in: the benchmarks link FakeServer.cpp without GoogleTest.
void startForSuite(FakeServer*& server, QStringList listeners, QStringList routeModules)
{
    server = new FakeServer(std::move(listeners), std::move(routeModules));
    ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
    server->trustTestCa();
}

void stopForSuite(FakeServer*& server)
{
    delete server;
    server = nullptr;
}

std::map<QString, QByteArray> fileContentsBelow(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path.mid(folder.size() + 1)] = platform::readFile(path);
    }
    return files;
}

QStringList treeBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found << QDir(folder).relativeFilePath(path) + (QFileInfo(path).isDir() ? QStringLiteral("/") : QString());
    }
    found.sort();
    return found;
}

bool waitForRequest(const FakeServer& server, std::size_t from, const std::function<bool(const RecordedRequest&)>& matches,
                    int timeoutMs)
{
    return waitUntil(
        [&] {
            const std::vector<RecordedRequest> all = server.requests();
            for (std::size_t i = from; i < all.size(); ++i)
                if (matches(all[i]))
                    return true;
            return false;
        },
        timeoutMs);
}

} // namespace testing_support

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
