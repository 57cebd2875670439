// The program from the keyboard alone, in a real X window: the keys go through the X
// server (xdotool) as a person's would. On a fresh install the consent popup is accepted
// with Tab and Space; from an empty collection an entry is added with Tab, Space, the
// arrows, typing and Enter, and ends up in the collection file and in the grid. The
// control with the focus shows its ring: its pixels differ from the same place unfocused.
//
// The test starts this same test program a second time as the program's host, on Qt's
// xcb platform against a private Xvfb: KeyboardXvfbHost runs the program's own start-up
// and, whenever what it shows changes, prints one "state" line naming the screen, the
// control with the keyboard focus and where it is, and what the next step checks.
#include "HostedProgram.h"
#include "Tesmora.h"
#include "scripts/data/DataManager.h"
#include "scripts/managers/ConsentManager.h"
#include "scripts/services/CheckKill.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "support/XvfbHost.h"
#include "ui/CoverBrowser.h"
#include "ui/IconButtonAndLabel.h"
#include "ui/ImageCropper.h"
#include "ui/SearchTextInput.h"
#include "ui/StarRating.h"
#include "views/addEdit/AddEditKestoItem.h"
#include "views/components/AdditionalDescriptions.h"
#include "views/components/UserConsentPopup.h"
#include "views/core/alerts/NotificationCleaningAlertView.h"
#include "views/intro/AuthViewLocal.h"
#include "views/listing/ListingMain.h"
#include "views/listing/ListingStock.h"
#include "views/listing/UserAreaHeader.h"

#include "platform/FileIO.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/Label.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/Radio.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/core/FocusRing.h"
#include "kit/controls/TextInput.h"
#include "kit/files/FileDialogs.h"
#include "kit/lists/GridView.h"
#include "kit/lists/ListView.h"
#include "kit/navigation/StackNavigator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

using testing_support::Xvfb;
using testing_support::boxOf;
using testing_support::say;

namespace {

// Set for the host process only: the storage folder it runs on, and whether consent was
// given before ("1") or the popup asks for it.
constexpr char KEYS_STORAGE[] = "TESMORA_KEYBOARD_XVFB_STORAGE";
constexpr char KEYS_CONSENTED[] = "TESMORA_KEYBOARD_XVFB_CONSENTED";
// Set for the host: the picture its file dialog answers with.
constexpr char KEYS_COVER[] = "TESMORA_KEYBOARD_XVFB_COVER";

// A control the steps need, by the name the state line gives it when it, or (withInside)
// something inside it, has the focus.
struct Known {
    const kit::DisplayObject* object;
    QString name;
    bool withInside = true;
};

// The name of the control that holds the focus, from the ones the steps need (the first
// that fits); else the link in focus of a text with links ("link:" and its text); else the
// text of the button that has it; else "other".
QString focusName(const std::vector<Known>& known)
{
    QWidget* focus = QApplication::focusWidget();
    for (const Known& k : known) {
        if (k.object && focus && (k.object == focus || (k.withInside && k.object->isAncestorOf(focus))))
            return k.name;
    }
    if (auto* text = qobject_cast<QLabel*>(focus))
        return QStringLiteral("link:") + text->selectedText();
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (auto* button = qobject_cast<kit::Button*>(w))
            return QStringLiteral("button:") + button->text();
    }
    return QStringLiteral("other");
}

// Whether object and the ring around it lie wholly inside every scroll pane around it.
bool inView(const kit::DisplayObject& object)
{
    constexpr double ring = kit::FocusRing::OFFSET + kit::FocusRing::THICKNESS / 2;
    for (const kit::DisplayObject* pane = object.parent(); pane; pane = pane->parent()) {
        if (!qobject_cast<const kit::ScrollContainer*>(pane))
            continue;
        const kit::Point topLeft = pane->globalToLocal(object.localToGlobal({0, 0}));
        if (topLeft.y - ring < -0.5 || topLeft.y + object.height() + ring > pane->height() + 0.5)
            return false;
    }
    return true;
}

// " focus=[name] box=x,y,w,h ring=0|1 seen=0|1": the focused display object's place,
// whether it shows the focus ring and whether it lies in view.
QString focusPart(const std::vector<Known>& known)
{
    QString box = QStringLiteral("-");
    bool ring = false;
    bool seen = false;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* object = qobject_cast<kit::DisplayObject*>(w)) {
            box = boxOf(object);
            seen = inView(*object);
            if (auto* control = qobject_cast<kit::Control*>(object))
                ring = control->showsFocusRing();
            break;
        }
    }
    return QStringLiteral(" focus=[%1] box=%2 ring=%3 seen=%4").arg(focusName(known), box).arg(ring ? 1 : 0).arg(seen ? 1 : 0);
}

QString descriptionLabels(const tesmora::AdditionalDescriptions& list)
{
    QStringList labels;
    for (const tesmora::DescriptionEntry& entry : list.descriptions())
        labels << entry.label;
    return labels.join(u'|');
}

QString describe(const QWidget& window, const tesmora::Tesmora& root, const QString& storage)
{
    for (auto* consent : window.findChildren<tesmora::UserConsentPopup*>()) {
        if (consent->stage())
            return QStringLiteral("state consent") + focusPart({}) +
                   QStringLiteral(" scroll=%1/%2").arg(qRound(consent->scrollY())).arg(qRound(consent->maxScrollY()));
    }
    const bool consented = QFile::exists(storage + QLatin1Char('/') + tesmora::ConsentManager::CONSENT_FILE);
    kit::DisplayObject* active = root.navigator ? root.navigator->activeItemView() : nullptr;
    if (auto* form = dynamic_cast<tesmora::AddEditKestoItem*>(active)) {
        const auto& entry = form->editingItem();
        const tesmora::ImageCropper* cropper = form->coverBrowser()->cropper();
        const kit::Rectangle& crop = cropper->cropRect();
        return QStringLiteral("state form") +
               focusPart({{form->coverBrowser()->browseButton(), QStringLiteral("browse")},
                          {cropper, QStringLiteral("cropper")},
                          {form->txtTitle(), QStringLiteral("title")},
                          {form->ddlArtists(), QStringLiteral("artist")},
                          {form->ddlPublisher(), QStringLiteral("publisher")},
                          {form->ddlYear(), QStringLiteral("year")},
                          {form->cmbCountry(), QStringLiteral("country")},
                          {form->ddlCoverCondition(), QStringLiteral("coverCondition")},
                          {form->rating(), QStringLiteral("rating")},
                          {form->addtDescriptions()->btnAdd(), QStringLiteral("descAdd")},
                          {form->addtDescriptions()->btnRemove(), QStringLiteral("descRemove")},
                          {form->addtDescriptions()->lstItems(), QStringLiteral("descList")},
                          {form->addtDescriptions(), QStringLiteral("descriptions")},
                          {form->btnSave(), QStringLiteral("save")},
                          {form->btnReturn(), QStringLiteral("return")}}) +
               QStringLiteral(" crop=%1,%2,%3").arg(crop.x).arg(crop.y).arg(crop.width) +
               QStringLiteral(" cover=%1 year=[%2] yearOpen=%3 country=[%4] countryOpen=%5 condition=[%6] rating=%7 "
                              "descriptions=[%8] saved=[%9]")
                   .arg(cropper->hasImage() ? 1 : 0)
                   .arg(form->ddlYear()->button()->text())
                   .arg(form->ddlYear()->isOpen() ? 1 : 0)
                   .arg(form->cmbCountry()->text())
                   .arg(form->cmbCountry()->isOpen() ? 1 : 0)
                   .arg(form->ddlCoverCondition()->button()->text())
                   .arg(form->rating()->rating())
                   .arg(descriptionLabels(*form->addtDescriptions()), entry ? entry->title() : QString());
    }
    if (auto* listing = dynamic_cast<tesmora::ListingMain*>(active)) {
        tesmora::ListingStock* stock = listing->listingLocal();
        QStringList titles;
        const auto& rows = stock->dgListing()->dataProvider();
        for (int i = 0; rows && i < rows->length(); ++i) {
            const std::any row = rows->itemAt(i);
            const auto* entry = std::any_cast<tesmora::ListingStock::Item>(&row);
            titles << (entry && *entry ? (*entry)->title() : QStringLiteral("?"));
        }
        kit::GridView* grid = stock->dgListing();
        const bool emptyLine = grid->emptyLabel() && grid->emptyLabel()->visible();
        const auto cards = root.findChildren<tesmora::NotificationCleaningAlertView*>();
        const kit::DisplayObject* cardClose = cards.isEmpty() ? nullptr : cards.front()->btnClose();
        return QStringLiteral("state listing") +
               focusPart({{cardClose, QStringLiteral("cardClose")},
                          {stock->btnAddNew()->btnIcon(), QStringLiteral("addNew")},
                          {stock->btnDelete()->btnIcon(), QStringLiteral("delete")},
                          {grid, QStringLiteral("grid"), false},
                          {grid, QStringLiteral("inGrid")},
                          {stock->lblRemoveSearch(), QStringLiteral("removeSearch")},
                          {listing->header()->txtSearch(), QStringLiteral("search")}}) +
               QStringLiteral(" cards=%1").arg(cards.size()) +
               QStringLiteral(" current=%1 ticked=%2 delete=%3 box=[%4] empty=[%5] rows=[%6]")
                   .arg(grid->selectedIndex())
                   .arg(stock->currentSelection().size())
                   .arg(stock->btnDelete()->isEnabled() ? 1 : 0)
                   .arg(listing->header()->txtSearch()->text(), emptyLine ? grid->emptyLabel()->text() : QString(),
                        titles.join(u'|'));
    }
    for (auto* local : root.findChildren<tesmora::AuthViewLocal*>()) {
        if (local->stage() && local->rbSelect2)
            return QStringLiteral("state landing") + focusPart({{local->rbSelect2, QStringLiteral("local")}}) +
                   QStringLiteral(" selected=%1 consented=%2").arg(local->rbSelect2->selected() ? 1 : 0).arg(consented);
    }
    return QStringLiteral("state other");
}

// Counts the keys the program has been handed, each press once: a key press reaches the
// application's filter several times (the shortcut check before it, then the focus widget
// and each parent it is passed on to), all with the press's own time, and the modifier
// keys held with another key are not counted. A state line carries the count, so the test
// knows the line tells what the program made of the keys it sent, and not an older state.
class KeyCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            const bool modifier = key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control ||
                                  key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
            if (!modifier && !key->isAutoRepeat() && key->timestamp() != _lastPress) {
                _lastPress = key->timestamp();
                ++presses;
            }
        }
        return QObject::eventFilter(watched, event);
    }
    int presses = 0;

private:
    quint64 _lastPress = 0;
};

// The host's side: only when a test below starts this program for it.
TEST(KeyboardXvfbHost, RunsTheProgramAndSaysWhereTheFocusIs)
{
    const QString storage = qEnvironmentVariable(KEYS_STORAGE);
    if (storage.isEmpty())
        GTEST_SKIP() << "the window side of the KeyboardXvfb tests, which start it";
    // The system's file dialog stands aside: it answers with the test's picture, as a person
    // choosing that file would.
    const QString cover = qEnvironmentVariable(KEYS_COVER);
    kit::FileDialogs::setProvider([cover](const kit::FileDialogRequest&, kit::FileDialogs::Answer answer) {
        answer(cover);
    });
    testing_support::ProgramRun run{storage};
    run.consented = qEnvironmentVariable(KEYS_CONSENTED) == QStringLiteral("1");
    run.everyMs = 40;
    run.drawnBeforeSaying = true;
    KeyCounter keys;
    qApp->installEventFilter(&keys);
    const int result = testing_support::runProgramSaying(
        run, [&storage, &keys](const QWidget& window, const tesmora::Tesmora& root) {
            return describe(window, root, storage) + QStringLiteral(" keys=%1").arg(keys.presses);
        });
    qApp->removeEventFilter(&keys);
    kit::FileDialogs::setProvider({});
    EXPECT_EQ(result, 0);
}

// The test's side: the host on an X server, its keyboard, its state lines and screen grabs.
struct KeyboardSession {
    // plant: files written into the storage folder before the program starts (its path
    // under the folder, and the bytes).
    KeyboardSession(QSize screen, bool consented, const std::vector<std::pair<QString, QByteArray>>& plant = {})
        : xvfb(screen)
    {
        storage = testing_support::makeTempDir(QStringLiteral("keyboard-xvfb"));
        for (const auto& [path, bytes] : plant)
            platform::writeFileAtomic(storage + QLatin1Char('/') + path, bytes);
        cover = storage + QStringLiteral("-cover.png");
        // Wider than high: the cropper has an area to move.
        QImage picture(480, 320, QImage::Format_RGB32);
        picture.fill(QColor(0x20, 0x40, 0x60));
        QPainter painter(&picture);
        painter.setBrush(QColor(0xF0, 0xB0, 0x20));
        painter.drawEllipse(QPointF(240, 160), 100, 100);
        painter.end();
        picture.save(cover, "PNG");
        if (!xvfb.running())
            return;
        QProcessEnvironment environment = testing_support::HostProcess::environmentOn(xvfb);
        environment.insert(QString::fromLatin1(KEYS_STORAGE), storage);
        environment.insert(QString::fromLatin1(KEYS_CONSENTED), consented ? QStringLiteral("1") : QStringLiteral("0"));
        environment.insert(QString::fromLatin1(KEYS_COVER), cover);
        host.start(environment, QStringLiteral("KeyboardXvfbHost.RunsTheProgramAndSaysWhereTheFocusIs"));
    }

    // The next state line after the ones taken that matches pattern (anchored; the line's
    // closing " keys=N" is matched here and is its last capture); an empty match when the
    // host ends or time runs out.
    QRegularExpressionMatch next(const QString& pattern, int timeoutMs = 30000)
    {
        return host.next(pattern + QStringLiteral(" keys=(\\d+)"), timeoutMs);
    }

    // The next state line that matches pattern and was said once the program had all the
    // keys sent so far: what it made of them, not a state from before.
    QRegularExpressionMatch afterKeys(const QString& pattern, int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            QRegularExpressionMatch said = next(pattern, int(std::max<qint64>(deadline.remainingTime(), 0)));
            if (!said.hasMatch() || said.captured(said.lastCapturedIndex()).toInt() >= keysSent)
                return said;
        }
    }

    // The window up, placed, and given the keyboard (the work a window manager would do).
    bool takeWindow()
    {
        window = xvfb.findWindow(QStringLiteral("Tesmora"));
        if (!window)
            return false;
        frame = xvfb.windowGeometry(window);
        return frame && xvfb.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    }

    // Keys by their X names, several separated by spaces ("Down Down").
    // Keys by their X names, several separated by spaces ("Down Down"); each one counts as
    // one key the program is sent ("shift+Tab" too: the program does not count modifiers).
    bool press(const QString& keys)
    {
        const QStringList names = keys.split(u' ');
        keysSent += int(names.size());
        return xvfb.xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} + names)
            .has_value();
    }
    // Typed text, one key per character (capitals with Shift held).
    bool type(const QString& text)
    {
        keysSent += int(text.size());
        return xvfb.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}).has_value();
    }

    // One press of Tab (Shift+Tab when back) and the line that says where the focus went.
    QRegularExpressionMatch tab(const QString& screen, bool back = false)
    {
        if (!press(back ? QStringLiteral("shift+Tab") : QStringLiteral("Tab")))
            return {};
        return afterKeys(QStringLiteral("state ") + screen + QStringLiteral(" (focus=\\[(.*?)\\] box=\\S+) .*"));
    }

    // Tabs until the focus is on the control the host calls name; the line that says so.
    QRegularExpressionMatch tabTo(const QString& screen, const QString& name, bool back = false)
    {
        for (int presses = 0; presses < 80; ++presses) {
            const QRegularExpressionMatch moved = tab(screen, back);
            if (!moved.hasMatch() || moved.captured(2) == name)
                return moved;
        }
        return {};
    }

    QImage grab(const QString& name)
    {
        const QImage screen = xvfb.grabScreen();
        screen.save(testing_support::artefactDir() +
                    QStringLiteral("/xvfb-keyboard-%1x%2-%3-%4.png")
                        .arg(xvfb.screenSize().width())
                        .arg(xvfb.screenSize().height())
                        .arg(++shots)
                        .arg(name));
        return screen;
    }

    // The screen area of a state line's "box=x,y,w,h" grown by the ring's room around it.
    QRect ringArea(const QRegularExpressionMatch& state) const
    {
        static const QRegularExpression box(QStringLiteral("box=(\\d+),(\\d+),(\\d+),(\\d+)"));
        const QRegularExpressionMatch m = box.match(state.captured(0));
        if (!m.hasMatch() || !frame)
            return {};
        return QRect(frame->x() + m.captured(1).toInt(), frame->y() + m.captured(2).toInt(), m.captured(3).toInt(),
                     m.captured(4).toInt())
            .adjusted(-4, -4, 4, 4);
    }

    Xvfb xvfb;
    QString storage;
    QString cover;
    testing_support::HostProcess host;
    int keysSent = 0; // the keys press() and type() sent the program
    quint32 window = 0;
    std::optional<QRect> frame;
    int shots = 0;
};

// Pixels that differ between two grabs within area (the ring's band around a control).
int changedPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                ++changed;
        }
    }
    return changed;
}

// The collection file's entries as the program wrote them.
QJsonArray savedEntries(const KeyboardSession& session)
{
    return QJsonDocument::fromJson(platform::readFile(session.storage + QStringLiteral("/#data/saves.json"))).array();
}

// From the grid holding one entry, the keyboard alone: the entry is opened from the grid by
// Enter, rated and given a description, saved; back in the grid Space ticks it and
// "Delete" (the stop before the grid) deletes it, and the empty collection says how to add.
// Each control is reached as a person would: the grid and the form's last controls lie at
// the end of the Tab round, so Shift+Tab reaches them in a press or a few.
void walkTheGridWithTheKeyboard(KeyboardSession& session)
{
    const QString out = QStringLiteral("state listing .*");
    // Enter on the grid's current row edits it.
    ASSERT_TRUE(session.tabTo(QStringLiteral("listing"), QStringLiteral("grid"), true).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("Down")));
    ASSERT_TRUE(session.afterKeys(QStringLiteral("state listing focus=\\[grid\\] .* current=0 .*")).hasMatch())
        << session.host.output.toStdString();
    session.grab(QStringLiteral("grid-current-row"));
    ASSERT_TRUE(session.press(QStringLiteral("Return")));
    ASSERT_TRUE(session.next(QStringLiteral("state form .* saved=\\[Keyboard Days\\]"), 20000).hasMatch())
        << session.host.output.toStdString();

    // Three stars by the arrows; a description typed and added by Enter, which leaves the
    // focus on "+".
    ASSERT_TRUE(session.tabTo(QStringLiteral("form"), QStringLiteral("rating"), true).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("Right Right Right")));
    ASSERT_TRUE(session.afterKeys(QStringLiteral("state form focus=\\[rating\\] .* rating=3 .*")).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.tabTo(QStringLiteral("form"), QStringLiteral("descAdd"), true).hasMatch())
        << session.host.output.toStdString();
    // Space on "+" opens the add row with its field in view; Enter adds and gives "+" the
    // focus back, in view with its ring. Twice; then "-" removes the second and leaves the
    // focus on the list.
    for (const QString& text : {QStringLiteral("Reissue"), QStringLiteral("Promo")}) {
        ASSERT_TRUE(session.press(QStringLiteral("space")));
        ASSERT_TRUE(session.afterKeys(QStringLiteral("state form focus=\\[descriptions\\] .* seen=1 .*")).hasMatch())
            << "the new field in view\n" << session.host.output.toStdString();
        ASSERT_TRUE(session.type(text));
        ASSERT_TRUE(session.press(QStringLiteral("Return")));
        ASSERT_TRUE(session.afterKeys(QStringLiteral("state form focus=\\[descAdd\\] \\S+ ring=1 seen=1 .* descriptions=\\[.*") +
                                      text + QStringLiteral("\\] .*"))
                        .hasMatch())
            << "the focus back on \"+\", in view\n" << session.host.output.toStdString();
    }
    session.grab(QStringLiteral("form-described"));
    ASSERT_TRUE(session.tabTo(QStringLiteral("form"), QStringLiteral("descList"), true).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("Down Down")));
    ASSERT_TRUE(session.tabTo(QStringLiteral("form"), QStringLiteral("descRemove")).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.afterKeys(QStringLiteral("state form focus=\\[descList\\] .* descriptions=\\[Reissue\\] .*"))
                    .hasMatch())
        << "\"-\" hands the focus to the list\n" << session.host.output.toStdString();
    session.grab(QStringLiteral("form-rated-and-described"));
    ASSERT_TRUE(session.tabTo(QStringLiteral("form"), QStringLiteral("save")).hasMatch()) << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("Return")));
    ASSERT_TRUE(session.tabTo(QStringLiteral("form"), QStringLiteral("return")).hasMatch()) << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.next(QStringLiteral("state listing focus=\\[grid\\] .* current=0 .*rows=\\[Keyboard Days\\]"), 20000)
                    .hasMatch())
        << "back on the grid at its row\n" << session.host.output.toStdString();
    QJsonArray entries = savedEntries(session);
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject entry = entries.first().toObject();
    EXPECT_EQ(entry.value(QStringLiteral("_title")).toString(), QStringLiteral("Keyboard Days"));
    EXPECT_EQ(entry.value(QStringLiteral("_rating")).toInt(), 3);
    EXPECT_TRUE(QJsonDocument(entry).toJson().contains("Reissue")) << QJsonDocument(entry).toJson().toStdString();

    // Space ticks the current row, and "Delete" deletes it.
    ASSERT_TRUE(session.tabTo(QStringLiteral("listing"), QStringLiteral("grid"), true).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("Home space")));
    ASSERT_TRUE(session.afterKeys(QStringLiteral("state listing .* current=0 ticked=1 delete=1 .*")).hasMatch())
        << session.host.output.toStdString();
    session.grab(QStringLiteral("grid-ticked"));
    ASSERT_TRUE(session.tabTo(QStringLiteral("listing"), QStringLiteral("delete"), true).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.next(QStringLiteral("state listing .* empty=\\[The collection is empty.*\\] rows=\\[\\]"), 20000)
                    .hasMatch())
        << session.host.output.toStdString();
    session.grab(QStringLiteral("collection-emptied"));
    entries = savedEntries(session);
    EXPECT_EQ(entries.size(), 0) << "the file holds no entry";
}

class KeyboardXvfb : public ::testing::TestWithParam<QSize> {};

// A collection of three with a cleaning reminder due on the second, for a person whose
// consent is asked again.
const std::vector<std::pair<QString, QByteArray>> RETURNING_COLLECTION{
    {QStringLiteral("#data/saves.json"),
     R"([{"_id":"A","_title":"Alpha"},{"_id":"B","_title":"Bravo"},{"_id":"C","_title":"Charlie"}])"},
    {QStringLiteral("#data/alerts.json"), R"([{"id":"B","date":"2020-01-01 00:00:00"}])"}};

// From the landing screen to the grid of three with the keyboard: the reminder card closed
// by its close icon and Space gives the focus back to the rows; Enter edits the current
// row and "Return" comes back to the grid at that row; "Delete" of the ticked current row
// leaves the grid focused at the row that followed it.
void walkAReturningCollection(KeyboardSession& session)
{
    ASSERT_TRUE(session.tabTo(QStringLiteral("landing"), QStringLiteral("local")).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.tabTo(QStringLiteral("landing"), QStringLiteral("button:Proceed?")).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("Return")));
    // The reminder card comes a few seconds after the grid.
    ASSERT_TRUE(session.next(QStringLiteral("state listing .* cards=1 .* rows=\\[Alpha\\|Bravo\\|Charlie\\]"), 30000)
                    .hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.tabTo(QStringLiteral("listing"), QStringLiteral("grid"), true).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("Down Down")));
    ASSERT_TRUE(session.afterKeys(QStringLiteral("state listing focus=\\[grid\\] .* current=1 .*")).hasMatch())
        << session.host.output.toStdString();

    // The card's close icon, reached by Tab past the rows' controls, closes it by Space, and
    // the focus goes back where the person came from: the last control of the rows.
    const QRegularExpressionMatch close = session.tabTo(QStringLiteral("listing"), QStringLiteral("cardClose"));
    ASSERT_TRUE(close.hasMatch()) << session.host.output.toStdString();
    EXPECT_TRUE(close.captured(0).contains(QStringLiteral("ring=1"))) << close.captured(0).toStdString();
    session.grab(QStringLiteral("reminder-close-focused"));
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.afterKeys(QStringLiteral("state listing focus=\\[inGrid\\] \\S+ ring=1 .* cards=0 current=1 .*"))
                    .hasMatch())
        << "closed, and back in the grid\n" << session.host.output.toStdString();
    ASSERT_TRUE(session.tabTo(QStringLiteral("listing"), QStringLiteral("grid"), true).hasMatch())
        << session.host.output.toStdString();

    // Enter edits the current row; "Return" comes back to the grid at that row.
    ASSERT_TRUE(session.press(QStringLiteral("Return")));
    ASSERT_TRUE(session.next(QStringLiteral("state form .* saved=\\[Bravo\\]"), 20000).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.tabTo(QStringLiteral("form"), QStringLiteral("return"), true).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.afterKeys(QStringLiteral("state listing focus=\\[grid\\] \\S+ ring=1 .* current=1 .*")).hasMatch())
        << "back on the grid at its row\n" << session.host.output.toStdString();
    session.grab(QStringLiteral("grid-after-return"));

    // Space ticks the current row; "Delete" (a Shift+Tab before the grid) deletes it and
    // the grid has the focus at the row that followed.
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.afterKeys(QStringLiteral("state listing .* ticked=1 delete=1 .*")).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.tabTo(QStringLiteral("listing"), QStringLiteral("delete"), true).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.next(QStringLiteral("state listing focus=\\[grid\\] .* current=1 ticked=0 delete=0 .*"
                                            "rows=\\[Alpha\\|Charlie\\]"),
                             20000)
                    .hasMatch())
        << "the grid, at the row after the deleted one\n" << session.host.output.toStdString();
    session.grab(QStringLiteral("grid-after-delete"));
}

TEST_P(KeyboardXvfb, AFreshInstallAcceptsTheConsentPopupWithTabAndSpace)
{
    KeyboardSession session(GetParam(), false, RETURNING_COLLECTION);
    ASSERT_TRUE(session.xvfb.running()) << session.xvfb.error().toStdString();
    ASSERT_TRUE(session.next(QStringLiteral("state consent .*"), 90000).hasMatch()) << session.host.output.toStdString();
    ASSERT_TRUE(session.takeWindow());
    // The popup's pane holds the focus once the window has it, and shows its ring.
    ASSERT_TRUE(session.next(QStringLiteral("state consent focus=\\[other\\] box=\\d\\S* ring=1 .*"), 20000).hasMatch())
        << session.host.output.toStdString();
    const QImage before = session.grab(QStringLiteral("consent"));

    // Forward Tab goes round the policy's pane, its two links and the buttons, and never
    // leaves the popup.
    ASSERT_TRUE(session.tabTo(QStringLiteral("consent"), "button:Accept and Continue").hasMatch())
        << session.host.output.toStdString();
    QStringList visited;
    for (int i = 0; i < 5; ++i) {
        const QRegularExpressionMatch moved = session.tab(QStringLiteral("consent"));
        ASSERT_TRUE(moved.hasMatch()) << session.host.output.toStdString();
        visited << moved.captured(2);
    }
    EXPECT_EQ(visited, QStringList({"other", "link:View Privacy Policy", "link:View Terms of Use",
                                    "button:Decline and Exit", "button:Accept and Continue"}));

    // The pane has the focus after the last button: End scrolls the policy to its end, where
    // the last line lies inside the pane.
    const QRegularExpressionMatch pane = session.tabTo(QStringLiteral("consent"), QStringLiteral("other"));
    ASSERT_TRUE(pane.hasMatch()) << session.host.output.toStdString();
    EXPECT_TRUE(pane.captured(0).contains(QStringLiteral("ring=1"))) << pane.captured(0).toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("End")));
    ASSERT_TRUE(session.next(QStringLiteral("state consent .* scroll=([1-9]\\d*)/\\1"), 10000).hasMatch())
        << session.host.output.toStdString();
    session.grab(QStringLiteral("consent-policy-end"));
    ASSERT_TRUE(session.press(QStringLiteral("Home")));
    ASSERT_TRUE(session.next(QStringLiteral("state consent .* scroll=0/\\d+"), 10000).hasMatch())
        << session.host.output.toStdString();
    const QRegularExpressionMatch accept = session.tabTo(QStringLiteral("consent"), "button:Accept and Continue", true);
    ASSERT_TRUE(accept.hasMatch()) << "Shift+Tab goes round too\n" << session.host.output.toStdString();
    EXPECT_TRUE(accept.captured(0).contains(QStringLiteral("ring=1 "))) << accept.captured(0).toStdString();
    const QImage focused = session.grab(QStringLiteral("consent-accept-focused"));
    const QRect ring = session.ringArea(accept);
    ASSERT_FALSE(ring.isEmpty());
    EXPECT_GT(changedPixels(before, focused, ring), 2 * (ring.width() + ring.height()))
        << "the focused button's ring shows round it";

    ASSERT_TRUE(session.press(QStringLiteral("space")));
    const QRegularExpressionMatch landing =
        session.next(QStringLiteral("state landing focus=\\[.*?\\] .* consented=1"), 20000);
    ASSERT_TRUE(landing.hasMatch()) << session.host.output.toStdString();
    const QByteArray record =
        platform::readFile(session.storage + QLatin1Char('/') + tesmora::ConsentManager::CONSENT_FILE);
    const QJsonObject consent = QJsonDocument::fromJson(record).object();
    EXPECT_TRUE(consent.value(QStringLiteral("accepted")).toBool()) << record.toStdString();
    session.grab(QStringLiteral("consent-accepted"));

    // The walk goes on in the same run of the program, at 1300 by 900 only.
    if (GetParam() == QSize(1300, 900))
        walkAReturningCollection(session);
    ASSERT_TRUE(session.xvfb.closeWindow(session.window));
    EXPECT_TRUE(session.host.process.waitForFinished(20000));
}

TEST_P(KeyboardXvfb, AddsAnEntryToAnEmptyCollectionWithTheKeyboardAlone)
{
    KeyboardSession session(GetParam(), true);
    ASSERT_TRUE(session.xvfb.running()) << session.xvfb.error().toStdString();
    ASSERT_TRUE(session.next(QStringLiteral("state landing .* selected=0 .*"), 90000).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.takeWindow());
    const QImage landing = session.grab(QStringLiteral("landing"));

    // Local storage, by Space on its radio, then "Proceed?".
    const QRegularExpressionMatch local = session.tabTo(QStringLiteral("landing"), QStringLiteral("local"));
    ASSERT_TRUE(local.hasMatch()) << session.host.output.toStdString();
    const QImage localFocused = session.grab(QStringLiteral("landing-local-focused"));
    EXPECT_TRUE(local.captured(0).contains(QStringLiteral("ring=1")));
    const QRect localRing = session.ringArea(local);
    EXPECT_GT(changedPixels(landing, localFocused, localRing), 2 * (localRing.width() + localRing.height()))
        << "the radio's ring shows round it";
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.next(QStringLiteral("state landing .* selected=1 .*"), 10000).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.tabTo(QStringLiteral("landing"), QStringLiteral("button:Proceed?")).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("Return")));

    // The empty grid; "Add New" from the keyboard.
    ASSERT_TRUE(session.next(QStringLiteral("state listing .* rows=\\[\\]"), 30000).hasMatch())
        << session.host.output.toStdString();
    const QImage grid = session.grab(QStringLiteral("empty-grid"));
    const QRegularExpressionMatch addNew = session.tabTo(QStringLiteral("listing"), QStringLiteral("addNew"));
    ASSERT_TRUE(addNew.hasMatch()) << session.host.output.toStdString();
    const QImage addNewFocused = session.grab(QStringLiteral("add-new-focused"));
    const QRect addNewRing = session.ringArea(addNew);
    EXPECT_GT(changedPixels(grid, addNewFocused, addNewRing), 2 * (addNewRing.width() + addNewRing.height()))
        << "the icon button's ring shows round it";
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.next(QStringLiteral("state form .*"), 30000).hasMatch()) << session.host.output.toStdString();

    // The cover, through the browse button (the file dialog answers with the picture).
    ASSERT_TRUE(session.tabTo(QStringLiteral("form"), QStringLiteral("browse")).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.next(QStringLiteral("state form .* cover=1 .*"), 30000).hasMatch())
        << session.host.output.toStdString();

    // The crop area, shown 300 by 200 with a side of 120 at (90, 90): two steps right and
    // one down by the arrows, two steps larger by Shift and Right.
    const QRegularExpressionMatch cropper = session.tabTo(QStringLiteral("form"), QStringLiteral("cropper"), true);
    ASSERT_TRUE(cropper.hasMatch()) << session.host.output.toStdString();
    EXPECT_TRUE(cropper.captured(0).contains(QStringLiteral(" crop=90,90,120 "))) << cropper.captured(0).toStdString();
    EXPECT_TRUE(cropper.captured(0).contains(QStringLiteral("ring=1"))) << cropper.captured(0).toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("Right Right Down shift+Right shift+Right")));
    ASSERT_TRUE(session.afterKeys(QStringLiteral("state form focus=\\[cropper\\] .* crop=100,95,130 .*")).hasMatch())
        << session.host.output.toStdString();
    session.grab(QStringLiteral("cropper-moved-and-resized-by-keys"));

    // The three texts the form requires, typed.
    const QStringList texts{QStringLiteral("title"), QStringLiteral("Keyboard Days"), QStringLiteral("artist"),
                            QStringLiteral("Tab Quartet"), QStringLiteral("publisher"), QStringLiteral("Focus Records")};
    for (int i = 0; i < texts.size(); i += 2) {
        ASSERT_TRUE(session.tabTo(QStringLiteral("form"), texts[i]).hasMatch()) << session.host.output.toStdString();
        ASSERT_TRUE(session.type(texts[i + 1]));
    }

    // The year from its list (oldest first, this year last): open with Space, two rows up, Enter.
    QRegularExpressionMatch year = session.tabTo(QStringLiteral("form"), QStringLiteral("year"));
    ASSERT_TRUE(year.hasMatch()) << session.host.output.toStdString();
    static const QRegularExpression yearText(QStringLiteral(" year=\\[(\\d{4})\\]"));
    const int thisYear = yearText.match(year.captured(0)).captured(1).toInt();
    ASSERT_GT(thisYear, 2000) << year.captured(0).toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.next(QStringLiteral("state form .* yearOpen=1 .*"), 10000).hasMatch());
    ASSERT_TRUE(session.press(QStringLiteral("Up Up")));
    session.grab(QStringLiteral("year-list-highlight"));
    ASSERT_TRUE(session.press(QStringLiteral("Return")));
    // The list may say it closed a line before the button shows the choice: read on until
    // the shown year changes (or time runs out, and the year stays the one it showed).
    int chosenYear = thisYear;
    for (year = session.next(QStringLiteral("state form .* yearOpen=0 .*"), 10000); year.hasMatch();
         year = session.next(QStringLiteral("state form .* yearOpen=0 .*"), 5000)) {
        chosenYear = yearText.match(year.captured(0)).captured(1).toInt();
        if (chosenYear != thisYear)
            break;
    }
    EXPECT_EQ(chosenYear, thisYear - 2) << "two rows up from the year it showed";

    // The country, typed: an empty collection offers none to choose from yet.
    ASSERT_TRUE(session.tabTo(QStringLiteral("form"), QStringLiteral("country")).hasMatch()) << session.host.output.toStdString();
    ASSERT_TRUE(session.type(QStringLiteral("France")));
    ASSERT_TRUE(session.next(QStringLiteral("state form .* country=\\[France\\] countryOpen=0 .*"), 10000).hasMatch())
        << session.host.output.toStdString();

    // The cover's condition with the list closed: Down steps to the next grade.
    QRegularExpressionMatch condition = session.tabTo(QStringLiteral("form"), QStringLiteral("coverCondition"));
    ASSERT_TRUE(condition.hasMatch()) << session.host.output.toStdString();
    static const QRegularExpression conditionText(QStringLiteral(" condition=\\[(.*?)\\]"));
    const QString firstGrade = conditionText.match(condition.captured(0)).captured(1);
    ASSERT_TRUE(session.press(QStringLiteral("Down")));
    // The grade shows a moment after the key: the line that shows another grade than before.
    condition = session.afterKeys(QStringLiteral("state form focus=\\[coverCondition\\] .* condition=\\[(?!") +
                                  QRegularExpression::escape(firstGrade) + QStringLiteral("\\]).*"));
    ASSERT_TRUE(condition.hasMatch()) << "Down steps from " << firstGrade.toStdString() << "\n"
                                      << session.host.output.toStdString();
    session.grab(QStringLiteral("form-filled"));

    // "Save" by Enter, then "Return" by Space.
    ASSERT_TRUE(session.tabTo(QStringLiteral("form"), QStringLiteral("save")).hasMatch()) << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("Return")));
    ASSERT_TRUE(session.next(QStringLiteral("state form .* saved=\\[Keyboard Days\\]"), 20000).hasMatch())
        << session.host.output.toStdString();
    ASSERT_TRUE(session.tabTo(QStringLiteral("form"), QStringLiteral("return")).hasMatch()) << session.host.output.toStdString();
    ASSERT_TRUE(session.press(QStringLiteral("space")));
    ASSERT_TRUE(session.next(QStringLiteral("state listing .* rows=\\[Keyboard Days\\]"), 20000).hasMatch())
        << session.host.output.toStdString();
    session.grab(QStringLiteral("grid-with-entry"));

    // The collection file holds the entry as typed and chosen.
    const QByteArray saved = platform::readFile(session.storage + QStringLiteral("/#data/saves.json"));
    const QJsonArray entries = QJsonDocument::fromJson(saved).array();
    ASSERT_EQ(entries.size(), 1) << saved.toStdString();
    const QJsonObject entry = entries.first().toObject();
    EXPECT_EQ(entry.value(QStringLiteral("_title")).toString(), QStringLiteral("Keyboard Days"));
    EXPECT_EQ(entry.value(QStringLiteral("_artist")).toString(), QStringLiteral("Tab Quartet"));
    EXPECT_EQ(entry.value(QStringLiteral("_publisherLabel")).toString(), QStringLiteral("Focus Records"));
    EXPECT_EQ(entry.value(QStringLiteral("_country")).toString(), QStringLiteral("France"));
    EXPECT_EQ(entry.value(QStringLiteral("_yearOfRelease")).toInt(), chosenYear) << saved.toStdString();

    // The grid walk goes on in the same run of the program, at 1300 by 900 only: the other
    // size adds nothing to what it shows but time.
    if (GetParam() == QSize(1300, 900))
        walkTheGridWithTheKeyboard(session);

    ASSERT_TRUE(session.xvfb.closeWindow(session.window));
    EXPECT_TRUE(session.host.process.waitForFinished(20000));
}

INSTANTIATE_TEST_SUITE_P(Screens, KeyboardXvfb, ::testing::Values(QSize(1300, 900), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

} // namespace
