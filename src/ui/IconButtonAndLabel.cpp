#include "ui/IconButtonAndLabel.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/HorizontalLayout.h"

namespace tesmora {

namespace {
constexpr double ICON_LABEL_GAP = 2;
constexpr double DISABLED_ALPHA = 0.5;
} // namespace

IconButtonAndLabel::IconButtonAndLabel(const QString& iconPath, const QString& labelText,
                                       const QString& labelPosition)
    // A null position (given, but without a value) keeps the text to the right.
    : _labelPosition(labelPosition.isNull() ? LABEL_RIGHT : labelPosition), _labelText(labelText),
      _iconPath(iconPath)
{
    // The pointer is a hand over the whole item.
    set_buttonMode(true);
    set_useHandCursor(true);
}

void IconButtonAndLabel::assign(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    setInvalid(kit::InvalidationFlag::DATA);
}

void IconButtonAndLabel::set_labelPosition(const QString& value)
{
    assign(_labelPosition, value);
}

void IconButtonAndLabel::set_labelText(const QString& value)
{
    assign(_labelText, value);
}

void IconButtonAndLabel::set_isEnabled(bool value)
{
    if (value == _isEnabled)
        return;
    _isEnabled = value;
    setInvalid(kit::InvalidationFlag::DATA);
}

void IconButtonAndLabel::initialize()
{
    auto row = std::make_shared<kit::HorizontalLayout>();
    row->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    row->set_gap(ICON_LABEL_GAP);
    set_layout(row);
    _btnIcon = new kit::Button;
    addChild(_btnIcon);
    _btnIcon->addEventListener(kit::KeyboardEvent::KEY_DOWN, this, &IconButtonAndLabel::onIconKeyDown);
    _lblButton = new kit::Label;
    addChild(_lblButton);
    _lastLabelPosition = LABEL_RIGHT;
    LayoutGroup::initialize();
}

void IconButtonAndLabel::onIconKeyDown(kit::KeyboardEvent& key)
{
    // The icon takes the Tab focus; Space and Enter on it act as a click on the whole item,
    // which is what the item's users listen for.
    if (!_isEnabled || key.target() != _btnIcon ||
        (key.keyCode() != kit::Keyboard::SPACE && key.keyCode() != kit::Keyboard::ENTER))
        return;
    const kit::Point centre = localToGlobal({width() / 2, height() / 2});
    kit::MouseEvent click(kit::MouseEvent::CLICK, true, centre.x, centre.y, width() / 2, height() / 2);
    dispatchEvent(click);
}

kit::DisplayObject::Hit IconButtonAndLabel::hitTarget(const QPointF& local)
{
    return hitWholeBox(local);
}

void IconButtonAndLabel::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA)) {
        if (_labelPosition != _lastLabelPosition) {
            removeChild(_lblButton);
            addChildAt(_lblButton, _labelPosition == LABEL_LEFT ? 0 : 1);
            _lastLabelPosition = _labelPosition;
        }
        if (!_iconPath.isEmpty())
            _btnIcon->set_icon(new kit::AssetLoader(_iconPath)); // the button deletes the one it replaces
        _lblButton->set_text(_labelText);
        // The item first: its focus successor, not the icon's, takes the focus the icon holds.
        set_enabled(_isEnabled);
        _btnIcon->set_enabled(_isEnabled);
        set_alpha(_isEnabled ? 1.0 : DISABLED_ALPHA);
    }
    LayoutGroup::update();
}

} // namespace tesmora
