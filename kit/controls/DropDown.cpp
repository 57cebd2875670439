/*
 * Runs a chooser's pop-up list: showing and placing it, moving its highlight and turning keys into
 * actions. While open, the list sits in the pop-up layer and stage listeners wait for a press
 * outside or Escape; close undoes both but keeps the list for the next opening. Keys from the
 * owner enter at takeKey, which tries the open list first and the closed actions after it. Choices
 * go back to the owner through callbacks, and it is the owner that closes the list after a choice.
 */
#include "kit/controls/DropDown.h"

#include "kit/core/Control.h"
#include "kit/core/Stage.h"
#include "kit/events/Event.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/data/ICollection.h"
#include "kit/lists/CellText.h"
#include "kit/lists/ItemRenderer.h"
#include "kit/lists/ListView.h"
#include "kit/popups/PopUpManager.h"

#include <algorithm>

namespace kit {
namespace {

constexpr int VISIBLE_ROWS = 8;
constexpr double MIN_WIDTH = 120;
// The list measures at most this many rows; taller lists take their row height from them.
constexpr int MEASURED_ROWS = 5;
// Items whose texts are measured for the list's width; longer lists are searched, not read.
constexpr int MEASURED_TEXTS = 500;

// How much wider the list must be for its widest item's text to show whole in its cells
// (0 when it fits, or when the cells are not the kit's plain ones).
double missingWidth(const ListView& list)
{
    // Measures with the font and width of a real cell, so the list must have been validated first.
    const auto* cell = dynamic_cast<const ItemRenderer*>(list.cellAt(list.firstVisibleRow()));
    const auto& items = list.dataProvider();
    if (!cell || !items || cell->wordWrap())
        return 0;
    const QFontMetricsF metrics(cell->cellText()->textFormat().toQFont());
    double widest = 0;
    for (int i = 0; i < std::min(items->length(), MEASURED_TEXTS); ++i) {
        // A text with line breaks needs only the width of its longest line.
        for (const QString& line : list.itemToText()(items->itemAt(i)).split(QLatin1Char('\n')))
            widest = std::max(widest, std::ceil(metrics.horizontalAdvance(line)));
    }
    return std::max(0.0, widest - cell->cellText()->width());
}

// Sizes and places the list for itemCount items below its owner, or above it when there is
// no room below, kept inside the stage. Does nothing while the owner is off the stage.
void placeDropDown(ListView& list, const DisplayObject& owner, int itemCount)
{
    Stage* s = owner.stage();
    if (!s)
        return;
    list.set_width(std::max(owner.width(), MIN_WIDTH));
    list.resetHeight();
    // With the old fixed height dropped, validating makes the list measure itself, which the row
    // height below is derived from.
    list.validateNow();
    // No item is cut short: the list grows to its widest text, as far as the stage allows.
    if (const double missing = missingWidth(list); missing > 0) {
        // The inner maximum keeps the list from shrinking when it is already wider than the stage.
        list.set_width(std::min(list.width() + missing, std::max(list.width(), static_cast<double>(s->stageWidth()))));
        list.validateNow();
    }
    // With 20 items, 5 rows are measured: a viewport of 120 gives rows of 24, and the list becomes
    // 8 * 24 = 192 high plus its chrome. The lower bound of 1 avoids dividing by zero for an empty
    // list.
    const int measured = std::clamp(itemCount, 1, MEASURED_ROWS);
    const double chrome = list.height() - list.viewportHeight();
    const double rowHeight = list.viewportHeight() / measured;
    if (itemCount > 0)
        list.set_height(chrome + rowHeight * std::min(itemCount, VISIBLE_ROWS));
    list.validateNow();
    const Point origin = owner.localToGlobal(Point{0, 0});
    const double below = origin.y + owner.height();
    double y = below;
    // Goes above only if the whole list fits there; otherwise it stays below and the clamp pushes
    // it up, possibly over the owner.
    if (below + list.height() > s->stageHeight() && origin.y - list.height() >= 0)
        y = origin.y - list.height();
    // The inner maximum keeps the upper bound from falling under 0, which std::clamp does not
    // allow; a list taller than the stage starts at 0.
    y = std::clamp(y, 0.0, std::max(0.0, s->stageHeight() - list.height()));
    const double x = std::clamp(origin.x, 0.0, std::max(0.0, s->stageWidth() - list.width()));
    list.setPosition(x, y);
}

} // namespace

DropDown::~DropDown()
{
    // The stage listeners capture this and use the list, so they go before it is deleted. No CLOSE
    // is dispatched here.
    _openListeners.clear();
    set_list(nullptr);
}

void DropDown::set_list(ListView* list)
{
    if (list == _list)
        return;
    if (_list) {
        // The pop-up layer must let go of the list before it is deleted.
        if (PopUpManager::isPopUp(_list))
            PopUpManager::removePopUp(_list);
        delete _list;
    }
    _list = list;
}

void DropDown::open(int itemCount)
{
    if (_open || !_list || !_owner.stage())
        return;
    PopUpManager::addPopUp(_list, &_owner, false, false);
    // Set before place, which does nothing while the list is closed.
    _open = true;
    place(itemCount);
    _openListeners.add(_owner.stage(), MouseEvent::MOUSE_DOWN, [this](Event& e) {
        auto* target = dynamic_cast<DisplayObject*>(e.target());
        if (target && (_owner.contains(target) || _list->contains(target)))
            return;
        close();
    });
    // Catches Escape when the key did not come through takeKey, for example with the focus
    // elsewhere.
    _openListeners.add(_owner.stage(), KeyboardEvent::KEY_DOWN, [this](Event& e) {
        if (const auto* key = e.as<KeyboardEvent>(); key && key->keyCode() == Keyboard::ESCAPE)
            close();
    });
    _owner.dispatchEvent(Event::OPEN);
}

void DropDown::close()
{
    if (!_open)
        return;
    // Cleared first, so that a second close during the removal or from a CLOSE listener returns at
    // once.
    _open = false;
    _openListeners.clear();
    if (_list && PopUpManager::isPopUp(_list))
        PopUpManager::removePopUp(_list);
    _owner.dispatchEvent(Event::CLOSE);
}

void DropDown::place(int itemCount)
{
    if (_open && _list)
        placeDropDown(*_list, _owner, itemCount);
}

void DropDown::highlight(int row)
{
    // The flag spans just the selection change, so the owner can tell a moved highlight from a
    // choice.
    _highlighting = true;
    _list->set_selectedIndex(row);
    _highlighting = false;
    _list->scrollToIndex(row);
}

int DropDown::rowStartingWith(QChar letter) const
{
    const auto& items = _list->dataProvider();
    const int count = items ? items->length() : 0;
    const int from = _list->selectedIndex();
    // Searches in a circle from the row after the highlight: of 5 rows with row 3 highlighted it
    // tries 4, 0, 1, 2 and last 3 itself. Without a highlight (-1) it starts at row 0.
    for (int step = 1; step <= count; ++step) {
        const int row = (from + step + count) % count;
        if (_list->itemToText()(items->itemAt(row)).startsWith(letter, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

bool DropDown::takeOpenKey(KeyboardEvent& key, bool typeAhead)
{
    if (!_open || !_list || key.type() != KeyboardEvent::KEY_DOWN)
        return false;
    const auto& items = _list->dataProvider();
    const int count = items ? items->length() : 0;
    const int row = _list->selectedIndex();
    // One less than the visible rows, so a page step keeps one row in common: rows 0 to 7 give 7.
    const int page = std::max(1, _list->lastVisibleRow() - _list->firstVisibleRow());
    int to = -1;
    switch (key.keyCode()) {
    case Keyboard::ESCAPE:
        close();
        return true;
    case Keyboard::TAB:
        close(); // the focus moves on; the list does not stay behind
        return false;
    case Keyboard::ENTER:
        // The row is checked against the present count, as the items may have changed; with
        // nothing to choose, Enter just closes.
        if (row >= 0 && row < count && _choose)
            _choose(row);
        else
            close();
        return true;
    case Keyboard::UP:
        to = row < 0 ? 0 : row - 1;
        break;
    case Keyboard::DOWN:
        to = row < 0 ? 0 : row + 1;
        break;
    case Keyboard::PAGE_UP:
        to = row < 0 ? 0 : row - page;
        break;
    case Keyboard::PAGE_DOWN:
        to = row < 0 ? 0 : row + page;
        break;
    case Keyboard::HOME:
        to = 0;
        break;
    case Keyboard::END:
        to = count - 1;
        break;
    default: {
        const QChar typed(static_cast<char16_t>(key.charCode()));
        // Not taken, so the character can still reach a text field or another listener.
        if (!typeAhead || key.ctrlKey() || key.altKey() || key.charCode() == 0 || !typed.isLetterOrNumber())
            return false;
        to = rowStartingWith(typed);
        if (to < 0)
            return true; // no such row: the highlight stays
    }
    }
    // Steps may overshoot: Up from row 0 gives -1 and is brought back to 0. With no items the key
    // is still taken, but nothing moves.
    if (count > 0)
        highlight(std::clamp(to, 0, count - 1));
    return true;
}

bool DropDown::takeClosedKey(const KeyboardEvent& key, const ClosedActions& closed)
{
    switch (closedKey(key)) {
    case ClosedKey::Open:
        closed.open();
        return true;
    case ClosedKey::Previous:
        // At either end the key is taken without a step. With no choice (-1), Down goes to index 0
        // and Up does nothing.
        if (closed.index > 0)
            closed.step(closed.index - 1);
        return true;
    case ClosedKey::Next:
        if (closed.index + 1 < closed.count)
            closed.step(closed.index + 1);
        return true;
    case ClosedKey::None:
        break;
    }
    return false;
}

void DropDown::takeKey(KeyboardEvent& key, bool typeAhead, const ClosedActions& closed)
{
    // After Tab the list is already closed here, but closedKey knows no Tab, so the key goes on
    // and moves the focus.
    if (takeOpenKey(key, typeAhead) || (!_open && takeClosedKey(key, closed))) {
        key.preventDefault();
        key.stopImmediatePropagation();
    }
}

DropDown::ClosedKey DropDown::closedKey(const KeyboardEvent& key)
{
    if (key.type() != KeyboardEvent::KEY_DOWN || key.ctrlKey())
        return ClosedKey::None;
    // Must come before the test below, which turns away every other key held with Alt.
    if (key.keyCode() == Keyboard::DOWN && key.altKey())
        return ClosedKey::Open;
    if (key.altKey() || key.shiftKey())
        return ClosedKey::None;
    if (key.keyCode() == Keyboard::UP)
        return ClosedKey::Previous;
    if (key.keyCode() == Keyboard::DOWN)
        return ClosedKey::Next;
    return ClosedKey::None;
}

int DropDown::clickedSelectedRow(Event& click) const
{
    if (!_list)
        return -1;
    const int row = _list->selectedIndex();
    auto* target = dynamic_cast<DisplayObject*>(click.target());
    DisplayObject* cell = _list->cellAt(row);
    auto* container = qobject_cast<DisplayObjectContainer*>(cell);
    // The press may land on a part inside the cell, so descendants count as the cell.
    if (row < 0 || !target || !cell || (target != cell && !(container && container->contains(target))))
        return -1;
    return row;
}

} // namespace kit
