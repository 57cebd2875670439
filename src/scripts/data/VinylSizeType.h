#pragma once

#include <QString>
#include <QStringList>

namespace tesmora {

// Vinyl sizes; an entry stores the text itself.
class VinylSizeType {
public:
    inline static const QString LP = QStringLiteral("LP");
    inline static const QString EP = QStringLiteral("EP");
    inline static const QString SP = QStringLiteral("SP");
    // A fresh list of the values the form offers, in order; the caller owns it.
    static QStringList values();
};

} // namespace tesmora
