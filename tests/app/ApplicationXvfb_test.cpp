// The program on a real X server: the window it opens, what the server shows of the
// landing screen, and the orderly close. Runs the built program as a child of the test.
#include "support/TestSupport.h"
#include "support/Xvfb.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using testing_support::Xvfb;

namespace {

// The program started against an X server, watched until it has shown its first frame.
struct RunningProgram {
    // Starts the program at once but does not wait for it; a test calls waitForFirstFrame before
    // it looks for the window.
    explicit RunningProgram(const Xvfb& xvfb, const QStringList& arguments = {})
    {
        storage = testing_support::makeTempDir(QStringLiteral("storage"));
        QProcessEnvironment environment = xvfb.environment();
        environment.insert(QStringLiteral("TESMORA_STORAGE_DIR"), storage);
        // In a build with the address sanitizer, leaks reported at exit would change the exit
        // code, which a test compares with 0.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        // The maker's feeds at a closed local port: the run never reaches the real site.
        environment.insert(QStringLiteral("TESMORA_UPDATE_FEED_URL"), QStringLiteral("https://127.0.0.1:9/updater.xml"));
        environment.insert(QStringLiteral("TESMORA_REMOTE_SWITCH_URL"), QStringLiteral("https://127.0.0.1:9/checkk.json"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TESMORA_BUILD_DIR "/tesmora"), arguments);
    }
    // Reached with the program still running when a test does not close it or an ASSERT returns
    // early. The wait lets the killed child end before its QProcess is destroyed.
    ~RunningProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Returns false after 60 seconds or when the program ends without the line. The text is looked
    // for before the state, so a program that wrote it and then ended still counts as shown.
    bool waitForFirstFrame()
    {
        QDeadlineTimer deadline(60000);
        while (!errors.contains(QStringLiteral("First frame shown"))) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            // Waits at most 100 ms a turn, so the deadline and an early end are noticed soon.
            process.waitForReadyRead(100);
            // Appended, not replaced: the line may arrive in two pieces, and failed tests print
            // all of it.
            errors += QString::fromLocal8Bit(process.readAllStandardError());
        }
        return true;
    }

    // Kept so that a test can look for the start marker after the program has ended.
    QString storage;
    QProcess process;
    QString errors;
};

// Polls until the window of that title has the wanted geometry (the server applies a
// move after the map), returning the last one seen.
std::optional<QRect> settledGeometry(const Xvfb& xvfb, quint32 window, const std::function<bool(QRect)>& wanted)
{
    // Lives outside the lambda, so after a timeout the caller gets the geometry really seen and
    // the failure shows it. It is empty if the last query found none.
    std::optional<QRect> seen;
    testing_support::waitUntil([&] {
        seen = xvfb.windowGeometry(window);
        return seen && wanted(*seen);
    }, 5000);
    return seen;
}

// QRect's right and bottom are its last pixels, hence <= in both loops: a 120 by 40 area visits
// 4800 pixels. The area must lie inside the image.
int pixelsOf(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixelColor(x, y)) ? 1 : 0;
    }
    return count;
}

// Goes through one whole life of the program: first frame, settled window, pixels, close request,
// exit. The geometry must settle before the grab, or the picture would be cut at the wrong place.
TEST(ApplicationXvfb, OpensTheLandingScreenCentredAndClosesInOrder)
{
    Xvfb xvfb({1920, 1080});
    ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
    RunningProgram program(xvfb);
    ASSERT_TRUE(program.waitForFirstFrame()) << program.errors.toStdString();

    const quint32 window = xvfb.findWindow(QStringLiteral("Tesmora"));
    ASSERT_NE(window, 0u);
    // Centred: (1920 - 1536) / 2 = 192 from the left and (1080 - 928) / 2 = 76 from the top.
    const QRect expected(192, 76, 1536, 928);
    EXPECT_EQ(settledGeometry(xvfb, window, [&](QRect r) { return r == expected; }), expected);
    EXPECT_EQ(xvfb.minimumSize(window), QSize(1300, 900));

    const QImage screen = xvfb.grabScreen();
    ASSERT_FALSE(screen.isNull());
    // Saved before the pixel checks, so the picture is there to look at when one fails.
    screen.save(testing_support::artefactDir() + QStringLiteral("/xvfb-landing.png"));
    // From here positions count from the window's corner: (5, 5) is (197, 81) on the screen.
    const QImage shown = screen.copy(expected);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(0xED, 0xED, 0xF5)) << "the window's background";
    EXPECT_EQ(shown.pixelColor(10, 928 - 10), QColor(0xDD, 0xDD, 0xDD)) << "the grey status bar";
    // A box 120 wide around the middle, x from 708 to 827. More than 30 dark pixels of its 4800
    // are enough, so the check does not hang on the exact shapes of the letters.
    const QRect title(1536 / 2 - 60, 10, 120, 40);
    EXPECT_GT(pixelsOf(shown, title, [](QColor c) { return c.red() < 100 && c.green() < 100; }), 30)
        << "the product name is drawn";
    // Counts an exact colour over the whole window, so the band may move; 10000 is under one
    // percent of the 1536 by 928 pixels.
    EXPECT_GT(pixelsOf(shown, shown.rect(), [](QColor c) { return c == QColor(0xD3, 0xDB, 0xCD); }), 10000)
        << "the storage choice's band";

    // Asks the window to close; the program must then end by itself with 0, before the destructor
    // would kill it.
    ASSERT_TRUE(xvfb.closeWindow(window));
    ASSERT_TRUE(program.process.waitForFinished(20000));
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(program.storage + QStringLiteral("/start"))) << "the marker goes at exit";
}

TEST(ApplicationXvfb, OnALargerScreenTheLandingFillsThe1920By1080Window)
{
    Xvfb xvfb({2400, 1256});
    ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
    RunningProgram program(xvfb);
    ASSERT_TRUE(program.waitForFirstFrame()) << program.errors.toStdString();
    const quint32 window = xvfb.findWindow(QStringLiteral("Tesmora"));
    ASSERT_NE(window, 0u);
    // Centred again: (2400 - 1920) / 2 = 240 and (1256 - 1080) / 2 = 88.
    const QRect expected(240, 88, 1920, 1080);
    EXPECT_EQ(settledGeometry(xvfb, window, [&](QRect r) { return r == expected; }), expected);
    const QImage screen = xvfb.grabScreen();
    ASSERT_FALSE(screen.isNull());
    const QImage shown = screen.copy(expected);
    shown.save(testing_support::artefactDir() + QStringLiteral("/xvfb-landing-1920x1080.png"));
    EXPECT_EQ(shown.pixelColor(10, 1080 - 10), QColor(0xDD, 0xDD, 0xDD)) << "the grey status bar";
    EXPECT_GT(pixelsOf(shown, shown.rect(), [](QColor c) { return c == QColor(0xD3, 0xDB, 0xCD); }), 10000)
        << "the storage choice's band";
}

// The screen is 768 high, less than the 900 of the usual minimum size, so the window has to open
// lower than that to stay inside.
TEST(ApplicationXvfb, OnASmallScreenTheWindowStaysInside)
{
    Xvfb xvfb({1366, 768});
    ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
    RunningProgram program(xvfb);
    ASSERT_TRUE(program.waitForFirstFrame()) << program.errors.toStdString();
    const quint32 window = xvfb.findWindow(QStringLiteral("Tesmora"));
    ASSERT_NE(window, 0u);
    const QRect screen(0, 0, 1366, 768);
    // Waits for the width alone, as the position and height are not fixed here: at 1300 wide, any
    // x from 0 to 66 fits the screen.
    const auto geometry = settledGeometry(xvfb, window, [&](QRect r) { return r.width() == 1300; });
    ASSERT_TRUE(geometry.has_value());
    EXPECT_TRUE(screen.contains(*geometry)) << geometry->x() << "," << geometry->y() << " " << geometry->width()
                                            << "x" << geometry->height();
    EXPECT_EQ(geometry->width(), 1300);
}

} // namespace
