/*
 * Shows one item's text inside paddings, using a child text object that also stores the string. A
 * cell state sets the text, selection and enabled flag; changes invalidate the cell, and update
 * then picks the format, measures the text and places it.
 */
#include "kit/lists/ItemRenderer.h"

#include "kit/controls/Alignment.h"
#include "kit/lists/CellText.h"

namespace kit {

ItemRenderer::ItemRenderer() : _display(new CellText)
{
    addRawChild(_display, RawLayer::Above);
}

ItemRenderer::~ItemRenderer() = default;

const QString& ItemRenderer::text() const
{
    return _display->text();
}

void ItemRenderer::set_text(const QString& value)
{
    if (value == _display->text())
        return;
    _display->setText(value);
    setInvalid(InvalidationFlag::DATA);
}

void ItemRenderer::set_wordWrap(bool value)
{
    if (value == _wordWrap)
        return;
    _wordWrap = value;
    _display->setWordWrap(value);
    setInvalid(InvalidationFlag::DATA);
}

void ItemRenderer::set_cellState(const CellState& state)
{
    // The item is stored before set_text and applyCellState, whose events may lead listeners to
    // read data().
    _data = state.data;
    set_text(state.text);
    applyCellState(state);
}

void ItemRenderer::setPadding(double value)
{
    set_paddingTop(value);
    set_paddingRight(value);
    set_paddingBottom(value);
    set_paddingLeft(value);
}

const TextFormat& ItemRenderer::currentTextFormat() const
{
    // Disabled wins over selected, and a format that is not set falls through to the next choice.
    if (!enabled() && disabledTextFormat())
        return *disabledTextFormat();
    if (selected() && selectedTextFormat())
        return *selectedTextFormat();
    return textFormat();
}

void ItemRenderer::update()
{
    const TextFormat& format = currentTextFormat();
    if (!(format == _display->textFormat()))
        _display->setTextFormat(format);
    _display->setVerticalAlignment(alignment::toQtVertical(verticalAlign()));
    const double padX = paddingLeft() + paddingRight();
    const double padY = paddingTop() + paddingBottom();
    // Wrapping needs an explicit width: 100 with paddings of 8 on both sides wraps at 84.
    // Otherwise the text is measured without a limit.
    std::optional<double> wrapWidth;
    if (_wordWrap && explicitWidth())
        wrapWidth = std::max(0.0, *explicitWidth() - padX);
    const QSizeF text = _display->measure(wrapWidth);
    saveMeasurements(text.width() + padX, text.height() + padY);
    _display->setPosition(paddingLeft(), paddingTop());
    _display->setSize(std::max(0.0, width() - padX), std::max(0.0, height() - padY));
    Control::update();
}

} // namespace kit
