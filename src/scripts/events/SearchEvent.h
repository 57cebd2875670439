#pragma once

#include "kit/events/Event.h"

namespace tesmora {

// A search typed in the user area's header: the trimmed text and its scope.
class SearchEvent : public kit::Event {
public:
    inline static const QString SEARCH_INITIATES = QStringLiteral("event-search-initiates");

    SearchEvent(QString type, QString value, QString searchType, bool bubbles = false, bool cancelable = true);

    const QString& value() const { return _value; }
    // "In Collection" or "On Discogs".
    const QString& searchType() const { return _searchType; }

    std::unique_ptr<kit::Event> clone() const override;

private:
    QString _value;
    QString _searchType;
};

} // namespace tesmora
