#pragma once

#include "kit/geom/Rectangle.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/lists/DisplayObjectRecycler.h"
#include "kit/lists/GridViewColumn.h"
#include "kit/time/Timeout.h"
#include "scripts/vos/SortType.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class EventDispatcher;
class GridView;
class PopUpListView;
class ToggleButton;
} // namespace kit

namespace tesmora {

class AddEditItemEvent;
class DataManager;
class IconButtonAndLabel;
class ItemSelectionEvent;
class SearchEvent;
class SectionSubHeader;
class TesmoraItem;

// The collection grid ("Local" in the user area): every entry of the store, in large or
// small rows, under a tool bar with "Sort by:", "Filter by:", the two row-size toggles, the
// "Remove search" link, "Add New" and "Delete".
//
// The grid shows the store's own collection object; sorting, the type filter and the title
// search change only its view, never the store's order or the file. The store keeps one
// collection for its life and a load replaces its content, so the sort, type and search in
// force stay in force after a reload. A load empties the selection: the ticked entries are
// gone with it.
//
// Add and edit requests leave the grid as AddEditItemEvents dispatched on the grid itself
// (an edit is the very event the row's cell sent). Every save of the collection announced
// on the bus shows the toast "Updated successfully."; a delete whose write fails keeps the
// entries, the ticked rows and "Delete" enabled, and shows an error toast saying why, and so
// does a save that waited for a load and then failed. A new sort, filter or search shows
// the top of the grid; coming back from the form keeps the place the user left.
class ListingStock : public kit::LayoutGroup {
    Q_OBJECT
public:
    using Item = std::shared_ptr<TesmoraItem>;
    using Compare = std::function<int(const Item&, const Item&)>;

    inline static const QString NAMESPACE = QStringLiteral("views.listing::ListingStock");
    inline static const QString SAVED_MESSAGE = QStringLiteral("Updated successfully.");
    // Followed by the cause.
    inline static const QString DELETE_FAILED = QStringLiteral("The entries could not be deleted: %1.");
    // The line in the rows' place when the grid shows no row.
    inline static const QString EMPTY_COLLECTION =
        QStringLiteral("The collection is empty. Add an entry with \"Add New\", or search \"On Discogs\", tick "
                       "the releases you own and add them with \"Add to Collection\".");
    inline static const QString NO_MATCH = QStringLiteral("No entry matches \"%1\". \"Remove search\" shows them all.");
    inline static const QString NO_ENTRY_OF_TYPE =
        QStringLiteral("No entry of the type \"%1\". \"Filter by:\" \"All\" shows them all.");
    inline static const QString NO_MATCH_OF_TYPE = QStringLiteral("No entry of the type \"%1\" matches \"%2\".");
    // Dispatched on the grid as a SearchEvent carrying the search that "Remove search" ended,
    // so that the box that shows it can empty itself.
    inline static const QString SEARCH_REMOVED = QStringLiteral("event-search-removed");
    // Delays of the grid's own timers.
    static constexpr int LOAD_DELAY_MS = 1000;
    static constexpr int DELETE_SETTLE_MS = 100;

    // A grid over store and bus (defaults: the program's store and application bus).
    explicit ListingStock(DataManager* store = nullptr, kit::EventDispatcher* bus = nullptr);
    ~ListingStock() override;

    // Tool bar.
    void generateHeaderItems();
    // The column sets, each built on first use and kept.
    std::shared_ptr<kit::GridViewColumns> getLargeSizedRow();
    std::shared_ptr<kit::GridViewColumns> getSmallSizedRow();
    // percent of the main screen's width, read when the grid was made.
    double getWidthByPercentage(int percent) const;

    // Column texts.
    static QString getConditionText(const TesmoraItem& entry);
    static QString getAddedOnDate(const TesmoraItem& entry);
    static QString getMediaDetails(const TesmoraItem& entry);

    // Bus and control handlers.
    void onCollectionLoaded(kit::Event& event);
    void onItemAddEditUpdates(kit::Event& event);
    void onSaveFailed(kit::Event& event);
    void onAddNewRequest(kit::Event& event);
    void onDeleteRequest(kit::Event& event);
    void onExpandStyleRequest(kit::Event& event);
    void onShrinkStyleRequest(kit::Event& event);
    void onItemSelectionChange(ItemSelectionEvent& event);
    void onItemEditRequest(AddEditItemEvent& event);
    void resetStyleToggleButtons();
    void toggleListingSizeStyles();

    // Sort, type filter and title search.
    void onSortChange(kit::Event& event);
    void onFilterChange(kit::Event& event);
    void onRemoveSearch(kit::Event& event);
    // Filters by the event's text when its scope is "In Collection"; ignores other scopes.
    void searchTitle(SearchEvent& event);
    // The title search in force (none: nullopt) and the filter re-applied.
    void searchFilter(const std::optional<QString>& text);
    // Whether a row shows under the chosen type and the title search in force.
    bool gridFilterFunction(const Item& entry) const;
    // Why the grid shows no row: the collection is empty (once loaded), or the search and
    // type in force match nothing. Empty while there are rows.
    QString emptyGridText() const;
    // Installs compare (none: the store's order) and refreshes.
    void applySort(const Compare& compare);
    // Ascending comparison by the key of sort; none for ByDate.
    static Compare compareFor(SortType sort);

    // Parts, for the user area and tests (null before initialize).
    SectionSubHeader* sectionHeader() const { return _sectionHeader; }
    kit::PopUpListView* ddlSort() const { return _ddlSort; }
    kit::PopUpListView* ddlFilter() const { return _ddlFilter; }
    kit::ToggleButton* btnExpand() const { return _btnExpand; }
    kit::ToggleButton* btnShorten() const { return _btnShorten; }
    kit::GridView* dgListing() const { return _dgListing; }
    IconButtonAndLabel* btnAddNew() const { return _btnAddNew; }
    IconButtonAndLabel* btnDelete() const { return _btnDelete; }
    kit::LayoutGroup* removeSearchContainer() const { return _removeSearchContainer; }
    kit::DisplayObject* lblRemoveSearch() const { return _lblRemoveSearch; }
    bool isLargeStyle() const { return _isLargeStyle; }
    const std::vector<Item>& currentSelection() const { return _currentSelection; }
    const std::optional<QString>& currentSearch() const { return _currentSearch; }
    DataManager* dataManager() const { return _dataManager; }

protected:
    void update() override;
    void initialize() override;

private:
    void makeRecyclers();
    kit::GridViewColumnPtr textColumn(const QString& header, std::function<QString(const TesmoraItem&)> text,
                                      std::optional<double> width);
    kit::GridViewColumnPtr cellColumn(const QString& header, const kit::RecyclerPtr& recycler,
                                      std::optional<double> width);
    void clearSelection();
    // The row that stays and takes the current row's place when the ticked entries go: the
    // first after it, else the last before it (empty when none stays).
    std::any rowAfterDelete() const;
    // The grid scrolled to its first row (after a new sort, filter or search).
    void showTop();
    void showToast(int kind, const QString& message);

    kit::Rectangle _superScreenBounds;
    std::vector<Item> _currentSelection;
    // The entry last sent to the form: saved, it is put back as a new row, and the grid's
    // current row comes back to it.
    Item _editedEntry;
    DataManager* _dataManager;
    kit::EventDispatcher* _eventDispatcher;
    bool _isLargeStyle = true;
    bool _loadedOnce = false; // before the first load an empty collection says nothing yet
    std::optional<QString> _currentSearch;

    SectionSubHeader* _sectionHeader = nullptr;
    kit::PopUpListView* _ddlSort = nullptr;
    kit::PopUpListView* _ddlFilter = nullptr;
    kit::ToggleButton* _btnExpand = nullptr;
    kit::ToggleButton* _btnShorten = nullptr;
    kit::GridView* _dgListing = nullptr;
    IconButtonAndLabel* _btnAddNew = nullptr;
    IconButtonAndLabel* _btnDelete = nullptr;
    kit::LayoutGroup* _removeSearchContainer = nullptr;
    kit::DisplayObject* _lblRemoveSearch = nullptr;

    std::shared_ptr<kit::GridViewColumns> _largeSizeRow;
    std::shared_ptr<kit::GridViewColumns> _smallSizeRow;
    kit::RecyclerPtr _columnMultilineStateRecycler;
    kit::RecyclerPtr _columnTitleDescLargeRecycler;
    kit::RecyclerPtr _columnTitleDescSmallRecycler;
    kit::RecyclerPtr _columnPriceRecycler;
    kit::RecyclerPtr _columnMediaTypeRecycler;
    kit::RecyclerPtr _checkboxItemRecycler;

    kit::TimeoutId _loadTimer;
    kit::TimeoutId _deleteTimer;
    // Bus listeners, removed when the grid goes (the store may outlive it).
    kit::ScopedListeners _busListeners;
};

} // namespace tesmora
