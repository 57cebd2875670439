#pragma once

#include "kit/text/TextFormatAlign.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

namespace kit {

// How a control draws its text: a mutable value whose settings are each optional; an
// unset setting takes the kit's default (DEFAULT_FONT, DEFAULT_SIZE, DEFAULT_COLOR, plain,
// left aligned, no margins). Controls turn it into Qt terms with toQFont(), toQColor()
// and toAlignment().
//
// The font is a family name or one of the device fonts "_sans", "_serif" and
// "_typewriter" (the system's fixed-width face). The size is in pixels, so text is as
// large on every screen as the layout around it.
class TextFormat {
public:
    inline static const QString DEFAULT_FONT = QStringLiteral("Arial");
    static constexpr double DEFAULT_SIZE = 14;
    static constexpr quint32 DEFAULT_COLOR = 0x000000;
    inline static const QString SANS = QStringLiteral("_sans");
    inline static const QString SERIF = QStringLiteral("_serif");
    inline static const QString TYPEWRITER = QStringLiteral("_typewriter");

    // Every argument may be left out (or given as {}) to keep the kit's default.
    TextFormat(std::optional<QString> font = {}, std::optional<double> size = {},
               std::optional<quint32> color = {}, std::optional<bool> bold = {}, std::optional<bool> italic = {},
               std::optional<bool> underline = {}, std::optional<QString> url = {},
               std::optional<QString> target = {}, std::optional<TextFormatAlign> align = {},
               std::optional<double> leftMargin = {}, std::optional<double> rightMargin = {},
               std::optional<double> indent = {}, std::optional<double> leading = {});

    std::optional<QString> font;
    std::optional<double> size;
    std::optional<quint32> color; // 0xRRGGBB
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<QString> url;    // a link the whole text stands for
    std::optional<QString> target; // where the link opens
    std::optional<TextFormatAlign> align;
    std::optional<double> leftMargin;  // pixels
    std::optional<double> rightMargin; // pixels
    std::optional<double> indent;      // pixels before the first line
    std::optional<double> leading;     // extra pixels between lines

    bool operator==(const TextFormat&) const = default;

    // The Qt font: family (device fonts resolved), pixel size, weight, slant, underline.
    QFont toQFont() const;
    QColor toQColor() const;
    // Horizontal alignment flags for Qt text drawing and widgets.
    Qt::Alignment toAlignment() const;
    // The settings with the defaults filled in.
    QString resolvedFont() const { return font.value_or(DEFAULT_FONT); }
    double resolvedSize() const { return size.value_or(DEFAULT_SIZE); }
    quint32 resolvedColor() const { return color.value_or(DEFAULT_COLOR); }
};

} // namespace kit
