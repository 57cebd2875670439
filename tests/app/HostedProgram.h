#pragma once

#include "ApplicationMain.h"
#include "Tesmora.h"
#include "kit/core/Stage.h"
#include "scripts/managers/ConsentManager.h"
#include "scripts/services/CheckKill.h"
#include "support/XvfbHost.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

// The host side of a walk under Xvfb that runs the whole program: what each walk's host
// test does around its own description of the screen.
namespace testing_support {

struct ProgramRun {
    // The storage folder the program runs on (the test program gives every process a
    // private one otherwise).
    QString storage;
    // Consent given before: no consent popup at the start.
    bool consented = true;
    // How often the window is looked at.
    int everyMs = 150;
    // Each line said only once the X server shows it, so that a grab after it sees it.
    bool drawnBeforeSaying = false;
};

// Runs the program as a person starts it, the remote switch answered offline (no
// network), and says describe(window, root) whenever it changes. Returns the program's
// exit code.
inline int runProgramSaying(const ProgramRun& run,
                            const std::function<QString(const QWidget& window, const tesmora::Tesmora& root)>& describe)
{
    qputenv("TESMORA_STORAGE_DIR", run.storage.toUtf8());
    if (run.consented)
        tesmora::ConsentManager(run.storage).recordConsent();
    tesmora::CheckKill::setConnectivityCheck([] { return false; });

    QString last;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            const auto roots = widget->findChildren<tesmora::Tesmora*>();
            if (roots.isEmpty())
                continue;
            const QString now = describe(*widget, *roots.front());
            if (now != last) {
                if (kit::Stage* stage = roots.front()->stage(); run.drawnBeforeSaying && stage && stage->window())
                    drawnOnTheServer(*stage->window());
                say(now);
            }
            last = now;
        }
    });
    watch.start(run.everyMs);
    const int result = tesmora::ApplicationMain::create(
        {{QStringLiteral("rootPath"), QStringLiteral(TESMORA_SOURCE_DIR "/assets/")}}, {});
    tesmora::CheckKill::setConnectivityCheck(nullptr);
    return result;
}

} // namespace testing_support
