#include "kit/bitmap/BitmapData.h"

#include "kit/bitmap/JpegSegments.h"
#include "kit/bitmap/PictureError.h"
#include "kit/files/FileWorker.h"
#include "platform/FileIO.h"
#include "platform/MainThread.h"
#include "platform/Trace.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace kit {
namespace {

constexpr int kMaxSide = 32767; // QPainter cannot address beyond this

// What the JPEG decoder reports while it decodes on this thread. It fills a picture whose
// data ends before the picture does with grey and returns it as done; it says so only as a
// warning on its logging category ("Corrupt JPEG data: premature end of data segment"), which
// a message handler of the kit's hears. That handler is installed once, the first time a
// JPEG is decoded, and passes every other message on to the handler before it (a handler
// installed later must pass messages on in turn). The decoder says only its first warning
// of a picture, so one that ended early after another warning cannot be told, and neither can
// a progressive picture cut between two scans: no scan is left half read. Those are kept.
class JpegDecoderReport {
public:
    JpegDecoderReport() : _outer(std::exchange(current(), this)) { std::call_once(installed(), install); }
    ~JpegDecoderReport() { current() = _outer; }
    JpegDecoderReport(const JpegDecoderReport&) = delete;
    JpegDecoderReport& operator=(const JpegDecoderReport&) = delete;

    bool endedEarly() const { return _endedEarly; }
    // Whether the decoder's warnings reach the handler at all (QT_LOGGING_RULES may turn
    // them off): when they do not, a cut picture cannot be told here.
    static bool heard()
    {
        static const QLoggingCategory category(CATEGORY);
        return category.isWarningEnabled();
    }

private:
    static constexpr char CATEGORY[] = "qt.gui.imageio.jpeg";

    static JpegDecoderReport*& current()
    {
        thread_local JpegDecoderReport* decoding = nullptr;
        return decoding;
    }
    static std::once_flag& installed()
    {
        static std::once_flag flag;
        return flag;
    }
    // Read by any thread that logs; set once, just after the kit's handler went in.
    static std::atomic<QtMessageHandler>& previous()
    {
        static std::atomic<QtMessageHandler> handler = nullptr;
        return handler;
    }
    static void install() { previous() = qInstallMessageHandler(handle); }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        JpegDecoderReport* decoding = current();
        if (decoding && context.category && qstrcmp(context.category, CATEGORY) == 0 &&
            message.contains(QLatin1String("premature end"), Qt::CaseInsensitive)) {
            // Told as a damaged picture by the caller: no line on the console.
            decoding->_endedEarly = true;
            return;
        }
        if (QtMessageHandler next = previous())
            next(type, context, message);
        else // in the moment between the two steps of install()
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }

    JpegDecoderReport* _outer;
    bool _endedEarly = false;
};

int side(double value)
{
    if (!std::isfinite(value) || value < 1 || value > kMaxSide)
        return 0;
    return static_cast<int>(value);
}

bool isJpeg(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg";
}

void warnOnceCannotTellCutJpegs()
{
    static std::once_flag told;
    std::call_once(told, [] {
        platform::trace(QStringLiteral("The JPEG decoder's warnings are turned off (qt.gui.imageio.jpeg): a picture "
                                       "whose data ends early shows grey where it ends instead of being refused"));
    });
}

// A pure scale (no rotation or skew) that makes the picture smaller.
bool isShrink(const Matrix& m)
{
    return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 && (m.a < 1 || m.d < 1);
}

} // namespace

BitmapData::BitmapData(double width, double height, bool transparent, quint32 fillColor)
{
    const int w = side(width);
    const int h = side(height);
    if (w == 0 || h == 0)
        throw std::invalid_argument("Invalid BitmapData size");
    _image = QImage(w, h, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (_image.isNull())
        throw std::invalid_argument("BitmapData too large to allocate");
    _image.fill(QColor::fromRgba(transparent ? fillColor : (fillColor | 0xFF000000u)));
}

BitmapData::BitmapData(const QImage& image) : _image(normalised(image)) {}

QImage BitmapData::normalised(const QImage& image)
{
    if (image.isNull())
        return {};
    const auto format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == format ? image : image.convertToFormat(format);
}

BitmapData BitmapData::fromBytes(const QByteArray& bytes, const DecodeSize& size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "bmp" && format != "gif")
        throw PictureError(PictureError::Kind::NotAPicture, QStringLiteral("Not a PNG, JPEG, BMP or GIF picture"));
    const QSize original = reader.size();
    if (!original.isValid())
        throw PictureError(PictureError::Kind::Damaged,
                           QStringLiteral("Cannot decode picture: ") + reader.errorString());
    if (qint64(original.width()) * original.height() > MAX_PIXELS)
        throw PictureError(PictureError::Kind::TooLarge,
                           QStringLiteral("Picture of %1 x %2 pixels is over the limit of %3")
                               .arg(original.width())
                               .arg(original.height())
                               .arg(MAX_PIXELS));
    if (isCutShort(format, bytes))
        throw PictureError(PictureError::Kind::Damaged, QStringLiteral("The picture's data ends early"));
    const QSize target = size.scaled(original);
    if (target != original)
        reader.setScaledSize(target);
    // Formats that cannot decode reduced hold their whole size for a moment: what MAX_PIXELS
    // allows at four bytes a pixel, never more.
    reader.setAllocationLimit(int(MAX_PIXELS * 4 / (1024 * 1024)) + 1);
    QImage image;
    if (isJpeg(format)) {
        const JpegDecoderReport report;
        image = reader.read();
        if (!image.isNull() && report.endedEarly())
            throw PictureError(PictureError::Kind::Damaged, QStringLiteral("The picture's data ends early"));
        if (!JpegDecoderReport::heard())
            warnOnceCannotTellCutJpegs();
    } else {
        image = reader.read();
    }
    if (image.isNull())
        throw PictureError(PictureError::Kind::Damaged,
                           QStringLiteral("Cannot decode picture: ") + reader.errorString());
    return BitmapData(image);
}

bool BitmapData::isCutShort(const QByteArray& format, const QByteArray& bytes)
{
    // The JPEG decoder fills a picture that ends early with grey and calls it done, so the
    // file's own structure says whether the first picture reaches its end-of-image marker.
    // A search for marker bytes would also read what follows the picture: phone cameras
    // append a video there, whose bytes may well look like a start of scan.
    if (!isJpeg(format))
        return false;
    return !JpegSegments::imageEnd(bytes).has_value();
}

BitmapData BitmapData::fromFile(const QString& path, const DecodeSize& size)
{
    return fromBytes(platform::readBoundedFile(path, MAX_FILE_BYTES), size);
}

void BitmapData::loadFromFile(const QString& path, std::function<void(BitmapData)> onComplete,
                              std::function<void(QString)> onError, QObject* owner, const DecodeSize& size)
{
    const bool owned = owner != nullptr;
    QPointer<QObject> guard(owner);
    FileWorker::post([=, onComplete = std::move(onComplete), onError = std::move(onError)] {
        BitmapData bitmap;
        QString failure;
        try {
            bitmap = fromFile(path, size);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        platform::postToMain([=] {
            if (owned && guard.isNull())
                return;
            if (failure.isNull()) {
                if (onComplete)
                    onComplete(bitmap);
            } else if (onError) {
                onError(failure);
            }
        });
    });
}

void BitmapData::draw(const BitmapData& source, const Matrix& matrix, bool smoothing)
{
    if (isNull() || source.isNull())
        return;
    QPainter painter(&_image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothing);
    if (smoothing && isShrink(matrix)) {
        // Interpolation alone samples a few source pixels per target pixel and shimmers on
        // large reductions; an area-averaged copy at the target size does not.
        const QRectF target(matrix.tx, matrix.ty, source.width() * matrix.a, source.height() * matrix.d);
        const QSize size(std::max(1, int(std::ceil(target.width()))), std::max(1, int(std::ceil(target.height()))));
        const QImage reduced = source._image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(target, reduced);
        return;
    }
    painter.setTransform(matrix.toTransform());
    painter.drawImage(QPointF(0, 0), source._image);
}

void BitmapData::copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint)
{
    if (isNull() || source.isNull())
        return;
    const QRect from = sourceRect.toQRect().intersected(source._image.rect());
    if (from.isEmpty())
        return;
    // The part of the requested rectangle that was clipped away on the left/top moves
    // the destination with it.
    const QPoint to(static_cast<int>(destPoint.x) + (from.x() - static_cast<int>(sourceRect.x)),
                    static_cast<int>(destPoint.y) + (from.y() - static_cast<int>(sourceRect.y)));
    QPainter painter(&_image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(to, source._image, from);
}

quint32 BitmapData::getPixel32(int x, int y) const
{
    if (!_image.valid(x, y))
        return 0;
    return _image.pixelColor(x, y).rgba();
}

void BitmapData::setPixel32(int x, int y, quint32 argb)
{
    if (!_image.valid(x, y))
        return;
    _image.setPixelColor(x, y, QColor::fromRgba(transparent() ? argb : (argb | 0xFF000000u)));
}

BitmapData BitmapData::clone() const
{
    BitmapData copy;
    copy._image = _image.copy();
    return copy;
}

QByteArray BitmapData::encode(const char* format, int quality) const
{
    if (isNull())
        throw std::invalid_argument("Cannot encode a disposed BitmapData");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    const QImage& image = qstrcmp(format, "jpeg") == 0 ? _image.convertToFormat(QImage::Format_RGB32) : _image;
    if (!writer.write(image))
        throw std::runtime_error("Cannot encode picture: " + writer.errorString().toStdString());
    return bytes;
}

QByteArray BitmapData::encodePng() const
{
    return encode("png", -1);
}

QByteArray BitmapData::encodeJpeg(int quality) const
{
    if (width() > MAX_JPEG_SIDE || height() > MAX_JPEG_SIDE)
        throw PictureError(PictureError::Kind::TooLarge, QStringLiteral("A JPEG holds at most %1 x %1 pixels, not %2 x %3")
                                                             .arg(MAX_JPEG_SIDE)
                                                             .arg(width())
                                                             .arg(height()));
    return encode("jpeg", std::clamp(quality, 1, 100));
}

} // namespace kit
