#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace testing_support {

// The Python interpreter for the stand-ins and test clients: Debian's own when present
// (a version manager's shim in PATH can cost half a second per start), else "python3".
QString pythonProgram();

// One request as the stand-in received it.
struct RecordedRequest {
    QString method;
    QString path;
    QString query; // raw, as sent
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, duplicates kept
    QByteArray body;
    double time = 0; // arrival, seconds since the epoch

    // Every value of the header called name (case-insensitive), in order.
    QList<QByteArray> headerValues(const QByteArray& name) const;
};

// Runs the local stand-in for the online services (tests/fakes/server.py) for the
// lifetime of the object: HTTP and HTTPS on 127.0.0.1, ephemeral ports, certificates
// from a throw-away test CA made once per process. Started with fixed arguments,
// no shell.
//
// Listeners: "http", "https" (localhost, test CA), "https-wrong-host", "https-expired",
// "https-unknown-ca". Route modules: tests/fakes/routes/<name>.py; "basic" always.
class FakeServer {
public:
    explicit FakeServer(QStringList listeners = {QStringLiteral("http"), QStringLiteral("https")},
                        QStringList routeModules = {});
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    bool isRunning() const;
    // Why it did not start (the server's own error output included).
    const QString& errorString() const { return _error; }

    quint16 port(const QString& listener = QStringLiteral("http")) const;
    // "http://127.0.0.1:<port>" + path, or "https://localhost:<port>" + path for the TLS
    // listeners (the certificates name localhost).
    QString url(const QString& path, const QString& listener = QStringLiteral("http")) const;
    // The PEM file of the test CA.
    QString caBundle() const { return _caBundle; }
    // Points the client's trusted roots (TESMORA_CA_BUNDLE) at the test CA.
    void trustTestCa() const;

    // Every request received so far, in arrival order.
    std::vector<RecordedRequest> requests() const;
    std::optional<RecordedRequest> lastRequest(const QString& path) const;

    void stop();

private:
    std::unique_ptr<QProcess> _process;
    QHash<QString, quint16> _ports;
    QString _caBundle;
    QString _logPath;
    QString _error;
};

// A stand-in that a whole test suite shares. In SetUpTestSuite: starts it into server with
// its test CA trusted; the suite fails at once when it does not start. In TearDownTestSuite:
// stops it.
void startForSuite(FakeServer*& server, QStringList listeners, QStringList routeModules = {});
void stopForSuite(FakeServer*& server);

} // namespace testing_support
