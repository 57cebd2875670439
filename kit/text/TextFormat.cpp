#include "kit/text/TextFormat.h"

#include <QFontDatabase>
#include <cmath>

namespace kit {
namespace {

QString familyOf(const QString& font)
{
    if (font == TextFormat::TYPEWRITER)
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    if (font == TextFormat::SERIF)
        return QStringLiteral("serif");
    if (font == TextFormat::SANS)
        return QStringLiteral("sans-serif");
    return font;
}

// The first colour emoji face installed, empty when there is none. A text face that has its
// own monochrome emoji (DejaVu Sans draws U+1F600) would otherwise win over the colour face
// in the system's fallback order, so some emoji came out in colour and others in black.
const QString& colourEmojiFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"Noto Color Emoji", "Twemoji", "JoyPixels", "Apple Color Emoji", "Segoe UI Emoji"}) {
            const QString candidate = QString::fromLatin1(name);
            if (installed.contains(candidate))
                return candidate;
        }
        return QString();
    }();
    return family;
}

} // namespace

TextFormat::TextFormat(std::optional<QString> font, std::optional<double> size, std::optional<quint32> color,
                       std::optional<bool> bold, std::optional<bool> italic, std::optional<bool> underline,
                       std::optional<QString> url, std::optional<QString> target,
                       std::optional<TextFormatAlign> align, std::optional<double> leftMargin,
                       std::optional<double> rightMargin, std::optional<double> indent,
                       std::optional<double> leading)
    : font(std::move(font)), size(size), color(color), bold(bold), italic(italic), underline(underline),
      url(std::move(url)), target(std::move(target)), align(align), leftMargin(leftMargin),
      rightMargin(rightMargin), indent(indent), leading(leading)
{
}

QFont TextFormat::toQFont() const
{
    const QString family = familyOf(resolvedFont());
    QFont qfont(family);
    // Characters the face lacks are looked for in the colour emoji face before the system's
    // fallbacks; the face itself still serves every character it has.
    if (!colourEmojiFamily().isEmpty() && family != colourEmojiFamily())
        qfont.setFamilies({family, colourEmojiFamily()});
    if (resolvedFont() == TYPEWRITER)
        qfont.setStyleHint(QFont::TypeWriter);
    qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(resolvedSize()))));
    qfont.setBold(bold.value_or(false));
    qfont.setItalic(italic.value_or(false));
    qfont.setUnderline(underline.value_or(false));
    return qfont;
}

QColor TextFormat::toQColor() const
{
    return QColor::fromRgb(resolvedColor() & 0xFFFFFF);
}

Qt::Alignment TextFormat::toAlignment() const
{
    switch (align.value_or(TextFormatAlign::LEFT)) {
    case TextFormatAlign::CENTER:
        return Qt::AlignHCenter;
    case TextFormatAlign::RIGHT:
        return Qt::AlignRight;
    case TextFormatAlign::JUSTIFY:
        return Qt::AlignJustify;
    case TextFormatAlign::START:
        return Qt::AlignLeading;
    case TextFormatAlign::END:
        return Qt::AlignTrailing;
    case TextFormatAlign::LEFT:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace kit
