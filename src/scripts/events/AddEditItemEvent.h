#pragma once

#include "kit/events/Event.h"

#include <memory>

namespace tesmora {

class KestoItem;

// A request for the add/edit form: empty for a new entry, or an entry to edit. It does
// not bubble: each view on the way dispatches the same object again from itself.
class AddEditItemEvent : public kit::Event {
public:
    inline static const QString ADD_NEW = QStringLiteral("event-item-add-new");
    // Declared only; nothing dispatches or listens for it.
    inline static const QString ADD_DISCOGS = QStringLiteral("event-item-add-discogs");
    inline static const QString EDIT = QStringLiteral("event-item-edit");

    AddEditItemEvent(QString type, std::shared_ptr<KestoItem> value, bool bubbles = false, bool cancelable = true);

    // The entry to edit; null for ADD_NEW. A clone shares it.
    const std::shared_ptr<KestoItem>& value() const { return _value; }

    std::unique_ptr<kit::Event> clone() const override;

private:
    std::shared_ptr<KestoItem> _value;
};

} // namespace tesmora
