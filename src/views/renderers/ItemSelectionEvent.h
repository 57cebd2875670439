#pragma once

#include "kit/events/Event.h"

#include <any>

namespace tesmora {

// A row's selection check box changed. item is the row as the grid holds it (the kit
// cell's data); the record behind it already holds the new state. Bubbles by default and
// is never cancelable.
class ItemSelectionEvent : public kit::Event {
public:
    inline static const QString SELECTION_CHANGED = QStringLiteral("selectionChanged");

    ItemSelectionEvent(QString type, std::any item, bool isSelected, bool bubbles = true);

    const std::any& item() const { return _item; }
    bool isSelected() const { return _isSelected; }

    // The row as the given record type (a shared pointer held in item), or null.
    template <typename T>
    std::shared_ptr<T> itemAs() const
    {
        const auto* held = std::any_cast<std::shared_ptr<T>>(&_item);
        return held ? *held : nullptr;
    }

    std::unique_ptr<kit::Event> clone() const override;

private:
    std::any _item;
    bool _isSelected = false;
};

} // namespace tesmora
