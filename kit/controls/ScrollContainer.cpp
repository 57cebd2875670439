#include "kit/controls/ScrollContainer.h"

#include "kit/controls/WidgetHost.h"
#include "kit/core/Guarded.h"
#include "kit/events/FocusEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/LayoutGroup.h"

#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace kit {

ScrollContainer::ScrollContainer()
    : _content(new LayoutGroup), _bar(new QScrollBar(Qt::Vertical)), _barHost(new WidgetHost(_bar))
{
    addRawChild(_content, RawLayer::Below);
    addRawChild(_barHost, RawLayer::Above);
    _barHost->set_visible(false);
    _bar->setFocusPolicy(Qt::NoFocus);
    _content->addEventListener(Event::RESIZE, [this](Event&) {
        if (!_layingOut)
            setInvalid(InvalidationFlag::LAYOUT);
    });
    addEventListener(MouseEvent::MOUSE_WHEEL, this, &ScrollContainer::onWheel);
    addEventListener(FocusEvent::FOCUS_IN, this, &ScrollContainer::onFocusIn);
    connect(_bar, &QScrollBar::valueChanged, this, [this](int value) { guarded([&] { set_scrollY(value); }); });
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
    const QSignalBlocker blocker(_bar);
    _bar->setValue(static_cast<int>(std::lround(_scrollY)));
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
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{_layingOut};

    if (_content->layout() != layout())
        _content->set_layout(_layout.get());
    const double barWidth = _bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent);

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
    _barHost->set_visible(needsBar);
    if (needsBar) {
        _barHost->setPosition(width() - barWidth, 0);
        _barHost->setSize(barWidth, height());
        const QSignalBlocker blocker(_bar);
        _bar->setRange(0, static_cast<int>(std::ceil(_maxScrollY)));
        _bar->setPageStep(static_cast<int>(height()));
        _bar->setSingleStep(static_cast<int>(scrollStep()));
    }
    _scrollY = std::clamp(_scrollY, 0.0, _maxScrollY);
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
