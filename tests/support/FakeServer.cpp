/*
 * Runs a Python server as a child process and learns its ports from one READY line on its standard
 * output. The constructor waits for that line and fills in the ports and the CA path, or else
 * leaves an error text and no ports, so callers need to check isRunning() first. Requests come
 * back through a log file of JSON lines, which requests() reads afresh on each call. Each object
 * has its own log, while the certificate folder is shared by the whole process.
 */
#include "support/FakeServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>

#ifndef TESMORA_FAKES
#error "TESMORA_FAKES must name the tests/fakes folder"
#endif

namespace testing_support {
namespace {

// One folder per process for the certificates (made once) and the request logs.
const QString& workFolder()
{
    // Being static, the folder lasts until the process ends and is then removed with its content.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tesmora-fakes-XXXXXX"));
    static const QString path = dir.path();
    return path;
}

constexpr int kStartTimeoutMs = 20000;

} // namespace

QString pythonProgram()
{
    static const QString program = QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()
                                       ? QStringLiteral("/usr/bin/python3")
                                       : QStringLiteral("python3");
    return program;
}

QList<QByteArray> RecordedRequest::headerValues(const QByteArray& name) const
{
    QList<QByteArray> values;
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    return values;
}

FakeServer::FakeServer(QStringList listeners, QStringList routeModules) : _process(std::make_unique<QProcess>())
{
    static std::atomic<int> counter{0};
    // The running number keeps the logs of several servers in one process apart.
    _logPath = workFolder() + QStringLiteral("/requests-%1.jsonl").arg(counter++);
    QStringList arguments{QStringLiteral(TESMORA_FAKES "/server.py"), QStringLiteral("--cert-dir"),
                          workFolder() + QStringLiteral("/certs"), QStringLiteral("--log"), _logPath,
                          QStringLiteral("--exit-with-stdin")};
    for (const QString& listener : listeners)
        arguments << QStringLiteral("--listen") << listener;
    for (const QString& module : routeModules)
        arguments << QStringLiteral("--routes") << module;

    _process->setProgram(pythonProgram());
    _process->setArguments(arguments);
    _process->start();
    if (!_process->waitForStarted(kStartTimeoutMs)) {
        _error = QStringLiteral("python3 did not start: ") + _process->errorString();
        return;
    }
    const QDeadlineTimer deadline(kStartTimeoutMs);
    QByteArray output;
    // Waits in slices of 50 ms, so an early exit of the child is noticed well before the deadline.
    // Output is accumulated because the line may arrive in pieces.
    while (!output.contains('\n') && !deadline.hasExpired() && _process->state() == QProcess::Running) {
        _process->waitForReadyRead(50);
        output += _process->readAllStandardOutput();
    }
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (!line.startsWith("READY ")) {
        // Gives a failing server a moment to exit, so that its error output is complete when it is
        // read.
        _process->waitForFinished(500);
        _error = QStringLiteral("The stand-in did not start: ") +
                 QString::fromUtf8(output + _process->readAllStandardError());
        stop();
        return;
    }
    const QJsonObject ports = QJsonDocument::fromJson(line.mid(6)).object();
    // The object mixes ports with the CA path: of {"http": 41234, "ca": "x.pem"} only the number
    // enters the table.
    for (auto it = ports.begin(); it != ports.end(); ++it)
        if (it.value().isDouble())
            _ports.insert(it.key(), static_cast<quint16>(it.value().toInt()));
    _caBundle = ports.value(QStringLiteral("ca")).toString();
}

FakeServer::~FakeServer()
{
    stop();
}

bool FakeServer::isRunning() const
{
    // stop() leaves the ports in place, so the process state has to be checked as well.
    return _process && _process->state() == QProcess::Running && !_ports.isEmpty();
}

void FakeServer::stop()
{
    // Lets the destructor follow an explicit stop() without effect.
    if (!_process || _process->state() == QProcess::NotRunning)
        return;
    _process->closeWriteChannel();
    _process->terminate();
    if (!_process->waitForFinished(3000)) {
        _process->kill();
        _process->waitForFinished(3000);
    }
}

quint16 FakeServer::port(const QString& listener) const
{
    // An unknown listener gives 0, which url() would put into the address unnoticed.
    return _ports.value(listener, 0);
}

QString FakeServer::url(const QString& path, const QString& listener) const
{
    const QString host = listener.startsWith(QStringLiteral("https")) ? QStringLiteral("https://localhost:")
                                                                     : QStringLiteral("http://127.0.0.1:");
    return host + QString::number(port(listener)) + path;
}

void FakeServer::trustTestCa() const
{
    // Changes the environment of the whole process, and nothing here restores it.
    qputenv("TESMORA_CA_BUNDLE", _caBundle.toUtf8());
}

std::vector<RecordedRequest> FakeServer::requests() const
{
    std::vector<RecordedRequest> result;
    QFile file(_logPath);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The piece after the last newline, or a line only half written, does not parse and yields
        // an empty object, which is skipped.
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.isEmpty())
            continue;
        RecordedRequest request;
        request.method = entry.value(QStringLiteral("method")).toString();
        request.path = entry.value(QStringLiteral("path")).toString();
        request.query = entry.value(QStringLiteral("query")).toString();
        for (const QJsonValue& pair : entry.value(QStringLiteral("headers")).toArray())
            request.headers.append({pair[0].toString().toUtf8(), pair[1].toString().toUtf8()});
        request.body = QByteArray::fromBase64(entry.value(QStringLiteral("body")).toString().toLatin1());
        request.time = entry.value(QStringLiteral("time")).toDouble();
        result.push_back(std::move(request));
    }
    return result;
}

std::optional<RecordedRequest> FakeServer::lastRequest(const QString& path) const
{
    // Searches from the newest request back and compares the path alone, without the query.
    const auto all = requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->path == path)
            return *it;
    return std::nullopt;
}

} // namespace testing_support
