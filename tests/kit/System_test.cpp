// System facilities: folders, addresses handed to the system, clipboard, screen.
#include "kit/core/System.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kit;

namespace {

// Stands in for the browser and mail program.
class Handler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Called by name through setUrlHandler, which is why it must be a slot of a Q_OBJECT class.
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST(System, FoldersEndWithASlash)
{
    EXPECT_TRUE(System::applicationStorageDirectory().endsWith('/'));
    // The test run has to set this variable, without a trailing slash; the slash is added by the
    // call under test.
    EXPECT_EQ(System::applicationStorageDirectory(), qEnvironmentVariable("TESMORA_STORAGE_DIR") + "/");
    EXPECT_TRUE(System::applicationDirectory().endsWith('/'));
    EXPECT_FALSE(System::platformLabel().isEmpty());
}

TEST(System, OpensOnlyWebAndMailAddresses)
{
    Handler handler;
    // The refused schemes file and http get the handler as well. If openURL let one through, it
    // would be recorded here rather than start a real program.
    QDesktopServices::setUrlHandler("https", &handler, "open");
    QDesktopServices::setUrlHandler("mailto", &handler, "open");
    QDesktopServices::setUrlHandler("file", &handler, "open");
    QDesktopServices::setUrlHandler("http", &handler, "open");

    struct Case {
        const char* url;
        bool opened;
        const char* why;
    };
    const Case cases[] = {
        {"https://example.org/privacy.html", true, "a web page"},
        {"mailto:someone@example.org", true, "a mail address"},
        {"file:///etc/passwd", false, "local files are not opened"},
        {"http://example.org/", false, "plain http is refused"},
        {"javascript:alert(1)", false, "scripts are refused"},
        {"/usr/bin/xterm", false, "a bare path is no address"},
        {"https://", false, "an address without a host"},
    };
    for (const Case& c : cases) {
        // The list grows over the cases, so each one is judged by the difference. Both the return
        // value and the actual hand-over are checked, as either could be wrong alone.
        const qsizetype before = handler.opened.size();
        EXPECT_EQ(System::openURL(c.url), c.opened) << c.why;
        EXPECT_EQ(handler.opened.size() - before, c.opened ? 1 : 0) << c.why;
    }
    // The handler is a local object, so its registrations have to go before it is destroyed.
    for (const char* scheme : {"https", "mailto", "file", "http"})
        QDesktopServices::unsetUrlHandler(scheme);
}

TEST(System, ClipboardAndScreen)
{
    System::setClipboardText("Artist: Somebody\n");
    // The trailing newline must survive the round trip.
    EXPECT_EQ(System::clipboardText(), "Artist: Somebody\n");
    EXPECT_FALSE(System::mainScreenBounds().isEmpty());
    // What windows may take lies within the screen.
    const Rectangle screen = System::mainScreenBounds();
    const Rectangle available = System::mainScreenAvailableBounds();
    EXPECT_FALSE(available.isEmpty());
    EXPECT_GE(available.x, screen.x);
    EXPECT_GE(available.y, screen.y);
    // Compares right edges, since the available area may start further in: x 50 and width 950 just
    // fit a screen 1000 wide.
    EXPECT_LE(available.x + available.width, screen.x + screen.width);
    EXPECT_LE(available.y + available.height, screen.y + screen.height);
}

TEST(System, FatalErrorWithoutADisplayDoesNotBlock)
{
    // Offscreen there is nobody to close a message box: the error goes to stderr only,
    // and the call returns.
    ::testing::internal::CaptureStderr();
    System::showFatalError("could not start");
    // The whole output is compared, so the prefix, the newline and the absence of further messages
    // all count.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: could not start\n");
}

#include "System_test.moc"
