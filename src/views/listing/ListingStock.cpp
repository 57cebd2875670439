/*
 * Builds and runs a grid over a collection owned by the data manager, with a tool bar above it for
 * order, filter, row size, adding and deleting. initialize creates the controls, subscribes to the
 * bus and then starts a delayed load; the loaded event marks the data invalid, and update hands
 * the collection to the grid. Sort and filter controls install functions on that shared collection
 * and refresh it, while the filter function reads the search and type at the moment it is called.
 * Ticked rows gather in _currentSelection, which decides whether Delete is enabled and what it
 * removes.
 */
#include "views/listing/ListingStock.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/KeyClick.h"
#include "kit/controls/Label.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/ToggleButton.h"
#include "kit/core/System.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/lists/GridView.h"
#include "kit/text/ShownText.h"
#include "platform/FileIO.h"
#include "platform/Trace.h"
#include "scripts/data/DataManager.h"
#include "scripts/events/AddEditItemEvent.h"
#include "scripts/events/DataManagerEvent.h"
#include "scripts/events/GlobalEventDispatcher.h"
#include "scripts/events/NotificationEvent.h"
#include "scripts/events/SearchEvent.h"
#include "ui/IconButtonAndLabel.h"
#include "scripts/utils/NotificationManager.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/Grading.h"
#include "scripts/vos/TesmoraItem.h"
#include "themes/AppTheme.h"
#include "views/components/SectionSubHeader.h"
#include "views/renderers/CheckboxItemRenderer.h"
#include "views/renderers/GridViewColumnMultiline.h"
#include "views/renderers/ItemSelectionEvent.h"
#include "views/renderers/MediaTypeColumnRenderer.h"
#include "views/renderers/PriceColumnRenderer.h"
#include "views/renderers/TitleDescLargeGridViewColumnRenderer.h"
#include "views/renderers/TitleDescSmallGridViewColumnRenderer.h"

#include <QPointer>
#include <algorithm>

namespace tesmora {
namespace {

// The scope of a header search that filters this grid.
const QString SCOPE_IN_COLLECTION = QStringLiteral("In Collection");

// The returned pointer is borrowed: it stays good only while item, or another owner, holds the
// entry.
const TesmoraItem* entryIn(const std::any& item)
{
    // The pointer form of any_cast gives null for a value of another type instead of throwing. The
    // type must match exactly, so a shared_ptr to const would not be found.
    const auto* entry = std::any_cast<std::shared_ptr<TesmoraItem>>(&item);
    return entry ? entry->get() : nullptr;
}

// Ascending: an absent text before every present one (the empty text included), then by
// UTF-16 code unit, upper case before lower case.
int compareText(const QString& a, const QString& b)
{
    // QString::compare treats a null and an empty text as equal, so nulls are settled before it
    // runs. Null against "" gives -1, "" against null gives 1, and two nulls give 0.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // Only the sign of the result has a meaning, so it is reduced to -1, 0 or 1. "Zebra" comes
    // before "apple", because Z (0x5A) is below a (0x61).
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    return order == 0 ? 0 : (order < 0 ? -1 : 1);
}

// Needs only == and < of the type. For 1975 against 1980 the values differ and b < a is false, so
// the result is -1.
template <typename V>
int compareValue(const V& a, const V& b)
{
    if (a == b)
        return 0;
    return b < a ? 1 : -1;
}

// The key is captured by value, so the comparison can outlive the call that made it. Both items
// are dereferenced untested: the entries being sorted must not be null.
template <typename Key>
ListingStock::Compare byText(Key key)
{
    return [key](const ListingStock::Item& a, const ListingStock::Item& b) { return compareText(key(*a), key(*b)); };
}

// The same wrapping as byText, for keys that compare by == and <; absent values get no special
// place.
template <typename Key>
ListingStock::Compare byValue(Key key)
{
    return [key](const ListingStock::Item& a, const ListingStock::Item& b) { return compareValue(key(*a), key(*b)); };
}

} // namespace

// A null store or bus falls back to the shared instance. The recyclers are made here, not in
// initialize, because the public column getters hand them out and may be called first.
ListingStock::ListingStock(DataManager* store, kit::EventDispatcher* bus)
    : _superScreenBounds(kit::System::mainScreenBounds()),
      _dataManager(store ? store : DataManager::getInstance()),
      _eventDispatcher(bus ? bus : GlobalEventDispatcher::getInstance())
{
    makeRecyclers();
}

// The bus listeners and both timers hold callbacks that capture this, so they are dropped before
// the members they use go away.
ListingStock::~ListingStock()
{
    _busListeners.clear();
    kit::clearTimeout(_loadTimer);
    kit::clearTimeout(_deleteTimer);
}

// Pairs the making of cells with callbacks that fill, reset and dispose of them; an empty {}
// leaves that step out. Columns keep these recyclers, so they must exist before a column set is
// built.
void ListingStock::makeRecyclers()
{
    _columnMultilineStateRecycler = kit::DisplayObjectRecycler::withFunction<GridViewColumnMultiline>(
        [] { return new GridViewColumnMultiline(); },
        [](GridViewColumnMultiline& cell, const kit::CellState& state) {
            // Validated first because label() is used on the next line without a test; the reset
            // callback does not validate and so tests it.
            cell.validateNow();
            cell.label()->set_text(state.text);
        },
        [](GridViewColumnMultiline& cell, const kit::CellState&) {
            if (cell.label())
                cell.label()->set_text(QStringLiteral(""));
        });
    _columnTitleDescLargeRecycler = kit::DisplayObjectRecycler::withFunction<TitleDescLargeGridViewColumnRenderer>(
        [] { return new TitleDescLargeGridViewColumnRenderer(); }, {},
        [](TitleDescLargeGridViewColumnRenderer& cell, const kit::CellState&) { cell.resetFields(); });
    _columnTitleDescSmallRecycler = kit::DisplayObjectRecycler::withFunction<TitleDescSmallGridViewColumnRenderer>(
        [] { return new TitleDescSmallGridViewColumnRenderer(); }, {},
        [](TitleDescSmallGridViewColumnRenderer& cell, const kit::CellState&) { cell.resetFields(); });
    _columnPriceRecycler = kit::DisplayObjectRecycler::withFunction<PriceColumnRenderer>(
        [] { return new PriceColumnRenderer(); }, {},
        [](PriceColumnRenderer& cell, const kit::CellState&) { cell.resetFields(); });
    _columnMediaTypeRecycler = kit::DisplayObjectRecycler::withFunction<MediaTypeColumnRenderer>(
        [] { return new MediaTypeColumnRenderer(); }, {},
        [](MediaTypeColumnRenderer& cell, const kit::CellState&) { cell.resetFields(); });
    // The listeners are attached when a cell is made and removed when it is disposed of, not at
    // each reuse, so a cell that serves many rows still reports a tick once. The two removals must
    // name the same events and handlers as the two additions.
    _checkboxItemRecycler = kit::DisplayObjectRecycler::withFunction<CheckboxItemRenderer>(
        [this] {
            auto* cell = new CheckboxItemRenderer(true);
            cell->addEventListener(ItemSelectionEvent::SELECTION_CHANGED, this, &ListingStock::onItemSelectionChange);
            cell->addEventListener(AddEditItemEvent::EDIT, this, &ListingStock::onItemEditRequest);
            return cell;
        },
        {}, {},
        [this](CheckboxItemRenderer& cell) {
            cell.removeEventListener(ItemSelectionEvent::SELECTION_CHANGED, this, &ListingStock::onItemSelectionChange);
            cell.removeEventListener(AddEditItemEvent::EDIT, this, &ListingStock::onItemEditRequest);
        });
}

// The order matters: the header exists before its items are added, the column sets before the grid
// shows them, and the bus listeners before the load whose result they wait for.
void ListingStock::initialize()
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_paddingLeft(10);
    layout->set_paddingRight(10);
    set_layout(layout);

    _sectionHeader = new SectionSubHeader();
    _sectionHeader->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0));
    addChild(_sectionHeader);
    // Initialized at once because generateHeaderItems, next, adds items to its bars straight away.
    _sectionHeader->initializeNow();
    generateHeaderItems();

    _dgListing = new kit::GridView();
    _dgListing->set_variant(kit::GridView::VARIANT_BORDERLESS);
    _dgListing->set_resizableColumns(true);
    _dgListing->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0, 99.0));
    // The grid's default cell, used by the text columns. Columns made by cellColumn carry a
    // recycler of their own.
    _dgListing->set_cellRendererRecycler(_columnMultilineStateRecycler);
    _dgListing->set_columns(getLargeSizedRow());
    _dgListing->set_emptyText([this] { return emptyGridText(); });
    addChild(_dgListing);

    // Kept in _busListeners rather than added bare, so that the destructor can remove them all in
    // one call.
    _busListeners.add(_eventDispatcher, DataManagerEvent::COLLECTION_LOADED,
                      [this](kit::Event& event) { onCollectionLoaded(event); });
    _busListeners.add(_eventDispatcher, DataManagerEvent::ITEM_SAVED,
                      [this](kit::Event& event) { onItemAddEditUpdates(event); });
    _busListeners.add(_eventDispatcher, DataManager::SAVE_FAILED, [this](kit::Event& event) { onSaveFailed(event); });

    LayoutGroup::initialize();
    // The load begins one second after the grid is set up. Until its event arrives _loadedOnce is
    // false, and an empty collection shows no message.
    _loadTimer = kit::setTimeout(
        [this] {
            // Forgotten as soon as it fires, so the destructor does not try to cancel a timer that
            // has already run.
            _loadTimer = {};
            _dataManager->loadCollection();
        },
        LOAD_DELAY_MS, this);
}

// Needs _sectionHeader, which it uses untested, and is meant to run once: a second call would add
// another set of controls and point the members at the new ones.
void ListingStock::generateHeaderItems()
{
    auto* choosers = new kit::LayoutGroup();
    auto chooserRow = std::make_shared<kit::HorizontalLayout>();
    chooserRow->set_gap(5);
    chooserRow->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    choosers->set_layout(chooserRow);
    choosers->addChild(new kit::Label(QStringLiteral("Sort by:")));
    // The choice tables are shared, never changed: the drop-downs only read them.
    auto sorts = std::shared_ptr<kit::ICollection>(std::shared_ptr<void>(), &FormItems::SORT_BY_COLLECTION());
    // sorts is built on an empty owner: it points at the table but has no share in its life, so
    // letting go of it deletes nothing. The filter table below is passed the same way.
    _ddlSort = new kit::PopUpListView(sorts);
    _ddlSort->set_itemToText([](const std::any& item) {
        const auto* option = std::any_cast<FormItems::SortOption>(&item);
        return option ? option->label : QString();
    });
    _ddlSort->addEventListener(kit::Event::CHANGE, this, &ListingStock::onSortChange);
    choosers->addChild(_ddlSort);
    choosers->addChild(new kit::Label(QStringLiteral("Filter by:")));
    auto types = std::shared_ptr<kit::ICollection>(std::shared_ptr<void>(), &FormItems::FILTER_BY_TYPES());
    _ddlFilter = new kit::PopUpListView(types);
    // The cast type must be the one the table stores; a row of another type shows an empty text
    // rather than failing.
    _ddlFilter->set_itemToText([](const std::any& item) {
        const auto* row = std::any_cast<LabelValue>(&item);
        return row ? row->label : QString();
    });
    _ddlFilter->addEventListener(kit::Event::CHANGE, this, &ListingStock::onFilterChange);
    choosers->addChild(_ddlFilter);
    _sectionHeader->addLeftBarItem(choosers);

    auto* toggles = new kit::LayoutGroup();
    auto toggleRow = std::make_shared<kit::HorizontalLayout>();
    toggleRow->set_gap(0);
    toggles->set_layout(toggleRow);
    // Starts selected to agree with _isLargeStyle, which starts true, and with the large columns
    // that initialize installs. Changing the starting size means changing all three, and the other
    // toggle.
    _btnExpand = new kit::ToggleButton(QString(), true);
    _btnExpand->set_icon(new kit::AssetLoader(QStringLiteral("images/icoExpand.png")));
    _btnExpand->addEventListener(kit::Button::TRIGGER, this, &ListingStock::onExpandStyleRequest);
    toggles->addChild(_btnExpand);
    _btnShorten = new kit::ToggleButton(QString(), false);
    _btnShorten->set_icon(new kit::AssetLoader(QStringLiteral("images/icoShrink.png")));
    _btnShorten->addEventListener(kit::Button::TRIGGER, this, &ListingStock::onShrinkStyleRequest);
    toggles->addChild(_btnShorten);
    _sectionHeader->addLeftBarItem(toggles);

    _removeSearchContainer = new kit::LayoutGroup();
    _removeSearchContainer->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    auto linkRow = std::make_shared<kit::HorizontalLayout>();
    linkRow->set_gap(0);
    linkRow->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    _removeSearchContainer->set_layout(linkRow);
    _removeSearchContainer->addChild(new kit::AssetLoader(QStringLiteral("images/icoCrossRound.png")));
    auto* link = new kit::Label(QStringLiteral("Remove search"));
    link->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, AppTheme::FONT_SIZE, 0x3399FF, {}, {}, true));
    link->set_buttonMode(true);
    // Keeps the parts inside the label from taking the mouse, so the label itself is the target of
    // the click.
    link->set_mouseChildren(false);
    link->addEventListener(kit::MouseEvent::CLICK, this, &ListingStock::onRemoveSearch);
    kit::clickOnKeys(*link);
    _lblRemoveSearch = link;
    _removeSearchContainer->addChild(link);
    // Hidden and also taken out of the layout: invisible alone, it would still hold its space in
    // the bar. searchFilter switches the two settings together.
    _removeSearchContainer->set_visible(false);
    _removeSearchContainer->set_includeInLayout(false);
    _sectionHeader->addLeftBarItem(_removeSearchContainer);

    _btnAddNew = new IconButtonAndLabel(QStringLiteral("images/icoPlus.png"), QStringLiteral("Add New"));
    _btnAddNew->addEventListener(kit::MouseEvent::CLICK, this, &ListingStock::onAddNewRequest);
    _sectionHeader->addRightBarItem(_btnAddNew);
    _btnDelete = new IconButtonAndLabel(QStringLiteral("images/icoBin.png"), QStringLiteral("Delete"));
    // The selection starts empty. From here on onItemSelectionChange and clearSelection keep the
    // button in step with it.
    _btnDelete->set_isEnabled(false);
    _btnDelete->addEventListener(kit::MouseEvent::CLICK, this, &ListingStock::onDeleteRequest);
    _sectionHeader->addRightBarItem(_btnDelete);
}

// Dividing by 100.0 keeps the fraction; with the integer 100, every share below 100 would be 0. On
// a screen 1920 wide, 8 gives 0.08 * 1920 = 153.6.
double ListingStock::getWidthByPercentage(int percent) const
{
    return percent / 100.0 * _superScreenBounds.width;
}

// The text function moves into the column's own callback and lives as long as the column. A row
// that holds no entry gives an empty text.
kit::GridViewColumnPtr ListingStock::textColumn(const QString& header,
                                                std::function<QString(const TesmoraItem&)> text,
                                                std::optional<double> width)
{
    return std::make_shared<kit::GridViewColumn>(
        header,
        [text = std::move(text)](const std::any& item) {
            const TesmoraItem* entry = entryIn(item);
            return entry ? text(*entry) : QString();
        },
        width);
}

// The column has no text function: its cells come from the recycler, which takes the place of the
// grid's default one for this column.
kit::GridViewColumnPtr ListingStock::cellColumn(const QString& header, const kit::RecyclerPtr& recycler,
                                                std::optional<double> width)
{
    auto column = std::make_shared<kit::GridViewColumn>(header, nullptr, width);
    column->set_cellRendererRecycler(recycler);
    return column;
}

// Kept after the first build, so switching sizes back and forth reuses one set. The fixed shares
// are 8 + 10 + 8 + 8 + 11 = 45 percent of the screen plus 50 for the tick box: on a width of 1920,
// 864 + 50 = 914. The title column is given no width.
std::shared_ptr<kit::GridViewColumns> ListingStock::getLargeSizedRow()
{
    if (!_largeSizeRow) {
        _largeSizeRow = std::make_shared<kit::GridViewColumns>(std::vector<kit::GridViewColumnPtr>{
            cellColumn(QStringLiteral("Title, description"), _columnTitleDescLargeRecycler, std::nullopt),
            textColumn(QStringLiteral("Condition"), &ListingStock::getConditionText, getWidthByPercentage(8)),
            textColumn(
                QStringLiteral("Cat#"), [](const TesmoraItem& entry) { return entry.catalogueNumber(); },
                getWidthByPercentage(10)),
            textColumn(QStringLiteral("Since (DD/MM/YYYY)"), &ListingStock::getAddedOnDate, getWidthByPercentage(8)),
            cellColumn(QStringLiteral("Price"), _columnPriceRecycler, getWidthByPercentage(8)),
            textColumn(
                QStringLiteral("Notes"), [](const TesmoraItem& entry) { return entry.personalNotesTrimmed(); },
                getWidthByPercentage(11)),
            cellColumn(QString(), _checkboxItemRecycler, 50.0),
        });
    }
    return _largeSizeRow;
}

// Here the fixed shares are 6 + 8 + 8 + 8 + 8 + 8 = 46 percent plus 50. The price and tick-box
// recyclers are the same objects the large set uses, so a change to either shows in both sizes.
std::shared_ptr<kit::GridViewColumns> ListingStock::getSmallSizedRow()
{
    if (!_smallSizeRow) {
        _smallSizeRow = std::make_shared<kit::GridViewColumns>(std::vector<kit::GridViewColumnPtr>{
            cellColumn(QStringLiteral("Title, description"), _columnTitleDescSmallRecycler, std::nullopt),
            cellColumn(QStringLiteral("Type"), _columnMediaTypeRecycler, getWidthByPercentage(6)),
            textColumn(QStringLiteral("Media"), &ListingStock::getMediaDetails, getWidthByPercentage(8)),
            textColumn(QStringLiteral("Condition"), &ListingStock::getConditionText, getWidthByPercentage(8)),
            textColumn(QStringLiteral("Since (DD/MM/YYYY)"), &ListingStock::getAddedOnDate, getWidthByPercentage(8)),
            cellColumn(QStringLiteral("Price"), _columnPriceRecycler, getWidthByPercentage(8)),
            textColumn(
                QStringLiteral("Notes"), [](const TesmoraItem& entry) { return entry.personalNotesTrimmed(); },
                getWidthByPercentage(8)),
            cellColumn(QString(), _checkboxItemRecycler, 50.0),
        });
    }
    return _smallSizeRow;
}

// Two labels, each followed by its grade on the next line. Because the breaks are part of the
// labels, a missing grade leaves its line blank and does not shift the rest.
QString ListingStock::getConditionText(const TesmoraItem& entry)
{
    // A grade outside the six has no name: its line stays empty.
    return QStringLiteral("Cover -\n") + Grading::toString(entry.coverCondition()) + QStringLiteral("\nMedia -\n") +
           Grading::toString(entry.mediaCondition());
}

// Gives either a date or, when the entry is undated or its date is invalid, the text of the date
// type itself.
QString ListingStock::getAddedOnDate(const TesmoraItem& entry)
{
    // The date is turned to local time before its day is read, so the day can differ from the
    // stored one: 31 December 23:30 UTC shows as 01/01 of the next year at UTC+1.
    if (entry.addedOnType() != QLatin1String("Undated") && entry.addedOnDate().isValid())
        return entry.addedOnDate().toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    return entry.addedOnType();
}

// Two discs of type "Vinyl" give "2 Vinyl" with the speed on a second line; another type gives the
// one line with count and type.
QString ListingStock::getMediaDetails(const TesmoraItem& entry)
{
    QString text = QString::number(entry.numberOfDisc()) + QLatin1Char(' ') + entry.type();
    if (entry.type() == QLatin1String("Vinyl"))
        text += QLatin1Char('\n') + entry.vinylSpeed();
    return text;
}

// Acts on the data flag that onCollectionLoaded sets. The base update comes last, so it runs with
// the provider already in place.
void ListingStock::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA) && _dgListing) {
        // The store keeps its collection for its life (and outlives the screens): the grid
        // shares it without owning it.
        DataManager::Collection* collection = _dataManager->getCollection();
        // A reload changes the content of the same collection object, so the pointers are usually
        // equal and the provider is left alone; it is set when the grid has none yet.
        if (_dgListing->dataProvider().get() != collection)
            _dgListing->set_dataProvider(std::shared_ptr<kit::ICollection>(std::shared_ptr<void>(), collection));
    }
    LayoutGroup::update();
}

void ListingStock::onCollectionLoaded(kit::Event&)
{
    // The ticked entries went with the old content: deleting them now would only rewrite
    // the file and announce a save that changed nothing.
    clearSelection();
    // Set before the empty text is installed again below, because emptyGridText reads it to tell
    // "not loaded yet" from "loaded and empty".
    _loadedOnce = true;
    setInvalid(kit::InvalidationFlag::DATA);
    // The grid asks for its line again: an empty collection now says so.
    if (_dgListing)
        _dgListing->set_emptyText([this] { return emptyGridText(); });
}

// The button is tested because this can run before initialize has made it. Emptying the list
// without disabling the button would leave Delete enabled with nothing to remove.
void ListingStock::clearSelection()
{
    _currentSelection.clear();
    if (_btnDelete)
        _btnDelete->set_isEnabled(false);
}

// kind must be a value of NotificationType; it travels as an int, so the header can declare this
// method without that type.
void ListingStock::showToast(int kind, const QString& message)
{
    NotificationManager::getInstance()->showNotification(
        NotificationEvent(NotificationEvent::NOTIFICATION, static_cast<NotificationType>(kind), message));
}

void ListingStock::onItemAddEditUpdates(kit::Event&)
{
    showToast(static_cast<int>(NotificationType::COMPLETED), SAVED_MESSAGE);
}

void ListingStock::onSaveFailed(kit::Event& event)
{
    // An event that carries no text is passed over without a toast.
    if (const auto* failure = event.as<kit::TextEvent>())
        showToast(static_cast<int>(NotificationType::ERROR), failure->text());
}

void ListingStock::onAddNewRequest(kit::Event&)
{
    // A new entry has no item yet, hence the null. The request lives on the stack, so a handler
    // may use it only while dispatchEvent runs.
    AddEditItemEvent request(AddEditItemEvent::ADD_NEW, nullptr);
    dispatchEvent(request);
}

// The cell's event is passed on by reference, not rebuilt, so the entry it carries reaches the
// grid's own listeners unchanged.
void ListingStock::onItemEditRequest(AddEditItemEvent& event)
{
    dispatchEvent(event);
}

void ListingStock::onDeleteRequest(kit::Event&)
{
    // The handler is public and can be called while the button is disabled, so it checks the
    // selection itself.
    if (_currentSelection.empty())
        return;
    // Only a failed write is handled here; an exception of another type goes on to the caller. The
    // return in the handler keeps the refresh below for deletes that succeeded.
    try {
        _dataManager->removeItems(_currentSelection);
    } catch (const platform::IoError& error) {
        // The entries are back in the collection, as the file still holds them.
        platform::trace(QStringLiteral("Delete could not be saved: ") + error.message());
        showToast(static_cast<int>(NotificationType::ERROR), DELETE_FAILED.arg(DataManager::whyNotSaved(error)));
        // The ticked rows and "Delete" stay as they were: the user can try again once the
        // folder takes writes.
        return;
    }
    // A delete made while an earlier one is still settling restarts the wait: with deletes at 0
    // and 60 ms, one refresh runs at 160 ms.
    kit::clearTimeout(_deleteTimer);
    _deleteTimer = kit::setTimeout(
        [this] {
            _deleteTimer = {};
            // The view is rebuilt first and the selection dropped after it, so Delete goes grey
            // once the rows are gone.
            _dataManager->getCollection()->refresh();
            clearSelection();
        },
        DELETE_SETTLE_MS, this);
}

// Leaves neither toggle selected, which is only a passing state: both callers select one of them
// right after.
void ListingStock::resetStyleToggleButtons()
{
    _btnExpand->set_selected(false);
    _btnShorten->set_selected(false);
}

// Clearing both and then selecting this one gives the same result whatever state the toggles were
// in when pressed, so one of the two stays selected.
void ListingStock::onExpandStyleRequest(kit::Event&)
{
    resetStyleToggleButtons();
    _btnExpand->set_selected(true);
    toggleListingSizeStyles();
}

void ListingStock::onShrinkStyleRequest(kit::Event&)
{
    resetStyleToggleButtons();
    _btnShorten->set_selected(true);
    toggleListingSizeStyles();
}

// The state of _btnExpand alone decides the size, so the toggles must be settled before this is
// called. Pressing the size already in force returns early and leaves the columns untouched.
void ListingStock::toggleListingSizeStyles()
{
    const bool large = _btnExpand->selected();
    if (large == _isLargeStyle)
        return;
    _dgListing->set_columns(large ? getLargeSizedRow() : getSmallSizedRow());
    _isLargeStyle = large;
}

void ListingStock::onItemSelectionChange(ItemSelectionEvent& event)
{
    // Entries are matched by pointer, so two entries with equal content stay distinct.
    const Item entry = event.itemAs<TesmoraItem>();
    const auto found = std::find(_currentSelection.begin(), _currentSelection.end(), entry);
    // Ticking A, B and A again gives [A, B]; unticking A then gives [B]. A null entry is never
    // added, and unticking one that is not in the list changes nothing.
    if (event.isSelected()) {
        if (entry && found == _currentSelection.end())
            _currentSelection.push_back(entry);
    } else if (found != _currentSelection.end()) {
        _currentSelection.erase(found);
    }
    _btnDelete->set_isEnabled(!_currentSelection.empty());
}

// Sort, type filter and title search.

ListingStock::Compare ListingStock::compareFor(SortType sort)
{
    // The result is ascending for each key that has one. A new sort type needs a case here, or it
    // falls through to the store's order.
    switch (sort) {
    case SortType::ByDate:
        // An empty function stands for "no comparison": applySort installs it as it is, which
        // brings back the store's order.
        return {};
    case SortType::ByTitle:
        // The written return type keeps this a reference; left to deduction, the lambda would copy
        // the text twice per comparison.
        return byText([](const TesmoraItem& e) -> const QString& { return e.title(); });
    case SortType::ByArtist:
        return byText([](const TesmoraItem& e) -> const QString& { return e.artist(); });
    case SortType::ByYear:
        return byValue([](const TesmoraItem& e) { return e.yearOfRelease(); });
    case SortType::ByPublisher:
        return byText([](const TesmoraItem& e) -> const QString& { return e.publisherLabel(); });
    case SortType::ByCoverCondition:
        // Ordered by the value of the grade, not by the name shown in the column.
        return byValue([](const TesmoraItem& e) { return e.coverCondition(); });
    case SortType::ByMediaCondition:
        return byValue([](const TesmoraItem& e) { return e.mediaCondition(); });
    case SortType::ByPrice:
        return byValue([](const TesmoraItem& e) { return e.purchasePrice(); });
    case SortType::ByGiftedBy:
        return byText([](const TesmoraItem& e) -> const QString& { return e.giftedFrom(); });
    }
    return {};
}

void ListingStock::onSortChange(kit::Event&)
{
    // With nothing selected, or an item of another type, the cast gives null and the grid falls
    // back to ByDate.
    const auto* option = std::any_cast<FormItems::SortOption>(&_ddlSort->selectedItem());
    applySort(compareFor(option ? option->value : SortType::ByDate));
}

// The function is only stored until refresh applies it, so the refresh must follow; the scroll
// comes last, when the new order is in place.
void ListingStock::applySort(const Compare& compare)
{
    DataManager::Collection* collection = _dataManager->getCollection();
    collection->set_sortCompareFunction(compare);
    collection->refresh();
    showTop();
}

void ListingStock::showTop()
{
    // Another order or another set of rows: the place scrolled to belonged to the old one.
    if (_dgListing)
        _dgListing->set_scrollY(0);
}

// The search text is unchanged; passing it again makes searchFilter read the newly chosen type and
// decide anew whether a filter is needed.
void ListingStock::onFilterChange(kit::Event&)
{
    searchFilter(_currentSearch);
}

void ListingStock::onRemoveSearch(kit::Event&)
{
    // Copied first, because searchFilter overwrites _currentSearch and the event below still needs
    // the old text. The event goes out after the filter has changed, so its listeners find the
    // search already ended, and it is not sent when none was in force.
    const std::optional<QString> removed = _currentSearch;
    searchFilter(std::nullopt);
    if (removed) {
        SearchEvent ended(SEARCH_REMOVED, *removed, SCOPE_IN_COLLECTION);
        dispatchEvent(ended);
    }
}

QString ListingStock::emptyGridText() const
{
    const DataManager::Collection* collection = _dataManager->getCollection();
    // length() counts the rows that pass the filter, while array() holds the unfiltered content.
    // With 40 entries and a search that matches none, length() is 0 but array() is not empty, so
    // the text below names the search.
    if (!collection || collection->length() > 0)
        return {};
    if (collection->array().empty())
        return _loadedOnce ? EMPTY_COLLECTION : QString();
    // The user's own text, cut short: the line stays a line.
    const QString searched = _currentSearch ? kit::shownPlainText(*_currentSearch, kit::QUOTED_TEXT_CHARACTERS) : QString();
    const auto* type = _ddlFilter ? std::any_cast<LabelValue>(&_ddlFilter->selectedItem()) : nullptr;
    // A null value marks the choice that filters nothing, such as "All".
    const bool typed = type && !type->value.isNull();
    // The case with both conditions comes before the single ones, which would otherwise hide it.
    // Both texts go into one arg call, so a "%2" inside the first is not taken for a placeholder.
    if (_currentSearch && typed)
        return NO_MATCH_OF_TYPE.arg(type->label, searched);
    if (_currentSearch)
        return NO_MATCH.arg(searched);
    if (typed)
        return NO_ENTRY_OF_TYPE.arg(type->label);
    return {};
}

void ListingStock::searchTitle(SearchEvent& event)
{
    if (event.searchType() == SCOPE_IN_COLLECTION)
        searchFilter(event.value());
}

// Stores the search, shows or hides the link and brings the collection's filter in line. text may
// refer to _currentSearch itself, as it does when onFilterChange calls; assigning it to itself is
// harmless.
void ListingStock::searchFilter(const std::optional<QString>& text)
{
    _currentSearch = text;
    // What counts is whether a text is present, not its length: an empty text is still a search,
    // and it matches every title.
    const bool searching = _currentSearch.has_value();
    if (_removeSearchContainer) {
        _removeSearchContainer->set_includeInLayout(searching);
        _removeSearchContainer->set_visible(searching);
    }
    const auto* type = _ddlFilter ? std::any_cast<LabelValue>(&_ddlFilter->selectedItem()) : nullptr;
    DataManager::Collection* collection = _dataManager->getCollection();
    // With neither a search nor a type the filter is removed altogether, so refresh has no
    // function to run for each row.
    if (!searching && (!type || type->value.isNull())) {
        collection->set_filterFunction({});
    } else if (!collection->filterFunction()) {
        // The collection is the store's and may outlive this grid: a filter left behind by a
        // grid that is gone shows every row.
        QPointer<ListingStock> self(this);
        // The function looks up the search and the type when it is called. Later changes therefore
        // need a refresh, not a new function.
        collection->set_filterFunction([self](const Item& entry) { return !self || self->gridFilterFunction(entry); });
    }
    // Needed in every case, even when the installed function stayed the same, since the values it
    // reads may have changed.
    collection->refresh();
    showTop();
}

// An entry must pass both tests. The type must match exactly, upper and lower case included, while
// the title is searched without regard to case.
bool ListingStock::gridFilterFunction(const Item& entry) const
{
    if (!entry)
        return false;
    const auto* type = _ddlFilter ? std::any_cast<LabelValue>(&_ddlFilter->selectedItem()) : nullptr;
    if (type && !type->value.isNull() && entry->type() != type->value)
        return false;
    if (!_currentSearch)
        return true;
    // The text may stand anywhere in the title: "BLUE" finds "Kind of Blue", as "kind of blue"
    // contains "blue". Artist and notes are not searched.
    return entry->title().toLower().contains(_currentSearch->toLower());
}

} // namespace tesmora
