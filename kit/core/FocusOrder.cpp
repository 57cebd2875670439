#include "kit/core/FocusOrder.h"

#include "kit/core/Stage.h"
#include "kit/display/DisplayObject.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <iterator>

namespace kit {

namespace {

bool takesTab(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->isHidden();
}

void collect(QWidget* node, std::vector<QWidget*>& out)
{
    if (node->isHidden() || !node->isEnabled())
        return;
    // A widget that hands its focus to a proxy (a text field to its editor) is visited
    // where the proxy stands, among its own children.
    if (takesTab(node) && !node->focusProxy())
        out.push_back(node);
    // Containers keep Qt's stacking order of their children equal to their paint order
    // (raw layers below, the display list, raw layers above), so the children list is
    // the display order. Hosted Qt widgets (an editor) stand at their host's place.
    for (QWidget* child : node->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        if (qobject_cast<DisplayObject*>(child))
            collect(child, out);
        else if (takesTab(child))
            out.push_back(child);
    }
}

} // namespace

std::vector<QWidget*> focusOrder(DisplayObject* root)
{
    std::vector<QWidget*> order;
    if (root)
        collect(root, order);
    return order;
}

bool moveFocus(DisplayObject* root, bool next)
{
    const std::vector<QWidget*> order = focusOrder(root);
    if (order.empty())
        return false;
    const QWidget* current = QApplication::focusWidget();
    // The stop that holds the focus: itself, or the deepest stop around it (a pane that is
    // a stop of its own comes before the stops within it).
    const auto holds = [&](const QWidget* w) {
        return current && (w == current || w->isAncestorOf(current) || w->focusProxy() == current);
    };
    const auto last = std::find_if(order.rbegin(), order.rend(), holds);
    const auto at = last == order.rend() ? order.end() : std::prev(last.base());
    const int size = static_cast<int>(order.size());
    int index;
    if (at == order.end())
        index = next ? 0 : size - 1;
    else
        index = (static_cast<int>(at - order.begin()) + (next ? 1 : size - 1)) % size;
    if (Stage* stage = root->stage())
        stage->set_focusFromKeyboard(true);
    QWidget* target = order[static_cast<size_t>(index)];
    // Round to the stop that holds the focus (the only one there is): it is entered anew,
    // so that a text with links starts again at its first link rather than staying a stop
    // with nothing in focus.
    if (target == current)
        target->clearFocus();
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace kit
