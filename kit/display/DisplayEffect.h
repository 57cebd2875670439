#pragma once

#include "kit/display/GlowFilter.h"

#include <QGraphicsEffect>
#include <vector>

namespace kit {

// Paints a display object (with its children) at an opacity and with glow filters.
// A display object installs one only while its alpha is below 1 or it has filters, so
// plain objects pay nothing for it.
class DisplayEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit DisplayEffect(QObject* parent = nullptr);

    void setOpacity(double opacity);
    void setFilters(std::vector<GlowFilter> filters);
    double opacity() const { return _opacity; }
    const std::vector<GlowFilter>& filters() const { return _filters; }
    // How far the glows reach beyond the object's own rectangle.
    int outerMargin() const;

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double _opacity = 1.0;
    std::vector<GlowFilter> _filters;
};

} // namespace kit
