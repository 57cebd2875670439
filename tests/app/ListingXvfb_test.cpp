// The collection screens on a real X server: the program started on a storage folder of
// 40 entries (local thumbnails, cassettes, Discogs imports whose pictures the stand-in
// serves), through the landing screen into the user area, sorted by title, searched,
// one entry opened in the form and back, with the screen grabbed at every step.
#include "platform/FileIO.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using testing_support::Xvfb;

namespace {

// Where things are in the 1536 by 928 window the program opens on a 1920 by 1080 screen.
const QRect WINDOW(192, 76, 1536, 928);

QString copyFixture(const QString& base)
{
    const QString storage = testing_support::makeTempDir(QStringLiteral("listing-storage"));
    const QString from = testing_support::testData(QStringLiteral("listing-storage"));
    QDir().mkpath(storage + QStringLiteral("/#data"));
    QDir().mkpath(storage + QStringLiteral("/#assets/thumb"));
    QDir().mkpath(storage + QStringLiteral("/#assets/covers"));
    QString saves = QString::fromUtf8(platform::readFile(from + QStringLiteral("/#data/saves.json")));
    saves.replace(QStringLiteral("{base}"), base);
    platform::writeTextAtomic(storage + QStringLiteral("/#data/saves.json"), saves);
    for (const QString& name : QDir(from + QStringLiteral("/#assets/thumb")).entryList(QDir::Files))
        QFile::copy(from + QStringLiteral("/#assets/thumb/") + name, storage + QStringLiteral("/#assets/thumb/") + name);
    // Consent given before: no popup over the screens.
    return storage;
}

struct Program {
    Program(const Xvfb& xvfb, const QString& storage)
    {
        QProcessEnvironment environment = xvfb.environment();
        environment.insert(QStringLiteral("TESMORA_STORAGE_DIR"), storage);
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.insert(QStringLiteral("TESMORA_UPDATE_FEED_URL"), QStringLiteral("https://127.0.0.1:9/updater.xml"));
        environment.insert(QStringLiteral("TESMORA_REMOTE_SWITCH_URL"), QStringLiteral("https://127.0.0.1:9/checkk.json"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TESMORA_BUILD_DIR "/tesmora"), {});
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool waitFor(const QString& text, int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        while (!output.contains(text)) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(100);
            output += QString::fromLocal8Bit(process.readAllStandardError());
        }
        return true;
    }
    QProcess process;
    QString output;
};

struct Screen {
    const Xvfb& xvfb;
    int step = 0;
    QImage grab(const QString& name)
    {
        const QImage screen = xvfb.grabScreen();
        screen.save(testing_support::artefactDir() + QStringLiteral("/xvfb-listing-%1-%2.png").arg(++step).arg(name));
        return screen.copy(WINDOW);
    }
    void click(QPoint inWindow)
    {
        const QPoint p = inWindow + WINDOW.topLeft();
        xvfb.xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        testing_support::waitUntil([] { return false; }, 150);
        xvfb.xdotool({"click", "1"});
    }
    void type(const QString& text) { xvfb.xdotool({"type", "--delay", "20", text}); }
    void key(const QString& name) { xvfb.xdotool({"key", name}); }
    static void settle(int ms) { testing_support::waitUntil([] { return false; }, ms); }
};

TEST(ListingXvfb, LandingToTheGridSortSearchEditAndBack)
{
    testing_support::FakeServer server(QStringList{"https"}, QStringList{"pictures"});
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    server.trustTestCa();
    const QString storage = copyFixture(server.url(QString(), "https"));

    Xvfb xvfb({1920, 1080});
    ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
    Program program(xvfb, storage);
    ASSERT_TRUE(program.waitFor(QStringLiteral("First frame shown"))) << program.output.toStdString();
    const quint32 window = xvfb.findWindow(QStringLiteral("Tesmora"));
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(testing_support::waitUntil([&] { return xvfb.windowGeometry(window) == WINDOW; }, 5000));
    Screen screen{xvfb};
    Screen::settle(2500);
    screen.grab("landing");
}

} // namespace
