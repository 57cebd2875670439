#pragma once

#include "kit/core/Control.h"
#include "kit/layout/ILayout.h"
#include "kit/lists/CellPool.h"
#include "kit/lists/ItemToText.h"
#include "kit/lists/ListSelection.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace kit {

class FlatCollectionEvent;
class ICollection;

// A row of tabs, one per item of a collection (texts, or items shown through itemToText),
// with one selected tab. The bar selects the first tab as soon as it has items, and keeps
// a tab selected while it has any. Tabs come from the tab recycler (by default toggle
// buttons of the variant "tabBar_tab"); each shows its item's text, whether it is the
// selected one, and whether itemToEnabled lets it be used, asked again for every tab
// whenever the selection changes. Dispatches "change" when the selection changes.
//
// A bar given a width keeps every tab inside it: when the tabs at their own widths are
// wider, each control tab gives up an equal part of the excess (a button gives up its
// side paddings before its text), and takes its own width again when there is room.
class TabBar : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("TabBar");
    // The variant the default tab recycler gives its tabs.
    inline static const QString CHILD_VARIANT_TAB = QStringLiteral("tabBar_tab");
    using ItemToEnabledFunction = std::function<bool(const std::any&)>;

    TabBar();
    ~TabBar() override;

    const std::shared_ptr<ICollection>& dataProvider() const { return _dataProvider; }
    void set_dataProvider(std::shared_ptr<ICollection> collection);
    // Null restores the default (texts and numbers as they are).
    const ItemToTextFunction& itemToText() const { return _itemToText; }
    void set_itemToText(ItemToTextFunction fn);
    // Null enables every tab.
    const ItemToEnabledFunction& itemToEnabled() const { return _itemToEnabled; }
    void set_itemToEnabled(ItemToEnabledFunction fn);

    int selectedIndex() const { return _selection.index(); }
    void set_selectedIndex(int index);
    const std::any& selectedItem() const { return _selection.item(); }
    void set_selectedItem(const std::any& item);

    // Makes the tabs; null restores the default. A tab that is a Button shows its item's
    // text; a tab that is an IToggle shows the selection.
    const RecyclerPtr& tabRecycler() const { return _tabRecycler; }
    void set_tabRecycler(RecyclerPtr recycler);

    // The tab of an item (null before the bar validated or out of range).
    DisplayObject* tabAt(int index) const;
    int tabCount() const { return static_cast<int>(_tabs.size()); }

    // Places the tabs (by default in a row, left to right); a style property. The bar
    // shares ownership of the layout.
    ILayout* layout() const { return _layout.get().get(); }
    void set_layout(const std::shared_ptr<ILayout>& value);
    const std::shared_ptr<ILayout>& clearStyle_layout();

    void set_enabled(bool value) override;

    QString styleContext() const override { return STYLE_CONTEXT; }
    void dispose() override;

protected:
    void update() override;

private:
    void listenToProvider();
    void onCollectionChange(const FlatCollectionEvent& event);
    void keepASelection(int near);
    void selectionChanged();
    void rebuildTabs();
    void releaseTabs();
    void showStates();
    CellState stateFor(int index) const;
    void onTabClick(Event& event);
    static RecyclerPtr defaultTabRecycler();
    static void showTabText(DisplayObject& tab, const QString& text);
    void layoutTabs();
    ILayout::Result runLayout(const ILayout::Measurements& m);
    void squeezeTabs(double excess);

    std::shared_ptr<ICollection> _dataProvider;
    ScopedListeners _providerListeners;
    ItemToTextFunction _itemToText;
    ItemToEnabledFunction _itemToEnabled;
    ListSelection _selection;
    RecyclerPtr _tabRecycler;
    CellPool _pool;
    std::vector<DisplayObject*> _tabs;
    std::vector<CellState> _states;
    // The tabs given a width by the bar to fit it.
    std::vector<QPointer<Control>> _squeezed;
    bool _tabsStale = true;
    bool _statesStale = true;
    StyleValue<std::shared_ptr<ILayout>> _layout;
    ILayout* _watchedLayout = nullptr;
    ScopedListeners _layoutListener;
};

} // namespace kit
