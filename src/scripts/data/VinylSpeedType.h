#pragma once

#include <QString>
#include <QStringList>

namespace tesmora {

// Vinyl speeds; an entry stores the text itself ("33.5 RPM" as written, it is stored data).
class VinylSpeedType {
public:
    inline static const QString ThirtyThree = QStringLiteral("33.5 RPM");
    inline static const QString FourtyFive = QStringLiteral("45 RPM");
    inline static const QString SeventyEight = QStringLiteral("78 RPM");
    // A fresh list of the values the form offers, in order; the caller owns it.
    static QStringList values();
};

} // namespace tesmora
