// The reminder card: its face, the details panel, dismissing and rescheduling, and its
// life in the notification area.
#include "views/core/alerts/NotificationCleaningAlertView.h"

#include "../../../CellGeometry.h"
#include "../../../scripts/utils/AlertStoreFixture.h"
#include "app/ui/UiTest.h"
#include "kit/assets/Assets.h"
#include "kit/assets/Sound.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Callout.h"
#include "kit/controls/Check.h"
#include "kit/controls/DatePicker.h"
#include "kit/controls/Label.h"
#include "kit/core/FocusOrder.h"
#include "kit/core/Stage.h"
#include "kit/core/Window.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/lists/GridView.h"
#include "kit/testing/Screenshot.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "kit/time/Timeout.h"
#include "kit/time/Tweener.h"
#include "platform/DateText.h"
#include "scripts/utils/NotificationManager.h"
#include "scripts/vos/AlertItem.h"
#include "support/ServiceViews.h"
#include "support/TestSupport.h"
#include "themes/AppTheme.h"
#include "ui/BorderedThumbnail.h"
#include "views/renderers/CheckboxItemRenderer.h"
#include "views/renderers/TitleDescAlertColumnRenderer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWindow>
#include <functional>

using namespace tesmora;
using testing_support::waitUntil;

namespace {

// Puts real reminder cards into a notification area, works them by button events, mouse clicks and
// keys, and compares them with the stored reminders. A test saves reminders through store,
// showCard() has the store announce those due and takes the card from the area, and openDetails()
// waits out the animation before the list and its buttons are used. The fixture registers the area
// with NotificationManager, and fileBytes() tells whether the stored file changed. Closed cards
// are deleted later, so runDeferredDeletes() comes before asking whether one is gone. PAST is due
// and FUTURE is not, on any day before 2099.
const QString PAST = QStringLiteral("2025-01-01 00:00:00");
const QString FUTURE = QStringLiteral("2099-01-01 00:00:00");

// The colour a rendering of root shows at a point of part (given as fractions of its size).
QColor cardColourIn(const QImage& image, const kit::DisplayObject& root, const kit::DisplayObject& part, double fx,
                    double fy)
{
    // Subtracting two global positions gives the place within root however deeply part is nested.
    // For a 60 by 60 part at (110, 60) and a root at (100, 50), the fractions 0.5 and 0.5 give
    // (140, 90) less (100, 50), so (40, 40).
    const kit::Point at = part.localToGlobal({part.width() * fx, part.height() * fy});
    const kit::Point base = root.localToGlobal({0, 0});
    return ui_test::colourAt(image, root, at.x - base.x, at.y - base.y);
}

// Whether a rendering of root shows colour anywhere within part.
bool cardShowsColourIn(const QImage& image, const kit::DisplayObject& root, const kit::DisplayObject& part,
                       const QColor& colour)
{
    // Samples one point per unit of part's size and stops at the first match. The far edges are
    // left out, as x and y stay below the width and height, and a part without size gives false.
    for (double y = 0; y < part.height(); ++y)
        for (double x = 0; x < part.width(); ++x)
            if (ui_test::near(cardColourIn(image, root, part, x / part.width(), y / part.height()), colour, 12))
                return true;
    return false;
}

struct CardTest : alert_test::AlertStoreFixture {
    // Runs once before the first test of the suite. The images come from the source tree, whose
    // path is compiled in, so the working directory does not matter.
    static void SetUpTestSuite() { kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/")); }
    CardTest()
    {
        AppTheme::initializeTheme();
        kit::Theme::setFallbackTheme(std::make_shared<kit::DefaultTheme>());
        kit::WindowAttributes attributes;
        attributes.width = 1300;
        attributes.height = 900;
        attributes.background = 0xEDEDF5;
        window = std::make_unique<kit::Window>(attributes);
        stage = window->stage();
        window->activateWindow();
        // Simulated clicks and keys need a window that is on screen. This is an EXPECT because the
        // ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        auto* root = new kit::LayoutGroup();
        root->setSize(1300, 900);
        root->set_layout(std::make_shared<kit::AnchorLayout>());
        area = new kit::LayoutGroup();
        area->set_layoutData(std::make_shared<kit::AnchorLayoutData>(std::nullopt, 10.0, 30.0));
        root->addChild(area);
        stage->addChild(root);
        NotificationManager::getInstance()->set_rootContainer(area);
        testing_support::giveToastsTheirView();
        // With this maker the cards put up by showAlerts() are real NotificationCleaningAlertView
        // objects, which the cast in showCard() relies on.
        store.setCardMaker([](AlertManager& alerts) { return new NotificationCleaningAlertView(&alerts); });
        store.loadAlerts();
    }
    // The manager is not part of this fixture, so its pointer to area is dropped here, before the
    // window member and what is on its stage are destroyed.
    ~CardTest() override { NotificationManager::getInstance()->set_rootContainer(nullptr); }

    // A cover thumbnail on disk, as the form saves them.
    QString picture(const QString& name, QColor colour) const
    {
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(colour);
        // The white square covers 15 to 45 of the 60 pixels both ways and leaves a coloured border
        // 15 wide. A rendering can thus be checked at two points: the border tells which cover it
        // is, the middle that the picture was really drawn.
        QPainter(&image).fillRect(15, 15, 30, 30, Qt::white);
        const QString path = folder + "/" + name;
        image.save(path);
        return path;
    }
    // Three due reminders (the last an orphan) and one not due yet.
    void threeDue()
    {
        addEntry("A", "Abbey Sessions", picture("a.png", QColor(0x33, 0x66, 0x99)),
                 platform::parseDateText(u"2024-03-05 10:20:30"));
        // B gets neither a picture nor a cleaning date, which makes it the known entry whose row
        // reads "Last cleaned: Unknown".
        addEntry("B", "Blue Hours");
        store.saveAlert(PAST, "A");
        store.saveAlert(PAST, "B");
        store.saveAlert(PAST, "gone");
        store.saveAlert(FUTURE, "later");
    }
    // The store creates the card, so it is picked up as the area's first child. The helper
    // therefore counts on an area that holds no other card, and returns null if that child is of
    // another type.
    NotificationCleaningAlertView* showCard()
    {
        store.showAlerts();
        stage->validateNow();
        return dynamic_cast<NotificationCleaningAlertView*>(area->getChildAt(0));
    }
    void openDetails(NotificationCleaningAlertView* card)
    {
        card->btnShow()->dispatchEvent(kit::Button::TRIGGER);
        // The panel is null while the card shows its face, hence the test for null first; once
        // made it fades in, and an alpha of 1 tells that the animation is over. A failed wait
        // leaves this helper without ending the calling test.
        ASSERT_TRUE(waitUntil([&] { return card->detailsContainer() && card->detailsContainer()->alpha() >= 1; }));
        stage->validateNow();
    }
    CheckboxItemRenderer* tickCell(NotificationCleaningAlertView* card, int row)
    {
        // Column 1 holds the tick box and column 0 the title cell; the cast gives null if the cell
        // is of another type.
        return dynamic_cast<CheckboxItemRenderer*>(card->grid()->cellAt(row, 1));
    }
    TitleDescAlertColumnRenderer* titleCell(NotificationCleaningAlertView* card, int row)
    {
        return dynamic_cast<TitleDescAlertColumnRenderer*>(card->grid()->cellAt(row, 0));
    }
    // Sends a mouse click through the window at the object's centre, so the object must be laid
    // out and reachable there. Dispatching TRIGGER, as other tests do, skips that route.
    void clickOn(kit::DisplayObject* object)
    {
        const kit::Point p = object->localToGlobal({object->width() / 2, object->height() / 2});
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPointF(p.x, p.y).toPoint());
        stage->validateNow();
    }
    void tick(NotificationCleaningAlertView* card, int row) { clickOn(tickCell(card, row)->checkBox()); }
    QStringList rowIds(NotificationCleaningAlertView* card) const
    {
        QStringList ids;
        for (const auto& row : *card->alerts())
            ids << row->id();
        return ids;
    }
    // An id without a record gives "(none)", which no stored date can equal. If an id were stored
    // twice, the first record would be reported.
    QString storedDate(const QString& id) const
    {
        for (const auto& record : store.getAllAlerts())
            if (record.value("id", "") == id.toStdString())
                return QString::fromStdString(record.value("date", ""));
        return QStringLiteral("(none)");
    }
    void reschedule(NotificationCleaningAlertView* card, QDate day)
    {
        card->btnSchedule()->dispatchEvent(kit::Button::TRIGGER);
        ASSERT_NE(card->callout(), nullptr);
        // Setting the date counts as the person's pick: it moves the ticked reminders and closes
        // the callout with no further button. Callers tick a row first, as the button is disabled
        // until then.
        card->picker()->set_selectedDate(day);
        stage->validateNow();
        EXPECT_EQ(card->callout(), nullptr) << "a picked day closes the callout";
    }
    // A deferred delete is a posted event. Sending just this type destroys closed cards and
    // callouts without running the event loop, so timers and tweens do not move on meanwhile.
    static void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<kit::Window> window;
    kit::Stage* stage = nullptr;
    kit::LayoutGroup* area = nullptr;
};

} // namespace

TEST_F(CardTest, TheFaceShowsTheNumberDueAndSoundsOnce)
{
    threeDue();
    NotificationCleaningAlertView* card = showCard();
    ASSERT_NE(card, nullptr);
    // The orphan counts although its entry is missing; the reminder dated 2099 does not, so 3 of
    // the 4 stored are shown.
    EXPECT_EQ(card->lblCount()->text(), "3");
    EXPECT_EQ(card->lblCount()->textFormat().size, std::optional<double>(50));
    EXPECT_EQ(card->lblCount()->textFormat().color, std::optional<quint32>(0x996633));
    EXPECT_EQ(card->lblMessage()->text(), "-> You have item(s)\nfor scheduled cleanup!");
    EXPECT_EQ(card->btnShow()->text(), "Show items");
    EXPECT_DOUBLE_EQ(card->width(), 370);
    ASSERT_NE(card->btnClose(), nullptr);
    EXPECT_EQ(card->btnClose()->source(), "images/icoCrossRound.png");
    // Without an audio output (CI) there is no sound, and the card opens all the same.
    EXPECT_EQ(card->chimed(), kit::Sound::hasAudioOutput());
    EXPECT_EQ(card->detailsContainer(), nullptr);
    kit::test::saveScreenshot(*card, QStringLiteral("alert-card-face"));
    // The count is drawn in its brown, whole, and the message and button texts are not cut.
    EXPECT_TRUE(cardShowsColourIn(kit::test::renderToImage(*card), *card, *card->lblCount(), QColor(0x99, 0x66, 0x33)));
    for (kit::DisplayObject* text : {static_cast<kit::DisplayObject*>(card->lblCount()),
                                     static_cast<kit::DisplayObject*>(card->lblMessage())}) {
        const auto fault = testing_support::geometry::textFault(text);
        EXPECT_FALSE(fault) << fault.value_or(QString()).toStdString();
    }
}

TEST_F(CardTest, ShowItemsGrowsTheCardIntoTheListOnce)
{
    threeDue();
    NotificationCleaningAlertView* card = showCard();
    // Taken once the card is up, so timers it started on opening are part of the baseline. The
    // growth adds one, giving pending + 1, and the count is back at pending when the details are
    // open.
    const int pending = kit::pendingTimeouts();
    card->btnShow()->dispatchEvent(kit::Button::TRIGGER);
    card->btnShow()->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_EQ(kit::pendingTimeouts(), pending + 1) << "a second press while it grows is ignored";
    ASSERT_NE(card->btnClose(), nullptr) << "the close icon stays until the growth ends";
    ASSERT_TRUE(waitUntil([&] { return card->detailsContainer() && card->detailsContainer()->alpha() >= 1; }));
    stage->validateNow();
    EXPECT_EQ(card->btnClose(), nullptr);
    EXPECT_DOUBLE_EQ(card->height(), 500);
    // The face is faded out rather than removed, so notifContainer() can still be read here.
    EXPECT_DOUBLE_EQ(card->notifContainer()->alpha(), 0);
    EXPECT_EQ(rowIds(card), QStringList({"A", "B", "gone"}));
    EXPECT_EQ(card->grid()->variant(), kit::GridView::VARIANT_BORDERLESS);
    EXPECT_FALSE(card->btnSchedule()->enabled());
    EXPECT_EQ(card->btnClipboard()->toolTip(), "Copy to clipboard");
    card->btnShow()->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_EQ(kit::pendingTimeouts(), pending) << "and after it, too";
}

TEST_F(CardTest, RowsShowTitleAndLastCleaningOrAPlaceholder)
{
    threeDue();
    NotificationCleaningAlertView* card = showCard();
    openDetails(card);
    struct Row {
        QString title;
        QString description;
    };
    // The rows come in the order in which the reminders were saved. A title needs an entry with
    // the reminder's id, so the orphan in the last row falls back to the placeholder.
    const std::vector<Row> rows = {
        {"Abbey Sessions", "Last cleaned: 2024-03-05 10:20:30"},
        {"Blue Hours", "Last cleaned: Unknown"},
        {"Entry not in the collection", "Last cleaned: Unknown"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TitleDescAlertColumnRenderer* cell = titleCell(card, i);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->lblTitle()->text(), rows[i].title);
        EXPECT_EQ(cell->lblDescription()->text(), rows[i].description);
        EXPECT_DOUBLE_EQ(cell->alThumb()->width(), 60);
        EXPECT_GE(cell->height(), 80);
    }
    EXPECT_TRUE(waitUntil([&] { return titleCell(card, 0)->alThumb()->loadState() == BorderedThumbnail::STATE_LOADED; }));
    // An orphan has no entry to take a picture from, so no load starts. Checking after row 0 has
    // loaded gives a load in this row time to show itself.
    EXPECT_EQ(titleCell(card, 2)->alThumb()->loadState(), BorderedThumbnail::STATE_IDLE) << "the empty frame";
    EXPECT_TRUE(titleCell(card, 2)->alThumb()->source().isEmpty());
}

TEST_F(CardTest, TickingEnablesRescheduleAndUntickingDisablesIt)
{
    threeDue();
    NotificationCleaningAlertView* card = showCard();
    openDetails(card);
    tick(card, 1);
    EXPECT_TRUE(card->alerts()->get(1)->isSelected());
    EXPECT_TRUE(card->btnSchedule()->enabled());
    ASSERT_EQ(card->currentSelection().size(), 1u);
    // The selection refers to the very row object in the list, so its state and the list's cannot
    // drift apart.
    EXPECT_EQ(card->currentSelection()[0], card->alerts()->get(1));
    tick(card, 1);
    EXPECT_FALSE(card->btnSchedule()->enabled());
    EXPECT_TRUE(card->currentSelection().empty());
}

TEST_F(CardTest, DismissRemovesEveryListedReminderTickedOrNotAndCloses)
{
    threeDue();
    NotificationCleaningAlertView* card = showCard();
    openDetails(card);
    tick(card, 0);
    QPointer<NotificationCleaningAlertView> guard(card);
    card->btnDismiss()->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_EQ(area->numChildren(), 0) << "closed";
    // Four reminders were stored and three were listed, so one is left. Just row 0 was ticked,
    // which shows that dismissing goes by the list and not by the ticks.
    EXPECT_EQ(store.getAllAlerts().size(), 1u);
    EXPECT_EQ(storedDate("later"), FUTURE) << "a reminder not due stays";
    // The file has to match the store's remaining records byte for byte, so the dismissal has
    // reached the disk and not just the memory.
    EXPECT_EQ(fileBytes(), platform::writeJson(store.getAllAlerts(), platform::JsonIndent::TwoSpaces));
    runDeferredDeletes();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(CardTest, ReschedulingMovesTheTickedRowsAndLeavesTheRest)
{
    threeDue();
    NotificationCleaningAlertView* card = showCard();
    openDetails(card);
    tick(card, 0);
    tick(card, 2);
    // The picked day is stored as its first moment, and a reminder that is no longer due leaves
    // the list. Once row 0 is gone, "gone" moves from index 2 to 1, so removing by the old indexes
    // would miss it.
    reschedule(card, QDate(2031, 2, 3));
    EXPECT_EQ(storedDate("A"), "2031-02-03 00:00:00");
    EXPECT_EQ(storedDate("gone"), "2031-02-03 00:00:00");
    EXPECT_EQ(storedDate("B"), PAST);
    EXPECT_EQ(rowIds(card), QStringList({"B"}));
    EXPECT_TRUE(card->btnSchedule()->enabled()) << "the ticks were reported; rows leaving changes nothing";
    EXPECT_EQ(area->numChildren(), 1) << "still open";

    card->btnDismiss()->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_EQ(storedDate("B"), "(none)") << "only the row left is dismissed";
    EXPECT_EQ(storedDate("A"), "2031-02-03 00:00:00");
    EXPECT_EQ(storedDate("later"), FUTURE);
    EXPECT_EQ(area->numChildren(), 0);
}

// In Chile clocks go forward at midnight: 6 September 2026 has no 00:00. The day can
// still be picked, and the reminder falls due at its first moment.
TEST_F(CardTest, ADayWithoutAMidnightCanBePickedForRescheduling)
{
    testing_support::ScopedTimeZone chile("America/Santiago");
    threeDue();
    NotificationCleaningAlertView* card = showCard();
    openDetails(card);
    tick(card, 0);
    reschedule(card, QDate(2026, 9, 6));
    // Clocks jump from 00:00 to 01:00 that day, so 01:00:00 is what is stored; 00:00:00 would name
    // a moment this time zone does not have.
    EXPECT_EQ(storedDate("A"), "2026-09-06 01:00:00");
    EXPECT_EQ(rowIds(card), QStringList({"B", "gone"})) << "its row left the list: the reminder moved";
}

TEST_F(CardTest, ReschedulingEveryRowLeavesNothingToDismiss)
{
    threeDue();
    NotificationCleaningAlertView* card = showCard();
    openDetails(card);
    for (int row = 0; row < 3; ++row)
        tick(card, row);
    reschedule(card, QDate(2031, 2, 3));
    EXPECT_EQ(card->alerts()->length(), 0);
    // Taken after the rescheduling, which changes the file itself, so the comparison below covers
    // the dismissal alone.
    const QByteArray before = fileBytes();
    card->btnDismiss()->dispatchEvent(kit::Button::TRIGGER);
    // The three moved reminders and the one dated 2099 make four; the dismissal finds an empty
    // list and has nothing to remove.
    EXPECT_EQ(store.getAllAlerts().size(), 4u) << "nothing deleted";
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(area->numChildren(), 0);
}

TEST_F(CardTest, ClosingTheCalloutOrPressingTheClipboardChangesNothing)
{
    threeDue();
    NotificationCleaningAlertView* card = showCard();
    openDetails(card);
    tick(card, 0);
    const QByteArray before = fileBytes();
    card->btnSchedule()->dispatchEvent(kit::Button::TRIGGER);
    ASSERT_NE(card->callout(), nullptr);
    // The picker is destroyed along with its callout, so a plain pointer would dangle; a QPointer
    // turns null and can be asked afterwards.
    QPointer<kit::DatePicker> picker(card->picker());
    card->callout()->close();
    // The card forgets its callout at once, while the picker object itself lives on until the
    // deferred deletes run.
    EXPECT_EQ(card->callout(), nullptr);
    runDeferredDeletes();
    EXPECT_TRUE(picker.isNull()) << "the picker goes with its callout";
    card->btnClipboard()->dispatchEvent(kit::Button::TRIGGER);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(rowIds(card), QStringList({"A", "B", "gone"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    EXPECT_EQ(area->numChildren(), 1);
}

TEST_F(CardTest, TheCloseIconClosesWithoutChangingAnyReminder)
{
    threeDue();
    NotificationCleaningAlertView* card = showCard();
    const QByteArray before = fileBytes();
    clickOn(card->btnClose());
    EXPECT_EQ(area->numChildren(), 0);
    EXPECT_EQ(fileBytes(), before);
    // getAlertCount() counts the reminders that are due, so the one dated 2099 is left out: 3 of
    // the 4 stored.
    EXPECT_EQ(store.getAlertCount(), 3) << "announced again next time";
}

TEST_F(CardTest, ClosingDuringTheFadeOrTheGrowthLeavesNothingRunning)
{
    threeDue();
    struct Moment {
        const char* name;
        std::function<bool(NotificationCleaningAlertView&, double startHeight)> reached;
    };
    // Pressing "Show items" first fades the face and then grows the card. An alpha below 1 marks
    // the first stage, and a height above the starting one the second.
    const Moment moments[] = {
        {"during the fade",
         [](NotificationCleaningAlertView& card, double) { return card.notifContainer()->alpha() < 1; }},
        {"during the growth",
         [](NotificationCleaningAlertView& card, double startHeight) { return card.height() > startHeight; }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        // Closing leaves the reminders stored, so the second round gets a new card from the same
        // set without saving them again.
        NotificationCleaningAlertView* card = showCard();
        const int pending = kit::pendingTimeouts();
        const double startHeight = card->height();
        card->btnShow()->dispatchEvent(kit::Button::TRIGGER);
        ASSERT_TRUE(waitUntil([&] { return moment.reached(*card, startHeight); }));
        ASSERT_NE(card->btnClose(), nullptr);
        clickOn(card->btnClose());
        EXPECT_EQ(area->numChildren(), 0);
        EXPECT_EQ(kit::pendingTimeouts(), pending) << "the delay is cancelled";
        // The card is destroyed before the remaining tweens run out. A callback that still used
        // the card would then touch a deleted object during the wait below.
        runDeferredDeletes();
        // Whatever tween was left runs to its end and fires now.
        EXPECT_TRUE(waitUntil([] { return kit::Tweener::count() == 0; }));
    }
    EXPECT_EQ(store.getAllAlerts().size(), 4u);
}

TEST_F(CardTest, Screenshots)
{
    addEntry("P", "Picture Perfect", picture("p.png", QColor(0x99, 0x33, 0x33)),
             platform::parseDateText(u"2024-11-02 08:00:00"));
    // No file exists at this path, so the load is tried and fails. That is the error state, unlike
    // the orphan's empty source, for which nothing is tried.
    addEntry("N", "Never Cleaned", folder + "/#assets/thumb/missing.png");
    addEntry("T", "Ticked Tracks", picture("t.png", QColor(0x33, 0x99, 0x55)),
             platform::parseDateText(u"2023-07-14 18:30:00"));
    // The saving order fixes the row numbers used below: P is 0, N is 1, the orphan is 2 and T is
    // 3.
    for (const char* id : {"P", "N", "orphan", "T"})
        store.saveAlert(PAST, id);
    NotificationCleaningAlertView* card = showCard();
    openDetails(card);
    tick(card, 3);
    ASSERT_TRUE(waitUntil([&] { return titleCell(card, 1)->alThumb()->loadState() == BorderedThumbnail::STATE_ERROR; }))
        << "a missing picture shows the failed look";
    kit::test::saveScreenshot(*card, QStringLiteral("alert-card-details"));
    // Each row's thumbnail shows its own cover (its colour round a white middle), and the
    // missing one the red failed cross.
    const QImage details = kit::test::renderToImage(*card);
    const struct {
        int row;
        QColor edge;
    } covers[] = {{0, QColor(0x99, 0x33, 0x33)}, {3, QColor(0x33, 0x99, 0x55)}};
    for (const auto& cover : covers) {
        const kit::DisplayObject& thumb = *titleCell(card, cover.row)->alThumb();
        // At 0.15 of a width of 60 the sample lies at 9, inside the coloured border, which ends at
        // 15.
        const QColor edge = cardColourIn(details, *card, thumb, 0.15, 0.5);
        EXPECT_TRUE(ui_test::near(edge, cover.edge, 16)) << "row " << cover.row << ": " << edge.name().toStdString();
        const QColor middle = cardColourIn(details, *card, thumb, 0.5, 0.5);
        EXPECT_TRUE(ui_test::near(middle, Qt::white, 16)) << "row " << cover.row << ": " << middle.name().toStdString();
    }
    const QColor crossing = cardColourIn(details, *card, *titleCell(card, 1)->alThumb(), 0.5, 0.5);
    EXPECT_TRUE(ui_test::near(crossing, QColor(0xCC, 0x33, 0x33), 24)) << crossing.name().toStdString();
    card->btnSchedule()->dispatchEvent(kit::Button::TRIGGER);
    stage->validateNow();
    kit::test::saveScreenshot(*stage, QStringLiteral("alert-card-reschedule"));
    // The day picker opens whole inside the window, in its callout.
    namespace geo = testing_support::geometry;
    ASSERT_NE(card->callout(), nullptr);
    ASSERT_TRUE(geo::shown(card->picker()));
    const QRectF calloutRect = geo::globalRect(card->callout());
    // The callout inside the stage and, below, the picker inside the callout together place the
    // whole picker within the window.
    EXPECT_TRUE(geo::inside(calloutRect, QRectF(0, 0, stage->width(), stage->height())))
        << geo::describeRect(calloutRect).toStdString();
    EXPECT_TRUE(geo::inside(geo::globalRect(card->picker()), calloutRect))
        << geo::describeRect(geo::globalRect(card->picker())).toStdString();
    card->callout()->close();
}

// The card from the keyboard alone: its close icon is a Tab stop with the ring that Space
// and Enter press, "Noted & Dismiss" closes it, and either way the focus goes back to the
// control the person came from; "Reschedule" hands its calendar the focus.
TEST_F(CardTest, TheKeysCloseTheCardAndTheFocusGoesBackWhereItWas)
{
    auto* before = new kit::Button(QStringLiteral("before"));
    stage->addChild(before);
    stage->validateNow();
    // Sets the focus as the Tab key would, the case in which the ring is checked below. A widget
    // has the focus only while its window is active, hence the wait. The ASSERT leaves just this
    // lambda.
    const auto focusOn = [&](QWidget* widget) {
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return widget->hasFocus(); }));
    };
    const struct {
        const char* why;
        Qt::Key key;
        bool details;
    } cases[] = {{"Space on the close icon", Qt::Key_Space, false},
                 {"Enter on the close icon", Qt::Key_Return, false},
                 {"Space on Noted & Dismiss", Qt::Key_Space, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        threeDue();
        // This has to come before the card is shown: the control that holds the focus at that
        // moment is the one it must return to.
        focusOn(before);
        NotificationCleaningAlertView* card = showCard();
        ASSERT_NE(card, nullptr);
        if (c.details) {
            openDetails(card);
            focusOn(card->btnDismiss());
        } else {
            const std::vector<QWidget*> order = kit::focusOrder(card);
            EXPECT_NE(std::find(order.begin(), order.end(), card->btnClose()), order.end()) << "a Tab stop";
            focusOn(card->btnClose());
            EXPECT_TRUE(card->btnClose()->showsFocusRing());
        }
        // The key goes to the window and not to a particular widget, so it reaches whatever holds
        // the focus, as a real key press does.
        QTest::keyClick(window->windowHandle(), c.key);
        stage->validateNow();
        EXPECT_EQ(area->numChildren(), 0) << "closed";
        EXPECT_TRUE(before->hasFocus()) << "back where the person was";
        // Finishes off the closed card, so the next round starts without leftovers of this one.
        runDeferredDeletes();
    }
}

TEST_F(CardTest, RescheduleHandsItsCalendarTheFocus)
{
    threeDue();
    NotificationCleaningAlertView* card = showCard();
    openDetails(card);
    // Without a ticked row "Reschedule" is disabled, and a disabled widget cannot take the
    // keyboard focus.
    tick(card, 0);
    card->btnSchedule()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return card->btnSchedule()->hasFocus(); }));
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    stage->validateNow();
    ASSERT_NE(card->callout(), nullptr);
    QWidget* focus = QApplication::focusWidget();
    // isAncestorOf() is false for the picker itself, so the focus has to be on a widget within it.
    // The test for null comes first because focusWidget() gives null when nothing has the focus.
    EXPECT_TRUE(focus && card->picker()->isAncestorOf(focus)) << "the arrows move in the calendar at once";
}
