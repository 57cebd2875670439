#pragma once

#include "kit/controls/TextInput.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/DisplayObject.h"
#include "support/Xvfb.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <cstdio>

// The host side of a test under Xvfb: the program a test starts on the private X server
// reports, one line at a time on its standard error, where the test must click next.
namespace testing_support {

// Where an object's centre lies in the window, as "x,y"; "-" when it is not on the stage.
inline QString centreOf(const kit::DisplayObject* object)
{
    if (!object || !object->stage() || !object->visible())
        return QStringLiteral("-");
    const kit::Point p = object->localToGlobal({object->width() / 2, object->height() / 2});
    return QStringLiteral("%1,%2").arg(qRound(p.x)).arg(qRound(p.y));
}

// One line to the test that reads this host's output; flushed at once, since the test waits on it.
inline void say(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

// Lays the window out and paints it now, and returns once the X server has drawn it: a
// screen grab the test makes after the host's next line shows it.
inline void drawnOnTheServer(kit::Window& window)
{
    window.stage()->validateNow();
    window.repaint();
    syncWithXServer();
}

// Says "<name>=<text>" each time input's text changes, once the X server shows it: the
// test learns that the keys it typed have arrived and are drawn.
inline void sayTextChanges(kit::Window& window, kit::TextInput* input, const QString& name)
{
    input->addEventListener(kit::Event::CHANGE, [&window, input, name](kit::Event&) {
        drawnOnTheServer(window);
        say(name + QLatin1Char('=') + input->text());
    });
}

// The test's side: a host process it started, whose error output it reads line by line.
// The host is killed when the test ends without it.
struct HostProcess {
    HostProcess() = default;
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;
    ~HostProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Reads the host's error output until line matches (or it ends, or time runs out).
    QRegularExpressionMatch waitFor(const QRegularExpression& line, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const QRegularExpressionMatch match = line.match(output);
            if (match.hasMatch() || deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return match;
            process.waitForReadyRead(100);
            output += QString::fromLocal8Bit(process.readAllStandardError());
        }
    }

    QProcess process;
    QString output;
};

} // namespace testing_support
