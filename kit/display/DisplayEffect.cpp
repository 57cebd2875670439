/*
 * Paints the effect's source with an opacity and a list of glows. Without glows, draw() puts the
 * source's pixmap straight on the painter; otherwise it stacks outer glows, source and inner glows
 * in an image first, so the opacity applies once to the whole. glowImage() makes each glow by
 * blurring the source's alpha with boxBlurAlpha() and colouring the result. outerMargin() widens
 * the bounding rectangle, which gives outer glows room to spread.
 */
#include "kit/display/DisplayEffect.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// Three box blurs approximate a gaussian; enough for a glow. Works on the alpha channel
// of a premultiplied image, in place; beyond the image the alpha counts as outside.
void boxBlurAlpha(QImage& image, int radiusX, int radiusY, int outside)
{
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[static_cast<size_t>(y) * w + x] = qAlpha(line[x]);
    }
    std::vector<int> tmp(alpha.size());
    // Blurs along one axis from alpha into tmp, then swaps them so the next pass reads this
    // result. A radius of 0 returns before the swap and leaves alpha as it was.
    auto pass = [&](int radius, bool horizontal) {
        if (radius <= 0)
            return;
        const int lines = horizontal ? h : w;
        const int length = horizontal ? w : h;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> int& {
                return horizontal ? alpha[static_cast<size_t>(l) * w + i] : alpha[static_cast<size_t>(i) * w + l];
            };
            auto out = [&](int i) -> int& {
                return horizontal ? tmp[static_cast<size_t>(l) * w + i] : tmp[static_cast<size_t>(i) * w + l];
            };
            // A running sum over 2 * radius + 1 samples, so the cost per pixel does not grow with
            // the radius. With radius 1 and outside 0, the row 0 0 255 0 0 becomes 0 85 85 85 0.
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < length) ? at(i) : outside;
            for (int i = 0; i < length; ++i) {
                // Written to tmp, not in place, because the original value is still needed when it
                // leaves the window.
                out(i) = sum / (2 * radius + 1);
                const int leaving = i - radius;
                const int entering = i + radius + 1;
                // One check each is enough: the leaving index is never past the end, and the
                // entering one is never negative.
                sum -= leaving >= 0 ? at(leaving) : outside;
                sum += entering < length ? at(entering) : outside;
            }
        }
        alpha.swap(tmp);
    };
    // Each pass spreads the alpha by its radius, so three passes of radius 2 reach 6 pixels. That
    // is why the caller passes a third of the blur.
    for (int i = 0; i < 3; ++i) {
        pass(radiusX, true);
        pass(radiusY, false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = alpha[static_cast<size_t>(y) * w + x];
            // Black is already premultiplied at any alpha, so it can be stored directly.
            line[x] = qRgba(0, 0, 0, a);
        }
    }
}

// The glow as a coloured, premultiplied image of the source's size.
QImage glowImage(const QImage& source, const GlowFilter& glow)
{
    QImage mask = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Inverting turns alpha 255 into 0, so what gets blurred is the surroundings, spreading
    // inwards over the shape's edge.
    if (glow.inner)
        mask.invertPixels(QImage::InvertRgba);
    // For an inner glow everything beyond the picture is outside the shape: it glows in.
    boxBlurAlpha(mask, static_cast<int>(std::lround(glow.blurX / 3)), static_cast<int>(std::lround(glow.blurY / 3)),
                 glow.inner ? 255 : 0);
    QImage coloured(mask.size(), QImage::Format_ARGB32_Premultiplied);
    const QColor colour = QColor::fromRgb(glow.color & 0xFFFFFF);
    // Strength has no upper limit, so the product is capped per pixel below. Alpha 0.5 with
    // strength 4 gives a gain of 2: a mask value of 100 becomes 200, and 200 stops at 255.
    const double gain = std::clamp(glow.alpha, 0.0, 1.0) * std::max(glow.strength, 0.0);
    for (int y = 0; y < mask.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(coloured.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const int a = std::min(255, static_cast<int>(qAlpha(in[x]) * gain));
            out[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), a));
        }
    }
    if (glow.inner) {
        // Keep the inner glow inside the drawn shape.
        QPainter p(&coloured);
        // DestinationIn multiplies the glow by the picture's alpha, so it fades along soft edges
        // and vanishes outside them.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, source);
    }
    return coloured;
}

} // namespace

DisplayEffect::DisplayEffect(QObject* parent) : QGraphicsEffect(parent) {}

void DisplayEffect::setOpacity(double opacity)
{
    // Clamped before the comparison, so asking for 1.5 when the opacity is already 1 causes no
    // repaint.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == _opacity)
        return;
    _opacity = opacity;
    update();
}

void DisplayEffect::setFilters(std::vector<GlowFilter> filters)
{
    if (filters == _filters)
        return;
    _filters = std::move(filters);
    // The margin depends on the filters, and Qt has to be told when boundingRectFor() would answer
    // differently. Opacity does not affect it.
    updateBoundingRect();
    update();
}

// Takes the largest blur, not the sum, because each glow spreads from the source itself. An outer
// glow with blurX 4 and blurY 10.5 gives 11 on all four sides; inner glows need no room.
int DisplayEffect::outerMargin() const
{
    double margin = 0;
    for (const GlowFilter& f : _filters) {
        if (!f.inner)
            margin = std::max({margin, f.blurX, f.blurY});
    }
    return static_cast<int>(std::ceil(margin));
}

QRectF DisplayEffect::boundingRectFor(const QRectF& rect) const
{
    const int m = outerMargin();
    return rect.adjusted(-m, -m, m, m);
}

void DisplayEffect::draw(QPainter* painter)
{
    if (_opacity <= 0)
        return;
    QPoint offset;
    if (_filters.empty()) {
        // From a picture of the source, not drawSource(): drawn straight into another
        // painter's device (QWidget::render into an image, as screenshots are taken), Qt
        // shifts the source's children a second time by the object's position.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        painter->save();
        // Multiplied, not replaced, so an opacity already set on the painter still counts.
        painter->setOpacity(painter->opacity() * _opacity);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
        return;
    }
    // Device coordinates make the blur work on the pixels finally shown, and the padding includes
    // the margin from boundingRectFor().
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull())
        return;
    const QImage source = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter p(&result);
        // Outer glows lie under the source and inner ones over it. Each is computed from source,
        // not result, so one glow does not blur another.
        for (const GlowFilter& f : _filters) {
            if (!f.inner)
                p.drawImage(0, 0, glowImage(source, f));
        }
        p.drawImage(0, 0, source);
        for (const GlowFilter& f : _filters) {
            if (f.inner)
                p.drawImage(0, 0, glowImage(source, f));
        }
    }
    painter->save();
    // The offset is already in device coordinates; with the painter's transform left on, position
    // and scale would be applied twice.
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * _opacity);
    painter->drawImage(offset, result);
    painter->restore();
}

} // namespace kit
