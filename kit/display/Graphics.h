#pragma once

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace kit {

// The box a gradient spans: the gradient runs across width (turned by rotation, in
// radians, about the box's centre) and the box starts at (tx, ty).
struct GradientBox {
    double width = 100;
    double height = 100;
    double rotation = 0;
    double tx = 0;
    double ty = 0;
};

enum class GradientType { Linear };

// The ends of open lines and the corners where lines meet.
enum class CapsStyle { NONE, ROUND, SQUARE };
enum class JointStyle { ROUND, MITER, BEVEL };

// Vector drawing recorded as commands and replayed on paint, in the order given:
// fills and lines, paths, rectangles, rounded rectangles, circles and ellipses.
// Colours are 0xRRGGBB with alpha from 0 to 1. A fill that begins is closed by the next
// beginFill, endFill or clear; paths inside one fill use the even-odd rule.
//
// Sizes: measuredBounds() is what the drawing measures (the union of its fills, or of its
// lines when it has no fill), so an invisible alpha-0 rectangle can give a drawn icon its
// size while strokes reach beyond it. paintBounds() covers everything that is painted.
class Graphics {
public:
    Graphics() = default;

    void clear();
    void beginFill(quint32 colour, double alpha = 1.0);
    // colours, alphas and ratios (0-255) have the same length; the shortest counts.
    void beginGradientFill(GradientType type, const std::vector<quint32>& colours, const std::vector<double>& alphas,
                           const std::vector<int>& ratios, const GradientBox& box);
    void endFill();
    void lineStyle(double thickness, quint32 colour = 0, double alpha = 1.0);
    // The same with the ends and corners chosen (the short form draws both round).
    void lineStyle(double thickness, quint32 colour, double alpha, CapsStyle caps,
                   JointStyle joints = JointStyle::ROUND);
    // No line from here on.
    void lineStyle();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void drawRect(double x, double y, double width, double height);
    // ellipseWidth/Height are the corner ellipse's size (twice the corner radius); a
    // negative ellipseHeight takes ellipseWidth.
    void drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                       double ellipseHeight = -1);
    // A rectangle with a radius of its own at each corner (0 leaves a corner square).
    void drawRoundRectComplex(double x, double y, double width, double height, double topLeftRadius,
                              double topRightRadius, double bottomLeftRadius, double bottomRightRadius);
    void drawCircle(double x, double y, double radius);
    void drawEllipse(double x, double y, double width, double height);

    bool isEmpty() const;
    QRectF measuredBounds() const;
    QRectF paintBounds() const;
    // Whether the point lies inside a fill or on a line.
    bool hitTest(const QPointF& point) const;
    // The filled area as one path (for masks).
    QPainterPath fillOutline() const;
    void paint(QPainter& painter) const;

    // Called after every change (the owning display object repaints and re-measures).
    void setChangeHandler(std::function<void()> handler) { _onChange = std::move(handler); }

private:
    struct Item {
        QPainterPath path;
        QBrush brush;
        std::optional<QPen> pen;
    };

    void flushStroke();
    void addToPaths(const std::function<void(QPainterPath&)>& add);
    void changed();

    std::vector<Item> _items;
    std::vector<Item> _pendingStrokes; // lines drawn inside an open fill paint above it
    bool _filling = false;
    QBrush _fillBrush;
    QPainterPath _fillPath;
    std::optional<QPen> _pen;
    QPainterPath _strokePath;
    QPointF _position;
    QRectF _fillBounds;
    QRectF _strokeBounds;
    std::function<void()> _onChange;
};

} // namespace kit
