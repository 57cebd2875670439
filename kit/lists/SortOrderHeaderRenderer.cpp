/*
 * Draws a header cell as one block of text and sort icon. The setters store a value and mark DATA
 * invalid; update() then measures the whole text, reserves room for the icon, and shortens the
 * text if the rest is too narrow. The order matters, because the measurement has to see the whole
 * text and not the shortened one left by the last update.
 */
#include "kit/lists/SortOrderHeaderRenderer.h"

#include "kit/controls/Alignment.h"
#include "kit/controls/TextDisplay.h"
#include "kit/layout/LayoutItem.h"

#include <QFontMetricsF>
#include <QLabel>
#include <algorithm>

namespace kit {

SortOrderHeaderRenderer::SortOrderHeaderRenderer() : _display(new TextDisplay)
{
    addRawChild(_display, RawLayer::Above);
}

SortOrderHeaderRenderer::~SortOrderHeaderRenderer() = default;

void SortOrderHeaderRenderer::set_text(const QString& value)
{
    if (value == _text)
        return;
    _text = value;
    setInvalid(InvalidationFlag::DATA);
}

void SortOrderHeaderRenderer::showText(const QString& shown)
{
    // Leaves the display alone when it already shows this text, as in repeated updates of a header
    // that fits.
    if (shown != _display->text())
        _display->setPlainText(shown);
}

void SortOrderHeaderRenderer::set_sortOrder(SortOrder value)
{
    if (value == _sortOrder)
        return;
    _sortOrder = value;
    setInvalid(InvalidationFlag::DATA);
}

void SortOrderHeaderRenderer::set_cellState(const CellState& state)
{
    set_text(state.text);
    set_sortOrder(state.sortOrder);
    set_enabled(state.enabled);
}

void SortOrderHeaderRenderer::set_sortAscendingIcon(DisplayObject* icon)
{
    replaceSkin(_sortAscendingIcon, icon, RawLayer::Above);
}

void SortOrderHeaderRenderer::set_sortDescendingIcon(DisplayObject* icon)
{
    replaceSkin(_sortDescendingIcon, icon, RawLayer::Above);
}


DisplayObject* SortOrderHeaderRenderer::shownIcon() const
{
    switch (_sortOrder) {
    case SortOrder::Ascending:
        return sortAscendingIcon();
    case SortOrder::Descending:
        return sortDescendingIcon();
    case SortOrder::None:
        break;
    }
    return nullptr;
}

void SortOrderHeaderRenderer::setPadding(double value)
{
    set_paddingTop(value);
    set_paddingRight(value);
    set_paddingBottom(value);
    set_paddingLeft(value);
}

void SortOrderHeaderRenderer::update()
{
    const TextFormat& format = !enabled() && disabledTextFormat() ? *disabledTextFormat() : textFormat();
    if (!(format == _display->textFormat()))
        _display->setTextFormat(format);
    _display->setVerticalAlignment(alignment::toQtVertical(verticalAlign()));

    DisplayObject* icon = shownIcon();
    for (DisplayObject* each : {sortAscendingIcon(), sortDescendingIcon()}) {
        // With SortOrder::None, icon is null and both icons are hidden.
        if (each)
            each->set_visible(each == icon);
    }
    QSizeF iconSize;
    if (icon) {
        const LayoutItem item(icon);
        // The icon's size is read just below and has to be up to date by then.
        item.validate();
        iconSize = QSizeF(item.width(), item.height());
    }
    // The gap counts only together with an icon, so an unsorted header gives its whole inner width
    // to the text.
    const double iconRoom = icon ? iconSize.width() + gap() : 0;
    // Measured whole: the header asks for the room of its whole text.
    showText(_text);
    const QSizeF text = _display->measure();
    const double padX = paddingLeft() + paddingRight();
    const double padY = paddingTop() + paddingBottom();
    saveMeasurements(text.width() + iconRoom + padX, std::max(text.height(), iconSize.height()) + padY);

    // Text and icon side by side, aligned as one block; the text gives way to the icon.
    const double innerWidth = std::max(0.0, width() - padX);
    const double innerHeight = std::max(0.0, height() - padY);
    // Width 100, padding 10 on both sides, icon 10 and gap 5: the inner width is 80 and the text
    // gets 65. A text of 90 is cut to 65, and the block fills the 80.
    const double textRoom = std::max(0.0, innerWidth - iconRoom);
    const double textWidth = std::min(text.width(), textRoom);
    elideWithin(text.width(), textRoom);
    // When icon and gap alone are wider than the inner width, the offset could turn negative; the
    // block then starts at the left padding.
    const double left = paddingLeft() + std::max(0.0, alignment::offset(horizontalAlign(), innerWidth, textWidth + iconRoom));
    _display->setPosition(left, paddingTop());
    // The display takes the full inner height and aligns the text vertically within it, while the
    // icon is centred by hand.
    _display->setSize(textWidth, innerHeight);
    if (icon) {
        icon->setPosition(left + textWidth + gap(),
                          paddingTop() + alignment::offset(VerticalAlign::MIDDLE, innerHeight, iconSize.height()));
    }
    Control::update();
}

void SortOrderHeaderRenderer::elideWithin(double wholeWidth, double room)
{
    // A header narrower than its text ends in an ellipsis after a whole character, never
    // in a glyph cut in half, and tells the whole text as its tooltip.
    if (wholeWidth <= room + 0.5) {
        // Clears the tooltip left from a time when the cell was narrower. The half pixel above
        // keeps rounding from shortening a text that fits.
        set_toolTip(QString());
        return;
    }
    const QMargins margins = _display->label()->contentsMargins();
    // The label draws inside its margins, so the ellipsis has to fit into what they leave.
    const double within = std::max(0.0, room - margins.left() - margins.right());
    showText(QFontMetricsF(_display->label()->font()).elidedText(_text, Qt::ElideRight, within));
    set_toolTip(_text);
}

} // namespace kit
