// System facilities: folders, addresses handed to the system, clipboard, screen.
#include "kit/core/System.h"

#include "platform/FileIO.h"
#include "support/TestSupport.h"

#include <QDesktopServices>
#include <QFile>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kit;

namespace {

// Stands in for the browser and mail program.
class Handler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST(System, FoldersEndWithASlash)
{
    EXPECT_TRUE(System::applicationStorageDirectory().endsWith('/'));
    EXPECT_EQ(System::applicationStorageDirectory(), qEnvironmentVariable("TESMORA_STORAGE_DIR") + "/");
    EXPECT_TRUE(System::applicationDirectory().endsWith('/'));
    EXPECT_FALSE(System::platformLabel().isEmpty());
}

TEST(System, OpensOnlyWebAndMailAddresses)
{
    Handler handler;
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
        const qsizetype before = handler.opened.size();
        EXPECT_EQ(System::openURL(c.url), c.opened) << c.why;
        EXPECT_EQ(handler.opened.size() - before, c.opened ? 1 : 0) << c.why;
    }
    for (const char* scheme : {"https", "mailto", "file", "http"})
        QDesktopServices::unsetUrlHandler(scheme);
}

TEST(System, ClipboardAndScreen)
{
    System::setClipboardText("Artist: Somebody\n");
    EXPECT_EQ(System::clipboardText(), "Artist: Somebody\n");
    EXPECT_FALSE(System::mainScreenBounds().isEmpty());
}

TEST(System, FatalErrorWithoutADisplayDoesNotBlock)
{
    // Offscreen there is nobody to close a message box: the error goes to stderr only,
    // and the call returns.
    ::testing::internal::CaptureStderr();
    System::showFatalError("could not start");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: could not start\n");
}

TEST(System, StartsAProgramDirectlyAndDetached)
{
    const QString folder = testing_support::makeTempDir(QStringLiteral("program folder"));
    const QString marker = folder + QStringLiteral("/marker");
    const QString program = folder + QStringLiteral("/run me.sh");
    // Writes its arguments one a line, its current folder and its parent's process id.
    platform::writeFileAtomic(program, "#!/bin/sh\n"
                                       "for a in \"$@\"; do echo \"$a\"; done > marker.tmp\n"
                                       "pwd >> marker.tmp\n"
                                       "echo $PPID >> marker.tmp\n"
                                       "mv marker.tmp marker\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QString error;
    ASSERT_TRUE(System::startDetachedProcess(program, {QStringLiteral("a b"), QStringLiteral("$(touch pwned)")},
                                             folder, &error))
        << error.toStdString();
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFile::exists(marker); }));
    const QStringList lines = QString::fromUtf8(platform::readFile(marker)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("a b")) << "arguments go as they are";
    EXPECT_EQ(lines[1], QStringLiteral("$(touch pwned)")) << "no shell reads them";
    EXPECT_EQ(lines[2], folder);
    EXPECT_NE(lines[3].toLongLong(), qint64(::getpid())) << "not our child: it outlives us";
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pwned")));
}

TEST(System, ReportsWhyAProgramDidNotStart)
{
    const QString folder = testing_support::makeTempDir(QStringLiteral("bad"));
    const QString plain = folder + QStringLiteral("/plain.txt");
    platform::writeFileAtomic(plain, "no program");
    QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner);
    const QString broken = folder + QStringLiteral("/broken");
    platform::writeFileAtomic(broken, "#!/no/such/interpreter\n");
    QFile::setPermissions(broken, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct {
        QString program;
        QString workingDirectory;
        const char* why;
    } cases[] = {
        {folder + QStringLiteral("/missing"), folder, "no such file"},
        {plain, folder, "not executable"},
        {folder, folder, "a folder"},
        {QStringLiteral("sh"), folder, "a bare name is not looked up in PATH"},
        {broken, folder, "exec fails"},
        {broken, folder + QStringLiteral("/missing"), "no working folder"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(System::startDetachedProcess(c.program, {}, c.workingDirectory, &error)) << c.why;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot start "))) << c.why << ": " << error.toStdString();
    }
}

#include "System_test.moc"
