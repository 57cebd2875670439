/*
 * Keeps a row of tabs in step with a collection and its single selection. Setters and collection
 * events adjust the selection, mark tabs or their states stale and leave the rest to update, which
 * works in a fixed order: tabs come from the pool, each gets its state, and the layout places
 * them, narrowing them when they overflow a set width. _tabs and _states run in parallel, one
 * entry per tab. selectionChanged dispatches at once, so a listener can hear of a new index before
 * the tabs show it; a click refreshes them without waiting for update.
 */
#include "kit/navigation/TabBar.h"

#include "kit/controls/ToggleButton.h"
#include "kit/core/IToggle.h"
#include "kit/data/FlatCollectionEvent.h"
#include "kit/data/ICollection.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/LayoutItem.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kit {
namespace {

// Holds addresses rather than copies, so the table does not depend on those strings being
// initialised before it.
const QString* const TAB_COLLECTION_EVENTS[] = {
    &FlatCollectionEvent::ADD_ITEM,   &FlatCollectionEvent::REMOVE_ITEM, &FlatCollectionEvent::REPLACE_ITEM,
    &FlatCollectionEvent::REMOVE_ALL, &FlatCollectionEvent::RESET,       &FlatCollectionEvent::SORT_CHANGE,
    &FlatCollectionEvent::FILTER_CHANGE};

// Below every listener of the tab itself: a toggle button that toggled itself on the
// click is put right afterwards.
constexpr int AFTER_THE_TAB = -100;

} // namespace

TabBar::TabBar()
    : _pool([this](DisplayObject* tab) {
          // The tab may already have left the bar, so it is taken off only while it is still a
          // child.
          if (tab->parent() == this)
              removeChild(tab);
          // Deferred, because a tab can be dropped while one of its own events is still being
          // handled.
          tab->deleteLater();
      }),
      _layout(std::make_shared<HorizontalLayout>())
{
    _tabRecycler = defaultTabRecycler();
}

TabBar::~TabBar()
{
    // These callbacks capture this, so they go before any member is destroyed.
    _providerListeners.clear();
    _layoutListener.clear();
}

void TabBar::set_dataProvider(std::shared_ptr<ICollection> collection)
{
    if (collection == _dataProvider)
        return;
    _providerListeners.clear();
    _dataProvider = std::move(collection);
    listenToProvider();
    _tabsStale = true;
    setInvalid(InvalidationFlag::DATA);
    // Indices of the old collection mean nothing in the new one, so the selection starts again at
    // the first item, if there is one.
    bool changed = _selection.clear();
    // select stands before the || so that it runs even when clearing has already counted as a
    // change.
    if (_dataProvider && _dataProvider->length() > 0)
        changed = _selection.select(_dataProvider.get(), 0) || changed;
    if (changed)
        selectionChanged();
}

void TabBar::listenToProvider()
{
    if (!_dataProvider)
        return;
    for (const QString* type : TAB_COLLECTION_EVENTS) {
        _providerListeners.add(_dataProvider.get(), *type,
                               [this](Event& e) { onCollectionChange(static_cast<FlatCollectionEvent&>(e)); });
    }
}

void TabBar::onCollectionChange(const FlatCollectionEvent& event)
{
    _tabsStale = true;
    setInvalid(InvalidationFlag::DATA);
    // Read before follow, which can empty the selection and with it the index.
    const int before = _selection.index();
    bool changed = _selection.follow(*_dataProvider, event);
    // With three tabs and the last selected, removing it gives before = 2 and a length of 2, so
    // the clamp selects index 1. When the first items reach an empty bar, before lies below the
    // range and the clamp gives 0.
    if (_selection.empty() && _dataProvider->length() > 0) {
        // A bar keeps a tab selected: the one that took the removed tab's place.
        _selection.select(_dataProvider.get(), std::clamp(before, 0, _dataProvider->length() - 1));
        changed = true;
    }
    if (changed)
        selectionChanged();
}

void TabBar::set_itemToText(ItemToTextFunction fn)
{
    _itemToText = std::move(fn);
    // The tabs themselves stay; only what they show is worked out again.
    _statesStale = true;
    setInvalid(InvalidationFlag::DATA);
}

void TabBar::set_itemToEnabled(ItemToEnabledFunction fn)
{
    _itemToEnabled = std::move(fn);
    _statesStale = true;
    setInvalid(InvalidationFlag::STATE);
}

void TabBar::set_selectedIndex(int index)
{
    if (_selection.select(_dataProvider.get(), index))
        selectionChanged();
}

void TabBar::set_selectedItem(const std::any& item)
{
    if (_selection.selectItem(_dataProvider.get(), item))
        selectionChanged();
}

void TabBar::selectionChanged()
{
    // Marked stale before dispatching, so a listener that validates the bar gets tabs showing the
    // new selection.
    _statesStale = true;
    setInvalid(InvalidationFlag::SELECTION);
    dispatchEvent(Event::CHANGE);
}

void TabBar::set_tabRecycler(RecyclerPtr recycler)
{
    if (recycler == _tabRecycler)
        return;
    _tabRecycler = recycler ? std::move(recycler) : defaultTabRecycler();
    _tabsStale = true;
    setInvalid(InvalidationFlag::DATA);
}

DisplayObject* TabBar::tabAt(int index) const
{
    // Between a change of data and the next validation this still answers from the old row.
    return index >= 0 && index < tabCount() ? _tabs[index] : nullptr;
}

void TabBar::set_layout(const std::shared_ptr<ILayout>& value)
{
    if (setStyle(_layout, value))
        setInvalid(InvalidationFlag::LAYOUT);
}

const std::shared_ptr<ILayout>& TabBar::clearStyle_layout()
{
    clearStyle(_layout);
    setInvalid(InvalidationFlag::LAYOUT);
    return _layout.get();
}

void TabBar::releaseTabs()
{
    // Each tab goes back together with the state it last showed, so the two vectors must have
    // equal length here.
    for (size_t i = 0; i < _tabs.size(); ++i)
        _pool.release(_tabs[i], _states[i]);
    _tabs.clear();
    _states.clear();
}

void TabBar::rebuildTabs()
{
    // The old tabs go back first, so that acquire can hand them out again instead of making new
    // ones.
    releaseTabs();
    const int n = _dataProvider ? _dataProvider->length() : 0;
    for (int i = 0; i < n; ++i) {
        bool isNew = false;
        DisplayObject* tab = _pool.acquire(_tabRecycler, &isNew);
        // A reused tab still has its listeners; adding them again would handle each click twice.
        if (isNew) {
            tab->addEventListener(MouseEvent::CLICK, this, &TabBar::onTabClick, AFTER_THE_TAB);
            // Buttons also trigger from the keyboard.
            if (dynamic_cast<Button*>(tab))
                tab->addEventListener(Button::TRIGGER, this, &TabBar::onTabClick, AFTER_THE_TAB);
        }
        addChild(tab); // also puts a reused tab in its place in the row
        _tabs.push_back(tab);
        _states.emplace_back();
    }
    _pool.flush();
    _tabsStale = false;
    // The new entries in _states are blank until showStates fills them, which update does right
    // after this.
    _statesStale = true;
}

CellState TabBar::stateFor(int index) const
{
    // Needs a data provider and an index within it. A disabled bar disables its tabs without
    // asking itemToEnabled.
    CellState state;
    state.data = _dataProvider->itemAt(index);
    state.text = _itemToText ? _itemToText(state.data) : defaultItemToText(state.data);
    state.rowIndex = index;
    state.columnIndex = 0;
    state.selected = index == _selection.index();
    state.enabled = enabled() && (!_itemToEnabled || _itemToEnabled(state.data));
    return state;
}

void TabBar::showStates()
{
    for (size_t i = 0; i < _tabs.size(); ++i) {
        DisplayObject* tab = _tabs[i];
        _states[i] = stateFor(static_cast<int>(i));
        // A tab need not be a toggle, a control or a button: each part of the state is set only on
        // a tab that can take it, and the pool gets the whole state in any case.
        if (auto* toggle = dynamic_cast<IToggle*>(tab))
            toggle->set_selected(_states[i].selected);
        if (auto* control = dynamic_cast<Control*>(tab))
            control->set_enabled(_states[i].enabled);
        showTabText(*tab, _states[i].text);
        _pool.show(tab, _states[i]);
    }
    _statesStale = false;
}

RecyclerPtr TabBar::defaultTabRecycler()
{
    return DisplayObjectRecycler::withFunction([] {
        auto* tab = new ToggleButton;
        tab->set_variant(CHILD_VARIANT_TAB);
        // The bar decides what is selected; a click does not toggle the tab on its own.
        tab->set_toggleable(false);
        return static_cast<DisplayObject*>(tab);
    });
}

void TabBar::showTabText(DisplayObject& tab, const QString& text)
{
    if (auto* button = dynamic_cast<Button*>(&tab))
        button->set_text(text);
}

void TabBar::onTabClick(Event& event)
{
    // The position in _tabs serves as the item's index. A button can report one press as both a
    // click and a trigger; the second selects the same index again.
    const auto it = std::find(_tabs.begin(), _tabs.end(), event.currentTarget());
    if (it == _tabs.end())
        return;
    set_selectedIndex(static_cast<int>(it - _tabs.begin()));
    // Now, not at the next validation: the tab may have unselected itself on this click.
    showStates();
}

void TabBar::layoutTabs()
{
    // Compared at each layout pass, so a layout set or cleared as a style is picked up here.
    // runLayout uses _watchedLayout, so this has to come first.
    if (_watchedLayout != layout()) {
        _layoutListener.clear();
        _watchedLayout = layout();
        if (_watchedLayout)
            _layoutListener.add(_watchedLayout, Event::CHANGE, [this](Event&) { setInvalid(InvalidationFlag::LAYOUT); });
    }
    ILayout::Measurements m;
    // Without a width of its own the bar takes the size of its tabs, and nothing is squeezed
    // below.
    m.width = explicitWidth();
    m.height = explicitHeight();
    m.minWidth = explicitMinWidth().value_or(0);
    m.minHeight = explicitMinHeight().value_or(0);
    m.maxWidth = explicitMaxWidth().value_or(std::numeric_limits<double>::infinity());
    m.maxHeight = explicitMaxHeight().value_or(std::numeric_limits<double>::infinity());

    // Tabs measure at their own widths first.
    for (const QPointer<Control>& tab : std::exchange(_squeezed, {})) {
        // The exchange has emptied the list, which squeezeTabs fills again if needed; a tab
        // deleted since then reads as null.
        if (tab)
            tab->resetWidth();
    }
    ILayout::Result result = runLayout(m);
    // The half unit absorbs rounding: at a width of 300, contents of 300.4 stay as they are, while
    // 330 has 30 taken off. The second run is needed because the positions came from the old
    // widths.
    if (m.width && result.contentWidth > *m.width + 0.5) {
        squeezeTabs(result.contentWidth - *m.width);
        result = runLayout(m);
    }
    saveMeasurements(result.viewPortWidth, result.viewPortHeight, m.minWidth, m.minHeight, m.maxWidth, m.maxHeight);
}

ILayout::Result TabBar::runLayout(const ILayout::Measurements& m)
{
    const std::vector<DisplayObject*> items(_tabs.begin(), _tabs.end());
    ILayout::Result result;
    if (_watchedLayout)
        return _watchedLayout->layout(items, m);
    // Without a layout the tabs stay where they are and the bar spans their furthest edges: tabs
    // at 0 and 80 with widths 80 and 60 give 140. Each is validated before its size is read.
    for (DisplayObject* tab : items) {
        const LayoutItem item(tab);
        item.validate();
        result.contentWidth = result.viewPortWidth = std::max(result.viewPortWidth, tab->x() + item.width());
        result.contentHeight = result.viewPortHeight = std::max(result.viewPortHeight, tab->y() + item.height());
    }
    return result;
}

// Takes excess off the tabs that can be sized, in equal parts while each has room to give,
// so that short tabs keep as much of their padding as long ones.
void TabBar::squeezeTabs(double excess)
{
    // Relies on a layout run just before, so that width() is the tab's measured width. Tabs left
    // out of the layout take no room and give none.
    std::vector<Control*> tabs;
    for (DisplayObject* tab : _tabs) {
        auto* control = qobject_cast<Control*>(tab);
        if (control && LayoutItem(tab).included())
            tabs.push_back(control);
    }
    std::vector<double> widths;
    for (Control* tab : tabs)
        widths.push_back(tab->width());
    std::vector<bool> atLeast(tabs.size(), false);
    // Take an excess of 60, widths 100, 100, 50 and minimums 90, 40, 20. The first round's share
    // is 20, giving 90 (held at its minimum), 80 and 30, with 10 left. The second shares 5 each
    // between the other two, ending at 90, 75 and 25. A round either uses up the excess or closes
    // a tab, so as many rounds as tabs are enough.
    double left = excess;
    // Tabs that reach their minimum leave the rest of the excess to the others.
    for (std::size_t round = 0; round < tabs.size() && left > 0.01; ++round) {
        std::size_t open = 0;
        for (std::size_t i = 0; i < tabs.size(); ++i)
            open += atLeast[i] ? 0 : 1;
        // Every tab is at its minimum, so the row stays wider than the bar.
        if (open == 0)
            break;
        // Fixed for the whole round, although left shrinks inside it; otherwise later tabs would
        // give up less than earlier ones.
        const double share = left / static_cast<double>(open);
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            if (atLeast[i])
                continue;
            const double least = tabs[i]->minWidth();
            const double wanted = widths[i] - share;
            const double given = std::max(least, wanted);
            left -= widths[i] - given;
            widths[i] = given;
            atLeast[i] = given > wanted;
        }
    }
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        // An untouched tab gets no set width and goes on measuring itself.
        if (widths[i] == tabs[i]->width())
            continue;
        tabs[i]->set_width(widths[i]);
        _squeezed.emplace_back(tabs[i]);
    }
}

void TabBar::update()
{
    // The order matters: rebuilding marks the states stale, and the states set the texts that
    // decide the widths the layout measures.
    if (_tabsStale)
        rebuildTabs();
    if (_statesStale)
        showStates();
    layoutTabs();
    Control::update();
}

void TabBar::set_enabled(bool value)
{
    Control::set_enabled(value);
    // stateFor combines the bar's enabled state with each item's, so every tab needs its state
    // worked out again.
    _statesStale = true;
}

void TabBar::dispose()
{
    if (disposed())
        return;
    _providerListeners.clear();
    _layoutListener.clear();
    // Hands the shown tabs to the pool first, so that clearing it covers them too.
    releaseTabs();
    _pool.clear();
    Control::dispose();
}

} // namespace kit
