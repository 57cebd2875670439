// The collection screens in a real X window, driven through the X server (xdotool) as a
// person would: the program started on a storage folder of 40 entries (local thumbnails,
// cassettes, imports whose pictures the stand-in serves), from the landing screen with
// local storage into the collection grid, sorted by "Title", searched, one entry opened
// in the form and "Return" back to the same grid. The screen is grabbed at every step.
//
// The test starts this same test program a second time as the program's host, on Qt's
// xcb platform against a private Xvfb: ListingXvfbHost runs the program's own start-up
// and, whenever what it shows changes, prints one "state" line saying which screen is up,
// where the controls the next step needs are, and what the grid holds; a second "state
// discogs" line says the same of the search scope, the "Discogs" tab and its results area.
//
// A second test starts the program as a fresh install (no settings, no token) on a
// 1300 x 900 screen and searches Discogs: the results area says what is missing.
#include "HostedProgram.h"
#include "Tesmora.h"
#include "scripts/vos/FormItems.h"
#include "scripts/managers/ConsentManager.h"
#include "scripts/services/CheckKill.h"
#include "scripts/vos/TesmoraItem.h"
#include "app/scripts/services/DiscogsStandIn.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "support/XvfbHost.h"
#include "views/addEdit/AddEditKestoItem.h"
#include "views/intro/AuthViewLocal.h"
#include "views/listing/ListingMain.h"
#include "views/listing/ListingDiscog.h"
#include "views/listing/ListingStock.h"
#include "views/listing/UserAreaHeader.h"
#include "views/renderers/CheckboxItemRenderer.h"
#include "views/renderers/TitleDescGridViewColumnRendererBase.h"
#include "ui/SearchTextInput.h"

#include "platform/FileIO.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/Radio.h"
#include "kit/controls/TextInput.h"
#include "kit/lists/GridView.h"
#include "kit/lists/ItemRenderer.h"
#include "kit/lists/ListView.h"
#include "kit/controls/ScrollBar.h"
#include "kit/controls/TextDisplay.h"
#include "kit/controls/Check.h"
#include "kit/lists/SortOrderHeaderRenderer.h"
#include "kit/navigation/StackNavigator.h"
#include "ui/IconButtonAndLabel.h"
#include "scripts/events/NotificationEvent.h"
#include "views/core/notification/NotificationItemView.h"
#include "kit/navigation/TabBar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QToolTip>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>

using testing_support::Xvfb;
using testing_support::boxOf;
using testing_support::centreOf;
using testing_support::say;

namespace {

// Set for the host process only: the storage folder it runs on.
constexpr char HOST_STORAGE[] = "TESMORA_LISTING_XVFB_STORAGE";

// The Discogs side of the user area: the scope list (and its "On Discogs" option when
// open), the "Discogs" tab, and the results area's failure sentence with its place in
// the window ("-" when it is not shown).
QString describeDiscogs(const tesmora::ListingMain& listing)
{
    kit::PopUpListView* scope = listing.header()->ddlSearchType();
    QString discogsOption = QStringLiteral("-");
    if (scope->isOpen() && scope->listView()) {
        for (auto* cell : scope->listView()->findChildren<kit::ItemRenderer*>()) {
            const auto* text = std::any_cast<QString>(&cell->data());
            if (text && *text == tesmora::SearchType::Discogs && cell->stage())
                discogsOption = centreOf(cell);
        }
    }
    const tesmora::ListingDiscog* results = listing.listingDiscog();
    const kit::Label* failure = results->lblSearchFailure();
    const QString where = results->visible() ? boxOf(failure) : QStringLiteral("-");
    const auto& rows = results->dgListing() ? results->dgListing()->dataProvider() : nullptr;
    // The line in the rows' place, when the grid shows one.
    const kit::Label* line = results->dgListing() ? results->dgListing()->emptyLabel() : nullptr;
    const bool lineShown = results->visible() && line && line->visible();
    return QStringLiteral("state discogs scope=%1 scopebox=%2 option=%3 tab=%4 discogstab=%5 rows=%6 count=[%7] "
                          "failure=%8 [%9] empty=%10 [%11]")
        .arg(scope->selectedIndex())
        .arg(centreOf(scope), discogsOption)
        .arg(listing.rootTabBar()->selectedIndex())
        .arg(centreOf(listing.rootTabBar()->tabAt(1)))
        .arg(rows ? rows->length() : 0)
        .arg(results->lblResultsCount() ? results->lblResultsCount()->text() : QString(), where,
             failure ? failure->text() : QString(), lineShown ? boxOf(line) : QStringLiteral("-"),
             lineShown ? line->text() : QString());
}

// What the host's window shows, in one line: the screen, then what the next step needs.
QString describe(const tesmora::Tesmora& root)
{
    kit::DisplayObject* active = root.navigator ? root.navigator->activeItemView() : nullptr;
    if (auto* form = dynamic_cast<tesmora::AddEditKestoItem*>(active)) {
        const auto& entry = form->editingItem();
        return QStringLiteral("state form entry=[%1] field=[%2] return=%3")
            .arg(entry ? entry->title() : QStringLiteral("(new)"), form->txtTitle()->text(),
                 centreOf(form->btnReturn()));
    }
    if (auto* listing = dynamic_cast<tesmora::ListingMain*>(active)) {
        tesmora::ListingStock* stock = listing->listingLocal();
        kit::PopUpListView* sort = stock->ddlSort();
        const auto* option = std::any_cast<tesmora::FormItems::SortOption>(&sort->selectedItem());
        QStringList titles;
        const auto& rows = stock->dgListing()->dataProvider();
        for (int i = 0; rows && i < rows->length(); ++i) {
            const std::any row = rows->itemAt(i);
            const auto* entry = std::any_cast<tesmora::ListingStock::Item>(&row);
            titles << (entry && *entry ? (*entry)->title() : QStringLiteral("?"));
        }
        // The option "Title" of the open sort list.
        QString titleOption = QStringLiteral("-");
        if (sort->isOpen() && sort->listView()) {
            for (auto* cell : sort->listView()->findChildren<kit::ItemRenderer*>()) {
                const auto* o = std::any_cast<tesmora::FormItems::SortOption>(&cell->data());
                if (o && o->label == QStringLiteral("Title") && cell->stage())
                    titleOption = centreOf(cell);
            }
        }
        // The edit button of the grid's first row.
        QString edit = QStringLiteral("-");
        std::shared_ptr<tesmora::TesmoraItem> first;
        if (rows && rows->length() > 0) {
            const std::any row = rows->itemAt(0);
            if (const auto* entry = std::any_cast<tesmora::ListingStock::Item>(&row))
                first = *entry;
        }
        for (auto* cell : stock->dgListing()->findChildren<tesmora::CheckboxItemRenderer*>()) {
            const auto owned = tesmora::CheckboxItemRenderer::entryOf(cell->data());
            if (first && owned.get() == first.get() && cell->stage() && cell->btnEdit())
                edit = centreOf(cell->btnEdit());
        }
        return QStringLiteral("state listing sort=[%1] search=[%2] sortbox=%3 title=%4 searchbox=%5 edit=%6 rows=[%7]")
                   .arg(option ? option->label : QStringLiteral("?"),
                        stock->currentSearch().value_or(QStringLiteral("(none)")), centreOf(sort), titleOption,
                        centreOf(listing->header()->txtSearch()), edit, titles.join(u'|')) +
               QLatin1Char('\n') + describeDiscogs(*listing);
    }
    for (auto* local : root.findChildren<tesmora::AuthViewLocal*>()) {
        if (!local->stage() || !local->rbSelect2)
            continue;
        QString proceed = QStringLiteral("-");
        for (auto* button : local->findChildren<kit::Button*>()) {
            if (button->text() == QStringLiteral("Proceed?"))
                proceed = centreOf(button);
        }
        return QStringLiteral("state landing local=%1 selected=%2 proceed=%3")
            .arg(centreOf(local->rbSelect2))
            .arg(local->rbSelect2->selected() ? 1 : 0)
            .arg(proceed);
    }
    return QStringLiteral("state other");
}

// Where the collection grid stands, in one line: what a test of its scroll place, headers,
// row heights and "Delete" reads and clicks.
QString describePlace(const tesmora::Tesmora& root)
{
    kit::DisplayObject* active = root.navigator ? root.navigator->activeItemView() : nullptr;
    if (auto* form = dynamic_cast<tesmora::AddEditKestoItem*>(active))
        return QStringLiteral("place form return=%1").arg(centreOf(form->btnReturn()));
    auto* listing = dynamic_cast<tesmora::ListingMain*>(active);
    if (!listing)
        return QStringLiteral("place other");
    tesmora::ListingStock* stock = listing->listingLocal();
    kit::GridView* grid = stock->dgListing();
    const auto& rows = grid->dataProvider();
    auto titleOf = [&rows](int index) {
        if (!rows || index < 0 || index >= rows->length())
            return QStringLiteral("-");
        const std::any row = rows->itemAt(index);
        const auto* entry = std::any_cast<tesmora::ListingStock::Item>(&row);
        return entry && *entry ? (*entry)->title() : QStringLiteral("?");
    };
    // Heights of the rows wholly in view; the check box and edit button of the first of them.
    QStringList heights;
    QString tick = QStringLiteral("-");
    QString edit = QStringLiteral("-");
    QString title = QStringLiteral("-");
    const double viewTop = grid->localToGlobal({0, grid->headerHeight()}).y;
    const double viewBottom = viewTop + grid->viewportHeight();
    for (int row = grid->firstVisibleRow(); row >= 0 && row <= grid->lastVisibleRow(); ++row) {
        kit::DisplayObject* cell = grid->cellAt(row, 0);
        if (!cell)
            continue;
        const double top = cell->localToGlobal({0, 0}).y;
        const bool whole = top >= viewTop - 1 && top + cell->height() <= viewBottom + 1;
        if (whole)
            heights << QString::number(cell->height());
        if (auto* titled = dynamic_cast<tesmora::TitleDescGridViewColumnRendererBase*>(cell);
            whole && titled && title == QStringLiteral("-"))
            title = boxOf(titled->lblTitle());
        if (whole && tick == QStringLiteral("-")) {
            for (int column = 1; kit::DisplayObject* other = grid->cellAt(row, column); ++column) {
                if (auto* box = dynamic_cast<tesmora::CheckboxItemRenderer*>(other)) {
                    tick = centreOf(box->checkBox());
                    edit = centreOf(box->btnEdit());
                }
            }
        }
    }
    QStringList headers;
    QString since = QStringLiteral("-");
    for (int column = 0; kit::DisplayObject* cell = grid->headerCellAt(column); ++column) {
        auto* header = dynamic_cast<kit::SortOrderHeaderRenderer*>(cell);
        if (!header)
            continue;
        headers << header->text() + QLatin1Char('>') + header->textDisplay()->text() + QLatin1Char('>') +
                       header->toolTip();
        if (header->text().startsWith(QStringLiteral("Since")))
            since = centreOf(header);
    }
    // The options of an open drop-down list.
    QStringList options;
    for (kit::PopUpListView* list : {stock->ddlSort(), stock->ddlFilter()}) {
        if (!list->isOpen() || !list->listView())
            continue;
        for (auto* cell : list->listView()->findChildren<kit::ItemRenderer*>()) {
            if (cell->stage() && cell->visible())
                options << list->textOf(cell->data()) + QLatin1Char('@') + centreOf(cell);
        }
    }
    kit::ScrollBar* bar = grid->scrollBar();
    QString thumb = QStringLiteral("-");
    QString barEnd = QStringLiteral("-");
    if (bar && bar->visible() && bar->stage()) {
        const kit::Point t = bar->localToGlobal({bar->width() / 2, bar->thumbY() + bar->thumbLength() / 2});
        const kit::Point e = bar->localToGlobal({bar->width() / 2, bar->height() - 1});
        thumb = QStringLiteral("%1,%2").arg(qRound(t.x)).arg(qRound(t.y));
        barEnd = QStringLiteral("%1,%2").arg(qRound(e.x)).arg(qRound(e.y));
    }
    int errors = 0;
    // Toasts live on the window's overlay, outside the screens.
    for (auto* toast : root.window()->findChildren<tesmora::NotificationItemView*>()) {
        if (toast->notification().notificationType() == tesmora::NotificationType::ERROR)
            ++errors;
    }
    return QStringLiteral("place listing rows=%1 scroll=%2 max=%3 first=%4 top=[%5] large=%6 heights=[%7] tick=%8 "
                          "edit=%9 ticked=%10 delete=%11@%12 errors=%13 search=%14 sortbox=%15 filterbox=%16 "
                          "shrink=%17 remove=%18 thumb=%19 barend=%20 since=%21 titlebox=%22 tooltip=[%23] "
                          "options=[%24] headers=[%25]")
        .arg(rows ? rows->length() : 0)
        .arg(qRound(grid->scrollY()))
        .arg(qRound(grid->maxScrollY()))
        .arg(grid->firstVisibleRow())
        .arg(titleOf(grid->firstVisibleRow()))
        .arg(stock->isLargeStyle() ? 1 : 0)
        .arg(heights.join(u','), tick, edit)
        .arg(stock->currentSelection().size())
        .arg(stock->btnDelete()->isEnabled() ? 1 : 0)
        .arg(centreOf(stock->btnDelete()))
        .arg(errors)
        .arg(centreOf(listing->header()->txtSearch()), centreOf(stock->ddlSort()), centreOf(stock->ddlFilter()),
             centreOf(stock->btnShorten()), centreOf(stock->lblRemoveSearch()), thumb, barEnd)
        .arg(since, title,
             QToolTip::isVisible() ? QToolTip::text() : QString(), options.join(u'|'), headers.join(u'|'));
}

// The host's side: only when the test below starts this program for it.
TEST(ListingXvfbHost, RunsTheProgramAndSaysWhatItShows)
{
    const QString storage = qEnvironmentVariable(HOST_STORAGE);
    if (storage.isEmpty())
        GTEST_SKIP() << "the window side of ListingXvfb.LandingToTheGridSortSearchEditAndBack, which starts it";
    // Both lines whenever either changes: a test reads the one it needs.
    const int result = testing_support::runProgramSaying({storage}, [](const QWidget&, const tesmora::Tesmora& root) {
        return describe(root) + QLatin1Char('\n') + describePlace(root);
    });
    EXPECT_EQ(result, 0);
}

// The fixture copied to a fresh folder, its imports' pictures at base.
QString copyFixture(const QString& base)
{
    const QString storage = testing_support::makeTempDir(QStringLiteral("listing-xvfb"));
    const QString from = testing_support::testData(QStringLiteral("listing-storage"));
    QDir().mkpath(storage + QStringLiteral("/#data"));
    QDir().mkpath(storage + QStringLiteral("/#assets/thumb"));
    QString saves = QString::fromUtf8(platform::readFile(from + QStringLiteral("/#data/saves.json")));
    saves.replace(QStringLiteral("{base}"), base);
    platform::writeTextAtomic(storage + QStringLiteral("/#data/saves.json"), saves);
    for (const QString& name : QDir(from + QStringLiteral("/#assets/thumb")).entryList(QDir::Files))
        QFile::copy(from + QStringLiteral("/#assets/thumb/") + name, storage + QStringLiteral("/#assets/thumb/") + name);
    return storage;
}

// The host started on an X server; its state lines are read in order. adjust changes
// its environment last.
struct ProgramHost : testing_support::HostProcess {
    ProgramHost(const Xvfb& xvfb, const QString& storage,
                const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        QProcessEnvironment environment = environmentOn(xvfb);
        environment.insert(QString::fromLatin1(HOST_STORAGE), storage);
        if (adjust)
            adjust(environment);
        start(environment, QStringLiteral("ListingXvfbHost.RunsTheProgramAndSaysWhatItShows"));
    }
    QRegularExpressionMatch waitFor(const QString& pattern, int timeoutMs = 30000) { return next(pattern, timeoutMs); }
    QRegularExpressionMatch waitForSettled(const QString& pattern, int timeoutMs = 30000)
    {
        return nextSettled(pattern, timeoutMs);
    }

    // The landing screen, settled, with local storage chosen or not: its captures 1 and 2
    // are the local storage option, 3 and 4 "Proceed?".
    QRegularExpressionMatch waitForLanding(bool localChosen, int timeoutMs = 30000)
    {
        return waitForSettled(QStringLiteral("state landing local=") + POINT +
                                  QStringLiteral(" selected=%1 proceed=").arg(localChosen ? 1 : 0) + POINT,
                              timeoutMs);
    }

    inline static const QString POINT = QStringLiteral("(\\d+),(\\d+)");
};

// The program's window once its place on the screen is as wanted (or where it is when
// that does not come within five seconds).
std::optional<QRect> frameOnceItIs(const Xvfb& xvfb, quint32 window, const std::function<bool(const QRect&)>& wanted)
{
    std::optional<QRect> frame;
    testing_support::waitUntil([&] {
        frame = xvfb.windowGeometry(window);
        return frame && wanted(*frame);
    }, 5000);
    return frame;
}

// Keys and clicks through the X server, at the points the host reports in its window.
struct WindowInput {
    const Xvfb& xvfb;
    QRect frame;

    void run(const QStringList& arguments) const
    {
        EXPECT_TRUE(xvfb.xdotool(arguments).has_value()) << arguments.join(u' ').toStdString();
    }
    // The point in captures capture and capture + 1 of a state line.
    void click(const QRegularExpressionMatch& state, int capture) const
    {
        run({QStringLiteral("mousemove"), QStringLiteral("--sync"),
             QString::number(frame.x() + state.captured(capture).toInt()),
             QString::number(frame.y() + state.captured(capture + 1).toInt())});
        run({QStringLiteral("click"), QStringLiteral("1")});
    }
};

TEST(ListingXvfb, LandingToTheGridSortSearchEditAndBack)
{
    testing_support::FakeServer server(QStringList{QStringLiteral("https")}, QStringList{QStringLiteral("pictures")});
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    server.trustTestCa();
    const QString storage = copyFixture(server.url(QString(), QStringLiteral("https")));

    Xvfb xvfb({1920, 1080});
    ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
    ProgramHost host(xvfb, storage);
    const QString point = ProgramHost::POINT;

    QRegularExpressionMatch landing = host.waitForLanding(false, 90000);
    ASSERT_TRUE(landing.hasMatch()) << host.output.toStdString();
    const quint32 window = xvfb.findWindow(QStringLiteral("Tesmora"));
    ASSERT_NE(window, 0u);
    const QRect expected(192, 76, 1536, 928);
    const std::optional<QRect> frame = frameOnceItIs(xvfb, window, [&](const QRect& f) { return f == expected; });
    ASSERT_EQ(frame, expected) << "80 % by 86 % of the screen, centred";
    const WindowInput input{xvfb, *frame};

    int step = 0;
    auto grab = [&](const QString& name) {
        // The frame after the change has been painted.
        testing_support::waitUntil([] { return false; }, 400);
        const QImage screen = xvfb.grabScreen();
        ASSERT_FALSE(screen.isNull());
        screen.save(testing_support::artefactDir() + QStringLiteral("/xvfb-listing-%1-%2.png").arg(++step).arg(name));
    };
    const auto run = [&](const QStringList& arguments) { input.run(arguments); };
    const auto click = [&](const QRegularExpressionMatch& state, int capture) { input.click(state, capture); };
    grab(QStringLiteral("landing"));

    // Local storage, then "Proceed?".
    click(landing, 1);
    landing = host.waitForLanding(true);
    ASSERT_TRUE(landing.hasMatch()) << host.output.toStdString();
    grab(QStringLiteral("local-storage"));
    click(landing, 3);

    // The grid shows the whole fixture, newest addition first as the file holds it.
    const QString listing = QStringLiteral("state listing sort=\\[(.*)\\] search=\\[(.*)\\] sortbox=(?:") + point +
                            QStringLiteral(") title=(?:-|") + point + QStringLiteral(") searchbox=(?:") + point +
                            QStringLiteral(") edit=(?:-|") + point + QStringLiteral(") rows=\\[(.*)\\]");
    QRegularExpressionMatch grid = host.waitFor(listing + QStringLiteral(""));
    for (int tries = 0; grid.hasMatch() && grid.captured(11).count(u'|') != 39 && tries < 20; ++tries)
        grid = host.waitFor(listing);
    ASSERT_TRUE(grid.hasMatch()) << host.output.toStdString();
    EXPECT_EQ(grid.captured(1), QStringLiteral("Date addition"));
    EXPECT_EQ(grid.captured(2), QStringLiteral("(none)"));
    const QStringList loaded = grid.captured(11).split(u'|');
    ASSERT_EQ(loaded.size(), 40);
    EXPECT_EQ(loaded.front(), QStringLiteral("Import Six"));
    EXPECT_EQ(loaded.back(), QStringLiteral("Heartbeat Sessions"));
    grab(QStringLiteral("grid"));

    // Sort by "Title": open the list, pick the option.
    click(grid, 3);
    QRegularExpressionMatch open;
    do
        open = host.waitFor(listing);
    while (open.hasMatch() && open.captured(5).isEmpty());
    ASSERT_TRUE(open.hasMatch()) << host.output.toStdString();
    grab(QStringLiteral("sort-list"));
    click(open, 5);
    QRegularExpressionMatch sorted;
    do
        sorted = host.waitFor(listing);
    while (sorted.hasMatch() && sorted.captured(1) != QStringLiteral("Title"));
    ASSERT_TRUE(sorted.hasMatch()) << host.output.toStdString();
    const QStringList byTitle = sorted.captured(11).split(u'|');
    ASSERT_EQ(byTitle.size(), 40);
    // UTF-16 code units, case-sensitive: capitals before small letters, "É" after "Z".
    EXPECT_EQ(byTitle.front(), QStringLiteral("BEAT BOX"));
    EXPECT_EQ(byTitle.at(1), QStringLiteral("Bea"));
    EXPECT_EQ(byTitle.at(byTitle.size() - 2), QStringLiteral("alpha Waves"));
    EXPECT_EQ(byTitle.back(), QStringLiteral("\u00C9migr\u00E9"));
    EXPECT_TRUE(std::is_sorted(byTitle.begin(), byTitle.end(),
                               [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; }));
    grab(QStringLiteral("sorted"));

    // Search a title: "beat" in the header's box, then Enter.
    click(sorted, 7);
    run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("beat")});
    run({QStringLiteral("key"), QStringLiteral("Return")});
    QRegularExpressionMatch searched;
    do
        searched = host.waitFor(listing);
    while (searched.hasMatch() && (searched.captured(2) != QStringLiteral("beat") || searched.captured(9).isEmpty()));
    ASSERT_TRUE(searched.hasMatch()) << host.output.toStdString();
    const QStringList found = {QStringLiteral("BEAT BOX"), QStringLiteral("Heartbeat Sessions"),
                               QStringLiteral("Imported Heartbeat"), QStringLiteral("Offbeat")};
    EXPECT_EQ(searched.captured(1), QStringLiteral("Title"));
    EXPECT_EQ(searched.captured(11).split(u'|'), found) << "sorted by title, \"Bea\" left out";
    grab(QStringLiteral("searched"));

    // Edit the first row: the form shows that entry.
    click(searched, 9);
    const QRegularExpressionMatch form =
        host.waitFor(QStringLiteral("state form entry=\\[(.*)\\] field=\\[BEAT BOX\\] return=") + point);
    ASSERT_TRUE(form.hasMatch()) << host.output.toStdString();
    EXPECT_EQ(form.captured(1), QStringLiteral("BEAT BOX"));
    grab(QStringLiteral("form"));

    // "Return": the same grid, with its sort and search in force.
    click(form, 2);
    const QRegularExpressionMatch back = host.waitFor(listing);
    ASSERT_TRUE(back.hasMatch()) << host.output.toStdString();
    EXPECT_EQ(back.captured(1), QStringLiteral("Title"));
    EXPECT_EQ(back.captured(2), QStringLiteral("beat"));
    EXPECT_EQ(back.captured(11).split(u'|'), found);
    grab(QStringLiteral("returned"));

    ASSERT_TRUE(xvfb.closeWindow(window));
    EXPECT_TRUE(host.process.waitForFinished(20000));
}

// A fresh install (no settings file, no token) on the smallest screen the window takes:
// landing, local storage, the scope "On Discogs", a title and Enter, the "Discogs" tab.
// The results area says what is missing and where to set it, in the window the X server
// shows. Then the token goes into the settings file, as the sentence says, and a search
// that Discogs (its stand-in) answers with no result says so in the grid's place.
TEST(ListingXvfb, AFreshInstallSearchingDiscogsIsToldItNeedsAToken)
{
    testing_support::FakeServer standIn(QStringList{QStringLiteral("https")}, QStringList{QStringLiteral("discogs")});
    ASSERT_TRUE(standIn.isRunning()) << standIn.errorString().toStdString();
    standIn.trustTestCa();
    const QString storage = testing_support::makeTempDir(QStringLiteral("listing-xvfb-fresh"));
    const QString config = testing_support::makeTempDir(QStringLiteral("listing-xvfb-config"));
    Xvfb xvfb({1300, 900});
    ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
    ProgramHost host(xvfb, storage, [&](QProcessEnvironment& environment) {
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.remove(QStringLiteral("TESMORA_DISCOGS_TOKEN"));
        // The search stays on this machine, with or without a token.
        environment.insert(QStringLiteral("TESMORA_DISCOGS_SEARCH_URL"),
                           standIn.url(QStringLiteral("/database/search"), QStringLiteral("https")));
    });
    const QString point = ProgramHost::POINT;

    QRegularExpressionMatch landing = host.waitForLanding(false, 90000);
    ASSERT_TRUE(landing.hasMatch()) << host.output.toStdString();
    const quint32 window = xvfb.findWindow(QStringLiteral("Tesmora"));
    ASSERT_NE(window, 0u);
    const std::optional<QRect> frame =
        frameOnceItIs(xvfb, window, [](const QRect& f) { return f.size() == QSize(1300, 900); });
    ASSERT_TRUE(frame && frame->size() == QSize(1300, 900)) << "the whole 1300 x 900 screen";
    const WindowInput input{xvfb, *frame};
    const auto run = [&](const QStringList& arguments) { input.run(arguments); };
    const auto click = [&](const QRegularExpressionMatch& state, int capture) { input.click(state, capture); };

    click(landing, 1);
    landing = host.waitForLanding(true);
    ASSERT_TRUE(landing.hasMatch()) << host.output.toStdString();
    click(landing, 3);

    // scope, scope box, "On Discogs" option, tab, "Discogs" tab, rows, count, failure place, sentence
    const QString discogs = QStringLiteral("state discogs scope=(\\d) scopebox=") + point +
                            QStringLiteral(" option=(?:-|") + point + QStringLiteral(") tab=(\\d) discogstab=") +
                            point + QStringLiteral(" rows=(\\d+) count=\\[(.*)\\] failure=(-|\\d+,\\d+,\\d+,\\d+) "
                                                   "\\[([^\\]]*)\\] empty=(-|\\d+,\\d+,\\d+,\\d+) \\[(.*)\\]");
    const QString searchBox = QStringLiteral("state listing .* searchbox=") + point + QStringLiteral(" edit=.*");
    const QRegularExpressionMatch listing = host.waitForSettled(searchBox);
    ASSERT_TRUE(listing.hasMatch()) << host.output.toStdString();
    QRegularExpressionMatch state = host.waitForSettled(discogs);
    ASSERT_TRUE(state.hasMatch()) << host.output.toStdString();
    EXPECT_EQ(state.captured(1), QStringLiteral("0")) << "the scope starts in the collection";

    // The scope "On Discogs": open the list, pick the option.
    click(state, 2);
    do
        state = host.waitFor(discogs);
    while (state.hasMatch() && state.captured(4).isEmpty());
    ASSERT_TRUE(state.hasMatch()) << host.output.toStdString();
    click(state, 4);
    do
        state = host.waitFor(discogs);
    while (state.hasMatch() && state.captured(1) != QStringLiteral("1"));
    ASSERT_TRUE(state.hasMatch()) << host.output.toStdString();

    // A title, Enter, then the "Discogs" tab, as the person opens it.
    click(listing, 1);
    run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("Night Ferry")});
    run({QStringLiteral("key"), QStringLiteral("Return")});
    do
        state = host.waitFor(discogs);
    while (state.hasMatch() && state.captured(12).isEmpty());
    ASSERT_TRUE(state.hasMatch()) << host.output.toStdString();
    click(state, 7);
    do
        state = host.waitFor(discogs);
    while (state.hasMatch() && (state.captured(6) != QStringLiteral("1") || state.captured(11) == QStringLiteral("-")));
    ASSERT_TRUE(state.hasMatch()) << host.output.toStdString();
    // The place may still change as the tab lays itself out: the last line counts.
    if (const QRegularExpressionMatch later = host.waitForSettled(discogs, 1500); later.hasMatch())
        state = later;

    // The host reads its own settings file, in its own folder: the sentence names it whole.
    const QRegularExpression sentence(
        QStringLiteral("Discogs search needs your personal access token: set discogs_token in /\\S+/Tesmora/"
                       "settings\\.ini \\(see README\\)\\."));
    EXPECT_TRUE(sentence.match(state.captured(12)).hasMatch()) << state.captured(12).toStdString();
    EXPECT_EQ(state.captured(9), QStringLiteral("0")) << "no rows";
    EXPECT_EQ(state.captured(10), QString()) << "no count";

    // The sentence as the X server shows it: inside the window, in its colour.
    testing_support::waitUntil([] { return false; }, 400);
    const QImage screen = xvfb.grabScreen();
    ASSERT_EQ(screen.size(), QSize(1300, 900));
    const QString shot = testing_support::artefactDir() + QStringLiteral("/xvfb-discogs-no-token.png");
    screen.save(shot);
    const QStringList place = state.captured(11).split(u',');
    const QRect label(frame->x() + place[0].toInt(), frame->y() + place[1].toInt(), place[2].toInt(),
                      place[3].toInt());
    ASSERT_TRUE(QRect(QPoint(0, 0), screen.size()).contains(label)) << shot.toStdString();
    int inked = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            inked += c.red() > 120 && c.green() < 90 && c.blue() < 60 ? 1 : 0;
        }
    EXPECT_GT(inked, 400) << "the sentence is drawn in the window: " << shot.toStdString();

    // The token in the file the sentence names, then a search Discogs finds nothing for: the
    // line in the grid's place names it.
    const QString settingsFile =
        QRegularExpression(QStringLiteral(" in (/\\S+/settings\\.ini) ")).match(state.captured(12)).captured(1);
    ASSERT_FALSE(settingsFile.isEmpty());
    QDir().mkpath(QFileInfo(settingsFile).path());
    platform::writeTextAtomic(settingsFile,
                              QStringLiteral("[General]\ndiscogs_token=") + discogs_testing::TOKEN + QLatin1Char('\n'));
    click(listing, 1);
    run({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("empty")});
    run({QStringLiteral("key"), QStringLiteral("Return")});
    do
        state = host.waitFor(discogs);
    while (state.hasMatch() && state.captured(13) == QStringLiteral("-"));
    ASSERT_TRUE(state.hasMatch()) << host.output.toStdString();
    if (const QRegularExpressionMatch later = host.waitForSettled(discogs, 1500); later.hasMatch())
        state = later;
    EXPECT_EQ(state.captured(14), QStringLiteral("No release on Discogs matches \"empty\". Try fewer or other words."));
    EXPECT_EQ(state.captured(11), QStringLiteral("-")) << "no failure sentence";
    EXPECT_EQ(state.captured(9), QStringLiteral("0"));

    testing_support::waitUntil([] { return false; }, 400);
    const QImage noMatch = xvfb.grabScreen();
    const QString noMatchShot = testing_support::artefactDir() + QStringLiteral("/xvfb-discogs-no-match.png");
    noMatch.save(noMatchShot);
    const QStringList at = state.captured(13).split(u',');
    const QRect lineBox(frame->x() + at[0].toInt(), frame->y() + at[1].toInt(), at[2].toInt(), at[3].toInt());
    ASSERT_TRUE(QRect(QPoint(0, 0), noMatch.size()).contains(lineBox)) << noMatchShot.toStdString();
    int dark = 0;
    for (int y = lineBox.top(); y <= lineBox.bottom(); ++y)
        for (int x = lineBox.left(); x <= lineBox.right(); ++x)
            dark += qGray(noMatch.pixel(x, y)) < 110 ? 1 : 0;
    EXPECT_GT(dark, 200) << "the line is drawn in the window: " << noMatchShot.toStdString();

    ASSERT_TRUE(xvfb.closeWindow(window));
    EXPECT_TRUE(host.process.waitForFinished(20000));
}

} // namespace

namespace {

// A large collection: every other title a "Moon Song", Japanese titles among the newest,
// vinyl and CDs mixed. No pictures: the rows' heights come from their texts alone.
QString largeCollection(int count)
{
    const QString storage = testing_support::makeTempDir(QStringLiteral("grid-place-xvfb"));
    QDir().mkpath(storage + QStringLiteral("/#data"));
    const QString from = testing_support::testData(QStringLiteral("listing-storage"));
    const QJsonObject model = QJsonDocument::fromJson(platform::readFile(from + QStringLiteral("/#data/saves.json")))
                                  .array()
                                  .last()
                                  .toObject();
    QJsonArray entries;
    for (int i = 0; i < count; ++i) {
        QJsonObject e = model;
        const bool cjk = i < 8 && i % 2 == 0;
        // The newest holds an emoji that a fallback face (DejaVu Sans) draws in black: it must
        // still draw in colour.
        const QString title = i == 0 ? QStringLiteral("\u6771\u4eac\u306e\u591c \U0001F600 0")
                              : cjk  ? QStringLiteral("\u6771\u4eac\u306e\u591c %1").arg(i)
                              : i % 2 ? QStringLiteral("Moon Song %1").arg(count - i, 5, 10, QLatin1Char('0'))
                                      : QStringLiteral("Harbour Lights %1").arg(count - i);
        e[QStringLiteral("_id")] = QString::number(100000 + i);
        e[QStringLiteral("_title")] = title;
        e[QStringLiteral("_artist")] = cjk ? QStringLiteral("\u5742\u672c \u9759\u304b") : QStringLiteral("Orla Finch");
        e[QStringLiteral("_longDetails")] =
            cjk ? QStringLiteral("\u6771\u829d, 1979, Japan, 1 Vinyl") : QStringLiteral("Fen Records, 1979, UK, 1 Vinyl");
        e[QStringLiteral("_type")] = i % 3 ? QStringLiteral("Vinyl") : QStringLiteral("CD");
        e[QStringLiteral("_coverImage")] = QJsonValue::Null;
        e[QStringLiteral("_thumbImage")] = QJsonValue::Null;
        e[QStringLiteral("_isDiscogsImport")] = false;
        e[QStringLiteral("_addedOnType")] = QStringLiteral("Dated");
        e[QStringLiteral("_addedOnDate")] = QStringLiteral("2021-03-05 10:00:00");
        entries.append(e);
    }
    platform::writeTextAtomic(storage + QStringLiteral("/#data/saves.json"),
                              QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
    return storage;
}

// The place line's fields by name.
struct Place {
    QRegularExpressionMatch m;
    QString operator[](const QString& name) const { return m.captured(name); }
    int number(const QString& name) const { return m.captured(name).toInt(); }
    bool has(const QString& name) const { return m.hasMatch() && m.captured(name) != QStringLiteral("-"); }
};

const QString PLACE_LINE = QStringLiteral(
    "place listing rows=(?<rows>\\d+) scroll=(?<scroll>\\d+) max=(?<max>\\d+) first=(?<first>-?\\d+) "
    "top=\\[(?<top>[^\\]]*)\\] large=(?<large>\\d) heights=\\[(?<heights>[^\\]]*)\\] tick=(?<tick>\\S+) "
    "edit=(?<edit>\\S+) ticked=(?<ticked>\\d+) delete=(?<delete>\\d)@(?<deletebox>\\S+) errors=(?<errors>\\d+) "
    "search=(?<search>\\S+) sortbox=(?<sortbox>\\S+) filterbox=(?<filterbox>\\S+) shrink=(?<shrink>\\S+) "
    "remove=(?<remove>\\S+) thumb=(?<thumb>\\S+) barend=(?<barend>\\S+) since=(?<since>\\S+) "
    "titlebox=(?<titlebox>\\S+) tooltip=\\[(?<tooltip>[^\\]]*)\\] "
    "options=\\[(?<options>[^\\]]*)\\] headers=\\[(?<headers>[^\\]]*)\\]");

// Each header shows its whole text, or as much as fits and "…" with the whole text as its
// tooltip; sinceCut: "Since (DD/MM/YYYY)" is one of the cut ones.
void expectHeadersWholeOrCut(const Place& place, bool sinceCut)
{
    for (const QString& header : place["headers"].split(u'|')) {
        const QStringList parts = header.split(u'>');
        ASSERT_EQ(parts.size(), 3) << header.toStdString();
        if (parts[1] == parts[0]) {
            EXPECT_TRUE(parts[2].isEmpty()) << header.toStdString();
            continue;
        }
        EXPECT_TRUE(parts[1].endsWith(QChar(0x2026)) && parts[0].startsWith(parts[1].chopped(1)))
            << "cut short with an ellipsis: " << header.toStdString();
        EXPECT_EQ(parts[2], parts[0]) << "the whole text as its tooltip";
    }
    if (sinceCut) {
        static const QRegularExpression since(QStringLiteral("Since \\(DD/MM/YYYY\\)>Since[^>|]*\u2026>"));
        EXPECT_TRUE(since.match(place["headers"]).hasMatch()) << place["headers"].toStdString();
    }
}

} // namespace

// The grid's place, headers and small rows, through the X server at the
// program's 1300×900 floor and at 1920×1080: scrolled to the end of 2 000 entries, a
// search, a sort and a filter each show the top of the grid; going to the form and back
// keeps the place; a header too narrow for its text ends in "…" and shows the whole text
// as its tooltip; small rows are all 120 px, Japanese ones too, and an emoji is drawn in
// colour; a delete that could not be written leaves the row ticked and "Delete" enabled,
// and the retry deletes it.
TEST(ListingXvfb, TheGridKeepsItsPlaceOnlyWhereItShould)
{
    const int total = 2000;
    const QString storage = largeCollection(total);
    for (const QSize screen : {QSize(1300, 900), QSize(1920, 1080)}) {
        const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        SCOPED_TRACE(size.toStdString());
        Xvfb xvfb(screen);
        ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
        ProgramHost host(xvfb, storage);
        const QString point = QStringLiteral("(\\d+),(\\d+)");
        QRegularExpressionMatch landing = host.waitForLanding(false, 90000);
        ASSERT_TRUE(landing.hasMatch()) << host.output.toStdString();
        const quint32 window = xvfb.findWindow(QStringLiteral("Tesmora"));
        ASSERT_NE(window, 0u);
        std::optional<QRect> frame;
        testing_support::waitUntil([&] {
            frame = xvfb.windowGeometry(window);
            return frame && frame->width() >= 1300;
        }, 5000);
        ASSERT_TRUE(frame && frame->width() >= 1300 && frame->height() >= 900) << "never below 1300 x 900";

        int step = 0;
        auto grab = [&](const QString& name) {
            // The frame after the change has been painted.
            testing_support::waitUntil([] { return false; }, 400);
            const QImage shot = xvfb.grabScreen();
            ASSERT_FALSE(shot.isNull());
            shot.save(testing_support::artefactDir() +
                      QStringLiteral("/xvfb-grid-place-%1-%2-%3.png").arg(size).arg(++step).arg(name));
        };
        auto run = [&](const QStringList& arguments) {
            ASSERT_TRUE(xvfb.xdotool(arguments).has_value()) << arguments.join(u' ').toStdString();
        };
        QString pointer;
        auto moveTo = [&](const QString& at) {
            const QStringList xy = at.split(u',');
            ASSERT_EQ(xy.size(), 2) << at.toStdString();
            // "--sync" waits for a motion, and a move to where the pointer already is makes none.
            if (at == pointer)
                return;
            run({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(frame->x() + xy[0].toInt()),
                 QString::number(frame->y() + xy[1].toInt())});
            pointer = at;
        };
        auto clickAt = [&](const QString& at) {
            moveTo(at);
            run({QStringLiteral("click"), QStringLiteral("1")});
        };
        // The place once the grid has come to rest in a state that passes.
        auto placeWhere = [&](const std::function<bool(const Place&)>& test, const char* what) {
            Place place;
            QDeadlineTimer deadline(30000);
            for (;;) {
                place.m = host.waitForSettled(PLACE_LINE, 30000);
                if (!place.m.hasMatch() || test(place) || deadline.hasExpired())
                    break;
            }
            EXPECT_TRUE(place.m.hasMatch() && test(place)) << what << "\n" << host.output.right(3000).toStdString();
            return place;
        };
        auto scrollToEnd = [&](const Place& at) {
            // The scroll bar's thumb dragged to the bottom of its track.
            const QStringList end = at["barend"].split(u',');
            if (end.size() != 2) {
                ADD_FAILURE() << "no scroll bar to drag";
                return at;
            }
            moveTo(at["thumb"]);
            run({QStringLiteral("mousedown"), QStringLiteral("1")});
            moveTo(at["barend"]);
            moveTo(QStringLiteral("%1,%2").arg(end[0]).arg(end[1].toInt() + 40));
            run({QStringLiteral("mouseup"), QStringLiteral("1")});
            return placeWhere([](const Place& p) { return p.number("max") > 0 && p.number("scroll") == p.number("max"); },
                              "scrolled to the end");
        };
        auto choose = [&](const QString& box, const QString& option) {
            clickAt(box);
            const Place open = placeWhere(
                [&](const Place& p) { return p["options"].contains(option + QLatin1Char('@')); }, "the list open");
            for (const QString& each : open["options"].split(u'|')) {
                if (each.startsWith(option + QLatin1Char('@')))
                    clickAt(each.section(u'@', 1));
            }
        };

        // Local storage, then "Proceed?".
        clickAt(landing.captured(1) + u',' + landing.captured(2));
        landing = host.waitForLanding(true);
        ASSERT_TRUE(landing.hasMatch()) << host.output.toStdString();
        clickAt(landing.captured(3) + u',' + landing.captured(4));
        Place place = placeWhere([&](const Place& p) { return p.number("rows") == total && p.has("thumb"); },
                                 "the whole collection in the grid");
        ASSERT_TRUE(place.m.hasMatch());
        grab(QStringLiteral("grid"));

        // Headers: each shows its whole text, or as much as fits and "…"; the whole text is
        // its tooltip. At 1300 px "Since (DD/MM/YYYY)" does not fit.
        expectHeadersWholeOrCut(place, screen.width() == 1300);
        if (screen.width() == 1300) {
            moveTo(place["since"]);
            place = placeWhere([](const Place& p) { return p["tooltip"] == QStringLiteral("Since (DD/MM/YYYY)"); },
                               "the header's tooltip");
            grab(QStringLiteral("header-tooltip"));
        }

        // The form and back: the place the user left.
        place = scrollToEnd(place);
        const int endScroll = place.number("scroll");
        const int endFirst = place.number("first");
        ASSERT_GT(endFirst, total - 20);
        grab(QStringLiteral("scrolled-to-end"));
        clickAt(place["edit"]);
        // The form says "return=0,0" until it is laid out: wait for the button's real place.
        const QRegularExpressionMatch form = host.waitFor(QStringLiteral("place form return=([1-9]\\d*),(\\d+)"));
        ASSERT_TRUE(form.hasMatch()) << host.output.right(3000).toStdString();
        grab(QStringLiteral("form"));
        clickAt(form.captured(1) + u',' + form.captured(2));
        place = placeWhere([](const Place& p) { return p.number("rows") > 0; }, "back in the grid");
        EXPECT_EQ(place.number("scroll"), endScroll) << "back where the user left";
        EXPECT_EQ(place.number("first"), endFirst);
        grab(QStringLiteral("returned"));

        // A search from the end: the top of its matches, the first match first.
        clickAt(place["search"]);
        run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Moon Song")});
        run({QStringLiteral("key"), QStringLiteral("Return")});
        place = placeWhere([&](const Place& p) { return p.number("rows") == total / 2; }, "the matches");
        EXPECT_EQ(place.number("scroll"), 0);
        EXPECT_EQ(place.number("first"), 0);
        EXPECT_EQ(place["top"], QStringLiteral("Moon Song %1").arg(total - 1, 5, 10, QLatin1Char('0')))
            << "the newest match at the top";
        grab(QStringLiteral("searched"));

        // A sort from the end: the top.
        place = scrollToEnd(place);
        choose(place["sortbox"], QStringLiteral("Title"));
        place = placeWhere([](const Place& p) { return p["top"] == QStringLiteral("Moon Song 00001"); },
                           "sorted by title");
        EXPECT_EQ(place.number("scroll"), 0);
        EXPECT_EQ(place.number("first"), 0);
        grab(QStringLiteral("sorted"));

        // A filter from the end: the top.
        place = scrollToEnd(place);
        choose(place["filterbox"], QStringLiteral("CD"));
        place = placeWhere([&](const Place& p) { return p.number("rows") < total / 2 && p.number("rows") > 0; },
                           "filtered to CDs");
        EXPECT_EQ(place.number("scroll"), 0);
        EXPECT_EQ(place.number("first"), 0);
        grab(QStringLiteral("filtered"));

        // Small rows, the Japanese ones among them: every row 120 px.
        choose(place["filterbox"], QStringLiteral("All"));
        place = placeWhere([&](const Place& p) { return p.number("rows") == total / 2; }, "all types");
        clickAt(place["remove"]);
        place = placeWhere([&](const Place& p) { return p.number("rows") == total; }, "the search removed");
        choose(place["sortbox"], QStringLiteral("Date addition"));
        place = placeWhere([](const Place& p) { return p["top"].startsWith(QStringLiteral("\u6771")); },
                           "date order, the Japanese titles first");
        clickAt(place["shrink"]);
        place = placeWhere([](const Place& p) { return p.number("large") == 0 && !p["heights"].isEmpty(); },
                           "small rows");
        for (const QString& height : place["heights"].split(u','))
            EXPECT_EQ(height, QStringLiteral("120")) << place["heights"].toStdString();
        grab(QStringLiteral("small-rows"));
        // The top row's title holds "😀": drawn in the colour face, a yellow face, not an outline.
        const QStringList box = place["titlebox"].split(u',');
        ASSERT_EQ(box.size(), 4) << place["titlebox"].toStdString();
        const QImage shown = xvfb.grabScreen();
        const QRect titleBox = QRect(frame->x() + box[0].toInt(), frame->y() + box[1].toInt(), box[2].toInt(),
                                     box[3].toInt()) & shown.rect();
        int yellow = 0;
        for (int y = titleBox.top(); y <= titleBox.bottom(); ++y)
            for (int x = titleBox.left(); x <= titleBox.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                yellow += c.red() > 200 && c.green() > 150 && c.blue() < 100 ? 1 : 0;
            }
        EXPECT_GT(yellow, 30) << "the emoji in colour in " << titleBox.x() << ',' << titleBox.y() << ' '
                              << titleBox.width() << 'x' << titleBox.height();

        // A delete that cannot be written: the row stays ticked and "Delete" enabled.
        clickAt(place["tick"]);
        place = placeWhere([](const Place& p) { return p.number("ticked") == 1 && p.number("delete") == 1; },
                           "one row ticked");
        const int before = place.number("rows");
        const QString file = storage + QStringLiteral("/#data/saves.json");
        const QByteArray saved = platform::readFile(file);
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/blocked")));
        clickAt(place["deletebox"]);
        place = placeWhere([](const Place& p) { return p.number("errors") > 0; }, "the error toast");
        EXPECT_EQ(place.number("rows"), before) << "the entry stays";
        EXPECT_EQ(place.number("ticked"), 1) << "still ticked";
        EXPECT_EQ(place.number("delete"), 1) << "\"Delete\" still enabled after the failed delete";
        grab(QStringLiteral("delete-failed"));

        // The folder takes writes again: "Delete" once more deletes the row.
        ASSERT_TRUE(QDir(file).removeRecursively());
        platform::writeFileAtomic(file, saved);
        clickAt(place["deletebox"]);
        place = placeWhere([&](const Place& p) { return p.number("rows") == before - 1 && p.number("ticked") == 0; },
                           "the retried delete");
        EXPECT_EQ(place.number("delete"), 0);
        grab(QStringLiteral("deleted"));

        ASSERT_TRUE(xvfb.closeWindow(window));
        EXPECT_TRUE(host.process.waitForFinished(20000));
        // The next size starts from the whole collection again.
        platform::writeFileAtomic(file, saved);
    }
}

// At one and a half scale, on a 1950×1350 screen (the program's 1300×900 floor in its own
// units), a header that does not fit still ends in "…" and shows its whole text as the
// tooltip.
TEST(ListingXvfb, HeadersAtOneAndAHalfScaleEndInAnEllipsis)
{
    const QString storage = largeCollection(40);
    Xvfb xvfb({1950, 1350});
    ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
    ProgramHost host(xvfb, storage,
                     [](QProcessEnvironment& environment) {
                         environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
                     });
    QRegularExpressionMatch landing = host.waitForLanding(false, 90000);
    ASSERT_TRUE(landing.hasMatch()) << host.output.toStdString();
    const quint32 window = xvfb.findWindow(QStringLiteral("Tesmora"));
    ASSERT_NE(window, 0u);
    const std::optional<QRect> frame =
        frameOnceItIs(xvfb, window, [](const QRect& f) { return f.width() >= 1950; });
    ASSERT_TRUE(frame && frame->width() >= 1950) << "the floor, scaled";
    // The host speaks in the program's units; the X server in pixels.
    auto moveTo = [&](const QString& at) {
        const QStringList xy = at.split(u',');
        ASSERT_EQ(xy.size(), 2) << at.toStdString();
        ASSERT_TRUE(xvfb.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                  QString::number(frame->x() + qRound(xy[0].toInt() * 1.5)),
                                  QString::number(frame->y() + qRound(xy[1].toInt() * 1.5))})
                        .has_value());
    };
    auto clickAt = [&](const QString& at) {
        moveTo(at);
        ASSERT_TRUE(xvfb.xdotool({QStringLiteral("click"), QStringLiteral("1")}).has_value());
    };
    auto placeWhere = [&](const std::function<bool(const Place&)>& test, const char* what) {
        Place place;
        QDeadlineTimer deadline(30000);
        do
            place.m = host.waitForSettled(PLACE_LINE, 30000);
        while (place.m.hasMatch() && !test(place) && !deadline.hasExpired());
        EXPECT_TRUE(place.m.hasMatch() && test(place)) << what << "\n" << host.output.right(3000).toStdString();
        return place;
    };

    clickAt(landing.captured(1) + u',' + landing.captured(2));
    landing = host.waitForLanding(true);
    ASSERT_TRUE(landing.hasMatch()) << host.output.toStdString();
    clickAt(landing.captured(3) + u',' + landing.captured(4));
    Place place = placeWhere([](const Place& p) { return p.number("rows") == 40 && p.has("since"); }, "the grid");
    ASSERT_TRUE(place.m.hasMatch());
    expectHeadersWholeOrCut(place, true);
    moveTo(place["since"]);
    place = placeWhere([](const Place& p) { return p["tooltip"] == QStringLiteral("Since (DD/MM/YYYY)"); },
                       "the header's tooltip");
    testing_support::waitUntil([] { return false; }, 400);
    const QImage shot = xvfb.grabScreen();
    ASSERT_EQ(shot.size(), QSize(1950, 1350));
    shot.save(testing_support::artefactDir() + QStringLiteral("/xvfb-grid-headers-scale-1.5.png"));

    ASSERT_TRUE(xvfb.closeWindow(window));
    EXPECT_TRUE(host.process.waitForFinished(20000));
}
