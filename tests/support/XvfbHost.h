#pragma once

#include "kit/controls/TextInput.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/display/DisplayObject.h"
#include "support/Xvfb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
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

// Where an object lies in the window, as "x,y,width,height"; "-" when it is not on the stage.
inline QString boxOf(const kit::DisplayObject* object)
{
    if (!object || !object->stage() || !object->visible())
        return QStringLiteral("-");
    const kit::Point p = object->localToGlobal({0, 0});
    return QStringLiteral("%1,%2,%3,%4")
        .arg(qRound(p.x))
        .arg(qRound(p.y))
        .arg(qRound(object->width()))
        .arg(qRound(object->height()));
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

    // The host's environment on that X server: no leak report at its end, and the maker's
    // feeds at a closed local port, so a run never reaches the real site.
    static QProcessEnvironment environmentOn(const Xvfb& xvfb)
    {
        QProcessEnvironment environment = xvfb.environment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.insert(QStringLiteral("TESMORA_UPDATE_FEED_URL"), QStringLiteral("https://127.0.0.1:9/updater.xml"));
        environment.insert(QStringLiteral("TESMORA_REMOTE_SWITCH_URL"), QStringLiteral("https://127.0.0.1:9/checkk.json"));
        return environment;
    }
    // Starts this test program again as the host: only the named host test runs in it.
    void start(const QProcessEnvironment& environment, const QString& hostTest)
    {
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + hostTest});
    }

    // The next line after those already taken that matches pattern whole (an empty match
    // when the host ends or time runs out). Lines are taken in order, so an old line never
    // passes for a new one.
    QRegularExpressionMatch next(const QString& pattern, int timeoutMs)
    {
        const QRegularExpression line(QStringLiteral("^") + pattern + QStringLiteral("$"),
                                      QRegularExpression::MultilineOption);
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const QRegularExpressionMatch match = line.match(output, taken);
            if (match.hasMatch()) {
                taken = match.capturedEnd();
                return match;
            }
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return match;
            process.waitForReadyRead(100);
            output += QString::fromLocal8Bit(process.readAllStandardError());
        }
    }
    // The last of the lines matching pattern once none has followed for a while: a screen
    // or pop-up may lay itself out again after its first line, moving what a click aims at.
    QRegularExpressionMatch nextSettled(const QString& pattern, int timeoutMs)
    {
        QRegularExpressionMatch match = next(pattern, timeoutMs);
        for (QRegularExpressionMatch later = match; later.hasMatch(); later = next(pattern, 700))
            match = later;
        return match;
    }

    QProcess process;
    QString output;
    qsizetype taken = 0;
};

} // namespace testing_support
