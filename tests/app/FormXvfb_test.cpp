// The entry form in a real X window: the pointer and the keys go through the X server
// (xdotool), as a person's would, and what they typed ends up in the collection file.
//
// The test starts this same test program a second time as the form's host, on Qt's xcb
// platform against a private Xvfb: FormXvfbHost shows the form alone in a window, gives its
// cover chooser a picture (no file dialog is driven), says where its controls are, and
// copies the collection file out once the store has saved.
#include "kit/assets/Assets.h"
#include "kit/controls/Button.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/TextInput.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/ui/CoverBrowser.h"
#include "scripts/utils/ImageCropper.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "support/XvfbHost.h"
#include "themes/AppTheme.h"
#include "views/addEdit/AddEditKestoItem.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>

using testing_support::Xvfb;
using testing_support::centreOf;
using testing_support::say;

namespace {

// Set for the host process only: where to copy the collection file once it is saved.
constexpr char HOST_RESULT[] = "TESMORA_FORM_XVFB_RESULT";
const QString WINDOW_TITLE = QStringLiteral("Tesmora entry form");

QByteArray coverPng()
{
    QImage image(320, 320, QImage::Format_RGB32);
    image.fill(QColor(0x1F, 0x2F, 0x4F));
    QPainter painter(&image);
    painter.setBrush(QColor(0xF0, 0xC0, 0x30));
    painter.drawEllipse(QPointF(160, 160), 110, 110);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The host's side: only when the test below starts this program for it.
TEST(FormXvfbHost, ShowsTheFormUntilTheStoreSaves)
{
    const QString result = qEnvironmentVariable(HOST_RESULT);
    if (result.isEmpty())
        GTEST_SKIP() << "the window side of FormXvfb.TypedTextsReachTheCollectionFile, which starts it";

    kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
    tesmora::AppTheme::initializeTheme();
    kit::Theme::setFallbackTheme(std::make_shared<kit::DefaultTheme>());
    tesmora::DataManager* store = tesmora::DataManager::getInstance();
    store->loadCollection();
    ASSERT_TRUE(testing_support::waitUntil([store] { return !store->isLoading(); }, 20000));
    bool saved = false;
    kit::ScopedListeners listeners;
    listeners.add(tesmora::GlobalEventDispatcher::getInstance(), tesmora::DataManagerEvent::ITEM_SAVED,
                  [&saved](kit::Event&) { saved = true; });

    kit::WindowAttributes attributes;
    attributes.title = WINDOW_TITLE;
    attributes.width = 1300;
    attributes.height = 900;
    kit::Window window(attributes);
    auto* form = new tesmora::AddEditKestoItem;
    form->setSize(1300, 900);
    window.stage()->addChild(form);
    window.stage()->validateNow();
    form->coverBrowser()->loadImageBytes(coverPng());
    ASSERT_TRUE(testing_support::waitUntil([form] { return form->coverBrowser()->cropper()->hasImage(); }, 20000));
    // The 200 ms steps of the build have run before anyone types.
    QTest::qWait(300);
    window.stage()->validateNow();

    say(QStringLiteral("ready title=%1 save=%2").arg(centreOf(form->txtTitle()), centreOf(form->btnSave())));
    ASSERT_TRUE(testing_support::waitUntil([&saved] { return saved; }, 120000)) << "nobody saved";
    ASSERT_TRUE(QFile::copy(store->collectionFilePath(), result));
    say(QStringLiteral("saved"));
}

// The host started on an X server, watched until it says where its controls are.
struct FormHost {
    FormHost(const Xvfb& xvfb, const QString& resultPath)
    {
        QProcessEnvironment environment = xvfb.environment();
        environment.insert(QString::fromLatin1(HOST_RESULT), resultPath);
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=FormXvfbHost.ShowsTheFormUntilTheStoreSaves")});
    }
    ~FormHost()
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

TEST(FormXvfb, TypedTextsReachTheCollectionFile)
{
    Xvfb xvfb({1400, 1000});
    ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
    const QString resultPath = testing_support::makeTempDir(QStringLiteral("form-xvfb")) + QStringLiteral("/saves.json");
    FormHost host(xvfb, resultPath);
    const QRegularExpressionMatch ready =
        host.waitFor(QRegularExpression(QStringLiteral("ready title=(\\d+),(\\d+) save=(\\d+),(\\d+)")), 90000);
    ASSERT_TRUE(ready.hasMatch()) << host.output.toStdString();

    const quint32 window = xvfb.findWindow(WINDOW_TITLE);
    ASSERT_NE(window, 0u);
    const std::optional<QRect> frame = xvfb.windowGeometry(window);
    ASSERT_TRUE(frame.has_value());
    auto onScreen = [&](int capture) {
        return QStringList{QString::number(frame->x() + ready.captured(capture).toInt()),
                           QString::number(frame->y() + ready.captured(capture + 1).toInt())};
    };
    auto run = [&](const QStringList& arguments) {
        ASSERT_TRUE(xvfb.xdotool(arguments).has_value()) << arguments.join(u' ').toStdString();
    };
    auto type = [&](const QString& text) {
        run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    };
    auto key = [&](const QString& name) { run({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), name}); };
    auto click = [&](int capture) {
        run(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + onScreen(capture));
        run({QStringLiteral("click"), QStringLiteral("1")});
    };

    click(1);
    type(QStringLiteral("Night Ferry"));
    key(QStringLiteral("Tab"));
    type(QStringLiteral("Marlow Fenn"));
    key(QStringLiteral("Tab"));
    type(QStringLiteral("Harbour Records"));
    key(QStringLiteral("Tab")); // to "Release year:"
    key(QStringLiteral("Tab")); // past it, to "Country:"
    type(QStringLiteral("Iceland"));
    // The last keys may still be on their way to the form: grab once the screen stops changing.
    QImage shot = xvfb.grabScreen();
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(100);
        const QImage next = xvfb.grabScreen();
        if (next == shot)
            break;
        shot = next;
    }
    shot.save(testing_support::artefactDir() + QStringLiteral("/xvfb-form-typed.png"));
    click(3);

    ASSERT_TRUE(host.waitFor(QRegularExpression(QStringLiteral("^saved$"), QRegularExpression::MultilineOption), 30000)
                    .hasMatch())
        << host.output.toStdString();
    ASSERT_TRUE(host.process.waitForFinished(20000));
    EXPECT_EQ(host.process.exitCode(), 0) << host.output.toStdString();

    const tesmora::CollectionReadResult file = tesmora::CollectionReader::readFile(resultPath);
    ASSERT_EQ(file.entries.size(), 1u);
    const tesmora::TesmoraItem& entry = *file.entries.front();
    EXPECT_EQ(entry.title(), QStringLiteral("Night Ferry"));
    EXPECT_EQ(entry.artist(), QStringLiteral("Marlow Fenn"));
    EXPECT_EQ(entry.publisherLabel(), QStringLiteral("Harbour Records"));
    EXPECT_EQ(entry.country(), QStringLiteral("Iceland"));
    EXPECT_EQ(entry.catalogueNumber(), QString()) << "nothing typed into the field after the country";
    EXPECT_FALSE(entry.thumbImage().isEmpty()) << "the chosen picture was written";
}

} // namespace
