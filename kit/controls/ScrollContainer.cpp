#include "kit/controls/ScrollContainer.h"

#include "kit/controls/ScrollBar.h"
#include "kit/layout/LayoutGroup.h"

#include <QScopeGuard>
#include <algorithm>

namespace kit {

ScrollContainer::ScrollContainer()
    : _content(new LayoutGroup), _bar(new ScrollBar), _scroller(*this, *this, *_content, *_bar)
{
    addRawChild(_content, RawLayer::Below);
    addRawChild(_bar, RawLayer::Above);
    _content->addEventListener(Event::RESIZE, [this](Event&) {
        if (!_layingOut)
            setInvalid(InvalidationFlag::LAYOUT);
    });
    _scroller.stepSize = [this] { return scrollStep(); };
    _scroller.scrolled = [this] { dispatchEvent(SCROLL); };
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

void ScrollContainer::set_contentFillsView(bool value)
{
    if (value == _contentFillsView)
        return;
    _contentFillsView = value;
    if (!value)
        _content->resetMinHeight();
    setInvalid(InvalidationFlag::LAYOUT);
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
        if (_contentFillsView && _content->explicitMinHeight() != height())
            _content->set_minHeight(height());
        _content->validateNow();
    };
    layoutContent(explicitWidth().value_or(0));
    const QSizeF skin = backgroundSkinSize();
    saveMeasurements(std::max(_content->width(), skin.width()), std::max(_content->height(), skin.height()));
    bool needsBar = _content->height() > height() + 0.5;
    if (needsBar && fixedScrollBars() && explicitWidth())
        layoutContent(std::max(0.0, width() - barWidth));

    _scroller.setRange(_content->height() - height(), width() - barWidth, 0, height());
    Control::update();
}

void ScrollContainer::scrollToShow(const DisplayObject* descendant)
{
    validateContent();
    _scroller.scrollToShow(descendant);
}

void ScrollContainer::scrollToEnd()
{
    validateContent();
    set_scrollY(maxScrollY());
}

void ScrollContainer::validateContent()
{
    // A content that changed since the last pass is measured, and the range set, first.
    _content->validateNow();
    validateNow();
}

DisplayObject::Hit ScrollContainer::hitTarget(const QPointF& local)
{
    // Content scrolled out of the view is neither drawn nor hit. Inside the view, the room
    // between the content's controls is the container's own, so the wheel scrolls there
    // too, as it does over a list.
    if (!QRectF(0, 0, width(), height()).contains(local))
        return {};
    const Hit hit = Control::hitTarget(local);
    if (!hit.hit && visible() && mouseEnabled() && maskContains(local))
        return {this, true};
    return hit;
}

} // namespace kit
