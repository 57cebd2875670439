#include "kit/controls/Panel.h"

#include "kit/layout/LayoutGroup.h"

#include <QScopeGuard>
#include <algorithm>

namespace kit {
namespace {

Control* asControl(DisplayObject* object)
{
    return qobject_cast<Control*>(object);
}

bool shown(DisplayObject* part)
{
    if (!part || !part->visible())
        return false;
    Control* control = asControl(part);
    return !control || control->includeInLayout();
}

} // namespace

Panel::Panel() : _content(new LayoutGroup)
{
    addRawChild(_content, RawLayer::Above);
    _contentListener = _content->addEventListener(Event::RESIZE, [this](Event&) {
        if (!_layingOut)
            setInvalid(InvalidationFlag::LAYOUT);
    });
}

Panel::~Panel() = default;

void Panel::set_header(DisplayObject* header)
{
    setPart(_header, header, _headerListener);
}

void Panel::set_footer(DisplayObject* footer)
{
    setPart(_footer, footer, _footerListener);
}

void Panel::setPart(DisplayObject*& slot, DisplayObject* part, ListenerId& listener)
{
    if (part == slot)
        return;
    if (slot) {
        slot->removeEventListener(listener);
        removeRawChild(slot);
    }
    slot = part;
    listener = {};
    if (part) {
        addRawChild(part, RawLayer::Above);
        if (Control* control = asControl(part)) {
            listener = control->addEventListener(Event::RESIZE, [this](Event&) {
                if (!_layingOut)
                    setInvalid(InvalidationFlag::LAYOUT);
            });
        }
    }
    setInvalid(InvalidationFlag::LAYOUT);
}

void Panel::set_layout(std::shared_ptr<ILayout> layout)
{
    setStyle(_layout, std::move(layout));
}

ILayout* Panel::clearStyle_layout()
{
    clearStyle(_layout);
    return layout();
}

// The size a part wants: its own width unless it is to span a fixed panel width.
QSizeF Panel::naturalSize(DisplayObject* part, bool fitWidth)
{
    if (!shown(part))
        return {0, 0};
    if (Control* control = asControl(part)) {
        if (fitWidth && width() > 0 && explicitWidth()) {
            if (control->width() != width())
                control->set_width(width());
        } else if (control != _content || !explicitWidth()) {
            control->resetWidth();
        }
        control->validateNow();
    }
    return {part->width(), part->height()};
}

void Panel::update()
{
    _layingOut = true;
    const auto reset = qScopeGuard([this] { _layingOut = false; });

    if (_content->layout() != layout())
        _content->set_layout(_layout.get());
    for (auto [part, variant] : {std::pair{_header, headerVariant()}, std::pair{_footer, footerVariant()}}) {
        if (Control* control = asControl(part); control && control->variant().isEmpty())
            control->set_variant(variant);
    }

    const bool fixedWidth = explicitWidth().has_value();
    const QSizeF header = naturalSize(_header, fixedWidth);
    const QSizeF footer = naturalSize(_footer, fixedWidth);
    if (fixedWidth) {
        if (_content->width() != *explicitWidth())
            _content->set_width(*explicitWidth());
    } else {
        _content->resetWidth();
    }
    if (explicitHeight()) {
        const double room = std::max(0.0, *explicitHeight() - header.height() - footer.height());
        if (_content->height() != room)
            _content->set_height(room);
    } else {
        _content->resetHeight();
    }
    _content->validateNow();
    const QSizeF skin = backgroundSkinSize();
    saveMeasurements(std::max({header.width(), _content->width(), footer.width(), skin.width()}),
                     std::max(header.height() + _content->height() + footer.height(), skin.height()));

    // Everything spans the panel's width.
    for (DisplayObject* part : {_header, static_cast<DisplayObject*>(_content), _footer}) {
        if (Control* control = asControl(part); control && shown(part) && control->width() != width()) {
            control->set_width(width());
            control->validateNow();
        }
    }
    if (shown(_header))
        _header->setPosition(0, 0);
    _content->setPosition(0, header.height());
    if (!explicitHeight() && _content->height() != height() - header.height() - footer.height())
        _content->set_height(std::max(0.0, height() - header.height() - footer.height()));
    if (shown(_footer))
        _footer->setPosition(0, height() - footer.height());
    Control::update();
}

} // namespace kit
