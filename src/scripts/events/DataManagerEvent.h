#pragma once

#include "kit/events/Event.h"

#include <memory>

namespace tesmora {

class TesmoraItem;

// What the collection store announces on the application bus.
class DataManagerEvent : public kit::Event {
public:
    // After the collection file was written; value is the saved entry (or null) and
    // index its position in the collection (-1 when none or absent).
    inline static const QString ITEM_SAVED = QStringLiteral("event-item-saved");
    // After every load, successful or not; views ask for the collection again.
    inline static const QString COLLECTION_LOADED = QStringLiteral("event-collection-loaded");
    // After every picture-path rewrite of the collection file.
    inline static const QString PATHS_NORMALIZED = QStringLiteral("event-paths-normalized");

    DataManagerEvent(QString type, std::shared_ptr<TesmoraItem> value, int index = -1, bool bubbles = false,
                     bool cancelable = true);

    const std::shared_ptr<TesmoraItem>& value() const { return _value; }
    int index() const { return _index; }

    std::unique_ptr<kit::Event> clone() const override;

private:
    std::shared_ptr<TesmoraItem> _value;
    int _index = -1;
};

} // namespace tesmora
