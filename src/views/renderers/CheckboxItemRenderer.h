#pragma once

#include "kit/lists/LayoutGroupItemRenderer.h"

#include <any>
#include <memory>

namespace kit {
class Button;
class Check;
class Event;
class KeyboardEvent;
} // namespace kit

namespace tesmora {

class ISelectable;
class KestoItem;

// The selection cell of the grids that let the user pick rows: a check box and, in the
// collection grid, an edit button below it. The row's record is the only store of the
// choice: the cell shows the record's isSelected whenever it validates, and a click
// writes the record first and then dispatches an ItemSelectionEvent (SELECTION_CHANGED)
// on the cell. The edit button dispatches an AddEditItemEvent (EDIT) with the row's entry.
// From the keyboard, on the focused grid's current row: Space ticks or unticks as a click
// would, Enter edits (editable cells only).
class CheckboxItemRenderer : public kit::LayoutGroupItemRenderer {
    Q_OBJECT
public:
    // Declared only; nothing dispatches or listens for it.
    inline static const QString EVENT_ITEM_SELECT = QStringLiteral("event-item-select");
    inline static const QString EDIT_ICON = QStringLiteral("images/icoEdit.png");

    explicit CheckboxItemRenderer(bool isEditable = false);

    // The record a grid row holds, when it is one of the selectable records the grids
    // show: a collection entry (std::shared_ptr<TesmoraItem> or <KestoItem>), a Discogs
    // result (std::shared_ptr<DiscogsResultsItem>), a cleaning reminder
    // (std::shared_ptr<AlertItem>) or any record held as std::shared_ptr<ISelectable>.
    // Anything else, and no data, is not selectable: null.
    static ISelectable* selectableOf(const std::any& data);
    // The row as a collection entry, or null.
    static std::shared_ptr<KestoItem> entryOf(const std::any& data);

    kit::Check* checkBox() const { return _checkBox; }
    bool isEditable() const { return _isEditable; }
    // Null unless the cell is editable.
    kit::Button* btnEdit() const { return _btnEdit; }

    void checkBox_triggerHandler(kit::Event& event);
    bool rowKeyDown(const kit::KeyboardEvent& event) override;
    void onEditRequest(kit::Event& event);

    void dispose() override;

protected:
    void initialize() override;
    void update() override;

private:
    kit::Check* _checkBox = nullptr;
    bool _isEditable = false;
    kit::Button* _btnEdit = nullptr;
};

} // namespace tesmora
