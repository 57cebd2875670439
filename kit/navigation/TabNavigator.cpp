/*
 * Ties a tab bar to a set of views so that the selected tab's view is the visible one. The data
 * provider feeds both sides: the bar makes its tabs from it, while syncViews mirrors its views
 * into _views and the display list. A change in the bar runs showSelectedView, which switches
 * visibility, and is passed on as the navigator's own change. The bar is made when first needed,
 * and update sizes it before the views, which start at its lower edge.
 */
#include "kit/navigation/TabNavigator.h"

#include "kit/navigation/TabBar.h"

#include <algorithm>

namespace kit {

TabNavigator::TabNavigator() = default;

TabNavigator::~TabNavigator()
{
    _providerListeners.clear();
}

TabBar* TabNavigator::tabBar()
{
    if (!_tabBar)
        makeTabBar();
    return _tabBar;
}

void TabNavigator::set_tabBarFactory(TabBarFactory factory)
{
    _tabBarFactory = std::move(factory);
    if (_tabBar)
        makeTabBar();
}

void TabNavigator::makeTabBar()
{
    // Kept for the new bar, which would otherwise stay on the first tab it selects when given its
    // data.
    const int selected = _tabBar ? _tabBar->selectedIndex() : -1;
    if (_tabBar) {
        _tabBar->dispose();
        removeRawChild(_tabBar);
        _tabBar->deleteLater();
        _tabBar = nullptr;
    }
    TabBar* bar = _tabBarFactory ? _tabBarFactory() : nullptr;
    _tabBar = bar ? bar : new TabBar;
    addRawChild(_tabBar, RawLayer::Above);
    _tabBar->set_itemToText(typedItemToText<TabItem>([](const TabItem& item) { return item.text(); }));
    _tabBar->set_dataProvider(_dataProvider);
    if (selected >= 0)
        _tabBar->set_selectedIndex(selected);
    // Added after the data and the selection are in place, so replacing the bar dispatches no
    // change; showSelectedView is called directly below instead.
    _tabBar->addEventListener(Event::CHANGE, [this](Event&) {
        showSelectedView();
        dispatchEvent(Event::CHANGE);
    });
    _tabBar->addEventListener(Event::RESIZE, [this](Event&) { setInvalid(InvalidationFlag::LAYOUT); });
    showSelectedView();
    setInvalid(InvalidationFlag::LAYOUT);
}

void TabNavigator::set_dataProvider(std::shared_ptr<TabItems> items)
{
    if (items == _dataProvider)
        return;
    _providerListeners.clear();
    _dataProvider = std::move(items);
    if (_dataProvider)
        _providerListeners.add(_dataProvider.get(), Event::CHANGE, [this](Event&) { syncViews(); });
    // The views must be in _views before the bar gets the data, because the bar can dispatch its
    // change during that call and showSelectedView then runs over them.
    syncViews();
    tabBar()->set_dataProvider(_dataProvider);
    showSelectedView();
}

void TabNavigator::syncViews()
{
    std::vector<QPointer<DisplayObject>> views;
    if (_dataProvider) {
        for (const TabItem& item : *_dataProvider) {
            if (item.view())
                views.emplace_back(item.view());
        }
    }
    for (const QPointer<DisplayObject>& old : _views) {
        // A view that has moved to another parent is left alone; one removed here is not deleted.
        if (old && old->parent() == this && std::find(views.begin(), views.end(), old) == views.end())
            removeChild(old);
    }
    _views = std::move(views);
    // Every view joins now, hidden until its tab is selected, so it initialises with the
    // navigator rather than when first shown.
    for (const QPointer<DisplayObject>& view : _views) {
        if (view->parent() != this) {
            view->set_visible(false);
            addChild(view);
        }
    }
    showSelectedView();
    setInvalid(InvalidationFlag::LAYOUT);
}

int TabNavigator::selectedIndex() const
{
    return _tabBar ? _tabBar->selectedIndex() : -1;
}

void TabNavigator::set_selectedIndex(int index)
{
    tabBar()->set_selectedIndex(index);
}

DisplayObject* TabNavigator::activeItemView() const
{
    const int index = selectedIndex();
    // The bar's index can briefly be ahead of or behind the data: when three items give way to
    // one, syncViews runs while the bar may still be at index 2, and the result is null.
    if (!_dataProvider || index < 0 || index >= _dataProvider->length())
        return nullptr;
    return _dataProvider->get(index).view();
}

void TabNavigator::showSelectedView()
{
    DisplayObject* active = activeItemView();
    for (const QPointer<DisplayObject>& view : _views) {
        if (view)
            view->set_visible(view == active);
    }
    setInvalid(InvalidationFlag::LAYOUT);
}

void TabNavigator::update()
{
    TabBar* bar = tabBar();
    bar->set_width(width());
    // Validated at once, since the views are placed by the bar's height.
    bar->validateNow();
    const double barHeight = bar->height();
    bar->setPosition(0, 0);
    double contentWidth = bar->width();
    double contentHeight = 0;
    for (const QPointer<DisplayObject>& view : _views) {
        if (!view)
            continue;
        view->setPosition(0, barHeight);
        if (auto* control = dynamic_cast<Control*>(view.data())) {
            // A view is given a size only in a direction where the navigator has one; otherwise
            // its own size counts. At a height of 400 with a bar of 30, views get 370, and never
            // less than 0.
            if (explicitWidth())
                control->set_width(width());
            if (explicitHeight())
                control->set_height(std::max(0.0, height() - barHeight));
            if (view->visible())
                control->validateNow();
        }
        // Hidden views are placed too, but do not count towards the navigator's size.
        if (view->visible()) {
            contentWidth = std::max(contentWidth, view->width());
            contentHeight = view->height();
        }
    }
    saveMeasurements(contentWidth, barHeight + contentHeight);
    Control::update();
}

void TabNavigator::dispose()
{
    if (disposed())
        return;
    _providerListeners.clear();
    if (_tabBar)
        _tabBar->dispose();
    for (const QPointer<DisplayObject>& view : _views) {
        if (auto* control = dynamic_cast<Control*>(view.data()))
            control->dispose();
    }
    Control::dispose();
}

} // namespace kit
