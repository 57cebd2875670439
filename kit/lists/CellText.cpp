/*
 * Keeps a string with its font and metrics ready, so that measuring and painting just read them.
 * Each setter returns early on an equal value and otherwise requests a refresh. measure reports
 * the room the text needs without applying it; the caller passes the final size to setSize, and
 * paintDrawn draws within that.
 */
#include "kit/lists/CellText.h"

#include "kit/text/EmojiFont.h"
#include "kit/text/ShownText.h"
#include <QPainter>
#include <cmath>

namespace kit {

CellText::CellText() : _font(_format.toQFont()), _metrics(_font) {}

void CellText::setText(const QString& text)
{
    if (text == _text)
        return;
    _text = text;
    // The order matters: the font is chosen for the shown text, and the metrics are built from
    // that font.
    _shown = shownPlainText(_text);
    _font = fontForText(_format, _shown);
    _metrics = QFontMetricsF(_font);
    QWidget::update();
}

void CellText::setTextFormat(const TextFormat& format)
{
    if (format == _format)
        return;
    _format = format;
    _font = fontForText(format, _shown);
    _metrics = QFontMetricsF(_font);
    QWidget::update();
}

void CellText::setWordWrap(bool value)
{
    if (value == _wordWrap)
        return;
    _wordWrap = value;
    QWidget::update();
}

void CellText::setVerticalAlignment(Qt::Alignment alignment)
{
    if (alignment == _vertical)
        return;
    _vertical = alignment;
    QWidget::update();
}

void CellText::setSize(double width, double height)
{
    // Negative sizes become 0, and paintDrawn skips an empty size.
    const QSizeF size(std::max(0.0, width), std::max(0.0, height));
    if (size == _size)
        return;
    _size = size;
    contentChanged();
}

QSizeF CellText::measure(std::optional<double> wrapWidth) const
{
    const double lineHeight = std::ceil(_metrics.height());
    if (_text.isEmpty())
        return {0, lineHeight};
    if (_wordWrap && wrapWidth) {
        // The width is rounded down and the result up, so the text gets no less room than it was
        // measured for: 100.7 wraps at 100. Widths below 1 count as 1, and 1e6 stands for
        // unlimited height.
        const QRectF room(0, 0, std::max(1.0, std::floor(*wrapWidth)), 1e6);
        const QRectF used = _metrics.boundingRect(room, flags() | Qt::TextWordWrap, _shown);
        return {std::ceil(used.width()), std::max(lineHeight, std::ceil(used.height()))};
    }
    const QRectF used = _metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), flags(), _shown);
    return {std::ceil(used.width()), std::max(lineHeight, std::ceil(used.height()))};
}

QRectF CellText::drawnBounds() const
{
    return QRectF(QPointF(0, 0), _size);
}

int CellText::flags() const
{
    return static_cast<int>(_format.toAlignment() | _vertical);
}

void CellText::paintDrawn(QPainter& painter) const
{
    if (_text.isEmpty() || _size.isEmpty())
        return;
    painter.setFont(_font);
    painter.setPen(_format.toQColor());
    const QRectF rect(QPointF(0, 0), _size);
    if (_wordWrap) {
        painter.drawText(rect, flags() | Qt::TextWordWrap, _shown);
        return;
    }
    // One line per paragraph, each cut short to the width.
    QStringList lines = _shown.split(QLatin1Char('\n'));
    // Each paragraph is elided by itself, so a long first line keeps its own ellipsis and the
    // second still shows. Joined again, they are drawn in one call that aligns them as a block.
    for (QString& line : lines)
        line = _metrics.elidedText(line, Qt::ElideRight, _size.width());
    painter.drawText(rect, flags(), lines.join(QLatin1Char('\n')));
}

} // namespace kit
