#include "support/TestSupport.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>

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
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        platform::runPostedCallbacks();
        QThread::msleep(1);
    }
    return true;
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

} // namespace testing_support

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
