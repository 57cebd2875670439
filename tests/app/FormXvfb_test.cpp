// The entry form in a real X window: the pointer and the keys go through the X server
// (xdotool), as a person's would, and what they typed ends up in the collection file: a
// price that is none is refused with its sentence under the price box, then typed with
// both marks ("1.234,50"); "Involve cleanups" off and on again keeps the reminder ticked.
//
// The test starts this same test program a second time as the form's host, on Qt's xcb
// platform against a private Xvfb: FormXvfbHost shows the form alone in a window, gives its
// cover chooser a picture (no file dialog is driven), says where its controls are, and
// copies the collection file out once the store has saved.
#include "AppStores.h"
#include "kit/assets/Assets.h"
#include "kit/controls/Alert.h"
#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/Label.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/controls/TextInput.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/files/FileDialogs.h"
#include "kit/popups/PopUpLayer.h"
#include "kit/popups/PopUpManager.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "kit/time/Timeout.h"
#include "platform/FileIO.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/CollectionWriter.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "support/XvfbHost.h"
#include "themes/AppTheme.h"
#include "ui/CoverBrowser.h"
#include "ui/ImageCropper.h"
#include "views/addEdit/AddEditKestoItem.h"
#include "views/components/acquisitionComponent/AcquisitionDetails.h"
#include "views/components/acquisitionComponent/AcquisitionPurchased.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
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
    tesmora::AppStores stores; // the program's, as the entry makes them before the window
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
    ASSERT_TRUE(testing_support::waitUntil([] { return kit::pendingTimeouts() == 0; }, 20000));
    window.stage()->validateNow();
    testing_support::sayTextChanges(window, form->cmbCountry()->textInput(), QStringLiteral("country"));

    say(QStringLiteral("ready title=%1 save=%2").arg(centreOf(form->txtTitle()), centreOf(form->btnSave())));
    // Said whenever it changes, once drawn: where the price box and the cleaning checks
    // are while the form's view shows them whole ("-" otherwise), the reminder's tick and
    // dimming, the price box's error and focus, and the sentence shown under a field.
    const auto inView = [form](const kit::DisplayObject* object) {
        const kit::Point view = form->scroller()->localToGlobal({0, 0});
        const kit::Point at = object->localToGlobal({0, 0});
        const bool whole = at.y >= view.y && at.y + object->height() <= view.y + form->scroller()->height();
        return whole ? centreOf(object) : QStringLiteral("-");
    };
    kit::TextInput* price = form->acquisitionDetails()->purchased()->txtPriceValue();
    QString described;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QString tip = QStringLiteral("-");
        for (const kit::Label* label : window.stage()->popUpLayer()->findChildren<kit::Label*>()) {
            if (label->isVisibleTo(&window))
                tip = label->text();
        }
        const QString now = QStringLiteral("at price=%1 involve=%2 reminder=%3 ticked=%4 dimmed=%5 error=%6 "
                                           "focus=%7 tip=%8")
                                .arg(inView(price), inView(form->cbInvolveCleanup()),
                                     inView(form->cbNeedCleanupReminder()))
                                .arg(form->cbNeedCleanupReminder()->selected() ? 1 : 0)
                                .arg(form->cbNeedCleanupReminder()->enabled() ? 0 : 1)
                                .arg(price->errorString() ? 1 : 0)
                                .arg(price->hasFocus() ? QStringLiteral("price") : QStringLiteral("other"), tip);
        if (now == described)
            return;
        described = now;
        testing_support::drawnOnTheServer(window);
        say(now);
    });
    watch.start(150);
    ASSERT_TRUE(testing_support::waitUntil([&saved] { return saved; }, 120000)) << "nobody saved";
    ASSERT_TRUE(QFile::copy(store->collectionFilePath(), result));
    say(QStringLiteral("saved"));
}

// The host started on an X server, watched until it says where its controls are.
struct FormHost : testing_support::HostProcess {
    FormHost(const Xvfb& xvfb, const QString& resultPath)
    {
        QProcessEnvironment environment = environmentOn(xvfb);
        environment.insert(QString::fromLatin1(HOST_RESULT), resultPath);
        start(environment, QStringLiteral("FormXvfbHost.ShowsTheFormUntilTheStoreSaves"));
    }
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
    // The last keys may still be on their way to the form: grab once the host shows them.
    ASSERT_TRUE(
        host.waitFor(QRegularExpression(QStringLiteral("^country=Iceland$"), QRegularExpression::MultilineOption),
                     30000)
            .hasMatch())
        << host.output.toStdString();
    const QImage shot = xvfb.grabScreen();
    shot.save(testing_support::artefactDir() + QStringLiteral("/xvfb-form-typed.png"));

    // The wheel over the form until the price box and the cleaning checks are in view.
    const QString at = QStringLiteral("at price=(\\d+),(\\d+) involve=(\\d+),(\\d+) reminder=(\\d+),(\\d+) "
                                      "ticked=%1 dimmed=%2 error=%3 focus=%4 tip=%5");
    const auto state = [&](const char* ticked, const char* dimmed, const char* error, const char* focus,
                           const QString& tip) {
        return host.nextSettled(at.arg(QString::fromLatin1(ticked), QString::fromLatin1(dimmed),
                                       QString::fromLatin1(error), QString::fromLatin1(focus),
                                       QRegularExpression::escape(tip)),
                                30000);
    };
    // The pointer is still over the title, inside the form's view.
    QRegularExpressionMatch view;
    for (int notch = 0; notch < 30 && !view.hasMatch(); ++notch) {
        run({QStringLiteral("click"), QStringLiteral("5")});
        view = host.nextSettled(at.arg(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                                       QStringLiteral("other"), QStringLiteral("-")),
                                1500);
    }
    ASSERT_TRUE(view.hasMatch()) << host.output.toStdString();
    QStringList pointer;
    const auto clickAt = [&](const QRegularExpressionMatch& where, int capture) {
        const QStringList target{QString::number(frame->x() + where.captured(capture).toInt()),
                                 QString::number(frame->y() + where.captured(capture + 1).toInt())};
        // A move that goes nowhere sends no motion to wait for.
        if (target != pointer)
            run(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + target);
        pointer = target;
        run({QStringLiteral("click"), QStringLiteral("1")});
    };

    // A price that is none: Save refuses it, and the box takes the focus and says why.
    clickAt(view, 1);
    type(QStringLiteral("abc"));
    click(3);
    pointer.clear(); // on "Save" now
    const QRegularExpressionMatch refused =
        state("0", "1", "1", "price", QStringLiteral("Enter the price as one number, such as 12.50"));
    ASSERT_TRUE(refused.hasMatch()) << host.output.toStdString();
    xvfb.grabScreen().save(testing_support::artefactDir() + QStringLiteral("/xvfb-form-price-refused.png"));
    // Typed again with both marks: the outline goes as the text becomes a price.
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("1.234,50"));
    ASSERT_TRUE(state("0", "1", "0", "price", QStringLiteral("-")).hasMatch()) << host.output.toStdString();

    // "Involve cleanups" off and on again keeps the reminder ticked: dimmed, then back.
    clickAt(refused, 3);
    ASSERT_TRUE(state("0", "0", "0", "other", QStringLiteral("-")).hasMatch()) << host.output.toStdString();
    clickAt(refused, 5);
    ASSERT_TRUE(state("1", "0", "0", "other", QStringLiteral("-")).hasMatch()) << host.output.toStdString();
    clickAt(refused, 3);
    ASSERT_TRUE(state("1", "1", "0", "other", QStringLiteral("-")).hasMatch()) << host.output.toStdString();
    xvfb.grabScreen().save(testing_support::artefactDir() + QStringLiteral("/xvfb-form-reminder-dimmed.png"));
    clickAt(refused, 3);
    ASSERT_TRUE(state("1", "0", "0", "other", QStringLiteral("-")).hasMatch()) << host.output.toStdString();
    xvfb.grabScreen().save(testing_support::artefactDir() + QStringLiteral("/xvfb-form-reminder-back.png"));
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
    EXPECT_EQ(entry.purchasePrice(), 1234.5);
    EXPECT_TRUE(entry.isCleanupAvailable());
    EXPECT_TRUE(entry.isNeedCleanupAlert()) << "the reminder kept its tick through cleanups off and on";
}

} // namespace

// A save that cannot be written, walked in a real X window: the storage folder's data
// folder is mounted read-only, the user changes an entry's title in the form and presses
// "Save" through the X server (xdotool), and the alert says why while the form keeps the
// input and the collection file stays as it was.
//
// The test starts this same test program a second time as the form's host, inside a user
// and mount namespace of its own ("unshare -rm") in which "#data" is bound read-only, so
// that the write fails with the system's own error even for root, whom file permissions
// do not stop. The host says where its controls are and what became of the save.
namespace {

// Set for the host process only: the storage folder it runs on.
constexpr char READ_ONLY_HOST_STORAGE[] = "TESMORA_FORM_SAVE_XVFB_STORAGE";
const QString READ_ONLY_WINDOW_TITLE = QStringLiteral("Tesmora entry form, read-only storage");

std::vector<kit::Alert*> readOnlyHostAlerts(const QObject* window)
{
    std::vector<kit::Alert*> shown;
    for (kit::Alert* alert : window->findChildren<kit::Alert*>()) {
        if (kit::PopUpManager::isPopUp(alert))
            shown.push_back(alert);
    }
    return shown;
}

// The host's side: only when the test below starts this program for it.
TEST(FormSaveXvfbHost, ShowsWhyTheEntryCouldNotBeSaved)
{
    const QString storage = qEnvironmentVariable(READ_ONLY_HOST_STORAGE);
    if (storage.isEmpty())
        GTEST_SKIP() << "the window side of FormSaveXvfb.AReadOnlyFolderIsSaidAndTheInputKept, which starts it";
    qputenv("TESMORA_STORAGE_DIR", storage.toUtf8());

    kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
    tesmora::AppTheme::initializeTheme();
    kit::Theme::setFallbackTheme(std::make_shared<kit::DefaultTheme>());
    tesmora::AppStores stores; // the program's, as the entry makes them before the window
    tesmora::DataManager* store = tesmora::DataManager::getInstance();
    store->loadCollection();
    ASSERT_TRUE(testing_support::waitUntil([store] { return !store->isLoading(); }, 20000));
    ASSERT_EQ(store->getCollection()->length(), 1);
    const auto entry = store->getCollection()->get(0);

    kit::WindowAttributes attributes;
    attributes.title = READ_ONLY_WINDOW_TITLE;
    attributes.width = 1300;
    attributes.height = 900;
    kit::Window window(attributes);
    auto* form = new tesmora::AddEditKestoItem;
    form->set_editingItem(entry);
    form->setSize(1300, 900);
    window.stage()->addChild(form);
    window.stage()->validateNow();
    // The form's 200 ms steps (enabling, the acquisition tab) have run before anyone types.
    ASSERT_TRUE(testing_support::waitUntil([] { return kit::pendingTimeouts() == 0; }, 20000));
    window.stage()->validateNow();
    testing_support::sayTextChanges(window, form->txtTitle(), QStringLiteral("title"));
    say(QStringLiteral("ready title=%1 save=%2").arg(centreOf(form->txtTitle()), centreOf(form->btnSave())));

    ASSERT_TRUE(testing_support::waitUntil([&] { return !readOnlyHostAlerts(&window).empty(); }, 120000))
        << "no alert came";
    // Drawn before it is reported, so that the test's grab shows it.
    testing_support::drawnOnTheServer(window);
    const std::vector<kit::Alert*> alerts = readOnlyHostAlerts(&window);
    const kit::Alert* alert = alerts.front();
    const kit::Point corner = alert->localToGlobal({0, 0});
    say(QStringLiteral("alerts=%1 box=%2,%3,%4,%5")
            .arg(alerts.size())
            .arg(qRound(corner.x))
            .arg(qRound(corner.y))
            .arg(qRound(alert->width()))
            .arg(qRound(alert->height())));
    say(QStringLiteral("message=") + alert->message());
    say(QStringLiteral("input=") + form->txtTitle()->text());
    say(QStringLiteral("held=%1 entries=%2").arg(entry->title()).arg(store->getCollection()->length()));

    ASSERT_TRUE(testing_support::waitUntil([&] { return readOnlyHostAlerts(&window).empty(); }, 60000))
        << "the alert was not closed";
    say(QStringLiteral("closed input=") + form->txtTitle()->text());
}

QByteArray seedReadOnlyCollection(const QString& storage)
{
    // A cover of its own, so that the form's cover check passes and the picture shows.
    const QString thumb = storage + QStringLiteral("/#assets/thumb/0A1B2C3D-0000-4000-8000-00005F5E2000.png");
    QDir().mkpath(QFileInfo(thumb).absolutePath());
    QImage picture(150, 150, QImage::Format_RGB32);
    picture.fill(QColor(0x1F, 0x2F, 0x4F));
    QPainter painter(&picture);
    painter.setBrush(QColor(0xF0, 0xC0, 0x30));
    painter.drawEllipse(QPointF(75, 75), 50, 50);
    painter.end();
    picture.save(thumb);

    auto entry = std::make_shared<tesmora::TesmoraItem>();
    entry->set_id(QStringLiteral("0A1B2C3D-0000-4000-8000-00005F5E2000"));
    entry->set_title(QStringLiteral("Night Ferry"));
    entry->set_artist(QStringLiteral("Marlow Fenn"));
    entry->set_publisherLabel(QStringLiteral("Harbour Records"));
    entry->setProperty(u"_country", QStringLiteral("Iceland"));
    entry->set_yearOfRelease(1979);
    entry->set_type(QStringLiteral("Vinyl"));
    entry->set_numberOfDisc(1);
    entry->set_thumbImage(thumb);
    entry->set_coverImage(thumb);
    entry->set_acquiredInWay(QStringLiteral("Purchased"));
    entry->generateLongDetails();
    const std::shared_ptr<tesmora::TesmoraItem> entries[] = {entry};
    const QByteArray bytes = tesmora::CollectionWriter::write(entries);
    platform::writeFileAtomic(storage + QStringLiteral("/#data/saves.json"), bytes);
    return bytes;
}

// The host, started in a namespace where the folder is bound read-only.
struct ReadOnlyFormHost : testing_support::HostProcess {
    ReadOnlyFormHost(const Xvfb& xvfb, const QString& storage)
    {
        QProcessEnvironment environment = environmentOn(xvfb);
        environment.insert(QString::fromLatin1(READ_ONLY_HOST_STORAGE), storage);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("unshare"),
                      {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" \"$1\" && "
                                      "shift && exec \"$@\""),
                       QStringLiteral("sh"), storage + QStringLiteral("/#data"),
                       QCoreApplication::applicationFilePath(),
                       QStringLiteral("--gtest_filter=FormSaveXvfbHost.ShowsWhyTheEntryCouldNotBeSaved")});
    }
};

// Whether this system lets a process bind a folder read-only in a namespace of its own.
bool readOnlyBindsWork()
{
    const QString probe = testing_support::makeTempDir(QStringLiteral("ro-probe"));
    QProcess unshare;
    unshare.start(QStringLiteral("unshare"),
                  {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" \"$1\" && "
                                  "! touch \"$1/written\" 2>/dev/null"),
                   QStringLiteral("sh"), probe});
    return unshare.waitForFinished(10000) && unshare.exitStatus() == QProcess::NormalExit &&
           unshare.exitCode() == 0 && !QFile::exists(probe + QStringLiteral("/written"));
}

TEST(FormSaveXvfb, AReadOnlyFolderIsSaidAndTheInputKept)
{
    if (!readOnlyBindsWork())
        GTEST_SKIP() << "this system gives no user and mount namespace (unshare -rm) to bind a folder read-only";
    Xvfb xvfb({1400, 1000});
    ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
    const QString storage = testing_support::makeTempDir(QStringLiteral("form-save-xvfb"));
    const QByteArray stored = seedReadOnlyCollection(storage);
    ReadOnlyFormHost host(xvfb, storage);
    const QRegularExpressionMatch ready =
        host.waitFor(QRegularExpression(QStringLiteral("ready title=(\\d+),(\\d+) save=(\\d+),(\\d+)")), 90000);
    ASSERT_TRUE(ready.hasMatch()) << host.output.toStdString();

    const quint32 window = xvfb.findWindow(READ_ONLY_WINDOW_TITLE);
    ASSERT_NE(window, 0u);
    const std::optional<QRect> frame = xvfb.windowGeometry(window);
    ASSERT_TRUE(frame.has_value());
    auto run = [&](const QStringList& arguments) {
        ASSERT_TRUE(xvfb.xdotool(arguments).has_value()) << arguments.join(u' ').toStdString();
    };
    auto click = [&](int capture) {
        run({QStringLiteral("mousemove"), QStringLiteral("--sync"),
             QString::number(frame->x() + ready.captured(capture).toInt()),
             QString::number(frame->y() + ready.captured(capture + 1).toInt())});
        run({QStringLiteral("click"), QStringLiteral("1")});
    };

    click(1);
    run({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("End")});
    run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral(" (live)")});
    ASSERT_TRUE(host.waitFor(QRegularExpression(QStringLiteral("^title=Night Ferry \\(live\\)$"),
                                                QRegularExpression::MultilineOption),
                             30000)
                    .hasMatch())
        << host.output.toStdString();
    const QImage typed = xvfb.grabScreen();
    typed.save(testing_support::artefactDir() + QStringLiteral("/xvfb-form-read-only-typed.png"));
    click(3);

    const QRegularExpressionMatch box = host.waitFor(
        QRegularExpression(QStringLiteral("alerts=(\\d+) box=(-?\\d+),(-?\\d+),(\\d+),(\\d+)")), 30000);
    ASSERT_TRUE(box.hasMatch()) << host.output.toStdString();
    ASSERT_TRUE(host.waitFor(QRegularExpression(QStringLiteral("held=.* entries=\\d+")), 10000).hasMatch())
        << host.output.toStdString();
    const QImage alerted = xvfb.grabScreen();
    alerted.save(testing_support::artefactDir() + QStringLiteral("/xvfb-form-read-only-alert.png"));

    EXPECT_EQ(box.captured(1).toInt(), 1) << "one alert";
    const QString out = host.output;
    EXPECT_TRUE(out.contains(QStringLiteral("message=The entry could not be saved: the disk holding the storage "
                                            "folder is read-only. What you entered is still in the form.")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("input=Night Ferry (live)\n"))) << "the form keeps the input";
    EXPECT_TRUE(out.contains(QStringLiteral("held=Night Ferry entries=1"))) << "the entry is as the file holds it";

    // The alert is on the screen, where the program put it: inside its box the screen
    // changed since the input was typed, and around it (the form) it did not.
    const QRect alertOnScreen(frame->x() + box.captured(2).toInt(), frame->y() + box.captured(3).toInt(),
                              box.captured(4).toInt(), box.captured(5).toInt());
    ASSERT_TRUE(QRect(QPoint(0, 0), alerted.size()).contains(alertOnScreen)) << "the alert lies on the screen";
    int changedInside = 0;
    for (int y = alertOnScreen.top(); y <= alertOnScreen.bottom(); y += 4) {
        for (int x = alertOnScreen.left(); x <= alertOnScreen.right(); x += 4)
            changedInside += typed.pixel(x, y) != alerted.pixel(x, y) ? 1 : 0;
    }
    const int sampled = ((alertOnScreen.height() + 3) / 4) * ((alertOnScreen.width() + 3) / 4);
    EXPECT_GT(changedInside, sampled / 2) << "the alert's box is drawn over the form";

    run({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(host.waitFor(QRegularExpression(QStringLiteral("closed input=(.*)\n")), 30000).hasMatch())
        << host.output.toStdString();
    EXPECT_TRUE(host.output.contains(QStringLiteral("closed input=Night Ferry (live)\n")));
    ASSERT_TRUE(host.process.waitForFinished(20000));
    EXPECT_EQ(host.process.exitCode(), 0) << host.output.toStdString();
    EXPECT_EQ(platform::readFile(storage + QStringLiteral("/#data/saves.json")), stored)
        << "the collection file is as it was";
}

} // namespace

// A picture that cannot be read, chosen in the form in a real X window: the browse button
// is clicked through the X server (xdotool), the file dialog answers with a JPEG cut short,
// and the form says so in a sentence beside its picture area, naming the file.
namespace {

// Set for the host process only: the picture file the file dialog answers with.
constexpr char PICTURE_HOST_FILE[] = "TESMORA_FORM_PICTURE_XVFB_FILE";
const QString PICTURE_WINDOW_TITLE = QStringLiteral("Tesmora entry form, unreadable picture");

// The host's side: only when the test below starts this program for it.
TEST(FormPictureXvfbHost, SaysWhyAChosenPictureCannotBeRead)
{
    const QString file = qEnvironmentVariable(PICTURE_HOST_FILE);
    if (file.isEmpty())
        GTEST_SKIP() << "the window side of FormPictureXvfb.AnUnreadablePictureIsSaidBesideThePictureArea";

    kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
    tesmora::AppTheme::initializeTheme();
    kit::Theme::setFallbackTheme(std::make_shared<kit::DefaultTheme>());
    tesmora::AppStores stores;
    // The system's file dialog is not driven: it answers with the file at once.
    kit::FileDialogs::setProvider([file](const kit::FileDialogRequest&, kit::FileDialogs::Answer answer) {
        answer(file);
    });

    kit::WindowAttributes attributes;
    attributes.title = PICTURE_WINDOW_TITLE;
    attributes.width = 1300;
    attributes.height = 900;
    kit::Window window(attributes);
    auto* form = new tesmora::AddEditKestoItem;
    form->setSize(1300, 900);
    window.stage()->addChild(form);
    window.stage()->validateNow();
    ASSERT_TRUE(testing_support::waitUntil([] { return kit::pendingTimeouts() == 0; }, 20000));
    window.stage()->validateNow();
    tesmora::CoverBrowser* browser = form->coverBrowser();
    say(QStringLiteral("ready browse=%1").arg(centreOf(browser->browseButton())));

    ASSERT_TRUE(testing_support::waitUntil([browser] { return !browser->failureText().isEmpty(); }, 60000))
        << "no sentence came";
    window.stage()->validateNow();
    // Drawn before it is reported, so that the test's grab shows it.
    testing_support::drawnOnTheServer(window);
    const kit::Label* label = browser->failureLabel();
    const kit::Point corner = label->localToGlobal({0, 0});
    say(QStringLiteral("shown=%1 box=%2,%3,%4,%5")
            .arg(label->visible() ? 1 : 0)
            .arg(qRound(corner.x))
            .arg(qRound(corner.y))
            .arg(qRound(label->width()))
            .arg(qRound(label->height())));
    say(QStringLiteral("sentence=") + browser->failureText());
    say(QStringLiteral("remove=%1").arg(centreOf(browser->removeButton())));
    // Shown until the test, having grabbed the screen, removes the picture.
    ASSERT_TRUE(testing_support::waitUntil([browser] { return browser->failureText().isEmpty(); }, 60000))
        << "the picture was not removed";
    say(QStringLiteral("cleared shown=%1").arg(browser->failureLabel()->visible() ? 1 : 0));
}

struct PictureFormHost : testing_support::HostProcess {
    PictureFormHost(const Xvfb& xvfb, const QString& file)
    {
        QProcessEnvironment environment = environmentOn(xvfb);
        environment.insert(QString::fromLatin1(PICTURE_HOST_FILE), file);
        start(environment, QStringLiteral("FormPictureXvfbHost.SaysWhyAChosenPictureCannotBeRead"));
    }
};

TEST(FormPictureXvfb, AnUnreadablePictureIsSaidBesideThePictureArea)
{
    // A 6000 x 6000 photo cut short halfway, as an interrupted copy leaves it.
    QImage photo(6000, 6000, QImage::Format_RGB32);
    photo.fill(QColor(0x30, 0x50, 0x90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "JPEG", 85));
    const QString file = testing_support::makeTempDir(QStringLiteral("form-picture")) + QStringLiteral("/holiday.jpg");
    platform::writeFileAtomic(file, bytes.left(bytes.size() / 2));

    Xvfb xvfb({1400, 1000});
    ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
    PictureFormHost host(xvfb, file);
    const QRegularExpressionMatch ready =
        host.waitFor(QRegularExpression(QStringLiteral("ready browse=(\\d+),(\\d+)")), 90000);
    ASSERT_TRUE(ready.hasMatch()) << host.output.toStdString();
    const quint32 window = xvfb.findWindow(PICTURE_WINDOW_TITLE);
    ASSERT_NE(window, 0u);
    const std::optional<QRect> frame = xvfb.windowGeometry(window);
    ASSERT_TRUE(frame.has_value());
    const QImage before = xvfb.grabScreen().copy(QRect(frame->topLeft(), QSize(1300, 900)));

    ASSERT_TRUE(xvfb.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                              QString::number(frame->x() + ready.captured(1).toInt()),
                              QString::number(frame->y() + ready.captured(2).toInt())})
                    .has_value());
    ASSERT_TRUE(xvfb.xdotool({QStringLiteral("click"), QStringLiteral("1")}).has_value());

    const QRegularExpressionMatch box = host.waitFor(
        QRegularExpression(QStringLiteral("shown=(\\d) box=(-?\\d+),(-?\\d+),(\\d+),(\\d+)")), 60000);
    ASSERT_TRUE(box.hasMatch()) << host.output.toStdString();
    const QRegularExpressionMatch remove =
        host.waitFor(QRegularExpression(QStringLiteral("remove=(\\d+),(\\d+)")), 10000);
    ASSERT_TRUE(remove.hasMatch()) << host.output.toStdString();
    const QImage shot = xvfb.grabScreen().copy(QRect(frame->topLeft(), QSize(1300, 900)));
    shot.save(testing_support::artefactDir() + QStringLiteral("/xvfb-form-unreadable-picture.png"));

    EXPECT_EQ(box.captured(1), QStringLiteral("1")) << "the sentence is shown";
    EXPECT_TRUE(host.output.contains(QStringLiteral("sentence=This picture could not be read: holiday.jpg is damaged "
                                                    "or incomplete. Choose another file.\n")))
        << host.output.toStdString();
    // The sentence is drawn where the program put it: inside its box the window changed
    // since before the click.
    const QRect sentence(box.captured(2).toInt(), box.captured(3).toInt(), box.captured(4).toInt(),
                         box.captured(5).toInt());
    ASSERT_TRUE(QRect(QPoint(0, 0), shot.size()).contains(sentence)) << "the sentence lies in the window";
    int changed = 0;
    for (int y = sentence.top(); y <= sentence.bottom(); ++y) {
        for (int x = sentence.left(); x <= sentence.right(); ++x)
            changed += before.pixel(x, y) != shot.pixel(x, y) ? 1 : 0;
    }
    EXPECT_GT(changed, 50) << "the sentence's letters are on the screen";

    // Removing the picture takes the sentence away.
    ASSERT_TRUE(xvfb.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                              QString::number(frame->x() + remove.captured(1).toInt()),
                              QString::number(frame->y() + remove.captured(2).toInt())})
                    .has_value());
    ASSERT_TRUE(xvfb.xdotool({QStringLiteral("click"), QStringLiteral("1")}).has_value());
    ASSERT_TRUE(host.waitFor(QRegularExpression(QStringLiteral("cleared shown=0")), 30000).hasMatch())
        << host.output.toStdString();
    ASSERT_TRUE(host.process.waitForFinished(30000));
    EXPECT_EQ(host.process.exitCode(), 0) << host.output.toStdString();
}

} // namespace
