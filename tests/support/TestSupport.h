#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QtGlobal>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <map>
#include <ostream>

namespace testing_support {

class FakeServer;
struct RecordedRequest;

// Sets an environment variable (value null: unsets it) for the life of a scope and puts
// back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : _name(name), _saved(qgetenv(name)), _had(qEnvironmentVariableIsSet(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ScopedEnvironment(const char* name, const QByteArray& value) : ScopedEnvironment(name, value.constData()) {}
    ~ScopedEnvironment()
    {
        if (_had)
            qputenv(_name, _saved);
        else
            qunsetenv(_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* _name;
    QByteArray _saved;
    bool _had;
};

// The TZ variable for the life of a scope (a test of a zone whose midnight does not exist, say).
class ScopedTimeZone : public ScopedEnvironment {
public:
    explicit ScopedTimeZone(const char* zone) : ScopedEnvironment("TZ", zone) {}
};

// For the life of a scope, a transfer that moves fewer than 1000 bytes in a window of one
// second fails as too slow (the program's own floor is far lower, over a minute): a
// stand-in that drips a byte every 100 ms fails a request within about a second.
class ShortRateWindow {
public:
    ShortRateWindow() : _window("TESMORA_HTTP_RATE_WINDOW", "1"), _rate("TESMORA_HTTP_MIN_RATE", "1000") {}

private:
    ScopedEnvironment _window;
    ScopedEnvironment _rate;
};

// A fresh folder for this test process (removed at exit). The test main points
// TESMORA_STORAGE_DIR, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_DATA_HOME below it.
QString processTempDir();

// A new empty folder below processTempDir().
QString makeTempDir(const QString& name = QStringLiteral("t"));

// Spins the Qt event loop (and the posted-callback queue) until pred holds or
// timeoutMs passes. Returns pred's last value. The loop sleeps until an event arrives,
// and looks at pred at least every millisecond for what a worker changes without one.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Waits until pred holds, without turning the event loop or running posted callbacks, so
// any thread may call it, and the main thread can see a worker's progress before it
// handles what the worker posted. False when timeoutMs passes first.
bool spinUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Waits until no background work runs and everything it handed to the main thread has
// run, work started by those hand-overs included: a superseded, cancelled or dropped load
// has then had every chance to report. False when timeoutMs passes first.
bool waitForBackgroundWork(int timeoutMs = 10000);

// From the kernel's statistics of a connected TCP socket: the bytes it has received so
// far, whether the program has read them or not. -1 when the kernel does not tell.
qint64 tcpBytesReceived(int descriptor);

// Of a listening TCP socket: the connections that completed their handshake and wait to
// be accepted. -1 when the kernel does not tell.
int tcpAcceptQueueLength(int descriptor);

// The calling thread's id in the kernel (as /proc/self/task lists it).
int currentThreadId();

// Waits until thread tid of this process sleeps in the kernel (blocked in a poll, a lock
// or a read), without touching the event loop, so any thread may call it. For a test that
// must act while another thread is blocked, not merely about to block. False when
// timeoutMs passes first.
bool waitUntilThreadBlocks(int tid, int timeoutMs = 5000);

// Makes path a sparse file of size bytes: it reads as that many zero bytes but takes no
// room on disk, so a test can hand a reader a file of gigabytes.
void makeSparseFile(const QString& path, qint64 size);
// Makes path a file of exactly size bytes: content, then spaces (JSON's white space).
void makePaddedFile(const QString& path, const QByteArray& content, qint64 size);

// The path of a file in tests/data.
QString testData(const QString& relative);

// The folder under the build tree where tests leave pictures for people to look at.
QString artefactDir();

// Block YAML read back by an independent parser (PyYAML), as JSON; null when Python does
// not start.
platform::JsonValue parsedByPyYaml(const QString& yaml);

// Every file below folder with its content, relative paths as keys.
std::map<QString, QByteArray> fileContentsBelow(const QString& folder);

// Every file and folder below folder, relative and sorted, folders ending in "/".
QStringList treeBelow(const QString& folder);

// Waits (turning the event loop) until the stand-in has recorded, from its request number
// from on, a request that matches; false when timeoutMs passes first.
bool waitForRequest(const FakeServer& server, std::size_t from, const std::function<bool(const RecordedRequest&)>& matches,
                    int timeoutMs = 20000);

} // namespace testing_support

// Readable failures: GoogleTest prints a QString as its text rather than its UTF-16 code
// units. Global, beside QString, so that argument-dependent lookup finds it.
void PrintTo(const QString& s, std::ostream* os);
