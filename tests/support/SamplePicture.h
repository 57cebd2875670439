#pragma once

// A picture of our own for the tests and the benchmarks: a dark ground with a light disc in
// the middle, encoded in the given format (one Qt writes: "PNG", "JPEG", "BMP").
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace testing_support {

inline QByteArray samplePicture(int width, int height, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x22, 0x2A, 0x3A));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xE0, 0xA5, 0x26));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(width / 2.0, height / 2.0), std::min(width, height) / 3.0,
                        std::min(width, height) / 3.0);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace testing_support
