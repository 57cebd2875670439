/*
 * Assembles the user area and routes events between its parts, which do not know each other. The
 * header's searches go down to the local grid, a removed search comes back up to the header's box,
 * and add and edit requests leave through this object. Both grids are built once and share one
 * area; the tab bar only switches which is shown. The reminder timer is the one thing that runs
 * later, and the destructor cancels it.
 */
#include "views/listing/ListingMain.h"

#include "scripts/events/AddEditItemEvent.h"
#include "scripts/events/SearchEvent.h"
#include "scripts/utils/AlertManager.h"
#include "themes/AppTheme.h"
#include "ui/SearchTextInput.h"
#include "views/listing/ListingDiscog.h"
#include "views/listing/ListingStock.h"
#include "views/listing/UserAreaHeader.h"

#include "kit/controls/ToggleButton.h"
#include "kit/data/ArrayCollection.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/navigation/TabBar.h"
#include "kit/skins/RectangleSkin.h"

namespace tesmora {
namespace {

// Both flags change together, so a hidden grid is neither drawn nor given space. It stays a child,
// so its rows and ticks are still there when its tab is chosen again.
void showGrid(kit::Control* grid, bool shown)
{
    grid->set_visible(shown);
    grid->set_includeInLayout(shown);
}

} // namespace

// The pointers are kept as given and may be null. ListingDiscog replaces null with the shared
// instances itself, and _alerts is resolved at each use below.
ListingMain::ListingMain(DataManager* store, DiscogsSearchManager* discogsSearch, AlertManager* alerts,
                         kit::EventDispatcher* bus)
    : _store(store), _discogsSearch(discogsSearch), _alerts(alerts), _bus(bus)
{
}

ListingMain::~ListingMain()
{
    // The callback uses this object, so a timer still pending must not fire once it is gone.
    kit::clearTimeout(_reminderTimer);
}

void ListingMain::initialize()
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    set_layout(layout);

    _header = new UserAreaHeader(_discogsSearch);
    _header->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0));
    _header->addEventListener(SearchEvent::SEARCH_INITIATES, this, &ListingMain::onSearchInitiates);
    addChild(_header);

    _listingLocal = new ListingStock(_store, _bus);
    _listingLocal->set_layoutData(kit::AnchorLayoutData::fill(0));
    _listingLocal->addEventListener(AddEditItemEvent::ADD_NEW, this, &ListingMain::dispatcherRequest);
    _listingLocal->addEventListener(AddEditItemEvent::EDIT, this, &ListingMain::dispatcherRequest);
    _listingLocal->addEventListener(ListingStock::SEARCH_REMOVED, this, &ListingMain::onSearchRemoved);

    _listingDiscog = new ListingDiscog(_discogsSearch, _store);
    _listingDiscog->set_layoutData(kit::AnchorLayoutData::fill(0));
    // Matches the bar's starting tab, Local. The change handler does not run for that first
    // selection, so the state has to be set by hand.
    showGrid(_listingDiscog, false);

    auto* content = new kit::LayoutGroup();
    auto column = std::make_shared<kit::VerticalLayout>();
    column->set_gap(0);
    content->set_layout(column);
    // With the centred parent layout, 95 percent leaves a margin of 2.5 percent on each side.
    content->set_layoutData(std::make_shared<kit::VerticalLayoutData>(95.0, 100.0));
    addChild(content);

    _rootTabBar = new kit::TabBar();
    _rootTabBar->set_variant(AppTheme::THEME_VARIANT_ROOT_TABBAR);
    _rootTabBar->set_tabRecycler(kit::DisplayObjectRecycler::withFunction([] {
        auto* tab = new kit::ToggleButton();
        tab->set_variant(AppTheme::THEME_VARIANT_CHILD_VARIANT_TAB_ROOT);
        return static_cast<kit::DisplayObject*>(tab);
    }));
    // The order matters: onRootTabChange goes by index, with 0 for Local and 1 for Discogs.
    _rootTabBar->set_dataProvider(std::make_shared<kit::ArrayCollection<QString>>(
        std::vector<QString>{QStringLiteral("Local"), QStringLiteral("Discogs")}));
    // After the data: the bar's own first selection runs no handler.
    _rootTabBar->addEventListener(kit::Event::CHANGE, this, &ListingMain::onRootTabChange);
    content->addChild(_rootTabBar);

    auto* sections = new kit::LayoutGroup();
    sections->set_layout(std::make_shared<kit::AnchorLayout>());
    sections->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0, 100.0));
    sections->set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(0xF2F2F2)));
    content->addChild(sections);
    sections->addChild(_listingLocal);
    sections->addChild(_listingDiscog);

    LayoutGroup::initialize();

    AlertManager* alerts = _alerts ? _alerts : AlertManager::getInstance();
    if (alerts->getAlertCount() >= 1) {
        _reminderTimer = kit::setTimeout(
            [this] {
                // Forgets the fired timer before showing anything, so reminderTimer() no longer
                // reports it as pending and the destructor has nothing to cancel.
                _reminderTimer = {};
                (_alerts ? _alerts : AlertManager::getInstance())->showAlerts();
            },
            REMINDER_DELAY_MS, this);
    }
}

// Hides both grids first and then shows the chosen one, so two are never left visible. An index
// other than 0 or 1 leaves both hidden.
void ListingMain::onRootTabChange(kit::Event&)
{
    showGrid(_listingDiscog, false);
    showGrid(_listingLocal, false);
    if (_rootTabBar->selectedIndex() == 0)
        showGrid(_listingLocal, true);
    else if (_rootTabBar->selectedIndex() == 1)
        showGrid(_listingDiscog, true);
}

void ListingMain::onSearchInitiates(SearchEvent& event)
{
    // Goes to the local grid whichever tab is open, and does not change the tab.
    _listingLocal->searchTitle(event);
}

void ListingMain::onSearchRemoved(SearchEvent& event)
{
    // The box empties when it shows the search that ended; a Discogs query typed since stays.
    SearchTextInput* box = _header ? _header->txtSearch() : nullptr;
    // The box's text is trimmed before the comparison, so what trimming takes off does not count
    // as a difference. Any other difference, such as a word added since, keeps the text.
    if (box && UserAreaHeader::trimSearchText(box->text()) == event.value())
        box->set_text(QString());
}

// Serves both ADD_NEW and EDIT. The event is passed on unchanged, so its type still tells the
// listener which was asked for.
void ListingMain::dispatcherRequest(AddEditItemEvent& event)
{
    dispatchEvent(event);
}

} // namespace tesmora
