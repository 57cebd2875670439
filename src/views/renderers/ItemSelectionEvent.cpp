/*
 * Carries the row and its new state by value, so the event stays complete apart from the cell that
 * sent it.
 */
#include "views/renderers/ItemSelectionEvent.h"

namespace tesmora {

ItemSelectionEvent::ItemSelectionEvent(QString type, std::any item, bool isSelected, bool bubbles)
    : kit::Event(std::move(type), bubbles, false), _item(std::move(item)), _isSelected(isSelected)
{
}

std::unique_ptr<kit::Event> ItemSelectionEvent::clone() const
{
    // Copying the std::any copies the shared pointer inside, so both events refer to the same
    // record.
    return std::make_unique<ItemSelectionEvent>(type(), _item, _isSelected, bubbles());
}

} // namespace tesmora
