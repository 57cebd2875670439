/*
 * Adds a selection flag to Button: a trigger or set_selected() flips it, and the state name, skin
 * and text format are then chosen from it, each falling back to Button's choice.
 */
#include "kit/controls/ToggleButton.h"

namespace kit {

ToggleButton::ToggleButton(const QString& text, bool selected, Listener onChange)
    : Button(text), _selected(selected)
{
    if (onChange)
        addEventListener(Event::CHANGE, std::move(onChange));
}

void ToggleButton::set_selected(bool value)
{
    if (value == _selected)
        return;
    // Stored before anything is notified, so listeners of the change already read the new value.
    // Setting the same value again stops above and dispatches nothing.
    _selected = value;
    setInvalid(InvalidationFlag::SELECTION);
    stateChanged();
    dispatchEvent(Event::CHANGE);
}

void ToggleButton::set_selectedSkin(DisplayObject* skin)
{
    if (!replaceSkin(_selectedSkin, skin, RawLayer::Below))
        return;
    // The size is read as the skin arrives and handed on by extraSkins(); without a skin it goes
    // back to 0 by 0.
    _selectedSkinSize = skin ? QSizeF(skin->width(), skin->height()) : QSizeF(0, 0);
    if (skin)
        skin->set_visible(false); // the button shows it only while selected
}

QString ToggleButton::currentState() const
{
    return ToggleButtonState::of(buttonState(), _selected);
}

void ToggleButton::trigger()
{
    if (_toggleable)
        set_selected(!_selected);
    Button::trigger();
}

DisplayObject* ToggleButton::fallbackSkin() const
{
    if (_selected && _selectedSkin.get())
        return _selectedSkin.get();
    return Button::fallbackSkin();
}

std::optional<TextFormat> ToggleButton::fallbackTextFormat() const
{
    // A disabled button skips the selected format even while selected and takes Button's.
    if (_selected && selectedTextFormat() && enabled())
        return selectedTextFormat();
    return Button::fallbackTextFormat();
}

std::vector<std::pair<DisplayObject*, QSizeF>> ToggleButton::extraSkins() const
{
    if (DisplayObject* skin = _selectedSkin.get())
        return {{skin, _selectedSkinSize}};
    return {};
}

} // namespace kit
