#pragma once

#include "kit/events/Event.h"

#include <any>

namespace kit {

// A change of a collection's view. `index` is the position in the view (-1 when the
// event concerns the whole collection); the items travel type-erased, as the
// collection holds them (std::any of T).
class FlatCollectionEvent : public Event {
public:
    inline static const QString ADD_ITEM = QStringLiteral("addItem");
    inline static const QString REMOVE_ITEM = QStringLiteral("removeItem");
    inline static const QString REPLACE_ITEM = QStringLiteral("replaceItem");
    inline static const QString REMOVE_ALL = QStringLiteral("removeAll");
    inline static const QString RESET = QStringLiteral("resetCollection");
    inline static const QString SORT_CHANGE = QStringLiteral("sortChange");
    inline static const QString FILTER_CHANGE = QStringLiteral("filterChange");

    explicit FlatCollectionEvent(QString type, int index = -1, std::any addedItem = {}, std::any removedItem = {});

    int index() const { return _index; }
    const std::any& addedItem() const { return _addedItem; }
    const std::any& removedItem() const { return _removedItem; }
    std::unique_ptr<Event> clone() const override;

private:
    int _index = -1;
    std::any _addedItem;
    std::any _removedItem;
};

} // namespace kit
