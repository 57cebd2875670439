#pragma once

#include "kit/core/Control.h"
#include "kit/data/ArrayCollection.h"
#include "kit/navigation/TabItem.h"

#include <functional>
#include <memory>

namespace kit {

class TabBar;

// Views in tabs: a tab bar across the top and, below it, the view of the selected tab,
// which fills the rest. Every tab's view is a child from the moment its item is in the
// data, hidden while its tab is not selected, so every view is initialised as soon as the
// navigator is on the stage (an owner that fills the views a little later finds them
// built). The navigator keeps its views and deletes them with itself; a view whose item
// leaves the data is taken off the display list and belongs to the caller again.
// Dispatches "change" when another tab is selected.
class TabNavigator : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("TabNavigator");
    using TabItems = ArrayCollection<TabItem>;
    using TabBarFactory = std::function<TabBar*()>;

    TabNavigator();
    ~TabNavigator() override;

    const std::shared_ptr<TabItems>& dataProvider() const { return _dataProvider; }
    void set_dataProvider(std::shared_ptr<TabItems> items);

    // -1 without tabs. The first tab is selected as soon as there are tabs.
    int selectedIndex() const;
    void set_selectedIndex(int index);
    // The selected tab's view, or null.
    DisplayObject* activeItemView() const;

    // Makes the tab bar (null: a plain TabBar); a bar made before is replaced.
    const TabBarFactory& tabBarFactory() const { return _tabBarFactory; }
    void set_tabBarFactory(TabBarFactory factory);
    // The tab bar (made on first use).
    TabBar* tabBar();

    QString styleContext() const override { return STYLE_CONTEXT; }
    void dispose() override;

protected:
    void update() override;

private:
    void makeTabBar();
    void syncViews();
    void showSelectedView();

    std::shared_ptr<TabItems> _dataProvider;
    ScopedListeners _providerListeners;
    TabBarFactory _tabBarFactory;
    TabBar* _tabBar = nullptr;
    std::vector<QPointer<DisplayObject>> _views;
};

} // namespace kit
