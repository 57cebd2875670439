#pragma once

#include "kit/bitmap/DecodeSize.h"
#include "kit/geom/Matrix.h"
#include "kit/geom/Point.h"
#include "kit/geom/Rectangle.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

class QObject;

namespace kit {

// A picture in memory: a value over QImage (copies share pixels until one is changed).
// Colours are 32-bit ARGB words, 0xAARRGGBB, never premultiplied. Sizes given as
// fractions are truncated, as an integer conversion truncates: 99.9 pixels make 99.
class BitmapData {
public:
    // No pixels, as after dispose().
    BitmapData() = default;
    // A new picture filled with fillColor; an opaque one ignores the colour's alpha.
    // Throws std::invalid_argument when a side is below 1 pixel after truncation or the
    // picture cannot be allocated.
    BitmapData(double width, double height, bool transparent = true, quint32 fillColor = 0xFFFFFFFF);
    explicit BitmapData(const QImage& image);

    // The largest picture decoded, in pixels: 100 MP hold 400 MB while a smaller size is
    // made of them. A larger one is refused before any pixel is decoded.
    static constexpr qint64 MAX_PIXELS = 100'000'000;
    // The largest picture file read.
    static constexpr qint64 MAX_FILE_BYTES = 64 * 1024 * 1024;
    // The widest and highest picture a JPEG holds: decode within it what is to be written
    // as a JPEG.
    static constexpr int MAX_JPEG_SIDE = 65500;

    // Decodes PNG, JPEG, BMP or GIF bytes at size (reduced while decoding where the format
    // allows). Throws PictureError (a std::invalid_argument) when the bytes are not a
    // picture of these kinds, are cut short or damaged, or hold more than MAX_PIXELS.
    static BitmapData fromBytes(const QByteArray& bytes, const DecodeSize& size = {});
    // Reads and decodes a local file; the path is a file name, never a URL ("#" is part of
    // the name). Only a regular file of at most MAX_FILE_BYTES is read (a device or a FIFO
    // fails at once). Throws platform::IoError when the file cannot be read, PictureError
    // when it is not a picture.
    static BitmapData fromFile(const QString& path, const DecodeSize& size = {});
    // fromFile on the kit's file worker, so the main thread never waits for the disk or
    // the decoder. onComplete, or onError with the failure's message, runs later on the
    // main thread; with an owner, neither runs once the owner is destroyed.
    static void loadFromFile(const QString& path, std::function<void(BitmapData)> onComplete,
                             std::function<void(QString)> onError = {}, QObject* owner = nullptr,
                             const DecodeSize& size = {});

    bool isNull() const { return _image.isNull(); }
    int width() const { return _image.width(); }
    int height() const { return _image.height(); }
    bool transparent() const { return _image.hasAlphaChannel(); }
    Rectangle rect() const { return {0, 0, double(width()), double(height())}; }

    // Paints source over this picture through matrix (scale, then move); with smoothing
    // the scaled pixels are interpolated (and averaged when shrinking), without it each
    // takes its nearest source pixel.
    void draw(const BitmapData& source, const Matrix& matrix = {}, bool smoothing = false);
    // Replaces the pixels at destPoint with those of sourceRect in source, alpha included
    // (no blending). Whatever falls outside either picture is skipped.
    void copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint);

    // The colour at (x, y); 0 outside the picture.
    quint32 getPixel32(int x, int y) const;
    // Sets the colour at (x, y); outside the picture nothing happens.
    void setPixel32(int x, int y, quint32 argb);

    BitmapData clone() const;
    QByteArray encodePng() const;
    // quality from 1 to 100 (clamped). Transparency is flattened onto black. Throws
    // PictureError (TooLarge) for a side over MAX_JPEG_SIDE.
    QByteArray encodeJpeg(int quality = 90) const;

    // Frees the pixels; width and height become 0.
    void dispose() { _image = QImage(); }

    const QImage& image() const { return _image; }

private:
    static QImage normalised(const QImage& image);
    // Whether bytes of the given format end before the picture does.
    static bool isCutShort(const QByteArray& format, const QByteArray& bytes);
    QByteArray encode(const char* format, int quality) const;

    QImage _image;
};

} // namespace kit
