// The Discogs results grid: rows and count from the search's announcements, the delayed
// replacement of shown rows, the selection, "Add to Collection" with refused and failed
// writes, the attribution link and the columns.
#include "views/listing/ListingDiscog.h"
#include "platform/Storage.h"

#include "../../scripts/services/DiscogsStandIn.h"
#include "app/views/core/PopupFixture.h"
#include "kit/assets/Assets.h"
#include "kit/controls/Alert.h"
#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/controls/Label.h"
#include "kit/core/System.h"
#include "kit/events/MouseEvent.h"
#include "kit/lists/GridView.h"
#include "kit/testing/Screenshot.h"
#include "platform/FileIO.h"
#include "scripts/data/Constants.h"
#include "scripts/data/DataManager.h"
#include "scripts/data/DiscogsParser.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/events/NotificationEvent.h"
#include "scripts/services/DataAgent.h"
#include "scripts/services/DiscogsSearchManager.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"
#include "scripts/utils/NotificationManager.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "scripts/vos/TesmoraItem.h"
#include "support/ServiceViews.h"
#include "ui/BorderedThumbnail.h"
#include "ui/IconButtonAndLabel.h"
#include "views/components/SectionSubHeader.h"
#include "views/core/notification/NotificationItemView.h"
#include "views/renderers/CheckboxItemRenderer.h"
#include "views/renderers/TitleDescDiscogsColumnRenderer.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

using namespace tesmora;
using testing_support::waitUntil;

namespace {

// Runs the Discogs results grid against a search manager and a collection store of its own, with a
// local server standing in for Discogs. Results arrive in two ways: answer() hands a stored
// response straight to the search's success handler, while the searchFor helpers send a query to
// the server and wait for its end. Both go on to the grid, which fills at once when it was empty
// and after a delay when it had rows to replace, so tests wait in the second case. Ticked rows
// then go through "Add to Collection" into the store, and the outcome is read from the collection,
// the alerts and the toasts.
class ResultsGridOpenedUrls : public QObject {
    Q_OBJECT
public:
    // While this object lives, https links opened through QDesktopServices are recorded here
    // instead of starting a browser.
    ResultsGridOpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~ResultsGridOpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    Q_INVOKABLE void open(const QUrl& url) { opened.append(url.toString()); }
    QStringList opened;
};

struct ListingDiscogTest : test::PopupFixture {
    static void SetUpTestSuite()
    {
        kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/"));
        DiscogsSearchManager::getInstance();
        // One server serves all tests of the suite. release() gives up the smart pointer's
        // ownership, so TearDownTestSuite has to delete it.
        server = discogs_testing::startStandIn().release();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // The order matters: the collection is loaded before the view is built on it, and the view is
    // on the stage and laid out before a test feeds it results.
    ListingDiscogTest()
    {
        // Thumbnails are loaded with a pause between them; at the 1000 ms that the destructor puts
        // back, tests that wait for a picture would take far longer.
        DiscogsThumbnailLoader::THROTTLE_DELAY_MS = 10;
        QDir().mkpath(Constants::getSearchThumbCachePath());
        store = std::make_unique<DataManager>(storage);
        store->loadCollection();
        // Loading goes on after loadCollection() returns. A test that added entries before its end
        // could not rely on the collection's contents.
        EXPECT_TRUE(waitUntil([&] { return !store->isLoading(); }));
        search = std::make_unique<DiscogsSearchManager>();
        // The view gets plain pointers and owns neither object, so both have to outlive it.
        view = new ListingDiscog(search.get(), store.get());
        view->setSize(1280, 860);
        top->addChild(view);
        stage->validateNow();
        // The dispatcher is shared by the whole program and outlives the fixture, and the listener
        // captures this. The id is kept so that the destructor can take the listener off again.
        savedListener = GlobalEventDispatcher::getInstance()->addEventListener(
            DataManagerEvent::ITEM_SAVED, [this](kit::Event&) { ++saves; });
        notifications = new kit::LayoutGroup;
        top->addChild(notifications);
        NotificationManager::getInstance()->set_rootContainer(notifications);
        testing_support::giveToastsTheirView();
    }
    ~ListingDiscogTest() override
    {
        GlobalEventDispatcher::getInstance()->removeEventListener(savedListener);
        // A test may end with an alert still open, as the one about refusals does; it is answered
        // here so that it does not stay over the next test.
        for (kit::Alert* alert : stage->findChildren<kit::Alert*>())
            alert->choose(QStringLiteral("OK"));
        top->removeChild(view);
        // The view goes here, in the destructor's body, because search and store are destroyed
        // after the body has run.
        delete view;
        DiscogsThumbnailLoader::clearQueue();
        // Clearing the queue leaves a load that is already running. It gets up to five seconds to
        // end, so that it does not reach into the next test.
        waitUntil([] { return !DiscogsThumbnailLoader::isProcessing(); }, 5000);
        DiscogsThumbnailLoader::THROTTLE_DELAY_MS = 1000;
    }
    // The stand-in's answer file, announced as the search would announce it.
    void answer(const QString& file)
    {
        QString text = QString::fromUtf8(platform::readFile(testing_support::testData("discogs/" + file)));
        // The answer files write {base} where an address begins; putting the server's address
        // there keeps thumbnail requests on this machine.
        text.replace(QStringLiteral("{base}"), server->url(QString(), "https"));
        search->onSearchSuccess(text, {});
        stage->validateNow();
    }
    // A grid that has no data provider yet counts as having no rows.
    int rows() const
    {
        const auto& provider = view->dgListing()->dataProvider();
        return provider ? provider->length() : 0;
    }
    // The row must exist, and the cast throws if the provider holds another type. The reference is
    // to the grid's own object, so it should not be kept past the next answer.
    DiscogsResultsItem& result(int row) const
    {
        return *std::any_cast<ListingDiscog::Result>(view->dgListing()->dataProvider()->itemAt(row));
    }
    // Ticks or unticks a row's box as a click does.
    void tick(int row)
    {
        // The row is scrolled into view and laid out first, so that there is a cell to find for
        // it.
        view->dgListing()->scrollToIndex(row);
        stage->validateNow();
        auto* cell = dynamic_cast<CheckboxItemRenderer*>(view->dgListing()->cellAt(row, 5));
        // A failed ASSERT leaves this helper but not the test that called it; the row number in
        // the message tells which tick went wrong.
        ASSERT_NE(cell, nullptr) << "row " << row;
        // The state is flipped before the trigger is sent, so a listener finds the new state.
        // Calling tick() twice on a row brings it back to where it began.
        cell->checkBox()->set_selected(!cell->checkBox()->selected());
        kit::Event trigger(kit::Button::TRIGGER);
        cell->checkBox()->dispatchEvent(trigger);
    }
    void pressAdd()
    {
        kit::Event click(kit::MouseEvent::CLICK, true);
        view->btnAddNew()->dispatchEvent(click);
        stage->validateNow();
    }
    QList<kit::Alert*> alerts() const { return stage->findChildren<kit::Alert*>(); }
    QString countText() const { return view->lblResultsCount()->text(); }

    // Members are destroyed from the last to the first, so the search goes before the store.
    std::unique_ptr<DataManager> store;
    std::unique_ptr<DiscogsSearchManager> search;
    ListingDiscog* view = nullptr;
    kit::LayoutGroup* notifications = nullptr;
    kit::ListenerId savedListener;
    // Counts ITEM_SAVED since the test began, including saves made while a test prepares its
    // collection; such a test sets it back to 0.
    int saves = 0;
    static inline testing_support::FakeServer* server = nullptr;
};

TEST_F(ListingDiscogTest, TheFirstResultsShowAtOnceWithTheirCount)
{
    ASSERT_TRUE(server->isRunning());
    EXPECT_FALSE(view->btnAddNew()->isEnabled());
    EXPECT_EQ(countText(), QString());
    answer("results-25.json");
    EXPECT_EQ(rows(), 25);
    EXPECT_EQ(countText(), QStringLiteral("Showing: 25 of Maximum 25 records"));
    EXPECT_FALSE(view->btnAddNew()->isEnabled()) << "off until a tick";
    auto* title = dynamic_cast<TitleDescDiscogsColumnRenderer*>(view->dgListing()->cellAt(0, 0));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->lblArtist()->text(), QStringLiteral("The Quiet Harbours"));
    const double screen = kit::System::mainScreenBounds().width;
    const auto& columns = *view->dgListing()->columns();
    const QStringList headers{"Title, description", "Country", "Label", "Year", "Cat#", ""};
    for (int i = 0; i < columns.length(); ++i)
        EXPECT_EQ(columns.get(i)->headerText(), headers[i]);
    // The title column has no width of its own and the others have fixed ones, taken from the
    // screen and not from the grid. On a screen 1920 wide they add up to 38 percent, 729.6, plus
    // 50, which leaves about 500 of this view's 1280.
    EXPECT_FALSE(columns.get(0)->width().has_value());
    EXPECT_DOUBLE_EQ(*columns.get(1)->width(), screen * 0.08);
    EXPECT_DOUBLE_EQ(*columns.get(2)->width(), screen * 0.14);
    EXPECT_DOUBLE_EQ(*columns.get(3)->width(), screen * 0.06);
    EXPECT_DOUBLE_EQ(*columns.get(4)->width(), screen * 0.10);
    EXPECT_DOUBLE_EQ(*columns.get(5)->width(), 50);
    EXPECT_EQ(columns.get(1)->textOf(std::any(view->dgListing()->dataProvider()->itemAt(1))),
              QStringLiteral("Germany"));
    // The picture arrives later than the text, so the screenshot waits until it is loaded.
    EXPECT_TRUE(waitUntil([&] { return title->alThumb()->loadState() == BorderedThumbnail::STATE_LOADED; }, 10000));
    kit::test::saveScreenshot(*view, QStringLiteral("listing-discogs-results"));
}

TEST_F(ListingDiscogTest, ASecondSearchEmptiesAtOnceAndFillsHalfASecondLater)
{
    answer("results-25.json");
    tick(0);
    ASSERT_TRUE(view->btnAddNew()->isEnabled());
    answer("results-2.json");
    EXPECT_EQ(rows(), 0) << "the grid empties at once";
    EXPECT_TRUE(view->currentSelection().empty());
    EXPECT_FALSE(view->btnAddNew()->isEnabled());
    EXPECT_EQ(countText(), QStringLiteral("Showing: 25 of Maximum 25 records")) << "the old count stays";
    // A condition that is never true makes this a plain pause. At 300 ms it ends before the half
    // second is over, so the grid must still be empty.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(rows(), 0);
    ASSERT_TRUE(waitUntil([&] { return rows() == 2; }, 2000));
    EXPECT_EQ(countText(), QStringLiteral("Showing: 2 of Maximum 25 records"));

    answer("results-empty.json");
    // The old count of 2 stays until the delayed fill, so its going shows that the fill has run.
    // The row count could not show that, being 0 from the moment the answer came.
    ASSERT_TRUE(waitUntil([&] { return countText().isEmpty(); }, 2000)) << "zero results empty the count";
    EXPECT_EQ(rows(), 0);
}

// A search that fails leaves no rows of the query before: the grid, the count and the
// selection empty at once, and the sentence of the failure shows above the grid until
// results arrive again. Against the stand-in, each kind of failure.
TEST_F(ListingDiscogTest, AFailedSearchShowsWhyAndNoRowsOfTheQueryBefore)
{
    // Sends the query and waits until its agent is disposed, which marks the end of the request
    // whether it worked or failed. Without a token there is no request to wait for, hence the
    // check for an agent.
    const auto searchFor = [&](const QString& q) {
        search->search(q);
        if (search->agent())
            ASSERT_TRUE(waitUntil([&] { return search->agent()->isDisposed(); }, 10000)) << q.toStdString();
        stage->validateNow();
    };
    EXPECT_FALSE(view->lblSearchFailure()->visible());
    EXPECT_FALSE(view->lblSearchFailure()->includeInLayout());
    struct Case {
        const char* q;
        DiscogsSearchManager::Problem problem;
    } cases[] = {
        {"status-401", DiscogsSearchManager::Problem::TokenRefused},
        {"status-429", DiscogsSearchManager::Problem::RateLimited},
        {"status-500", DiscogsSearchManager::Problem::ServerError},
        {"not-json", DiscogsSearchManager::Problem::Unreadable},
    };
    for (const Case& c : cases) {
        // Each round starts from 25 rows and one tick, so that the failure has rows, a count and a
        // selection to clear.
        searchFor(QStringLiteral("twentyfive"));
        // The end of the request is not yet the end of the fill, so the rows are waited for
        // separately.
        ASSERT_TRUE(waitUntil([&] { return rows() == 25; }, 3000)) << c.q;
        EXPECT_FALSE(view->lblSearchFailure()->visible()) << c.q;
        tick(0);
        searchFor(c.q);
        EXPECT_EQ(rows(), 0) << c.q;
        EXPECT_EQ(countText(), QString()) << c.q << ": no stale count";
        EXPECT_TRUE(view->currentSelection().empty()) << c.q;
        EXPECT_FALSE(view->btnAddNew()->isEnabled()) << c.q;
        EXPECT_TRUE(view->lblSearchFailure()->visible()) << c.q;
        EXPECT_TRUE(view->lblSearchFailure()->includeInLayout()) << c.q;
        EXPECT_EQ(view->lblSearchFailure()->text(), DiscogsSearchManager::sentenceFor(c.problem)) << c.q;
    }
    kit::test::saveScreenshot(*view, QStringLiteral("listing-discogs-failed"));

    // Results that were due to fill when the search after them failed stay away.
    searchFor(QStringLiteral("two"));
    ASSERT_TRUE(waitUntil([&] { return rows() == 2; }, 3000));
    // Two rows are showing, so these 25 are held back for the delay, and the failure below arrives
    // while they are pending.
    searchFor(QStringLiteral("twentyfive"));
    EXPECT_EQ(rows(), 0) << "emptied, filling later";
    searchFor(QStringLiteral("status-429"));
    // Waits 300 ms longer than the fill delay: a fill that had not been cancelled would have shown
    // its 25 rows by now.
    waitUntil([] { return false; }, ListingDiscog::FILL_DELAY_MS + 300);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(countText(), QString());
    EXPECT_TRUE(view->lblSearchFailure()->visible());

    // With an empty token the search reports the problem without asking the server.
    qputenv("TESMORA_DISCOGS_TOKEN", "");
    searchFor(QStringLiteral("two"));
    // The environment belongs to the whole process, so the token is put back before anything is
    // checked.
    qputenv("TESMORA_DISCOGS_TOKEN", discogs_testing::TOKEN.toUtf8());
    EXPECT_EQ(view->lblSearchFailure()->text(),
              QStringLiteral("Discogs search needs your personal access token: set discogs_token in %1 (see README).")
                  .arg(platform::Settings::filePath()));

    searchFor(QStringLiteral("two"));
    // No wait is needed here: the failure left the grid empty, so there are no rows to replace and
    // the fill is immediate.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(countText(), QStringLiteral("Showing: 2 of Maximum 25 records"));
    EXPECT_FALSE(view->lblSearchFailure()->visible()) << "results take the sentence's place";
    EXPECT_FALSE(view->lblSearchFailure()->includeInLayout());
}

// A search that found nothing says so where the rows would be, naming what was searched
// for; the line goes with the next rows, while new rows are due, and after a failure (whose
// sentence shows above). The stand-in answers "empty" with no result.
TEST_F(ListingDiscogTest, ASearchWithoutResultsSaysSoInTheGrid)
{
    // Unlike the helper in the test before, this one requires an agent, because each query sent
    // through it has a token.
    const auto searchFor = [&](const QString& q) {
        search->search(q);
        ASSERT_NE(search->agent(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return search->agent()->isDisposed(); }, 10000)) << q.toStdString();
        stage->validateNow();
    };
    // Gives an empty text both when the label does not exist and when it is hidden, so one
    // comparison covers both.
    const auto line = [&] {
        const kit::Label* label = view->dgListing()->emptyLabel();
        return label && label->visible() ? label->text() : QString();
    };
    EXPECT_EQ(line(), QString()) << "nothing searched yet";

    searchFor(QStringLiteral("empty"));
    // The grid was empty before this search, so the answer's line is there without a wait.
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(line(), QStringLiteral("No release on Discogs matches \"empty\". Try fewer or other words."));
    kit::test::saveScreenshot(*view, QStringLiteral("listing-discogs-no-match"));

    searchFor(QStringLiteral("two"));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(line(), QString());
    // This time two rows have to go first, so the same answer takes the delayed way and its line
    // comes later.
    searchFor(QStringLiteral("empty"));
    EXPECT_EQ(line(), QString()) << "the rows went; the answer's line comes with the fill";
    ASSERT_TRUE(waitUntil([&] { return !line().isEmpty(); }, 2000));

    searchFor(QStringLiteral("status-500"));
    EXPECT_EQ(line(), QString()) << "a failure is said above the grid, not as no match";
    EXPECT_TRUE(view->lblSearchFailure()->visible());

    // A long query is quoted in part, so the line stays a line. (Without a token nothing is
    // sent; the answer is then handed over as the agent would.)
    const QString longQuery = QStringLiteral("empty ") + QString(200, QLatin1Char('x'));
    qputenv("TESMORA_DISCOGS_TOKEN", "");
    search->search(longQuery);
    qputenv("TESMORA_DISCOGS_TOKEN", discogs_testing::TOKEN.toUtf8());
    search->onSearchSuccess(QStringLiteral("{\"results\": []}"), {});
    stage->validateNow();
    // The query has 206 characters, "empty " and 200 times x. The first 60 are quoted, which is
    // "empty " and 54 times x, followed by one ellipsis character.
    EXPECT_EQ(line(), QStringLiteral("No release on Discogs matches \"%1\". Try fewer or other words.")
                          .arg(longQuery.left(60) + QChar(0x2026)));
    // Three lines of 20 would make 60, so a height below that leaves room for two.
    EXPECT_LT(view->dgListing()->emptyLabel()->height(), 3 * 20) << "at most two lines";
}

TEST_F(ListingDiscogTest, TheSelectionHoldsEachResultOnceInTickingOrder)
{
    answer("results-25.json");
    tick(1);
    // The second tick takes the first one back, so the result must leave the selection instead of
    // being in it twice.
    tick(1);
    EXPECT_TRUE(view->currentSelection().empty());
    EXPECT_FALSE(view->btnAddNew()->isEnabled());
    tick(1);
    tick(0);
    ASSERT_EQ(view->currentSelection().size(), 2u);
    // Row 1 was ticked before row 0 and so comes first, against the order of the grid. Comparing
    // addresses shows that the selection holds the grid's own objects and not copies.
    EXPECT_EQ(view->currentSelection()[0].get(), &result(1));
    EXPECT_EQ(view->currentSelection()[1].get(), &result(0));
    EXPECT_TRUE(view->btnAddNew()->isEnabled());
}

TEST_F(ListingDiscogTest, AddingInsertsInTickingOrderAndReportsRefusalsOnce)
{
    answer("results-25.json");
    // Puts B into the collection beforehand, so that one of the three ticked results will be
    // refused. This may count as a save as well, which is why the counter is set back afterwards.
    store->addItem(DiscogsParser::getNewKestoItem(result(1)), false);
    saves = 0;
    tick(0); // A
    tick(1); // B, already present
    tick(2); // C
    pressAdd();
    EXPECT_EQ(saves, 2) << "one write per accepted entry";
    const auto* collection = store->getCollection();
    // One entry was there and two are accepted. Each goes on top, so the collection grows from B
    // to A, B and then to C, A, B: the last one ticked ends up first.
    ASSERT_EQ(collection->length(), 3);
    EXPECT_EQ(collection->get(0)->id(), DiscogsResultsItem::textOf(result(2).id())) << "C on top";
    EXPECT_EQ(collection->get(1)->id(), DiscogsResultsItem::textOf(result(0).id()));
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().front()->title(), QStringLiteral("Note!"));
    EXPECT_EQ(alerts().front()->message(), QStringLiteral("One more more item already exists in your collection."));
    alerts().front()->choose(QStringLiteral("OK"));
    EXPECT_EQ(view->currentSelection().size(), 3u) << "the selection stays";
    EXPECT_TRUE(view->btnAddNew()->isEnabled());

    // The selection still holds A, B and C, and by now all three are in the collection. The second
    // press therefore writes nothing and must gather three refusals into one alert.
    pressAdd();
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(store->getCollection()->length(), 3);
    EXPECT_EQ(alerts().size(), 1) << "one alert for three refusals";
}

TEST_F(ListingDiscogTest, AFailedWriteIsOneErrorToastAndAddsNothing)
{
    answer("results-25.json");
    // A folder where the file goes: every write fails.
    ASSERT_TRUE(QDir().mkpath(store->collectionFilePath()));
    tick(0);
    tick(1);
    pressAdd();
    // No save is announced for a write that failed, so listeners of ITEM_SAVED can take it that
    // the file holds the entry.
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(store->getCollection()->length(), 0) << "the collection stays what the file holds";
    const auto toasts = notifications->findChildren<NotificationItemView*>();
    ASSERT_EQ(toasts.size(), 1) << "the second would fail alike";
    EXPECT_EQ(toasts[0]->notification().notificationType(), NotificationType::ERROR);
    EXPECT_EQ(toasts[0]->notification().notificationValue(),
              QStringLiteral("The releases could not be added to the collection: the collection file could not be "
                             "written."));
    EXPECT_TRUE(traced(QStringLiteral("Add to Collection: ")));
    // The alert is for entries that are already present; a failed write is reported by the toast
    // instead.
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(ListingDiscogTest, TheAttributionLinkOpensTheSiteOnce)
{
    ResultsGridOpenedUrls urls;
    const QStringList targets = test::PopupFixture::linkTargets(*view->termsLink());
    ASSERT_EQ(targets, QStringList{TitleDescDiscogsColumnRenderer::siteAddress()});
    // Activating the label must lead to one opening. If the label and a link listener both acted
    // on the same press, the address would be in the list twice.
    test::PopupFixture::activate(*view->termsLink(), targets.front());
    EXPECT_EQ(urls.opened, QStringList{QStringLiteral("https://www.discogs.com")});

    // Sends the link event directly, without the label's own handling, to reach the listener
    // alone. With the address opened above that makes two.
    kit::TextEvent eventLink(kit::TextEvent::LINK, QStringLiteral("https://www.discogs.com/about"));
    view->termsLink()->dispatchEvent(eventLink);
    EXPECT_EQ(urls.opened.size(), 2) << "an \"event:\" target still opens through the listener";
}

} // namespace

#include "ListingDiscog_test.moc"
