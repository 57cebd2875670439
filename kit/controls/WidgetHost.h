#pragma once

#include "kit/display/DisplayObject.h"

#include <QPointer>

namespace kit {

// Holds one Qt widget (a line edit, a calendar, a list) on the display list, sized to
// the host. Where the widget lies the host is the pointer's target, so the widget gets
// the Qt input events (focus, typing, selection) while kit events bubble on from the
// host to the control around it. The widget belongs to the host.
class WidgetHost : public DisplayObject {
    Q_OBJECT
public:
    // Takes ownership of widget.
    explicit WidgetHost(QWidget* widget);

    QWidget* widget() const { return _widget; }
    double hostWidth() const { return _size.width(); }
    double hostHeight() const { return _size.height(); }
    void setSize(double width, double height);

    Hit hitTarget(const QPointF& local) override;
    bool isInteractive() const override { return true; }

protected:
    QRectF drawnBounds() const override;
    bool drawnHit(const QPointF& point) const override;

private:
    QPointer<QWidget> _widget;
    QSizeF _size;
};

} // namespace kit
