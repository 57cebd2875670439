/*
 * Keeps one widget filling the host's box from the origin and, while the mouse is enabled, answers
 * hits in its own name; one stored size drives placement, bounds and hit testing.
 */
#include "kit/controls/WidgetHost.h"

namespace kit {

WidgetHost::WidgetHost(QWidget* widget) : _widget(widget)
{
    widget->setParent(this);
    widget->show();
}

void WidgetHost::setSize(double width, double height)
{
    // Negative sizes become 0, so (-5, 20) is stored as 0 by 20.
    const QSizeF size(std::max(0.0, width), std::max(0.0, height));
    if (size == _size)
        return;
    _size = size;
    placeWidget(_widget, QRectF(QPointF(0, 0), _size));
    contentChanged();
}

DisplayObject::Hit WidgetHost::hitTarget(const QPointF& local)
{
    const Hit hit = DisplayObject::hitTarget(local);
    if (hit.hit && mouseEnabled())
        return {this, true};
    return hit;
}

QRectF WidgetHost::drawnBounds() const
{
    return QRectF(QPointF(0, 0), _size);
}

bool WidgetHost::drawnHit(const QPointF& point) const
{
    return drawnBounds().contains(point);
}

} // namespace kit
