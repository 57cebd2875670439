#pragma once

#include <QString>
#include <QStringList>

namespace tesmora {

// Kinds of disc; an entry stores the text itself ("Bluray" with a small r is stored data).
class CDType {
public:
    inline static const QString AudioCD = QStringLiteral("Audio CD");
    inline static const QString SuperAudioCD = QStringLiteral("Super Audio CD");
    inline static const QString VCD = QStringLiteral("VCD");
    inline static const QString DVD = QStringLiteral("DVD");
    inline static const QString BluRay = QStringLiteral("Bluray");
    // A fresh list of the values the form offers, in order; the caller owns it.
    static QStringList values();
};

} // namespace tesmora
