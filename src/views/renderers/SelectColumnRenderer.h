#pragma once

#include "kit/lists/LayoutGroupItemRenderer.h"

namespace kit {
class Button;
class Check;
class Event;
} // namespace kit

namespace tesmora {

// Another form of the selection cell that keeps its own selection state: isSelected is
// the cell's, and writing it moves the box at the next validation. Every change of the
// box, by the user or through isSelected, writes the row's record (when it is selectable,
// see CheckboxItemRenderer::selectableOf) and dispatches EVENT_ITEM_SELECT on the cell.
class SelectColumnRenderer : public kit::LayoutGroupItemRenderer {
    Q_OBJECT
public:
    inline static const QString EVENT_ITEM_SELECT = QStringLiteral("event-item-select");

    SelectColumnRenderer();

    // The box's state.
    bool isSelected() const;
    void set_isSelected(bool value);
    bool isEditable() const { return _isEditable; }
    // Read by initialize: the edit button exists only when it is true then.
    void set_isEditable(bool value);

    kit::Check* cbSelect() const { return _cbSelect; }
    kit::Button* btnEdit() const { return _btnEdit; }

    void onSelectionChanged(kit::Event& event);
    void onEditRequest(kit::Event& event);
    // Before the cell shows another row: unticked, without writing the old row's record.
    void resetFields();

protected:
    void initialize() override;
    void update() override;

private:
    bool _isSelected = false;
    bool _isEditable = true;
    bool _resetting = false;
    kit::Check* _cbSelect = nullptr;
    kit::Button* _btnEdit = nullptr;
};

} // namespace tesmora
