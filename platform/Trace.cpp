/*
 * Writes debug lines headed by the caller's file name and line number, with the registered secrets
 * in the message masked. The secrets and the optional sink live in one process-wide state behind a
 * mutex. A secret has to be registered before the message holding it is traced, since masking
 * happens once, inside trace.
 */
#include "platform/Trace.h"

#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace platform {
namespace {

struct TraceState {
    std::mutex mutex;
    QStringList secrets;
    TraceSink sink = nullptr;
};

TraceState& state()
{
    static TraceState s;
    return s;
}

} // namespace

void registerSecret(const QString& secret)
{
    if (secret.size() < 4)
        return;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.secrets.contains(secret))
        s.secrets.append(secret);
}

void forgetSecrets()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.secrets.clear();
}

QString redactSecrets(QString message)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (const QString& secret : std::as_const(s.secrets))
        message.replace(secret, QStringLiteral("***"));
    return message;
}

void setTraceSink(TraceSink sink)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = sink;
}

void trace(const QString& message, SourceLocation where)
{
    const QString file = QString::fromStdString(std::filesystem::path(where.file_name()).filename().string());
    const QString line = file + QLatin1Char(':') + QString::number(where.line()) + QStringLiteral(": ") +
                         redactSecrets(message);
    // The sink is copied under the lock and called after its release: the mutex is not recursive,
    // so a sink that registers a secret would otherwise deadlock.
    TraceSink sink;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        sink = s.sink;
    }
    if (sink) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

} // namespace platform
