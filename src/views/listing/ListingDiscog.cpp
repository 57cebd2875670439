/*
 * Shows what the search manager holds and copies ticked rows into the store. The constructor
 * prepares the cell recyclers, and initialize builds the widgets before it subscribes to the
 * manager's two events. Each event leads to a reset of the rows, either through fillResults or
 * straight to the failure sentence, and both outcomes are read back from the manager, not from the
 * event. Check box cells report ticks to onItemSelectionChange, which keeps _currentSelection and
 * the add button in step. onAddRequest then works through that list.
 */
#include "views/listing/ListingDiscog.h"

#include "platform/FileIO.h"
#include "platform/Trace.h"
#include "scripts/data/DataManager.h"
#include "scripts/data/DiscogsParser.h"
#include "scripts/events/NotificationEvent.h"
#include "scripts/services/DiscogsSearchManager.h"
#include "ui/IconButtonAndLabel.h"
#include "ui/Spacer.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"
#include "scripts/utils/NotificationManager.h"
#include "scripts/vos/DiscogsResultsItem.h"
#include "scripts/vos/TesmoraItem.h"
#include "themes/AppTheme.h"
#include "views/components/SectionSubHeader.h"
#include "views/renderers/CheckboxItemRenderer.h"
#include "views/renderers/GridViewColumnMultiline.h"
#include "views/renderers/ItemSelectionEvent.h"
#include "views/renderers/TitleDescDiscogsColumnRenderer.h"

#include "kit/controls/Alert.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Label.h"
#include "kit/core/System.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/lists/GridView.h"
#include "kit/text/ShownText.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/time/Timeout.h"

#include <algorithm>

namespace tesmora {
namespace {

constexpr quint32 TERMS_COLOUR = 0x663300;
constexpr quint32 FAILURE_COLOUR = 0xAA2200;

// Adapts a plain getter on DiscogsResultsItem to the grid's item-to-text function. A null result
// gives an empty cell, so the getters can take a reference and need no check of their own.
template <typename F>
kit::ItemToTextFunction resultText(F field)
{
    return kit::typedItemToText<ListingDiscog::Result>([field](const ListingDiscog::Result& r) {
        return r ? field(*r) : QString();
    });
}

} // namespace

// A null argument falls back to the shared instance, so both pointers can be used without checks
// later. The recyclers are made here because initialize hands them to the grid and its columns.
ListingDiscog::ListingDiscog(DiscogsSearchManager* discogsSearch, DataManager* store)
    : _discogsSearch(discogsSearch ? discogsSearch : DiscogsSearchManager::getInstance()),
      _store(store ? store : DataManager::getInstance()),
      _superScreenBounds(kit::System::mainScreenBounds())
{
    _columnMultilineStateRecycler = kit::DisplayObjectRecycler::withFunction<GridViewColumnMultiline>(
        [] { return new GridViewColumnMultiline(); },
        [](GridViewColumnMultiline& cell, const kit::CellState& state) {
            if (cell.label())
                cell.label()->set_text(state.text);
        },
        [](GridViewColumnMultiline& cell, const kit::CellState&) {
            // Cells are reused, so the old text is wiped to keep it from showing in the next row
            // that gets this cell.
            if (cell.label())
                cell.label()->set_text(QString());
        });
    _columnTitleDescRecycler = kit::DisplayObjectRecycler::withFunction<TitleDescDiscogsColumnRenderer>(
        [] { return new TitleDescDiscogsColumnRenderer(); }, {},
        [](TitleDescDiscogsColumnRenderer& cell, const kit::CellState&) { cell.resetFields(); });
    _checkboxItemRecycler = kit::DisplayObjectRecycler::withFunction<CheckboxItemRenderer>(
        [this] {
            auto* cell = new CheckboxItemRenderer();
            // Added once when the cell is made and taken off in the destroy function below.
            // Reusing the cell for another row therefore does not add a second listener, which
            // would report each tick twice.
            cell->addEventListener(ItemSelectionEvent::SELECTION_CHANGED, this, &ListingDiscog::onItemSelectionChange);
            return cell;
        },
        {}, {},
        [this](CheckboxItemRenderer& cell) {
            cell.removeEventListener(ItemSelectionEvent::SELECTION_CHANGED, this, &ListingDiscog::onItemSelectionChange);
        });
}

ListingDiscog::~ListingDiscog()
{
    // Takes off the two listeners set in initialize. The manager can be the shared instance and
    // outlive this view, and it would otherwise call into a destroyed object.
    _discogsSearch->removeEventListenersOf(this);
}

double ListingDiscog::getWidthByPercentage(int percent) const
{
    // Dividing by 100.0 keeps the fraction; an integer division would give 0 for every share below
    // 100. On a screen 1920 wide, 8 percent is 153.6.
    return percent / 100.0 * _superScreenBounds.width;
}

QString ListingDiscog::countText(int rows)
{
    // No rows gives a blank label instead of a count of 0; the grid's own empty line speaks for
    // that case.
    if (rows < 1)
        return QString();
    return QStringLiteral("Showing: %1 of Maximum %2 records").arg(rows).arg(DiscogsSearchManager::MAX_RECORD);
}

QString ListingDiscog::emptyGridText() const
{
    // An unset query and an empty one differ: unset means there is nothing to say, while any set
    // query, even an empty string, yields the sentence. The rows themselves are not looked at
    // here.
    if (!_shownQuery)
        return {};
    return NO_MATCH.arg(kit::shownPlainText(*_shownQuery, kit::QUOTED_TEXT_CHARACTERS));
}

// Needs _dgListing, so it may run only after initialize has made the grid. The member is set first
// because the function given to the grid reads it when called.
void ListingDiscog::setShownQuery(const std::optional<QString>& query)
{
    _shownQuery = query;
    // The grid asks for its line again, also when its rows did not change.
    _dgListing->set_emptyText([this] { return emptyGridText(); });
}

// Children are added in the order they appear from top to bottom: terms, bar, failure sentence,
// grid. The base initialize runs last, when the whole tree and the listeners are in place.
void ListingDiscog::initialize()
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_paddingTop(10);
    layout->set_paddingRight(10);
    layout->set_paddingLeft(10);
    layout->set_gap(0);
    set_layout(layout);

    generateDiscogsTerms();

    _sectionHeader = new SectionSubHeader();
    _sectionHeader->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0));
    addChild(_sectionHeader);
    generateHeaderItems();

    _lblSearchFailure = new kit::Label();
    _lblSearchFailure->set_wordWrap(true);
    _lblSearchFailure->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, AppTheme::FONT_SIZE, FAILURE_COLOUR));
    _lblSearchFailure->set_paddingTop(6);
    _lblSearchFailure->set_paddingBottom(8);
    _lblSearchFailure->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0));
    // Starts the label hidden and out of the layout, so it leaves no gap before the first failure.
    showFailure(QString());
    addChild(_lblSearchFailure);

    _dgListing = new kit::GridView();
    _dgListing->set_resizableColumns(true);
    _dgListing->set_variant(kit::GridView::VARIANT_BORDERLESS);
    _dgListing->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0, 99.0));
    // The default for columns that set no recycler of their own, here the four plain text ones.
    // The title and check box columns override it below.
    _dgListing->set_cellRendererRecycler(_columnMultilineStateRecycler);
    _dgListing->set_emptyText([this] { return emptyGridText(); });

    // Given no text function and no width: its renderer does the display, and the other columns
    // have their widths set. On a screen 1920 wide the four text columns take 38 percent, or
    // 729.6, and the check box column a fixed 50.
    auto title = std::make_shared<kit::GridViewColumn>(QStringLiteral("Title, description"));
    title->set_cellRendererRecycler(_columnTitleDescRecycler);
    auto country = std::make_shared<kit::GridViewColumn>(
        QStringLiteral("Country"), resultText([](const DiscogsResultsItem& r) { return r.country(); }),
        getWidthByPercentage(8));
    auto label = std::make_shared<kit::GridViewColumn>(
        QStringLiteral("Label"), resultText([](const DiscogsResultsItem& r) { return r.labelTrimmed(); }),
        getWidthByPercentage(14));
    auto year = std::make_shared<kit::GridViewColumn>(
        QStringLiteral("Year"), resultText([](const DiscogsResultsItem& r) { return r.year(); }),
        getWidthByPercentage(6));
    auto catno = std::make_shared<kit::GridViewColumn>(
        QStringLiteral("Cat#"), resultText([](const DiscogsResultsItem& r) { return r.catno(); }),
        getWidthByPercentage(10));
    auto check = std::make_shared<kit::GridViewColumn>(QString(), kit::ItemToTextFunction(), 50.0);
    check->set_cellRendererRecycler(_checkboxItemRecycler);
    _dgListing->set_columns(std::make_shared<kit::GridViewColumns>(
        std::vector<kit::GridViewColumnPtr>{title, country, label, year, catno, check}));
    addChild(_dgListing);

    // Subscribed only now because both handlers use the grid, the button and the labels without
    // null checks.
    _discogsSearch->addEventListener(DiscogsSearchManager::EVENT_SEARCH_UPDATED, this,
                                     &ListingDiscog::onDiscogsSearchResults);
    _discogsSearch->addEventListener(DiscogsSearchManager::EVENT_SEARCH_FAILED, this,
                                     &ListingDiscog::onDiscogsSearchFailed);
    LayoutGroup::initialize();
}

void ListingDiscog::generateDiscogsTerms()
{
    auto* box = new kit::LayoutGroup();
    auto row = std::make_shared<kit::HorizontalLayout>();
    row->set_gap(10);
    row->set_paddingTop(10);
    row->set_paddingRight(10);
    row->set_paddingBottom(10);
    row->set_paddingLeft(10);
    row->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    box->set_layout(row);
    box->set_backgroundSkin(
        new kit::RectangleSkin(kit::FillStyle::SolidColor(0xFFFFCC), kit::LineStyle::SolidColor(1, 0xFFCC33)));
    box->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    box->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0));
    addChild(box);

    box->addChild(new kit::AssetLoader(QStringLiteral("images/icoInfoLargeGold.png")));

    auto* terms = new kit::Label(TERMS_TEXT);
    terms->set_wordWrap(true);
    terms->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 11, TERMS_COLOUR));
    box->addChild(terms);

    // Takes the free width of the row and so pushes the link to the right edge.
    auto* spacer = new Spacer();
    spacer->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100.0));
    box->addChild(spacer);

    // A plain https link opens itself when clicked; the listener serves "event:" targets.
    _termsLink = new kit::Label();
    _termsLink->set_htmlText(QStringLiteral("Search data provided by <u><a href='") +
                             TitleDescDiscogsColumnRenderer::siteAddress().toHtmlEscaped() +
                             QStringLiteral("'>Discogs</a></u>"));
    _termsLink->addEventListener(kit::TextEvent::LINK, this, &ListingDiscog::onTermsLink);
    _termsLink->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, AppTheme::FONT_SIZE, TERMS_COLOUR));
    box->addChild(_termsLink);
}

void ListingDiscog::onTermsLink(kit::Event& event)
{
    if (const auto* link = event.as<kit::TextEvent>())
        kit::System::openURL(link->text());
}

void ListingDiscog::generateHeaderItems()
{
    _lblResultsCount = new kit::Label();
    _sectionHeader->addLeftBarItem(_lblResultsCount);

    _btnAddNew = new IconButtonAndLabel(QStringLiteral("images/icoPlus.png"), QStringLiteral("Add to Collection"));
    _btnAddNew->addEventListener(kit::MouseEvent::CLICK, this, &ListingDiscog::onAddRequest);
    // Nothing is ticked yet. From here on the button is enabled only while _currentSelection has
    // entries.
    _btnAddNew->set_isEnabled(false);
    _sectionHeader->addRightBarItem(_btnAddNew);
}

// Rows on show are replaced in two steps, while an empty grid is filled at once since there is
// nothing to clear away first.
void ListingDiscog::onDiscogsSearchResults(kit::Event&)
{
    DiscogsThumbnailLoader::clearQueue();
    const auto& shown = _dgListing->dataProvider();
    if (shown && shown->length() > 0) {
        // The selection holds shared pointers, so old results would stay alive and could still be
        // added after their rows are gone.
        _currentSelection.clear();
        _btnAddNew->set_isEnabled(false);
        _dgListing->set_dataProvider(nullptr);
        setShownQuery(std::nullopt);
        // Brings the emptied grid up to date now, before the wait for the new rows starts.
        _dgListing->validateNow();
        kit::setTimeout([this] { fillResults(); }, FILL_DELAY_MS, this);
    } else {
        fillResults();
    }
}

// Clears everything without a delay. A fill that is still waiting on its timer is not cancelled
// here; fillResults finds the failure text and returns.
void ListingDiscog::onDiscogsSearchFailed(kit::Event&)
{
    DiscogsThumbnailLoader::clearQueue();
    _currentSelection.clear();
    _btnAddNew->set_isEnabled(false);
    _dgListing->set_dataProvider(nullptr);
    setShownQuery(std::nullopt);
    _lblResultsCount->set_text(QString());
    showFailure(_discogsSearch->failureText());
}

// An empty sentence hides the label and also takes it out of the layout, so the grid moves up into
// its space. The same call thus shows and clears a failure.
void ListingDiscog::showFailure(const QString& sentence)
{
    _lblSearchFailure->set_text(sentence);
    _lblSearchFailure->set_visible(!sentence.isEmpty());
    _lblSearchFailure->set_includeInLayout(!sentence.isEmpty());
}

// Reads the manager when it runs, not when the timer was set, so if newer results arrive within
// the 500 ms wait, those are shown. The check is for a null failure text: an empty text that is
// not null still counts as a failure.
void ListingDiscog::fillResults()
{
    // A fill still due from earlier results, after a search that failed since.
    if (!_discogsSearch->failureText().isNull())
        return;
    showFailure(QString());
    _dgListing->set_dataProvider(_discogsSearch->results());
    // Set together with the rows, so that an empty result names the query it belongs to.
    setShownQuery(_discogsSearch->resultsQuery());
    const auto& rows = _dgListing->dataProvider();
    _lblResultsCount->set_text(countText(rows ? rows->length() : 0));
}

void ListingDiscog::onItemSelectionChange(ItemSelectionEvent& event)
{
    const Result result = event.itemAs<DiscogsResultsItem>();
    if (result) {
        // Compares pointers, not contents, so two results with equal fields are separate entries.
        // A repeated tick adds nothing and an untick of an absent result removes nothing. Ticking
        // A, B, C, then unticking and ticking B again leaves A, C, B.
        const auto at = std::find(_currentSelection.begin(), _currentSelection.end(), result);
        if (event.isSelected()) {
            if (at == _currentSelection.end())
                _currentSelection.push_back(result);
        } else if (at != _currentSelection.end()) {
            _currentSelection.erase(at);
        }
    }
    _btnAddNew->set_isEnabled(!_currentSelection.empty());
}

// Adds the ticked results one by one and counts the refusals, so the alert comes once however many
// there are. With three ticked and two already in the collection, one is added and one alert
// appears.
void ListingDiscog::onAddRequest(kit::Event&)
{
    int refused = 0;
    // A copy: a listener of the saves may change the selection meanwhile.
    const std::vector<Result> selection = _currentSelection;
    for (const Result& result : selection) {
        std::shared_ptr<TesmoraItem> entry = DiscogsParser::getNewKestoItem(*result);
        try {
            if (!_store->addItem(entry))
                ++refused;
        } catch (const platform::IoError& error) {
            // The store took the entry out again. The rest would fail alike: one toast.
            platform::trace(QStringLiteral("Add to Collection: ") + error.message());
            NotificationManager::getInstance()->showNotification(
                NotificationEvent(NotificationEvent::NOTIFICATION, NotificationType::ERROR,
                                  ADD_FAILED.arg(DataManager::whyNotSaved(error))));
            // Entries saved earlier in the loop stay in the collection; only the failed one and
            // those after it are left out.
            break;
        }
    }
    // Also reached after the break, so a press that met a duplicate before a failed write shows
    // both the toast and the alert.
    if (refused > 0)
        kit::Alert::show(DUPLICATE_MESSAGE, DUPLICATE_TITLE, {QStringLiteral("OK")});
}

} // namespace tesmora
