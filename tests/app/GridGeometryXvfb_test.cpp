// The grids, the Discogs results and the form with the data a real collector has, in a real
// X window at 1920×1080 and at the program's 1300×900 floor: the listing fixture plus a
// 5 000-character title, right-to-left titles, a release with twelve labels and a long note,
// and Discogs results of the same kind from the stand-in. The walk goes from the landing
// screen (with its Drive step) into the grid, sorts, filters, searches, opens the form and
// returns, scrolls to the end, shows small rows, the Discogs results and a toast; after each
// step it measures what is drawn:
// - every cell's content lies inside its cell, and the rows of a grid do not overlap;
// - no text is wider or taller than its room, unless the control cuts it short by design
//   (grid headers and one-line cells elide);
// - no control sticks out of the panel that lays it out, nor out of the window or under
//   the status bar;
// - toasts lie inside the window.
//
// As in ListingXvfb, this test program is started a second time as the program's host on
// Qt's xcb platform against a private Xvfb. The host walks itself through the program's own
// handlers, grabs the screen at every step (xvfb-geometry-<size>-<n>-<step>.png under the
// build folder) and reports "fault" lines, which the test collects.
#include "ApplicationMain.h"
#include "Tesmora.h"
#include "scripts/events/AddEditItemEvent.h"
#include "scripts/events/NotificationEvent.h"
#include "scripts/managers/ConsentManager.h"
#include "scripts/services/CheckKill.h"
#include "views/core/notification/NotificationItemView.h"
#include "ui/SearchTextInput.h"
#include "scripts/utils/NotificationManager.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "support/XvfbHost.h"
#include "views/addEdit/AddEditKestoItem.h"
#include "views/intro/AuthViewGoogle.h"
#include "views/intro/AuthViewLocal.h"
#include "views/listing/ListingDiscog.h"
#include "views/listing/ListingMain.h"
#include "views/listing/ListingStock.h"
#include "views/listing/UserAreaHeader.h"

#include "platform/FileIO.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/Radio.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/controls/TextDisplay.h"
#include "kit/controls/ToggleButton.h"
#include "kit/core/Stage.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/lists/CellText.h"
#include "kit/lists/GridView.h"
#include "kit/lists/ListView.h"
#include "kit/lists/SortOrderHeaderRenderer.h"
#include "kit/navigation/StackNavigator.h"
#include "kit/navigation/TabBar.h"

#include "CellGeometry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using testing_support::Xvfb;
using testing_support::say;
using namespace testing_support::geometry;

namespace {

// The test passes these two variables to the host it starts. The storage one also acts as the
// switch: while it is empty, the host test skips itself. The window one holds a size such as
// 1300x900.
constexpr char GEOMETRY_STORAGE[] = "TESMORA_GEOMETRY_XVFB_STORAGE";
constexpr char GEOMETRY_WINDOW[] = "TESMORA_GEOMETRY_XVFB_WINDOW";

// Shared by the stored entry with the 5000-character title and by the step that looks that entry
// up in the grid, so both must keep using this one string.
const QString HOSTILE_TITLE_START = QStringLiteral("Complete Marathon Sessions");

// Every fault of what the window shows now.
QStringList geometryFaults(kit::Stage& stage, double statusBarTop)
{
    // The faults come from three passes: the cells of each shown rows view, then each shown object
    // outside a grid cell, then the toasts. The window rectangle starts at 0,0 because all
    // rectangles here are in stage coordinates.
    QStringList faults;
    const QRectF window(0, 0, stage.stageWidth(), stage.stageHeight());
    std::vector<kit::DisplayObject*> all;
    descendants(&stage, all);

    // Cells inside their rows, rows apart.
    for (auto* view : stage.findChildren<kit::VirtualRowsView*>()) {
        // Hidden views are passed over: findChildren also returns views that are not on show, and
        // their geometry says nothing about what is drawn.
        if (shown(view))
            faults << cellFaults(*view);
    }

    // Texts in their room, controls in their panels and in the window.
    for (kit::DisplayObject* object : all) {
        if (!shown(object) || inGridCell(object))
            continue;
        // Only what is drawn counts: a row or a form field scrolled out of its view is not.
        const QRectF rect = shownRect(object, &stage);
        if (rect.isEmpty())
            continue;
        // The text check comes before the cast to Control, so it also reaches display objects that
        // are not controls. Everything after the cast is for controls only.
        if (const auto text = textFault(object))
            faults << QStringLiteral("%1 %2").arg(nameOf(object), *text);
        auto* control = qobject_cast<kit::Control*>(object);
        if (!control || rect.isEmpty())
            continue;
        // The rectangle is the part left after clipping by scrolled views, so a long form that
        // runs past its viewport is not reported here, while a control that really sticks out of
        // the window is.
        if (!inside(rect, window))
            faults << QStringLiteral("%1 at %2 outside the window").arg(nameOf(object), describeRect(rect));
        // What the screens lay out ends above the status bar.
        if (hasAncestor<kit::StackNavigator>(object) && !hasAncestor<kit::ScrollContainer>(object) &&
            rect.bottom() > statusBarTop + SLACK)
            faults << QStringLiteral("%1 at %2 under the status bar").arg(nameOf(object), describeRect(rect));
        // The panel check applies only where the direct parent has a layout and the control takes
        // part in it. Objects placed by hand, and anything inside a scroll container, may lie
        // beyond their parent.
        auto* panel = dynamic_cast<kit::LayoutGroup*>(object->parent());
        if (panel && panel->layout() && control->includeInLayout() && !hasAncestor<kit::ScrollContainer>(object) &&
            !inside(rect, globalRect(panel)))
            faults << QStringLiteral("%1 at %2 outside its panel %3 at %4")
                          .arg(nameOf(object), describeRect(rect), nameOf(panel), describeRect(globalRect(panel)));
    }

    // Toasts are compared by their full rectangle instead of the clipped one, so a toast that is
    // partly cut off still counts as a fault.
    for (auto* toast : stage.findChildren<tesmora::NotificationItemView*>()) {
        if (shown(toast) && !inside(globalRect(toast), window))
            faults << QStringLiteral("toast at %1 outside the window").arg(describeRect(globalRect(toast)));
    }
    return faults;
}

// The walk, one step after another; each waits for its screen, is measured and grabbed,
// then acts to lead to the next.
struct Step {
    QString name;
    // Polled on every tick until it holds, so it must only look at the state and cope with screens
    // that do not exist yet.
    std::function<bool()> ready;
    // Runs once, after the grab. It may rely on what ready has just confirmed, which is why many
    // of these functions use the views without checking them again.
    std::function<void()> act;
};

// State of one run through the steps. The step functions keep a reference to this object, so it
// must stay at the same address and outlive them.
struct Walk {
    tesmora::Tesmora* root = nullptr;
    QString size;
    int index = 0;
    // Counts ready ticks in a row; a single tick that is not ready sets it back to zero.
    int settled = 0;
    int faults = 0;
    std::vector<Step> steps;

    tesmora::ListingMain* listing() const
    {
        // Null until the root is found, and also while the navigator shows another screen such as
        // the form. The steps use this to tell that the listing is back.
        return root ? dynamic_cast<tesmora::ListingMain*>(root->navigator->activeItemView()) : nullptr;
    }
    tesmora::ListingStock* stock() const { return listing() ? listing()->listingLocal() : nullptr; }
    // Gives -1 when there is no listing or no data yet, which keeps that state apart from an empty
    // grid with 0 rows.
    int rows() const
    {
        auto* s = stock();
        return s && s->dgListing()->dataProvider() ? s->dgListing()->dataProvider()->length() : -1;
    }

    // Measures first and grabs second, so a faulty step still leaves a picture. The index is
    // raised only after this call, so the first step gets number 01 in its file name.
    void measureAndGrab(const QString& name)
    {
        kit::Stage& stage = *root->stage();
        // Pending layout is carried out now; otherwise the rectangles could still be those from
        // before the last change.
        stage.validateNow();
        // Without a status bar the limit is the bottom of the stage, which makes the status bar
        // check no stricter than the window.
        const double statusTop = root->statusBar ? globalRect(root->statusBar).top() : stage.stageHeight();
        for (const QString& fault : geometryFaults(stage, statusTop)) {
            say(QStringLiteral("fault %1 %2: %3").arg(size, name, fault));
            ++faults;
        }
        // repaint draws at once instead of queuing an update, so the grab below does not catch an
        // older picture.
        QWidget* window = root->window();
        window->repaint();
        // Window id 0 grabs the whole screen, which is then cut to the window. At 1300×900 this
        // leaves out the rest of the 1920×1080 screen.
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(window->geometry());
        const QString file = testing_support::artefactDir() +
                             QStringLiteral("/xvfb-geometry-%1-%2-%3.png").arg(size).arg(index + 1, 2, 10, QLatin1Char('0')).arg(name);
        shot.save(file);
        say(QStringLiteral("shot %1").arg(file));
    }

    // Called every tick: a step is measured once its screen has been ready for three ticks
    // in a row (thumbnails and late layouts have landed).
    void tick()
    {
        if (index >= static_cast<int>(steps.size()))
            return;
        Step& step = steps[static_cast<size_t>(index)];
        if (!step.ready()) {
            settled = 0;
            return;
        }
        if (++settled < 3)
            return;
        // Reset before acting, so the next step has to collect its own three ready ticks. At 200
        // ms a tick, 18 steps need at least 18 × 3 × 0.2 = 10.8 seconds.
        settled = 0;
        measureAndGrab(step.name);
        say(QStringLiteral("step %1 %2").arg(size, step.name));
        step.act();
        ++index;
        // This line ends the waiting loop of the test that started the host, so its wording must
        // match the text searched for there. It comes after the last step's act.
        if (index == static_cast<int>(steps.size()))
            say(QStringLiteral("walked %1 faults=%2").arg(size).arg(faults));
    }
};

// Returns the first view of the type that is on show, or null. Checking for visibility matters
// because a view of the same type may still exist in the tree without being drawn.
template <typename T>
T* shownView(tesmora::Tesmora* root)
{
    for (auto* view : root->findChildren<T*>()) {
        if (shown(view))
            return view;
    }
    return nullptr;
}

// Finds the button by its visible text, so a change to that label must be made here as well.
// Returns null when no button carries it.
kit::Button* proceedOf(tesmora::AuthViewLocal* view)
{
    for (auto* button : view->findChildren<kit::Button*>()) {
        if (button->text() == QStringLiteral("Proceed?"))
            return button;
    }
    return nullptr;
}

// The target must not be null. The event lives on the stack and is gone when this returns, so
// handlers may use it only during the dispatch.
void trigger(kit::DisplayObject* target, const QString& type = kit::Button::TRIGGER)
{
    kit::Event event(type);
    target->dispatchEvent(event);
}

// Scope and text are set before the Enter key (13) is sent, because the key press is what submits
// them.
void searchFor(tesmora::UserAreaHeader* header, const QString& text, int scope)
{
    header->ddlSearchType()->set_selectedIndex(scope);
    header->txtSearch()->set_text(text);
    kit::KeyboardEvent enter(kit::KeyboardEvent::KEY_DOWN, 13);
    header->txtSearch()->dispatchEvent(enter);
}

// Selects by label, so the steps do not depend on the order of the list. An unknown label leaves
// the selection as it was, and if a label occurs twice the later one wins.
void choose(kit::PopUpListView* list, const QString& label)
{
    for (int i = 0; list->dataProvider() && i < list->dataProvider()->length(); ++i) {
        if (list->textOf(list->dataProvider()->itemAt(i)) == label)
            list->set_selectedIndex(i);
    }
}

std::vector<Step> stepsOf(Walk& w)
{
    using tesmora::AuthViewGoogle;
    using tesmora::AuthViewLocal;
    // This lambda is copied into the steps that use it, but it still holds the walk by reference,
    // so it looks up the current root each time it is called.
    auto local = [&w] { return shownView<AuthViewLocal>(w.root); };
    // Searches the rows the grid holds at that moment, so it must be called while the filter and
    // search let the long title through. The pointer form of any_cast yields null for another type
    // instead of throwing, and the result is null when no row matches.
    auto hostile = [&w]() -> std::shared_ptr<tesmora::TesmoraItem> {
        auto* s = w.stock();
        for (int i = 0; s && i < w.rows(); ++i) {
            const std::any row = s->dgListing()->dataProvider()->itemAt(i);
            if (const auto* e = std::any_cast<tesmora::ListingStock::Item>(&row); e && (*e)->title().startsWith(HOSTILE_TITLE_START))
                return *e;
        }
        return nullptr;
    };
    // Rows of the full grid: the fixture's entries plus the four that hostileStorage adds, so it
    // changes with either. It must stay a const set from a constant, since the lambdas below use
    // it without capturing it. Steps whose ready simply returns true follow an act with no
    // separate state to wait for and rely on the three-tick delay alone.
    const int total = 44;
    return {
        {QStringLiteral("landing"), [=] { return local() != nullptr; },
         [=] { trigger(proceedOf(local())); }},
        {QStringLiteral("drive-step"), [&w] { return shownView<AuthViewGoogle>(w.root) && shownView<AuthViewGoogle>(w.root)->btnBack; },
         [&w] { trigger(shownView<AuthViewGoogle>(w.root)->btnBack); }},
        {QStringLiteral("storage-choice"), [=] { return local() != nullptr; },
         [=] {
             // The first pass through this screen went on with the preset choice and reached the
             // Drive step; picking the second option here leads to the grid instead.
             local()->rbSelect2->set_selected(true);
             trigger(proceedOf(local()));
         }},
        {QStringLiteral("grid"), [&w] { return w.rows() == total; },
         [&w] { choose(w.stock()->ddlSort(), QStringLiteral("Year of release")); }},
        {QStringLiteral("sorted-by-year"), [&w] { return w.rows() == total; },
         [&w] { w.stock()->ddlSort()->openListView(); }},
        {QStringLiteral("sort-list-open"), [&w] { return w.stock()->ddlSort()->isOpen(); },
         [&w] {
             // The open list has been measured by now and is closed before the next choice, so
             // that it does not cover the grid in later pictures.
             w.stock()->ddlSort()->closeListView();
             choose(w.stock()->ddlSort(), QStringLiteral("Title"));
         }},
        {QStringLiteral("sorted-by-title"), [] { return true; },
         [&w] { choose(w.stock()->ddlFilter(), QStringLiteral("Vinyl")); }},
        {QStringLiteral("filtered-vinyl"), [&w] { return w.rows() < total; },
         [&w] { searchFor(w.listing()->header(), QStringLiteral("a"), 0); }},
        {QStringLiteral("searched-a"), [&w] { return w.stock()->currentSearch() == QStringLiteral("a"); },
         [&w] { choose(w.stock()->ddlFilter(), QStringLiteral("All")); }},
        {QStringLiteral("searched-a-all"), [] { return true; },
         [&w, hostile] {
             // The entry with the longest title is opened, which puts the form's fields under the
             // most strain. The search for "a" with the filter back on All still includes it.
             tesmora::AddEditItemEvent edit(tesmora::AddEditItemEvent::EDIT, hostile());
             w.stock()->onItemEditRequest(edit);
         }},
        {QStringLiteral("form"), [&w] { return shownView<tesmora::AddEditKestoItem>(w.root) != nullptr; },
         [&w] { trigger(shownView<tesmora::AddEditKestoItem>(w.root)->btnReturn()); }},
        {QStringLiteral("returned"), [&w] { return w.listing() != nullptr; },
         [&w] {
             auto* grid = w.stock()->dgListing();
             // 1e9 lies far beyond the height of the content; the step relies on the grid stopping
             // at its end.
             grid->set_scrollY(1e9);
         }},
        {QStringLiteral("scrolled-to-end"), [] { return true; },
         [&w] {
             // The search is removed first, because the next step waits for all 44 rows to be
             // back. The event made here lives until the end of the statement, long enough for a
             // direct handler call.
             w.stock()->onRemoveSearch(*std::make_unique<kit::Event>(kit::Event::CHANGE));
             // Setting the button only updates what it shows for this step; the handler is called
             // explicitly on the next line to request the small rows.
             w.stock()->btnShorten()->set_selected(true);
             w.stock()->onShrinkStyleRequest(*std::make_unique<kit::Event>(kit::Event::CHANGE));
         }},
        {QStringLiteral("small-rows"), [&w] { return !w.stock()->isLargeStyle() && w.rows() == total; },
         [&w] { w.stock()->dgListing()->set_scrollY(1e9); }},
        {QStringLiteral("small-rows-end"), [] { return true; },
         [&w] {
             // The large style is restored and the search entered before the tab changes, so the
             // Discogs tab opens with a query already given. Scope 1 is used here, where the
             // earlier search used 0.
             w.stock()->onExpandStyleRequest(*std::make_unique<kit::Event>(kit::Event::CHANGE));
             searchFor(w.listing()->header(), QStringLiteral("hostile"), 1);
             w.listing()->rootTabBar()->set_selectedIndex(1);
         }},
        {QStringLiteral("discogs-results"),
         [&w] {
             auto* results = w.listing()->listingDiscog()->dgListing();
             // Waits for the complete answer of five results, so a list that is still empty or
             // loading is never measured.
             return shown(results) && results->dataProvider() && results->dataProvider()->length() == 5;
         },
         [&w] { w.listing()->listingDiscog()->dgListing()->set_scrollY(1e9); }},
        {QStringLiteral("discogs-results-end"), [] { return true; },
         [&w] {
             // Back to the stock tab first, so the toast is measured over the grid and not over
             // the Discogs results.
             w.listing()->rootTabBar()->set_selectedIndex(0);
             tesmora::NotificationManager::getInstance()->showNotification(tesmora::NotificationEvent(
                 tesmora::NotificationEvent::NOTIFICATION, tesmora::NotificationType::COMPLETED,
                 QStringLiteral("Updated successfully.")));
         }},
        {QStringLiteral("toast"), [&w] { return !w.root->findChildren<tesmora::NotificationItemView*>().isEmpty(); },
         [] {}},
    };
}

// The host's side: only when the test below starts this program for it.
TEST(GridGeometryXvfbHost, WalksTheScreensAndMeasuresThem)
{
    const QString storage = qEnvironmentVariable(GEOMETRY_STORAGE);
    // A normal run of all tests ends here; only a process given the storage folder goes on to open
    // a window.
    if (storage.isEmpty())
        GTEST_SKIP() << "the window side of GridGeometryXvfb.EveryScreenDrawsInsideItsCellsAndPanels, which starts it";
    qputenv("TESMORA_STORAGE_DIR", storage.toUtf8());
    // Consent is stored before the program starts, so the walk can begin on the landing screen.
    tesmora::ConsentManager(storage).recordConsent();
    // The connectivity check gets a fixed answer, so the walk does not depend on the network of
    // the machine. It is cleared again after the program ends.
    tesmora::CheckKill::setConnectivityCheck([] { return false; });
    const QStringList size = qEnvironmentVariable(GEOMETRY_WINDOW).split(u'x');
    ASSERT_EQ(size.size(), 2);

    Walk walk;
    walk.size = size.join(u'x');
    // The steps refer back to this very walk, so it must not be copied or moved from here on.
    walk.steps = stepsOf(walk);
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (!walk.root) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                const auto roots = widget->findChildren<tesmora::Tesmora*>();
                // A root without its navigator is still being built. It is left for a later tick,
                // since the steps read the navigator without checking it.
                if (roots.isEmpty() || !roots.front()->navigator)
                    continue;
                // No window manager runs: the window takes the size it is given.
                widget->window()->setGeometry(0, 0, size[0].toInt(), size[1].toInt());
                walk.root = roots.front();
            }
            return;
        }
        // X applies the new size some time after the request, so no step counts as ready until the
        // window reports exactly the wanted size.
        if (walk.root->window()->size() != QSize(size[0].toInt(), size[1].toInt()))
            return;
        walk.tick();
    });
    // The timer has to be started before create, which runs the program and returns only when it
    // ends; the whole walk takes place inside that call.
    ticks.start(200);
    const int result = tesmora::ApplicationMain::create(
        {{QStringLiteral("rootPath"), QStringLiteral(TESMORA_SOURCE_DIR "/assets/")}}, {});
    tesmora::CheckKill::setConnectivityCheck(nullptr);
    EXPECT_EQ(result, 0);
}

// Copies a fixture entry and replaces only what makes this one distinct, so the other fields keep
// the shape the program expects. Without image addresses the entry needs no thumbnail file.
QJsonObject hostileEntry(const QJsonObject& model, int id, const QString& title, const QString& artist)
{
    QJsonObject e = model;
    e[QStringLiteral("_id")] = QString::number(id);
    e[QStringLiteral("_title")] = title;
    e[QStringLiteral("_artist")] = artist;
    e[QStringLiteral("_coverImage")] = QJsonValue::Null;
    e[QStringLiteral("_thumbImage")] = QJsonValue::Null;
    e[QStringLiteral("_isDiscogsImport")] = false;
    return e;
}

// The listing fixture plus the entries a real collector has.
QString hostileStorage()
{
    // Everything is copied into a fresh folder, so what the program writes during the walk does
    // not touch the fixture.
    const QString storage = testing_support::makeTempDir(QStringLiteral("geometry-xvfb"));
    const QString from = testing_support::testData(QStringLiteral("listing-storage"));
    QDir().mkpath(storage + QStringLiteral("/#data"));
    QDir().mkpath(storage + QStringLiteral("/#assets/thumb"));
    for (const QString& name : QDir(from + QStringLiteral("/#assets/thumb")).entryList(QDir::Files))
        QFile::copy(from + QStringLiteral("/#assets/thumb/") + name, storage + QStringLiteral("/#assets/thumb/") + name);
    QString saves = QString::fromUtf8(platform::readFile(from + QStringLiteral("/#data/saves.json")));
    // The placeholders are filled in while the file is still text, before parsing, so they are
    // replaced wherever they occur in an entry.
    saves.replace(QStringLiteral("{base}"), QStringLiteral("https://127.0.0.1:9"));
    saves.replace(QStringLiteral("{storage}"), storage);
    QJsonArray entries = QJsonDocument::fromJson(saves.toUtf8()).array();
    // The last fixture entry serves as the pattern for the new ones. With an empty fixture they
    // would carry only the fields set below.
    const QJsonObject model = entries.last().toObject();

    QString title = HOSTILE_TITLE_START;
    const QStringList words = {QStringLiteral("Remastered"), QStringLiteral("Deluxe"), QStringLiteral("Anthology"),
                               QStringLiteral("with"), QStringLiteral("Bonus"), QStringLiteral("Rehearsal"),
                               QStringLiteral("Takes"), QStringLiteral("and"), QStringLiteral("Alternate"),
                               QStringLiteral("Mixes")};
    for (int i = 0; title.size() < 5000; ++i)
        title += u' ' + words[i % words.size()];
    // The loop stops at the first length of 5000 or more, so the title is cut to exactly 5000,
    // possibly in the middle of a word.
    title.truncate(5000);
    QJsonObject longTitle = hostileEntry(model, 5001, title, QStringLiteral("Marathon Ensemble"));
    longTitle[QStringLiteral("_longDetails")] = QStringLiteral("Endless Tape Co., 2019, UK, 12 Vinyl, LP, Box Set, Stereo");

    QJsonObject rtl = hostileEntry(model, 5002, QStringLiteral("أغاني الصباح والمساء من الأرشيف الكامل"),
                                   QStringLiteral("فيروز"));
    rtl[QStringLiteral("_publisherLabel")] = QStringLiteral("صوت الشرق");
    rtl[QStringLiteral("_longDetails")] = QStringLiteral("صوت الشرق, 1972, Lebanon, 1 Vinyl, Stereo");

    QStringList labels;
    for (const char* name : {"Harbour Records", "Fenn Music Ltd.", "Northern Reel Recordings", "Sable Coast Sound",
                             "Motorik Club Discs", "Greenhouse Choir Editions", "Kestrel Fane Music",
                             "Velvet Static Tapes", "Juniper & Co Phonograph", "Station Nine Audio", "Fen & Furrow Folk",
                             "The Saltings Label Group"})
        labels << QString::fromUtf8(name);
    QJsonObject twelve = hostileEntry(model, 5003, QStringLiteral("Twelve Labels Compilation"),
                                      QStringLiteral("Various Artists"));
    // The twelve names go into both the label field and the details line, so each view that shows
    // either of them has to cope with the long list.
    twelve[QStringLiteral("_publisherLabel")] = labels.join(QStringLiteral(", "));
    twelve[QStringLiteral("_catalogueNumber")] = QStringLiteral("VA 12 / VA 12A / VA 12B / VA 12C / VA 12D");
    twelve[QStringLiteral("_longDetails")] = labels.join(QStringLiteral(", ")) + QStringLiteral(", 1999, Europe, 2 Vinyl, Stereo");

    QString note;
    // The sentence has 92 characters: 16 copies make 1472, still under 1500, so a 17th is added
    // and the note ends up at 1564.
    while (note.size() < 1500)
        note += QStringLiteral("Bought at the Saturday fair from the man with the green van; sleeve has a small seam split. ");
    QJsonObject noted = hostileEntry(model, 5004, QStringLiteral("Long Note Pressing"), QStringLiteral("Orla Finch"));
    noted[QStringLiteral("_personalNotes")] = note;
    // The trimmed field gets the full note too, so a view that reads it has no shorter text to
    // fall back on.
    noted[QStringLiteral("_personalNotesTrimmed")] = note;

    // Each entry is put in front of the previous one, so the file starts with the long note, then
    // the twelve labels, the right-to-left title and the 5000-character title, followed by the
    // fixture.
    for (const QJsonObject& e : {longTitle, rtl, twelve, noted})
        entries.prepend(e);
    platform::writeTextAtomic(storage + QStringLiteral("/#data/saves.json"),
                              QString::fromUtf8(QJsonDocument(entries).toJson()));
    return storage;
}

TEST(GridGeometryXvfb, EveryScreenDrawsInsideItsCellsAndPanels)
{
    testing_support::FakeServer server(QStringList{QStringLiteral("https")},
                                       QStringList{QStringLiteral("discogs")});
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    server.trustTestCa();
    const QString storage = hostileStorage();

    for (const QString& size : {QStringLiteral("1920x1080"), QStringLiteral("1300x900")}) {
        SCOPED_TRACE(size.toStdString());
        // The screen is 1920×1080 for both sizes; only the window inside it changes. Each size
        // gets its own X server, so no window is left over from the run before.
        Xvfb xvfb({1920, 1080});
        ASSERT_TRUE(xvfb.running()) << xvfb.error().toStdString();
        QProcess host;
        QProcessEnvironment environment = xvfb.environment();
        environment.insert(QString::fromLatin1(GEOMETRY_STORAGE), storage);
        environment.insert(QString::fromLatin1(GEOMETRY_WINDOW), size);
        // Turns off the leak report at exit for the host; builds without AddressSanitizer ignore
        // it.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.insert(QStringLiteral("TESMORA_UPDATE_FEED_URL"), QStringLiteral("https://127.0.0.1:9/updater.xml"));
        environment.insert(QStringLiteral("TESMORA_REMOTE_SWITCH_URL"), QStringLiteral("https://127.0.0.1:9/checkk.json"));
        environment.insert(QStringLiteral("TESMORA_DISCOGS_SEARCH_URL"),
                           server.url(QStringLiteral("/database/search"), QStringLiteral("https")));
        environment.insert(QStringLiteral("TESMORA_DISCOGS_TOKEN"),
                           QStringLiteral("TestTokenOfTheDiscogsStandInAbcdefghijKL"));
        host.setProcessEnvironment(environment);
        // The filter limits the new process to the host test, so it does not start this test
        // again.
        host.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=GridGeometryXvfbHost.WalksTheScreensAndMeasuresThem")});

        QString output;
        const QString done = QStringLiteral("walked %1 faults=").arg(size);
        QDeadlineTimer deadline(120000);
        // Ends on the final line, after two minutes, or as soon as the host has stopped, so a
        // crash does not use up the whole deadline.
        while (!output.contains(done) && !deadline.hasExpired() && host.state() != QProcess::NotRunning) {
            host.waitForReadyRead(200);
            // Read after each wait whatever its result, because waitForReadyRead reports on
            // standard output by default while the host's lines arrive on standard error.
            output += QString::fromLocal8Bit(host.readAllStandardError());
        }
        output += QString::fromLocal8Bit(host.readAllStandardError());
        const quint32 window = xvfb.findWindow(QStringLiteral("Tesmora"));
        // Closing the window lets the program end in the normal way, so the host can still check
        // its exit code. It is killed only if it has not finished after 20 seconds.
        if (window)
            xvfb.closeWindow(window);
        if (!host.waitForFinished(20000))
            host.kill();
        output += QString::fromLocal8Bit(host.readAllStandardError());

        // Checked before the faults, because a walk that stopped halfway could have an empty fault
        // list without having measured every screen.
        ASSERT_TRUE(output.contains(done)) << "the walk ended early:\n" << output.toStdString();
        QStringList faults;
        for (const QString& line : output.split(u'\n')) {
            if (line.startsWith(QStringLiteral("fault ")))
                faults << line;
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        // Counting with the leading newline avoids matches within a line but misses a shot on the
        // very first line, which is added separately. The 18 is the number of steps in stepsOf and
        // must change with it.
        EXPECT_EQ(output.count(QStringLiteral("\nshot ")) + (output.startsWith(QStringLiteral("shot ")) ? 1 : 0), 18)
            << "a screenshot of every step";
    }
}

} // namespace
