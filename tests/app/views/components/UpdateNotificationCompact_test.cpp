// The compact update bar: its faces in order, what its picture buttons report, the
// percentage text, and how it copes with callers that break its preconditions.
#include "views/components/UpdateNotificationCompact.h"

#include "app/CellGeometry.h"
#include "app/ui/UiTest.h"
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/HProgressBar.h"
#include "kit/controls/Label.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/testing/Screenshot.h"
#include "views/components/UpdateNotification.h"
#include "themes/AppTheme.h"

using tesmora::UpdateNotification;
using tesmora::UpdateNotificationCompact;

namespace {

const QString GREEN_TICK = QStringLiteral("theme/images/btnRoundGreenTick.png");
const QString GREY_CROSS = QStringLiteral("theme/images/btnRoundGreyCross.png");
const QString RED_CROSS = QStringLiteral("theme/images/btnRoundRedCross.png");

struct UpdateNotificationCompactTest : ui_test::WindowTest {
    // Runs once, before the first test of the suite, so the asset root and the theme are in place
    // before a bar is built.
    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        tesmora::AppTheme::initializeTheme();
    }

    // The listeners go on before the bar joins the stage, so an event sent while it is being set
    // up would be recorded as well. Without a parent the bar goes straight on the stage. The
    // validation means the caller gets a bar whose children can be read at once.
    UpdateNotificationCompact* place(kit::DisplayObjectContainer* parent = nullptr)
    {
        auto* view = new UpdateNotificationCompact;
        for (const QString& type : {UpdateNotification::EVENT_UPDATE_CONFIRM, UpdateNotification::EVENT_UPDATE_CANCEL,
                                    UpdateNotificationCompact::INSTALL_ACCEPT})
            view->addEventListener(type, [this](kit::Event& e) { events << e.type(); });
        (parent ? parent : static_cast<kit::DisplayObjectContainer*>(stage))->addChild(view);
        stage->validateNow();
        return view;
    }
    // The picture button of that source on the face on show.
    static kit::AssetLoader* pictureButton(const UpdateNotificationCompact& view, const QString& source)
    {
        kit::LayoutGroup* face = view.currentFace();
        // currentFace() is null while the bar shows its update button or nothing, so a caller gets
        // null here just as it does for a picture the face lacks.
        if (!face)
            return nullptr;
        // The green tick appears on both the download question and the install question, so the
        // search starts from the face on show and not from the whole bar.
        for (kit::AssetLoader* loader : face->findChildren<kit::AssetLoader*>())
            if (loader->source() == source)
                return loader;
        return nullptr;
    }
    void press(UpdateNotificationCompact& view, const QString& source)
    {
        // A setter may just have swapped the face; without this validation the button could still
        // lack its place and the click would miss.
        stage->validateNow();
        kit::AssetLoader* button = pictureButton(view, source);
        // A failed ASSERT leaves press() only, not the test that called it, so the checks after a
        // missing button still run.
        ASSERT_NE(button, nullptr) << source.toStdString();
        EXPECT_EQ(button->width(), 21);
        EXPECT_EQ(button->height(), 21);
        // Point 10, 10 is the middle of the 21 by 21 picture checked just above.
        click(stagePoint(*button, 10, 10));
        stage->validateNow();
    }
    void openUpdateButton(UpdateNotificationCompact& view)
    {
        click(stagePoint(*view.btnUpdate(), view.btnUpdate()->width() / 2, view.btnUpdate()->height() / 2));
        stage->validateNow();
    }
    static bool buttonShown(const UpdateNotificationCompact& view)
    {
        // Both flags have to agree: a button that is merely invisible would still take up room
        // beside the face.
        return view.btnUpdate()->visible() && view.btnUpdate()->includeInLayout();
    }
    // Brings a placed view to its download face.
    void toDownloading(UpdateNotificationCompact& view)
    {
        // The order is fixed: without a version there is no button to click, and without that
        // click there is no question with a tick. One EVENT_UPDATE_CONFIRM is left in events.
        view.set_updateVersion(QStringLiteral("0.0.4"));
        openUpdateButton(view);
        press(view, GREEN_TICK);
    }

    // No test here clears the list, so each comparison covers everything sent since its test
    // began.
    QStringList events;
};

} // namespace

TEST_F(UpdateNotificationCompactTest, OffersDownloadsAndOffersTheInstallerOneFaceAtATime)
{
    UpdateNotificationCompact* view = place();
    EXPECT_FALSE(buttonShown(*view)) << "nothing until a version is offered";
    view->set_updateVersion(QStringLiteral("0.0.4"));
    EXPECT_TRUE(buttonShown(*view));
    EXPECT_EQ(view->btnUpdate()->text(), QStringLiteral("Update Available"));

    openUpdateButton(*view);
    ASSERT_EQ(view->currentFace(), view->containerDownloadConfirm());
    EXPECT_FALSE(buttonShown(*view));
    EXPECT_EQ(view->lblDownloadConfirm()->text(), QStringLiteral("Version 0.0.4: Download now?"));
    EXPECT_EQ(view->currentFace()->height(), 38);

    press(*view, GREEN_TICK);
    ASSERT_EQ(view->currentFace(), view->containerDownloadProgress());
    EXPECT_EQ(events, QStringList({UpdateNotification::EVENT_UPDATE_CONFIRM}));
    EXPECT_EQ(view->lblDownloading()->text(), QStringLiteral("Downloading... (0%)"));
    EXPECT_EQ(pictureButton(*view, RED_CROSS)->toolTip(), QStringLiteral("Cancel Download"));

    // Readiness alone moves the bar on from the progress face; no click is needed.
    view->set_isInstallerReady(true);
    stage->validateNow();
    ASSERT_EQ(view->currentFace(), view->containerInstallConfirm());
    // lblDownloadConfirm() serves both questions, so its text means something only together with
    // the face on show.
    EXPECT_EQ(view->lblDownloadConfirm()->text(), QStringLiteral("An install is ready: Restart now?"));
    // This is the same picture as before, yet it now sends INSTALL_ACCEPT: the face decides what
    // the tick reports.
    press(*view, GREEN_TICK);
    EXPECT_EQ(events, QStringList({UpdateNotification::EVENT_UPDATE_CONFIRM, UpdateNotificationCompact::INSTALL_ACCEPT}));
    EXPECT_EQ(view->currentFace(), view->containerInstallConfirm()) << "the face stays";
}

TEST_F(UpdateNotificationCompactTest, CrossesBringTheButtonBackOnlyTheRedOneTellsAnybody)
{
    UpdateNotificationCompact* view = place();
    view->set_updateVersion(QStringLiteral("0.0.4"));
    openUpdateButton(*view);
    press(*view, GREY_CROSS);
    EXPECT_TRUE(events.isEmpty()) << "the grey cross sends nothing";
    EXPECT_TRUE(buttonShown(*view));
    EXPECT_EQ(view->currentFace(), nullptr);

    // The version was not set again, so a refused offer can be reopened from the button as often
    // as wanted.
    openUpdateButton(*view);
    press(*view, GREEN_TICK);
    press(*view, RED_CROSS);
    EXPECT_EQ(events, QStringList({UpdateNotification::EVENT_UPDATE_CONFIRM, UpdateNotification::EVENT_UPDATE_CANCEL}));
    EXPECT_TRUE(buttonShown(*view));
    EXPECT_EQ(view->currentFace(), nullptr);
}

TEST_F(UpdateNotificationCompactTest, PercentageRoundsHalvesUpwardFromTheLoadedValueAlone)
{
    struct Case {
        double loaded;
        double total;
        const char* text;
        const char* why;
    };
    // The loaded value is taken as the percentage itself and is never divided by the total. So 42
    // with a total of 0 reads 42%, with no division by zero, and 150 of 100 reads 150% because
    // nothing caps it. Rounding goes to the nearest whole number: 12.49 gives 12 and 49.5 gives
    // 50.
    const Case cases[] = {
        {0, 100, "Downloading... (0%)", "nothing yet"},
        {12.49, 100, "Downloading... (12%)", "below a half"},
        {49.5, 100, "Downloading... (50%)", "a half goes up"},
        {99.5, 100, "Downloading... (100%)", "a half goes up to 100"},
        {100, 100, "Downloading... (100%)", "done"},
        {150, 100, "Downloading... (150%)", "a body longer than announced"},
        {42, 0, "Downloading... (42%)", "the total sets only the bar's range"},
    };
    UpdateNotificationCompact* view = place();
    toDownloading(*view);
    for (const Case& c : cases) {
        view->set_progressTotal(c.total);
        view->set_progressLoaded(c.loaded);
        stage->validateNow();
        EXPECT_EQ(view->lblDownloading()->text(), QLatin1String(c.text)) << c.why;
        // The bar gets the total unchanged, even 0, which leaves it a range from 0 to 0.
        EXPECT_EQ(view->hProgress()->maximum(), c.total) << c.why;
        EXPECT_EQ(view->hProgress()->minimum(), 0) << c.why;
    }
}

TEST_F(UpdateNotificationCompactTest, VersionAndReadinessChangeOnlyWhenTheyDiffer)
{
    UpdateNotificationCompact* view = place();
    view->set_updateVersion(QStringLiteral("0.0.4"));
    openUpdateButton(*view);
    // The pointer is kept so that a question rebuilt for the same version would show up as a
    // different face.
    kit::LayoutGroup* confirm = view->currentFace();
    view->set_updateVersion(QStringLiteral("0.0.4"));
    EXPECT_FALSE(buttonShown(*view)) << "the same version changes nothing";
    EXPECT_EQ(view->currentFace(), confirm);
    press(*view, GREY_CROSS);
    // The grey cross has just brought the button back, so it is the empty version that hides it
    // here.
    view->set_updateVersion(QString());
    EXPECT_FALSE(buttonShown(*view)) << "no version, no button";

    // With no label to write to yet, the 77 does not reach the text: the face built later opens at
    // 0%.
    view->set_progressLoaded(77); // before the progress face exists
    // The version was emptied above, so setting 0.0.4 counts as a change again and the button
    // returns.
    toDownloading(*view);
    EXPECT_EQ(view->lblDownloading()->text(), QStringLiteral("Downloading... (0%)")) << "until the next change";
    view->set_isInstallerReady(true);
    kit::LayoutGroup* ready = view->containerInstallConfirm();
    view->set_isInstallerReady(true);
    EXPECT_EQ(view->containerInstallConfirm(), ready) << "built once";
    // A count of 2 also proves that the progress face was taken out of the bar and not just
    // hidden.
    EXPECT_EQ(view->numChildren(), 2) << "the button and one face";
}

TEST_F(UpdateNotificationCompactTest, SurvivesCallersThatBreakItsPreconditions)
{
    // Built by hand because place() would put the bar on the stage first, and the setters have to
    // be called before that.
    auto* early = new UpdateNotificationCompact;
    early->set_updateVersion(QStringLiteral("1.0.0")); // before it is initialised
    early->set_isInstallerReady(true);                // without the progress face
    stage->addChild(early);
    stage->validateNow();
    EXPECT_EQ(early->currentFace(), early->containerInstallConfirm());
    EXPECT_FALSE(early->btnUpdate()->visible()) << "the install question is the one face";

    UpdateNotificationCompact* confirming = place();
    confirming->set_updateVersion(QStringLiteral("0.0.4"));
    openUpdateButton(*confirming);
    // The download question is still unanswered here, so the bar has to jump to the install
    // question without passing through the progress face.
    confirming->set_isInstallerReady(true);
    stage->validateNow();
    EXPECT_EQ(confirming->currentFace(), confirming->containerInstallConfirm());
    EXPECT_EQ(confirming->numChildren(), 2) << "the confirmation gave way";
}

TEST_F(UpdateNotificationCompactTest, FourFacesOnOneSheet)
{
    auto* sheet = new kit::LayoutGroup;
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_gap(12);
    layout->setPadding(12);
    sheet->set_layout(layout);
    sheet->set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(0xEDEDF5)));
    // The sheet joins the stage before it gets its bars, because place() validates the stage and
    // would not reach a sheet outside it.
    stage->addChild(sheet);
    UpdateNotificationCompact* faces[4];
    // The loop variable is a reference to the pointer, so the assignment fills the array itself.
    for (auto*& face : faces) {
        face = place(sheet);
        face->set_updateVersion(QStringLiteral("0.0.4"));
    }
    // Bar 0 keeps its update button, bar 1 shows the download question, bar 2 the progress and bar
    // 3 the install question.
    openUpdateButton(*faces[1]);
    toDownloading(*faces[2]);
    faces[2]->set_progressLoaded(49.5);
    toDownloading(*faces[3]);
    faces[3]->set_isInstallerReady(true);
    stage->validateNow();
    EXPECT_EQ(faces[2]->lblDownloading()->text(), QStringLiteral("Downloading... (50%)"));
    // An empty result means that no picture was written, so the test fails when the screenshot
    // does.
    EXPECT_FALSE(kit::test::saveScreenshot(*sheet, QStringLiteral("update-notification-compact-faces")).isEmpty());
    // Each face shows its texts whole, and nothing it shows spills off the sheet.
    namespace geo = testing_support::geometry;
    const QRectF sheetRect = geo::globalRect(sheet);
    for (UpdateNotificationCompact* face : faces) {
        std::vector<kit::DisplayObject*> parts;
        geo::descendants(face, parts);
        for (kit::DisplayObject* part : parts) {
            const QRectF at = geo::globalRect(part);
            // A part without any area has nothing that could spill or be cut off.
            if (at.isEmpty())
                continue;
            EXPECT_TRUE(geo::inside(at, sheetRect)) << geo::nameOf(part).toStdString() << " at "
                                                    << geo::describeRect(at).toStdString();
            // The optional is empty when the text is whole; otherwise it holds the description
            // printed on failure.
            const auto fault = geo::textFault(part);
            EXPECT_FALSE(fault) << geo::nameOf(part).toStdString() << ": " << fault.value_or(QString()).toStdString();
        }
    }
}
