/*
 * Turns pointer and key input into a button state, and lays out a text and an optional icon on the
 * skin for that state. Pointer listeners change two flags, hover and down; a change ends in
 * stateChanged(), and currentState() then decides which text format is used. update() works in a
 * fixed order of format, skin, measurement and layout, since later steps read sizes that earlier
 * ones settle. While the pointer is pressed a listener sits on the stage, so a release outside the
 * button is noticed too.
 */
#include "kit/controls/Button.h"

#include "kit/controls/Alignment.h"
#include "kit/controls/TextDisplay.h"
#include "kit/core/Stage.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"

#include <algorithm>
#include <cmath>

namespace kit {

Button::Button(const QString& text, Listener onTrigger) : _text(text), _display(new TextDisplay)
{
    addRawChild(_display, RawLayer::Above);
    _display->setPlainText(text);
    set_focusEnabled(true);
    if (onTrigger)
        addEventListener(TRIGGER, std::move(onTrigger));
    addEventListener(MouseEvent::ROLL_OVER, [this](Event&) { setHover(true); });
    addEventListener(MouseEvent::ROLL_OUT, [this](Event&) { setHover(false); });
    addEventListener(MouseEvent::MOUSE_DOWN, this, &Button::onMouseDown);
    addEventListener(KeyboardEvent::KEY_DOWN, this, &Button::onKeyDown);
}

Button::~Button() = default;

void Button::set_text(const QString& value)
{
    if (value == _text)
        return;
    _text = value;
    _display->setPlainText(value);
    setInvalid(InvalidationFlag::DATA);
}

void Button::set_icon(DisplayObject* icon)
{
    // The resize listener moves to the new icon only when replaceSkin() answers true; otherwise
    // the current watch stays as it is.
    if (replaceSkin(_icon, icon, RawLayer::Above))
        watchIcon(icon);
}

DisplayObject* Button::clearStyle_icon()
{
    // The old pointer is kept because clearStyle() may change _icon; the old icon is taken off and
    // deleted only if it did. deleteLater() puts the deletion off to the event loop, so code still
    // running in the icon can finish.
    DisplayObject* old = _icon.get();
    clearStyle(_icon);
    if (old && old != _icon.get()) {
        removeRawChild(old);
        old->deleteLater();
        watchIcon(nullptr);
    }
    return _icon.get();
}

void Button::watchIcon(DisplayObject* icon)
{
    // With null, or an icon that is no Control, no new listener is added, so a later size change
    // of a plain display object does not invalidate the button from here.
    _iconListener = {};
    // A picture loader's size arrives with its picture: lay the button out again then.
    if (auto* control = qobject_cast<Control*>(icon))
        _iconListener = control->addEventListener(Event::RESIZE, [this](Event&) { setInvalid(InvalidationFlag::SIZE); });
}

void Button::setTextFormatForState(const QString& state, const std::optional<TextFormat>& format)
{
    auto it = _stateFormats.find(state);
    // A format set by code (second is true) wins over one from a style: while styles are applied
    // it is neither replaced nor removed. Code may overwrite either kind.
    if (applyingStyles() && it != _stateFormats.end() && it->second)
        return;
    if (!format) {
        if (it != _stateFormats.end()) {
            _stateFormats.erase(it);
            setInvalid(InvalidationFlag::STYLES);
        }
        return;
    }
    _stateFormats.insert(state, {*format, !applyingStyles()});
    setInvalid(InvalidationFlag::STYLES);
}

std::optional<TextFormat> Button::getTextFormatForState(const QString& state) const
{
    const auto it = _stateFormats.find(state);
    if (it == _stateFormats.end())
        return std::nullopt;
    return it->first;
}

void Button::setPadding(double value)
{
    set_paddingTop(value);
    set_paddingRight(value);
    set_paddingBottom(value);
    set_paddingLeft(value);
}

QString Button::buttonState() const
{
    // Disabled hides both flags. A pressed button whose pointer has left it shows HOVER, and DOWN
    // again when the pointer comes back before the release.
    if (!enabled())
        return ButtonState::DISABLED;
    if (_down)
        return _hover ? ButtonState::DOWN : ButtonState::HOVER;
    return _hover ? ButtonState::HOVER : ButtonState::UP;
}

QString Button::currentState() const
{
    return buttonState();
}

void Button::set_enabled(bool value)
{
    if (value == enabled())
        return;
    // Forgetting the press means a release after disabling no longer triggers, and a button
    // enabled again starts UP until the pointer rolls over it anew.
    if (!value) {
        _hover = false;
        _down = false;
        _pressListeners.clear();
    }
    // The enabled flag changes before stateChanged(), because buttonState() reads it first.
    Control::set_enabled(value);
    stateChanged();
}

TextFormat Button::currentTextFormat() const
{
    // Looked up from the most specific to the most general: the state's own format, the fallback,
    // then textFormat. A disabled button with its own format for DISABLED therefore does not use
    // disabledTextFormat.
    if (auto format = getTextFormatForState(currentState()))
        return *format;
    if (auto format = fallbackTextFormat())
        return *format;
    return textFormat();
}

std::optional<TextFormat> Button::fallbackTextFormat() const
{
    if (!enabled() && disabledTextFormat())
        return disabledTextFormat();
    return std::nullopt;
}

void Button::setHover(bool value)
{
    if (value == _hover)
        return;
    _hover = value;
    stateChanged();
}

void Button::setDown(bool value)
{
    if (value == _down)
        return;
    _down = value;
    stateChanged();
}

void Button::onMouseDown(Event& event)
{
    Q_UNUSED(event);
    // A second press without a release in between must not leave two release listeners on the
    // stage.
    _pressListeners.clear();
    if (Stage* s = stage())
        _pressListeners.add(s, MouseEvent::MOUSE_UP, [this](Event& e) { onStageMouseUp(e); });
    // Set directly rather than through setHover(), so that going from UP to DOWN is one state
    // change and not two by way of HOVER.
    _hover = true;
    setDown(true);
}

void Button::onStageMouseUp(Event& event)
{
    _pressListeners.clear();
    auto* target = dynamic_cast<DisplayObject*>(event.target());
    // The release can land on any object of the stage; the button's own children count as inside.
    // Both flags are settled before trigger(), so its listeners find the button already released.
    const bool inside = target && (target == this || contains(target));
    setHover(inside);
    setDown(false);
    if (inside && enabled())
        trigger();
}

void Button::onKeyDown(Event& event)
{
    const auto* key = event.as<KeyboardEvent>();
    if (!key || !enabled() || !focusEnabled())
        return;
    // Keys trigger on the press itself and do not show the DOWN state.
    if (key->keyCode() == Keyboard::SPACE || key->keyCode() == Keyboard::ENTER)
        trigger();
}

void Button::trigger()
{
    dispatchEvent(TRIGGER);
}

QSizeF Button::iconSize() const
{
    DisplayObject* icon = _icon.get();
    // A hidden icon, or one left out of the layout, measures 0 by 0, which makes update() and
    // layoutContent() drop the gap as well.
    if (!icon || !icon->visible())
        return QSizeF(0, 0);
    if (auto* control = qobject_cast<Control*>(icon); control && !control->includeInLayout())
        return QSizeF(0, 0);
    return {icon->width(), icon->height()};
}

void Button::update()
{
    const TextFormat format = currentTextFormat();
    if (!(format == _display->textFormat()))
        _display->setTextFormat(format);
    _display->set_visible(!_text.isEmpty());

    const QSizeF skin = showCurrentSkin();

    // A control's size is up to date only after validation, and iconSize() reads it below.
    if (auto* control = qobject_cast<Control*>(_icon.get()))
        control->validateNow();
    const QSizeF text = _text.isEmpty() ? QSizeF(0, 0) : _display->measure();
    const QSizeF icon = iconSize();
    const bool both = !text.isEmpty() && !icon.isEmpty();
    const bool across = iconPosition() == IconPosition::LEFT || iconPosition() == IconPosition::RIGHT;
    // An infinite gap would make the measured size infinite, so minGap stands in for it. Example:
    // text 60 by 20, icon 16 by 16 at the left and gap 8 give a content of 84 by 20; side paddings
    // of 10 make it 104 wide, unless the skin is wider.
    const double between = both ? (std::isinf(gap()) ? minGap() : gap()) : 0;
    QSizeF content = across ? QSizeF(text.width() + icon.width() + between, std::max(text.height(), icon.height()))
                            : QSizeF(std::max(text.width(), icon.width()), text.height() + icon.height() + between);
    saveMeasurements(std::max(content.width() + paddingLeft() + paddingRight(), skin.width()),
                     std::max(content.height() + paddingTop() + paddingBottom(), skin.height()));

    layoutCurrentSkin();
    // Comes after saveMeasurements(), since the layout reads width() and height(), which the new
    // measurements may have changed.
    layoutContent(text, icon);
    Control::update();
}

void Button::layoutContent(const QSizeF& text, const QSizeF& icon)
{
    const bool both = !text.isEmpty() && !icon.isEmpty();
    const bool across = iconPosition() == IconPosition::LEFT || iconPosition() == IconPosition::RIGHT;
    // A button made narrower than its content and paddings gives up its side paddings,
    // both in proportion, before it cuts its text.
    const double leastBetween = both ? (std::isinf(gap()) ? minGap() : gap()) : 0;
    const double naturalW = across ? text.width() + icon.width() + leastBetween : std::max(text.width(), icon.width());
    const double sides = paddingLeft() + paddingRight();
    // The share of the side paddings that still fits, from 0 to 1. Example: width 90, content 84
    // and paddings 10 + 10 leave 6 of 20, so the share is 0.3, each padding shrinks to 3 and
    // innerW is 84. Without side paddings the share is 1, which avoids a division by zero.
    const double keptSides = sides > 0 ? std::clamp(width() - naturalW, 0.0, sides) / sides : 1.0;
    const double padLeft = paddingLeft() * keptSides;
    const double innerW = std::max(0.0, width() - sides * keptSides);
    const double innerH = std::max(0.0, height() - paddingTop() - paddingBottom());
    // An infinite gap spreads icon and text to the ends of the room; an icon without text
    // still keeps its end (a drop-down with nothing chosen keeps its arrow at the right).
    double between = both ? gap() : 0;
    // Example: 200 inside, icon 16, text 60 and minGap 8 give a gap of 124, so the content fills
    // the room exactly and the alignment has nothing left to shift. For a text without an icon the
    // gap stays 0.
    if (std::isinf(gap()) && !icon.isEmpty() && (both || text.isEmpty())) {
        const double least = both ? minGap() : 0.0;
        between = across ? std::max(least, innerW - icon.width() - text.width())
                         : std::max(least, innerH - icon.height() - text.height());
    }
    // Text takes what the icon leaves; it is cut rather than pushed outside.
    const double textW = across ? std::min(text.width(), std::max(0.0, innerW - icon.width() - between))
                                : std::min(text.width(), innerW);
    // Uses the cut text width, so that a shortened text is aligned as it is shown. Example: 70
    // inside, icon 16 and gap 8 leave 46 for a text of 60.
    const QSizeF content = across ? QSizeF(textW + icon.width() + between, std::max(text.height(), icon.height()))
                                  : QSizeF(std::max(textW, icon.width()), text.height() + icon.height() + between);
    const double left = padLeft + alignment::offset(horizontalAlign(), innerW, content.width());
    const double top = paddingTop() + alignment::offset(verticalAlign(), innerH, content.height());

    QPointF textAt, iconAt;
    // Along the chosen direction icon and text follow each other with the gap between; in the
    // other direction each is centred within the content box.
    switch (iconPosition()) {
    case IconPosition::LEFT:
        iconAt = {left, top + (content.height() - icon.height()) / 2};
        textAt = {left + icon.width() + between, top + (content.height() - text.height()) / 2};
        break;
    case IconPosition::RIGHT:
        textAt = {left, top + (content.height() - text.height()) / 2};
        iconAt = {left + textW + between, top + (content.height() - icon.height()) / 2};
        break;
    case IconPosition::TOP:
        iconAt = {left + (content.width() - icon.width()) / 2, top};
        textAt = {left + (content.width() - textW) / 2, top + icon.height() + between};
        break;
    case IconPosition::BOTTOM:
        textAt = {left + (content.width() - textW) / 2, top};
        iconAt = {left + (content.width() - icon.width()) / 2, top + text.height() + between};
        break;
    }
    _display->setPosition(std::round(textAt.x()), std::round(textAt.y()));
    _display->setSize(textW, text.height());
    if (DisplayObject* iconObject = _icon.get()) {
        // Place the icon's drawn bounds, which may start left of or above its origin.
        const QRectF drawn = iconObject->getBounds(iconObject).toQRectF();
        // Example: bounds that start at -8 put the origin at 18 for a wanted left edge of 10.
        iconObject->setPosition(std::round(iconAt.x() - drawn.left()), std::round(iconAt.y() - drawn.top()));
    }
}

DisplayObject::Hit Button::hitTarget(const QPointF& local)
{
    return hitWholeBox(local);
}

void Button::dispose()
{
    // The stage's listener captures this, so it has to go before the button is torn down.
    _pressListeners.clear();
    Control::dispose();
}

} // namespace kit
