#include "kit/controls/ScrollContainer.h"

#include "kit/controls/ScrollBar.h"
#include "kit/events/FocusEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/LayoutGroup.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace kit {

ScrollContainer::ScrollContainer()
    : _content(new LayoutGroup), _bar(new ScrollBar)
{
    addRawChild(_content, RawLayer::Below);
    addRawChild(_bar, RawLayer::Above);
    _bar->set_visible(false);
    _content->addEventListener(Event::RESIZE, [this](Event&) {
        if (!_layingOut)
            setInvalid(InvalidationFlag::LAYOUT);
    });
    addEventListener(MouseEvent::MOUSE_WHEEL, this, &ScrollContainer::onWheel);
    addEventListener(FocusEvent::FOCUS_IN, this, &ScrollContainer::onFocusIn);
    _bar->addEventListener(Event::CHANGE, [this](Event&) { set_scrollY(_bar->value()); });
}

ScrollContainer::~ScrollContainer() = default;

void ScrollContainer::set_layout(std::shared_ptr<ILayout> layout)
{
    setStyle(_layout, std::move(layout));
}

ILayout* ScrollContainer::clearStyle_layout()
{
    clearStyle(_layout);
    return layout();
}

void ScrollContainer::set_scrollY(double value)
{
    value = std::clamp(value, 0.0, _maxScrollY);
    if (value == _scrollY)
        return;
    _scrollY = value;
    placeContent();
    dispatchEvent(SCROLL);
}

void ScrollContainer::placeContent()
{
    _content->setPosition(0, -std::round(_scrollY));
    _bar->set_value(_scrollY);
}

void ScrollContainer::onWheel(Event& event)
{
    const auto* wheel = event.as<MouseEvent>();
    if (!wheel || _maxScrollY <= 0)
        return;
    const double before = _scrollY;
    set_scrollY(_scrollY - wheel->delta() * scrollStep());
    // A nested scroller that moved keeps the wheel to itself.
    if (_scrollY != before)
        event.stopPropagation();
}

void ScrollContainer::onFocusIn(Event& event)
{
    // The focus lands on a hosted editor; the whole control around it comes into view.
    const auto* target = dynamic_cast<const DisplayObject*>(event.target());
    while (target && target != this && !qobject_cast<const Control*>(target))
        target = target->parent();
    if (target && target != this)
        scrollToShow(target);
}

void ScrollContainer::scrollToShow(const DisplayObject* descendant)
{
    if (!descendant || !_content->contains(descendant))
        return;
    // Its own box, without what it paints outside it (a focus glow).
    const double top = globalToLocal(descendant->localToGlobal({0, 0})).y;
    const double bottom = top + descendant->height();
    if (top < 0 || bottom - top > height())
        set_scrollY(_scrollY + top);
    else if (bottom > height())
        set_scrollY(_scrollY + bottom - height());
}

void ScrollContainer::update()
{
    _layingOut = true;
    const auto reset = qScopeGuard([this] { _layingOut = false; });

    if (_content->layout() != layout())
        _content->set_layout(_layout.get());
    _bar->validateNow();
    const double barWidth = _bar->width();

    // The content first at the full width; with a fixed bar that is needed, again narrower.
    auto layoutContent = [&](double viewWidth) {
        if (explicitWidth()) {
            if (_content->width() != viewWidth)
                _content->set_width(viewWidth);
        } else {
            _content->resetWidth();
        }
        _content->validateNow();
    };
    layoutContent(explicitWidth().value_or(0));
    const QSizeF skin = backgroundSkinSize();
    saveMeasurements(std::max(_content->width(), skin.width()), std::max(_content->height(), skin.height()));
    bool needsBar = _content->height() > height() + 0.5;
    if (needsBar && fixedScrollBars() && explicitWidth())
        layoutContent(std::max(0.0, width() - barWidth));

    _maxScrollY = std::max(0.0, _content->height() - height());
    needsBar = _maxScrollY > 0;
    _bar->set_visible(needsBar);
    _scrollY = std::clamp(_scrollY, 0.0, _maxScrollY);
    if (needsBar) {
        _bar->setPosition(width() - barWidth, 0);
        _bar->set_height(height());
        _bar->setRange(0, _maxScrollY);
        _bar->set_page(height());
    }
    placeContent();
    Control::update();
}

DisplayObject::Hit ScrollContainer::hitTarget(const QPointF& local)
{
    // Content scrolled out of the view is neither drawn nor hit.
    if (!QRectF(0, 0, width(), height()).contains(local))
        return {};
    return Control::hitTarget(local);
}

} // namespace kit
