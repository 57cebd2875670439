/*
 * Keeps a whole-number rating and shows it in stars that are thrown away and rebuilt whenever DATA
 * is invalid. Clicks and keys both end in set_rating, which clamps, ignores an unchanged value and
 * dispatches CHANGE. Hovering only repaints the existing stars with a preview and leaves the
 * stored rating alone, so leaving the row can paint it back.
 */
#include "ui/StarRating.h"

#include "ui/StarButton.h"

#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/HorizontalLayout.h"

#include <algorithm>

namespace tesmora {

using kit::InvalidationFlag;
using kit::MouseEvent;

StarRating::StarRating()
{
    set_focusEnabled(_interactive);
    addEventListener(kit::KeyboardEvent::KEY_DOWN, this, &StarRating::rating_keyDownHandler);
}

void StarRating::set_rating(int value)
{
    // The inner max keeps the upper bound from dropping below 0, which std::clamp does not allow:
    // a maxRating of -2 gives a rating of 0.
    const int clamped = std::clamp(value, 0, std::max(0, _maxRating));
    if (clamped == _rating)
        return;
    _rating = clamped;
    setInvalid(InvalidationFlag::DATA);
    // Sent after the new value is stored, so a listener that reads rating() gets the new one.
    dispatchEvent(CHANGE);
}

// Shared by the property setters: an equal value returns early and so costs no rebuild.
template <typename T>
void StarRating::assign(T& field, T value)
{
    if (field == value)
        return;
    field = value;
    setInvalid(InvalidationFlag::DATA);
}

void StarRating::set_maxRating(int value)
{
    assign(_maxRating, value);
}

void StarRating::set_starSize(double value)
{
    assign(_starSize, value);
}

void StarRating::set_starSpacing(double value)
{
    assign(_starSpacing, value);
}

void StarRating::set_interactive(bool value)
{
    assign(_interactive, value);
    // Focus follows at once, while the stars get or lose their listeners at the next rebuild.
    set_focusEnabled(value);
}

void StarRating::initialize()
{
    _rowLayout = std::make_shared<kit::HorizontalLayout>();
    _rowLayout->set_gap(_starSpacing);
    _rowLayout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    set_layout(_rowLayout);
    LayoutGroup::initialize();
}

void StarRating::update()
{
    // Stars and gap are brought up to date before the base class's update runs on them.
    if (isInvalid(InvalidationFlag::DATA)) {
        createStars();
        if (_rowLayout && _rowLayout->gap() != _starSpacing)
            _rowLayout->set_gap(_starSpacing);
    }
    LayoutGroup::update();
}

void StarRating::createStars()
{
    removeStars();
    for (int i = 0; i < _maxRating; ++i) {
        auto* star = new StarButton(_starSize, _interactive);
        star->set_starColor(_starColor);
        star->set_index(i);
        if (_interactive) {
            star->addEventListener(MouseEvent::CLICK, this, &StarRating::star_clickHandler);
            star->addEventListener(MouseEvent::MOUSE_OVER, this, &StarRating::star_overHandler);
        }
        _stars.push_back(star);
        addChild(star);
    }
    set_toolTip(_interactive ? QStringLiteral("Left, Right or 0 to %1").arg(_maxRating) : QString());
    // Bound whether or not the row is interactive; binding it again changes nothing.
    addEventListener(MouseEvent::MOUSE_OUT, this, &StarRating::rating_mouseOutHandler);
    // New stars start with no fill, so the current rating has to be painted on them.
    updateStarDisplay();
}

void StarRating::removeStars()
{
    for (StarButton* star : _stars) {
        // The star lives on until deleteLater takes effect; without its listeners it can no longer
        // call into this row.
        star->removeEventListenersOf(this);
        removeChild(star);
        // The pointer may be over it while its own event is delivered.
        star->deleteLater();
    }
    _stars.clear();
}

void StarRating::updateStarDisplay(std::optional<int> preview)
{
    // A rating of 3 fills the stars with index 0, 1 and 2, since 3 > index holds for those alone.
    const int shown = preview.value_or(_rating);
    for (StarButton* star : _stars)
        star->setFillAmount(shown > star->index() ? 1.0 : 0.0);
}

void StarRating::star_clickHandler(MouseEvent& event)
{
    if (auto* star = dynamic_cast<StarButton*>(event.currentTarget()))
        set_rating(star->index() + 1);
}

void StarRating::star_overHandler(MouseEvent& event)
{
    // Stars built while the row was interactive keep their listeners until the next rebuild, so
    // the flag is checked again here.
    if (!_interactive)
        return;
    if (auto* star = dynamic_cast<StarButton*>(event.currentTarget()))
        updateStarDisplay(star->index() + 1);
}

void StarRating::rating_mouseOutHandler(MouseEvent&)
{
    updateStarDisplay();
}

void StarRating::rating_keyDownHandler(kit::KeyboardEvent& event)
{
    if (!_interactive || !enabled() || event.ctrlKey() || event.altKey())
        return;
    const int key = event.keyCode();
    // Steps may leave the range: Left at 0 gives -1, which set_rating clamps back to 0 without a
    // CHANGE. Digits count up to the smaller of maxRating and 9, so with maxRating 5 the key 7
    // returns unhandled and stays available to others.
    int rating = _rating;
    if (key == kit::Keyboard::LEFT || key == kit::Keyboard::DOWN)
        rating = _rating - 1;
    else if (key == kit::Keyboard::RIGHT || key == kit::Keyboard::UP)
        rating = _rating + 1;
    else if (key == kit::Keyboard::HOME)
        rating = 0;
    else if (key == kit::Keyboard::END)
        rating = _maxRating;
    else if (key >= kit::Keyboard::NUMBER_0 && key <= kit::Keyboard::NUMBER_0 + std::min(_maxRating, 9))
        rating = key - kit::Keyboard::NUMBER_0;
    else if (key >= kit::Keyboard::NUMPAD_0 && key <= kit::Keyboard::NUMPAD_0 + std::min(_maxRating, 9))
        rating = key - kit::Keyboard::NUMPAD_0;
    else
        return;
    // The key is the rating's, not a scroller's around it.
    event.preventDefault();
    event.stopPropagation();
    set_rating(rating);
}

void StarRating::dispose()
{
    for (StarButton* star : _stars)
        star->removeEventListenersOf(this);
    LayoutGroup::dispose();
}

} // namespace tesmora
