#pragma once

#include "kit/layout/LayoutGroup.h"
#include "kit/time/Timeout.h"

namespace kit {
class EventDispatcher;
class TabBar;
} // namespace kit

namespace tesmora {

class AddEditItemEvent;
class AlertManager;
class DataManager;
class DiscogsSearchManager;
class ListingDiscog;
class ListingStock;
class SearchEvent;
class UserAreaHeader;

// The user area: the header with the search across the top, and under it the tabs
// "Local" (the collection grid) and "Discogs" (the results grid), one grid shown at a
// time. It hands the header's searches to the collection grid, passes the grid's add and
// edit requests on from itself (the same event objects) to the navigator, and, when first
// built with cleaning reminders due, shows them REMINDER_DELAY_MS later.
class ListingMain : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString NAMESPACE = QStringLiteral("views.listing::ListingMain");
    static constexpr int REMINDER_DELAY_MS = 4000;

    // The services the screen and its grids use (defaults: the program's).
    explicit ListingMain(DataManager* store = nullptr, DiscogsSearchManager* discogsSearch = nullptr,
                         AlertManager* alerts = nullptr, kit::EventDispatcher* bus = nullptr);
    ~ListingMain() override;

    void onRootTabChange(kit::Event& event);
    void onSearchInitiates(SearchEvent& event);
    // "Remove search" in the collection grid: the header's box stops showing that search.
    void onSearchRemoved(SearchEvent& event);
    void dispatcherRequest(AddEditItemEvent& event);

    kit::TabBar* rootTabBar() const { return _rootTabBar; }
    ListingStock* listingLocal() const { return _listingLocal; }
    ListingDiscog* listingDiscog() const { return _listingDiscog; }
    UserAreaHeader* header() const { return _header; }
    // The pending reminder timer (none when nothing was due).
    kit::TimeoutId reminderTimer() const { return _reminderTimer; }

protected:
    void initialize() override;

private:
    DataManager* _store;
    DiscogsSearchManager* _discogsSearch;
    AlertManager* _alerts;
    kit::EventDispatcher* _bus;
    UserAreaHeader* _header = nullptr;
    kit::TabBar* _rootTabBar = nullptr;
    ListingStock* _listingLocal = nullptr;
    ListingDiscog* _listingDiscog = nullptr;
    kit::TimeoutId _reminderTimer;
};

} // namespace tesmora
