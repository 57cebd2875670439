#pragma once

#include "kit/display/DisplayObject.h"
#include "kit/text/TextFormat.h"

#include <QFontMetricsF>
#include <optional>

namespace kit {

// The text of a list or grid cell, drawn straight with the painter: plain text only (never
// markup), one line cut short with an ellipsis, or wrapped to its width. It hosts no Qt
// widget, unlike the controls' TextDisplay, because a grid makes and refreshes a few hundred
// of these while it scrolls; it offers neither selection nor links. Not a pointer target:
// the cell behind it takes the pointer.
class CellText : public DisplayObject {
    Q_OBJECT
public:
    CellText();

    const QString& text() const { return _text; }
    void setText(const QString& text);
    const TextFormat& textFormat() const { return _format; }
    void setTextFormat(const TextFormat& format);
    bool wordWrap() const { return _wordWrap; }
    void setWordWrap(bool value);
    // Across the lines (top, vertical centre, bottom) within the given height.
    void setVerticalAlignment(Qt::Alignment alignment);

    void setSize(double width, double height);
    // On one line, or wrapped to wrapWidth when word wrap is on and a width is given.
    // Empty text measures one line high and 0 wide.
    QSizeF measure(std::optional<double> wrapWidth = std::nullopt) const;

protected:
    QRectF drawnBounds() const override;
    void paintDrawn(QPainter& painter) const override;

private:
    int flags() const;

    QString _text;
    // _text as far as it is laid out (kit/text/ShownText.h); text() stays whole.
    QString _shown;
    TextFormat _format;
    QFont _font;
    QFontMetricsF _metrics;
    bool _wordWrap = false;
    Qt::Alignment _vertical = Qt::AlignTop;
    QSizeF _size;
};

} // namespace kit
