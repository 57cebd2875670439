/*
 * Turns a picture file into a square thumbnail and draws a frame around the control. load()
 * numbers each request and starts a background decode; processThumbnail then crops, scales and
 * coarsens the result before showing it. The counter _load ties these together: remove(),
 * dispose() and each new load raise it, which makes earlier completions stale.
 */
#include "scripts/utils/ThumbnailProcessor.h"

#include "kit/geom/Matrix.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace tesmora {

namespace {
constexpr double FRAME_THICKNESS = 2;
constexpr quint32 FRAME_COLOR = 0x666666;
constexpr double LOW_FACTOR = 0.5;
constexpr double VERY_LOW_FACTOR = 0.25;

kit::Matrix scaling(double sx, double sy)
{
    kit::Matrix m;
    m.scale(sx, sy);
    return m;
}
} // namespace

ThumbnailProcessor::ThumbnailProcessor(const QString& path, int size, const QString& quality)
{
    load(path, size, quality);
}

void ThumbnailProcessor::load(const QString& path, int size, const QString& quality)
{
    _quality = quality.isEmpty() ? QUALITY_DEFAULT : quality;
    _targetSquareSize = size;
    // Returns before the counter is raised, so a load already running still counts and will use
    // the side and quality just stored.
    if (path.isEmpty() || disposed())
        return;
    if (size < 1) {
        platform::trace(QStringLiteral("ThumbnailProcessor: no thumbnail of side %1").arg(size));
        return;
    }
    const quint64 load = ++_load;
    // Decoded no larger than the square needs on this screen: a large photo then never
    // holds its whole size for a thumbnail.
    const int needed = int(std::ceil(size * std::max(1.0, devicePixelRatioF())));
    // A side of 100 on a screen with a pixel ratio of 1.25 asks for a decode covering 125 x 125.
    kit::BitmapData::loadFromFile(
        path, [this, load](kit::BitmapData picture) { processThumbnail(load, picture); },
        [](const QString& message) { platform::trace(QStringLiteral("ThumbnailProcessor: ") + message); }, this,
        kit::DecodeSize::covering({needed, needed}));
}

void ThumbnailProcessor::processThumbnail(quint64 load, const kit::BitmapData& picture)
{
    if (load != _load || disposed())
        return;
    try {
        // Cropping first lets the scaled picture fill the square: 800 x 600 becomes 600 x 600,
        // then 100 x 100. Quality comes last, so that its blocks are measured in thumbnail pixels.
        // Nothing is shown until all three steps have succeeded.
        const kit::BitmapData square = cropToSquare(picture);
        const kit::BitmapData sized = resize(square, _targetSquareSize, _targetSquareSize);
        const kit::BitmapData thumbnail = applyQuality(sized);
        showBitmap(thumbnail);
        setInvalid(kit::InvalidationFlag::DATA);
        _isImageLoaded = true;
    } catch (const std::exception& e) {
        // A picture too large to process: keep what is shown.
        platform::trace(QStringLiteral("ThumbnailProcessor: ") + QString::fromUtf8(e.what()));
    }
}

void ThumbnailProcessor::remove()
{
    // Raised before the test below, so a running load is dropped even when no picture is shown
    // yet.
    ++_load;
    if (!content())
        return;
    clearContent();
    setInvalid(kit::InvalidationFlag::DATA);
}

kit::BitmapData ThumbnailProcessor::cropToSquare(const kit::BitmapData& picture)
{
    const int w = picture.width();
    const int h = picture.height();
    if (w == h)
        return picture.clone();
    const int side = std::min(w, h);
    // For 101 x 50 the difference of 51 gives an offset of 25, leaving 26 columns on the right.
    const int offset = std::abs(w - h) / 2;
    kit::BitmapData square(side, side, true, 0);
    const kit::Rectangle from = w > h ? kit::Rectangle{double(offset), 0, double(side), double(side)}
                                      : kit::Rectangle{0, double(offset), double(side), double(side)};
    square.copyPixels(picture, from, {0, 0});
    return square;
}

kit::BitmapData ThumbnailProcessor::resize(const kit::BitmapData& picture, int maxWidth, int maxHeight)
{
    const double w = picture.width();
    const double h = picture.height();
    // The smaller ratio makes both sides fit: 400 x 200 into 100 x 100 gives 0.25 and so 100 x 50.
    // For 1000 x 3 the height of 0.3 is raised to 1.
    const double scale = std::min(maxWidth / w, maxHeight / h);
    // Truncated as an integer conversion truncates: 97 x (100 / 97) makes 99.
    const int width = std::max(1, static_cast<int>(w * scale));
    const int height = std::max(1, static_cast<int>(h * scale));
    kit::BitmapData sized(width, height, true, 0);
    sized.draw(picture, scaling(scale, scale), true);
    return sized;
}

kit::BitmapData ThumbnailProcessor::reduceResolution(const kit::BitmapData& picture, double factor)
{
    const int w = picture.width();
    const int h = picture.height();
    const int smallWidth = static_cast<int>(w * factor);
    const int smallHeight = static_cast<int>(h * factor);
    if (smallWidth < 1 || smallHeight < 1)
        return picture;
    kit::BitmapData small(smallWidth, smallHeight, true, 0);
    small.draw(picture, scaling(factor, factor), true);
    kit::BitmapData result(w, h, true, 0);
    // Enlarged by the real ratio, not by 1 / factor: a width of 99 at 0.5 shrinks to 49, and
    // doubling that would leave the last column empty.
    result.draw(small, scaling(double(w) / smallWidth, double(h) / smallHeight), false);
    return result;
}

kit::BitmapData ThumbnailProcessor::applyQuality(const kit::BitmapData& picture) const
{
    if (_quality == QUALITY_LOW)
        return reduceResolution(picture, LOW_FACTOR);
    if (_quality == QUALITY_VERY_LOW)
        return reduceResolution(picture, VERY_LOW_FACTOR);
    return picture;
}

void ThumbnailProcessor::update()
{
    AssetLoader::update();
    // The frame lies under the picture, around the control's whole area.
    kit::Graphics& g = graphics();
    // Cleared first so that a frame drawn for an earlier size does not remain.
    g.clear();
    g.lineStyle(FRAME_THICKNESS, FRAME_COLOR, 1.0);
    g.drawRect(0, 0, width(), height());
}

void ThumbnailProcessor::dispose()
{
    ++_load;
    AssetLoader::dispose();
}

} // namespace tesmora
