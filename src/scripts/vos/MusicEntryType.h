#pragma once

#include <QString>
#include <QStringList>

namespace tesmora {

// The kind of medium. An entry stores the text itself; "Cassette" can be stored but is not offered.
class MusicEntryType {
public:
    inline static const QString Vinyl = QStringLiteral("Vinyl");
    inline static const QString CD = QStringLiteral("CD");
    inline static const QString Cassette = QStringLiteral("Cassette");
    // A fresh list of the values the form offers, in order; the caller owns it.
    static QStringList values();
};

} // namespace tesmora
