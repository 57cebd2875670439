#pragma once

#include "kit/bitmap/BitmapData.h"
#include "kit/controls/AssetLoader.h"

namespace tesmora {

// Shows a picture file as a square thumbnail in a thin grey frame: the picture's centre
// square, scaled to the side asked for, optionally coarsened ("Low", "VeryLow").
//
// Loads run off the main thread; only the newest one counts: a load that a newer load or
// remove() superseded is dropped when it completes. A picture that cannot be read or
// decoded leaves the view as it was (the failure is traced, not shown). The owner sets the
// control's width and height; without them it measures the thumbnail's pixel size.
class ThumbnailProcessor : public kit::AssetLoader {
    Q_OBJECT
public:
    inline static const QString QUALITY_DEFAULT = QStringLiteral("Default");
    inline static const QString QUALITY_LOW = QStringLiteral("Low");
    inline static const QString QUALITY_VERY_LOW = QStringLiteral("VeryLow");

    // Starts loading at once when path is given; otherwise only keeps size and quality.
    explicit ThumbnailProcessor(const QString& path = {}, int size = 0, const QString& quality = {});

    // Keeps side and quality (an empty quality is "Default"; names are case-sensitive and
    // unknown ones count as "Default") and, when path is not empty, loads that file.
    // A side below 1 makes no thumbnail: the load is refused and the view kept.
    void load(const QString& path, int size = 0, const QString& quality = {});
    // Takes the shown picture off, and drops a load still running.
    void remove();

    // True once a thumbnail has been shown; remove() leaves it true.
    bool isImageLoaded() const { return _isImageLoaded; }
    const QString& quality() const { return _quality; }
    int targetSquareSize() const { return _targetSquareSize; }

    // The steps of a thumbnail, each making a new picture.
    // The centre square; of an odd difference the extra pixel goes on the right or bottom.
    static kit::BitmapData cropToSquare(const kit::BitmapData& picture);
    // Scaled in proportion, smoothly, to fit maxWidth x maxHeight (enlarging too); sides
    // are truncated, never below 1 pixel.
    static kit::BitmapData resize(const kit::BitmapData& picture, int maxWidth, int maxHeight);
    // The same size, drawn smoothly at factor of it and enlarged back without smoothing,
    // so it shows blocks of about 1/factor pixels; the picture itself when the reduced
    // size would be below one pixel.
    static kit::BitmapData reduceResolution(const kit::BitmapData& picture, double factor);
    // reduceResolution for the current quality; the picture itself for "Default".
    kit::BitmapData applyQuality(const kit::BitmapData& picture) const;

    void dispose() override;

protected:
    void update() override;

private:
    void processThumbnail(quint64 load, const kit::BitmapData& picture);

    bool _isImageLoaded = false;
    QString _quality = QUALITY_DEFAULT;
    int _targetSquareSize = 0;
    quint64 _load = 0; // the newest load; completions of any other are stale
};

} // namespace tesmora
