/*
 * Records drawing calls as finished items of path plus brush or pen, and replays them in paint().
 * Shape methods feed the open fill path and the current stroke path through addToPaths(). Those
 * two paths become items only when endFill() or a lineStyle() call closes them, so the bounds, hit
 * test and paint methods also look at the unfinished state. Bounds of finished parts accumulate in
 * _fillBounds and _strokeBounds as items are made, and changed() tells the owner about new
 * content.
 */
#include "kit/display/Graphics.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

namespace kit {
namespace {

QColor colourOf(quint32 rgb, double alpha)
{
    QColor c = QColor::fromRgb(rgb & 0xFFFFFF);
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// A null rectangle at the origin stands for "nothing drawn yet", so it is skipped as input and
// replaced as accumulator. A horizontal line still counts, since its rectangle has a width and
// isNull() needs both sides to be zero.
void uniteDrawn(QRectF& acc, const QRectF& r)
{
    if (r.isNull() && r.topLeft().isNull())
        return;
    acc = acc.isNull() && acc.topLeft().isNull() ? r : acc.united(r);
}

QRectF strokeBounds(const QPainterPath& path, const QPen& pen)
{
    // Half the line lies on each side of the path: a width of 4 grows the box by 2. Qt draws a
    // zero-width pen as a one-pixel line, hence the minimum of 1.
    const double half = std::max(pen.widthF(), 1.0) / 2;
    return path.boundingRect().adjusted(-half, -half, half, half);
}

bool hasFill(const QBrush& brush)
{
    return brush.style() != Qt::NoBrush;
}

} // namespace

// Pen, fill and position go too, so drawing after this needs a new beginFill() or lineStyle() to
// show. The change handler stays.
void Graphics::clear()
{
    _items.clear();
    _pendingStrokes.clear();
    _filling = false;
    _fillBrush = QBrush();
    _fillPath = QPainterPath();
    _pen.reset();
    _strokePath = QPainterPath();
    _position = {};
    _fillBounds = {};
    _strokeBounds = {};
    changed();
}

void Graphics::beginFill(quint32 colour, double alpha)
{
    if (_filling)
        endFill();
    _filling = true;
    _fillBrush = QBrush(colourOf(colour, alpha));
    _fillPath = QPainterPath();
}

void Graphics::beginGradientFill(GradientType type, const std::vector<quint32>& colours,
                                 const std::vector<double>& alphas, const std::vector<int>& ratios,
                                 const GradientBox& box)
{
    Q_UNUSED(type); // linear is the only kind
    const QPointF centre(box.tx + box.width / 2, box.ty + box.height / 2);
    // Half the gradient's axis, measured from the centre. A 100 by 50 box at (0, 0) with rotation
    // 0 runs from (0, 25) to (100, 25); with a quarter turn it runs from (50, 0) to (50, 50).
    const QPointF half(std::cos(box.rotation) * box.width / 2, std::sin(box.rotation) * box.height / 2);
    QLinearGradient gradient(centre - half, centre + half);
    const size_t n = std::min({colours.size(), alphas.size(), ratios.size()});
    for (size_t i = 0; i < n; ++i)
        gradient.setColorAt(std::clamp(ratios[i], 0, 255) / 255.0, colourOf(colours[i], alphas[i]));
    if (_filling)
        endFill();
    _filling = true;
    _fillBrush = QBrush(gradient);
    _fillPath = QPainterPath();
}

void Graphics::endFill()
{
    if (!_filling)
        return;
    // Must run while _filling is still true: the stroke then joins _pendingStrokes and is appended
    // after the fill. With the flag cleared first it would be stored ahead of the fill and be
    // painted over.
    flushStroke();
    _filling = false;
    if (!_fillPath.isEmpty()) {
        uniteDrawn(_fillBounds, _fillPath.boundingRect());
        _items.push_back({_fillPath, _fillBrush, std::nullopt});
    }
    for (Item& stroke : _pendingStrokes)
        _items.push_back(std::move(stroke));
    _pendingStrokes.clear();
    _fillPath = QPainterPath();
    changed();
}

void Graphics::lineStyle(double thickness, quint32 colour, double alpha)
{
    // An item has a single pen, so the line drawn so far is stored with the old pen before the new
    // one replaces it.
    flushStroke();
    QPen pen(colourOf(colour, alpha), std::max(thickness, 0.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    _pen = pen;
}

void Graphics::lineStyle(double thickness, quint32 colour, double alpha, CapsStyle caps, JointStyle joints)
{
    lineStyle(thickness, colour, alpha);
    // Both tables are indexed by the enum values, so their order must follow CapsStyle and
    // JointStyle.
    static constexpr Qt::PenCapStyle capOf[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
    static constexpr Qt::PenJoinStyle joinOf[] = {Qt::RoundJoin, Qt::MiterJoin, Qt::BevelJoin};
    _pen->setCapStyle(capOf[static_cast<int>(caps)]);
    _pen->setJoinStyle(joinOf[static_cast<int>(joints)]);
}

void Graphics::lineStyle()
{
    flushStroke();
    _pen.reset();
}

void Graphics::flushStroke()
{
    if (_pen && !_strokePath.isEmpty()) {
        uniteDrawn(_strokeBounds, strokeBounds(_strokePath, *_pen));
        Item item{_strokePath, QBrush(), _pen};
        if (_filling)
            _pendingStrokes.push_back(std::move(item));
        else
            _items.push_back(std::move(item));
    }
    _strokePath = QPainterPath();
}

void Graphics::moveTo(double x, double y)
{
    // Paths start lazily at the pen position, so a bare moveTo adds nothing to the bounds.
    _position = QPointF(x, y);
}

void Graphics::lineTo(double x, double y)
{
    const QPointF from = _position;
    const QPointF to(x, y);
    addToPaths([&](QPainterPath& p) {
        // A new subpath starts only where the path does not already end at the pen position, so
        // consecutive lineTo() calls stay joined and get proper corners. Each path is checked by
        // itself, because a lineStyle() inside a fill restarts the stroke path alone.
        if (p.isEmpty() || p.currentPosition() != from)
            p.moveTo(from);
        p.lineTo(to);
    });
    _position = to;
}

void Graphics::drawRect(double x, double y, double width, double height)
{
    addToPaths([&](QPainterPath& p) { p.addRect(x, y, width, height); });
}

void Graphics::drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                             double ellipseHeight)
{
    const double ew = std::max(ellipseWidth, 0.0);
    const double eh = ellipseHeight < 0 ? ew : ellipseHeight;
    // Qt takes radii, so an ellipse size of 12 gives a corner radius of 6.
    addToPaths([&](QPainterPath& p) { p.addRoundedRect(x, y, width, height, ew / 2, eh / 2); });
}

void Graphics::drawRoundRectComplex(double x, double y, double width, double height, double topLeftRadius,
                                    double topRightRadius, double bottomLeftRadius, double bottomRightRadius)
{
    // Radii larger than half a side would make the arcs overlap.
    const double limit = std::max(0.0, std::min(width, height) / 2);
    // For a 40 by 20 rectangle the limit is 10, so a radius of 15 becomes 10. The outline then
    // runs clockwise from the top left, each arc turning -90 degrees within a square of twice its
    // radius.
    const auto fit = [limit](double r) { return std::clamp(r, 0.0, limit); };
    const double tl = fit(topLeftRadius), tr = fit(topRightRadius);
    const double bl = fit(bottomLeftRadius), br = fit(bottomRightRadius);
    addToPaths([&](QPainterPath& p) {
        p.moveTo(x + tl, y);
        p.lineTo(x + width - tr, y);
        if (tr > 0)
            p.arcTo(x + width - 2 * tr, y, 2 * tr, 2 * tr, 90, -90);
        p.lineTo(x + width, y + height - br);
        if (br > 0)
            p.arcTo(x + width - 2 * br, y + height - 2 * br, 2 * br, 2 * br, 0, -90);
        p.lineTo(x + bl, y + height);
        if (bl > 0)
            p.arcTo(x, y + height - 2 * bl, 2 * bl, 2 * bl, 270, -90);
        p.lineTo(x, y + tl);
        if (tl > 0)
            p.arcTo(x, y, 2 * tl, 2 * tl, 180, -90);
        p.closeSubpath();
    });
}

void Graphics::drawCircle(double x, double y, double radius)
{
    addToPaths([&](QPainterPath& p) { p.addEllipse(QPointF(x, y), radius, radius); });
}

void Graphics::drawEllipse(double x, double y, double width, double height)
{
    addToPaths([&](QPainterPath& p) { p.addEllipse(x, y, width, height); });
}

// Gives the same geometry to the open fill and the current line. With neither active the shape is
// dropped, though the handler still runs.
void Graphics::addToPaths(const std::function<void(QPainterPath&)>& add)
{
    if (_filling)
        add(_fillPath);
    if (_pen)
        add(_strokePath);
    changed();
}

bool Graphics::isEmpty() const
{
    return _items.empty() && _pendingStrokes.empty() && _fillPath.isEmpty() && _strokePath.isEmpty();
}

QRectF Graphics::measuredBounds() const
{
    QRectF fills = _fillBounds;
    if (_filling && !_fillPath.isEmpty())
        uniteDrawn(fills, _fillPath.boundingRect());
    // Lines are measured only when no fill has left bounds.
    if (!fills.isNull() || !fills.topLeft().isNull())
        return fills;
    QRectF lines = _strokeBounds;
    if (_pen && !_strokePath.isEmpty())
        uniteDrawn(lines, strokeBounds(_strokePath, *_pen));
    return lines;
}

QRectF Graphics::paintBounds() const
{
    QRectF all = _fillBounds;
    uniteDrawn(all, _strokeBounds);
    if (_filling && !_fillPath.isEmpty())
        uniteDrawn(all, _fillPath.boundingRect());
    if (_pen && !_strokePath.isEmpty())
        uniteDrawn(all, strokeBounds(_strokePath, *_pen));
    for (const Item& s : _pendingStrokes)
        uniteDrawn(all, strokeBounds(s.path, *s.pen));
    // Returns before the padding, which would otherwise give an empty drawing a 2 by 2 area.
    if (all.isNull() && all.topLeft().isNull())
        return {};
    return all.adjusted(-1, -1, 1, 1); // antialiased edges
}

bool Graphics::hitTest(const QPointF& point) const
{
    auto hits = [&](const QPainterPath& path, const QBrush& brush, const std::optional<QPen>& pen) {
        // Only the brush style is tested, so a fill with alpha 0 can still be hit.
        if (hasFill(brush) && path.contains(point))
            return true;
        if (pen) {
            QPainterPathStroker stroker;
            stroker.setWidth(std::max(pen->widthF(), 1.0));
            return stroker.createStroke(path).contains(point);
        }
        return false;
    };
    for (const Item& item : _items) {
        if (hits(item.path, item.brush, item.pen))
            return true;
    }
    for (const Item& item : _pendingStrokes) {
        if (hits(item.path, item.brush, item.pen))
            return true;
    }
    if (_filling && hits(_fillPath, _fillBrush, std::nullopt))
        return true;
    return _pen && !_strokePath.isEmpty() && hits(_strokePath, QBrush(), _pen);
}

QPainterPath Graphics::fillOutline() const
{
    QPainterPath outline;
    // With the winding rule, overlapping fills traced in the same direction stay covered; even-odd
    // would cut a hole where two of them overlap.
    outline.setFillRule(Qt::WindingFill);
    for (const Item& item : _items) {
        if (hasFill(item.brush))
            outline.addPath(item.path);
    }
    if (_filling)
        outline.addPath(_fillPath);
    return outline;
}

void Graphics::paint(QPainter& painter) const
{
    auto draw = [&](const Item& item) {
        if (hasFill(item.brush))
            painter.fillPath(item.path, item.brush);
        if (item.pen)
            painter.strokePath(item.path, *item.pen);
    };
    for (const Item& item : _items)
        draw(item);
    // The open fill, its pending strokes and the current line follow in the order endFill() would
    // store them, so closing the fill does not alter the picture.
    if (_filling)
        painter.fillPath(_fillPath, _fillBrush);
    for (const Item& item : _pendingStrokes)
        draw(item);
    if (_pen && !_strokePath.isEmpty())
        painter.strokePath(_strokePath, *_pen);
}

void Graphics::changed()
{
    if (_onChange)
        _onChange();
}

} // namespace kit
