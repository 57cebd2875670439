#include "scripts/utils/AppUtils.h"

#include "kit/bitmap/BitmapData.h"
#include "kit/geom/Matrix.h"
#include "platform/Trace.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tesmora {
namespace {

using VersionPart = std::optional<long long>;

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads a leading integer as the version texts have always been read: white space skipped,
// an optional sign, then decimal digits, or hexadecimal ones after "0x"; whatever follows
// the number is ignored ("3rc1" is 3). Nothing when no digit comes first.
VersionPart readLeadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const bool hexPrefix = i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
                           hexValue(text[i + 2]) >= 0;
    const int base = hexPrefix ? 16 : 10;
    if (hexPrefix)
        i += 2;
    constexpr long long ceiling = 1LL << 53; // far beyond any version number; no overflow below it
    long long value = 0;
    qsizetype digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const int digit = hexValue(text[i]);
        if (digit < 0 || digit >= base)
            break;
        value = std::min(ceiling, value * base + digit);
    }
    if (digits == 0)
        return std::nullopt;
    return negative ? -value : value;
}

bool lessThan(const VersionPart& a, const VersionPart& b)
{
    return a && b && *a < *b;
}

bool equal(const VersionPart& a, const VersionPart& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

struct Version {
    VersionPart major;
    VersionPart minor;
    VersionPart patch;
};

Version parseVersion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    auto part = [&](int i) { return i < parts.size() ? readLeadingInteger(parts[i]) : std::nullopt; };
    return {part(0), part(1), part(2)};
}

} // namespace

std::optional<QByteArray> AppUtils::resizedImageByBytes(const QByteArray& bytes, int maxHeight)
{
    try {
        const kit::BitmapData source = kit::BitmapData::fromBytes(bytes);
        int width = source.width();
        int height = source.height();
        if (height > maxHeight) {
            // At least one pixel wide: a very tall, thin picture still gives a picture.
            width = std::max(1, static_cast<int>(std::floor(double(maxHeight) / height * width + 0.5)));
            height = maxHeight;
        }
        kit::BitmapData target(width, height, true, 0);
        kit::Matrix scale;
        scale.scale(double(width) / source.width(), double(height) / source.height());
        target.draw(source, scale, true);
        return target.encodeJpeg(90);
    } catch (const std::exception& e) {
        platform::trace(QStringLiteral("Error resizing/saving image: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QString AppUtils::formatToTwoDecimals(double value)
{
    if (!std::isfinite(value))
        return {};
    const double rounded = std::floor(value * 100 + 0.5) / 100;
    // The C locale's shortest form with at most 15 significant digits, whatever the user's locale.
    QString text = QString::number(rounded, 'g', 15);
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() == 1)
        text += QStringLiteral(".00");
    else if (parts[1].size() == 1)
        text += QLatin1Char('0');
    return text;
}

bool AppUtils::isNewerVersion(const QString& running, const QString& offered)
{
    const Version a = parseVersion(running);
    const Version b = parseVersion(offered);
    if (lessThan(a.major, b.major))
        return true;
    if (!equal(a.major, b.major))
        return false;
    if (lessThan(a.minor, b.minor))
        return true;
    return equal(a.minor, b.minor) && lessThan(a.patch, b.patch);
}

} // namespace tesmora
