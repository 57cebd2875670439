#pragma once

#include "kit/core/Control.h"
#include "kit/navigation/StackItem.h"

#include <QPointer>
#include <map>
#include <vector>

namespace kit {

// Shows one view at a time from a set of items, with a history of pushes: the view of the
// item on top of the history is the navigator's only child and fills it. The navigator
// listens, on the active view only, for the event types its item maps to actions, and
// performs them (StackAction). There are no transitions: a new view replaces the old at once.
// Dispatches "change" after each move. The keyboard focus follows the person: a push takes
// it off the covered view (the first Tab then reaches the new view's first control), and
// going back returns it to the control of that view that had it (FocusHandOver).
class StackNavigator : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("StackNavigator");

    StackNavigator();
    ~StackNavigator() override;

    // Adds an item, or replaces the one with its identifier (unless that one is shown).
    // The navigator keeps a withDisplayObject view from now on and deletes it with itself.
    void addItem(StackItem item);
    bool hasItem(const QString& id) const;

    const QString& rootItemID() const { return _rootItemID; }
    // Clears the history and shows this item at once (or as soon as it is added).
    void set_rootItemID(const QString& id);

    // Empty and null while nothing is shown.
    QString activeItemID() const;
    DisplayObject* activeItemView() const { return _activeView; }
    // Items in the history, the shown one included.
    int stackSize() const { return static_cast<int>(_history.size()); }

    // Shows item id above the current one; inject runs on its view before it is shown.
    // Throws std::invalid_argument for an unknown item. Returns the new view.
    DisplayObject* pushItem(const QString& id, const StackAction::InjectFunction& inject = {});
    // Back to the previous item, which receives returnedObject through its return handler.
    // Nothing happens at the root. Returns the view shown afterwards.
    DisplayObject* popItem(const std::any& returnedObject = {});

    QString styleContext() const override { return STYLE_CONTEXT; }
    void dispose() override;

protected:
    void update() override;

private:
    void show(const QString& id, const StackAction::InjectFunction& inject);
    void leaveActive();
    void listenToActive(const StackItem& item);
    void perform(const StackAction& action, Event& event);
    void sizeActiveView();
    const StackItem& itemFor(const QString& id) const;
    static DisplayObject* displayObjectAround(QWidget* widget);

    std::map<QString, StackItem> _items;
    std::vector<QString> _history;
    // Per covered item of the history: the widget that had the focus in its view.
    std::vector<QPointer<QWidget>> _returnFocus;
    QString _rootItemID;
    QPointer<DisplayObject> _activeView;
    ScopedListeners _viewListeners;
    std::vector<QPointer<DisplayObject>> _keptViews;
};

} // namespace kit
