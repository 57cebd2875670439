#include "kit/lists/ItemRenderer.h"

#include "kit/controls/Alignment.h"
#include "kit/lists/CellText.h"
#include "kit/core/ToggleButtonState.h"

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

void ItemRenderer::set_selected(bool value)
{
    if (value == _selected)
        return;
    const QString before = currentState();
    _selected = value;
    setInvalid(InvalidationFlag::SELECTION);
    dispatchEvent(Event::CHANGE);
    stateMayHaveChanged(before);
}

QString ItemRenderer::currentState() const
{
    const QString& state = !enabled() ? ButtonState::DISABLED : _hovered ? ButtonState::HOVER : ButtonState::UP;
    // A selected row keeps its selected look under the pointer unless the skin has a look
    // for "hoverSelected".
    return ToggleButtonState::of(state, _selected);
}

void ItemRenderer::set_cellState(const CellState& state)
{
    _data = state.data;
    set_text(state.text);
    set_selected(state.selected);
    set_enabled(state.enabled);
    if (!state.data.has_value())
        set_hovered(false);
}

void ItemRenderer::set_hovered(bool value)
{
    if (value == _hovered)
        return;
    const QString before = currentState();
    _hovered = value;
    stateMayHaveChanged(before);
}

void ItemRenderer::set_enabled(bool value)
{
    const QString before = currentState();
    Control::set_enabled(value);
    stateMayHaveChanged(before);
}

void ItemRenderer::stateMayHaveChanged(const QString& before)
{
    if (currentState() == before)
        return;
    setInvalid(InvalidationFlag::STATE);
    dispatchEvent(STATE_CHANGE);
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
    if (!enabled() && disabledTextFormat())
        return *disabledTextFormat();
    if (_selected && selectedTextFormat())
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
