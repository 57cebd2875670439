#include "kit/controls/Panel.h"

#include "kit/controls/ScrollBar.h"
#include "kit/layout/LayoutGroup.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <functional>

namespace kit {
namespace {

bool shown(DisplayObject* part)
{
    if (!part || !part->visible())
        return false;
    Control* control = qobject_cast<Control*>(part);
    return !control || control->includeInLayout();
}

// The window onto the content between header and footer: content taller than that room
// is cut at its edges (for the pointer too) instead of being drawn over the footer and
// outside the panel.
class PanelViewport : public LayoutGroup {
protected:
    bool clipsChildren() const override { return true; }
};

// The content tells the panel whenever it laid itself out: held at the room's height, it
// does not resize when a child comes or grows, yet it may now need a scroll bar, or no
// longer need one.
class PanelContent : public LayoutGroup {
public:
    std::function<void()> laidOut;

protected:
    void update() override
    {
        LayoutGroup::update();
        if (laidOut)
            laidOut();
    }
};

} // namespace

Panel::Panel()
    : _viewport(new PanelViewport), _content(new PanelContent), _bar(new ScrollBar),
      _scroller(*this, *_viewport, *_content, *_bar)
{
    static_cast<PanelContent*>(_content)->laidOut = [this] {
        if (!_layingOut)
            setInvalid(InvalidationFlag::LAYOUT);
    };
    _viewport->addChild(_content);
    addRawChild(_viewport, RawLayer::Above);
    addRawChild(_bar, RawLayer::Above);
    _contentListener = _content->addEventListener(Event::RESIZE, [this](Event&) {
        if (!_layingOut)
            setInvalid(InvalidationFlag::LAYOUT);
    });
    _scroller.stepSize = [this] { return scrollStep(); };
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
        if (Control* control = qobject_cast<Control*>(part)) {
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
    if (Control* control = qobject_cast<Control*>(part)) {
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

bool Panel::layoutContent(double width, double room)
{
    auto lay = [this](std::optional<double> w, std::optional<double> h) {
        if (w) {
            if (_content->explicitWidth() != w)
                _content->set_width(*w);
        } else if (_content->explicitWidth()) {
            _content->resetWidth();
        }
        if (h) {
            if (_content->explicitHeight() != h)
                _content->set_height(*h);
        } else if (_content->explicitHeight()) {
            _content->resetHeight();
        }
        _content->validateNow();
    };
    const std::optional<double> fullWidth = width > 0 ? std::optional(width) : std::nullopt;
    // The height the content needs: percentage heights take their minimum here.
    lay(fullWidth, std::nullopt);
    if (_content->height() <= room + 0.5) {
        lay(fullWidth, room);
        return false;
    }
    // Scrolled: beside the bar, as tall as it needs (never shorter than the room).
    _bar->validateNow();
    if (fullWidth)
        lay(std::max(0.0, *fullWidth - _bar->width()), std::nullopt);
    if (_content->height() < room)
        lay(_content->width(), room);
    return true;
}

void Panel::update()
{
    _layingOut = true;
    const auto reset = qScopeGuard([this] { _layingOut = false; });

    if (_content->layout() != layout())
        _content->set_layout(_layout.get());
    for (auto [part, variant] : {std::pair{_header, headerVariant()}, std::pair{_footer, footerVariant()}}) {
        if (Control* control = qobject_cast<Control*>(part); control && control->variant().isEmpty())
            control->set_variant(variant);
    }

    const bool fixedWidth = explicitWidth().has_value();
    const QSizeF header = naturalSize(_header, fixedWidth);
    const QSizeF footer = naturalSize(_footer, fixedWidth);
    bool scrolls = false;
    double room = 0;
    if (explicitHeight()) {
        room = std::max(0.0, *explicitHeight() - header.height() - footer.height());
        scrolls = layoutContent(explicitWidth().value_or(0), room);
    } else {
        if (fixedWidth) {
            if (_content->width() != *explicitWidth())
                _content->set_width(*explicitWidth());
        } else {
            _content->resetWidth();
        }
        _content->resetHeight();
        _content->validateNow();
        room = _content->height();
    }
    const double barWidth = scrolls ? _bar->width() : 0;
    const QSizeF skin = backgroundSkinSize();
    saveMeasurements(std::max({header.width(), _content->width() + barWidth, footer.width(), skin.width()}),
                     std::max(header.height() + room + footer.height(), skin.height()));

    // Everything spans the panel's width (the content less the bar's).
    for (DisplayObject* part : {_header, _footer}) {
        if (Control* control = qobject_cast<Control*>(part); control && shown(part) && control->width() != width()) {
            control->set_width(width());
            control->validateNow();
        }
    }
    if (_content->width() != width() - barWidth) {
        _content->set_width(std::max(0.0, width() - barWidth));
        _content->validateNow();
    }
    if (!explicitHeight())
        room = std::max(0.0, height() - header.height() - footer.height());
    if (!scrolls && _content->height() != room) {
        _content->set_height(room);
        _content->validateNow();
    }
    if (shown(_header))
        _header->setPosition(0, 0);
    _viewport->setPosition(0, header.height());
    _viewport->setSize(width(), room);
    _viewport->validateNow();
    if (shown(_footer))
        _footer->setPosition(0, height() - footer.height());

    _scroller.setRange(scrolls ? _content->height() - room : 0, width() - barWidth, header.height(), room);
    Control::update();
}

} // namespace kit
