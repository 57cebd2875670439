#include "kit/text/TextFormat.h"
#include "kit/text/EmojiFont.h"

#include <QFontDatabase>
#include <QFontInfo>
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
    QFont qfont(familyOf(resolvedFont()));
    if (resolvedFont() == TYPEWRITER)
        qfont.setStyleHint(QFont::TypeWriter);
    qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(resolvedSize()))));
    qfont.setBold(bold.value_or(false));
    qfont.setItalic(italic.value_or(false));
    qfont.setUnderline(underline.value_or(false));
    return qfont;
}

QFont fontForText(const TextFormat& format, QStringView text)
{
    QFont qfont = format.toQFont();
    // Only for a text that holds emoji: a second face in the list makes Qt take the taller
    // of the two faces' lines, which would change every plain text's height.
    const QString& emoji = colourEmojiFamily();
    if (emoji.isEmpty() || !holdsEmoji(text))
        return qfont;
    // The face that really serves the text goes first, by its installed name: a name Qt
    // knows only through a substitute ("Arial", "serif") would leave the colour face first,
    // and that face has digits, "#", "*" and the space too.
    const QString face = QFontInfo(qfont).family();
    if (face != emoji)
        qfont.setFamilies({face, emoji});
    return qfont;
}

bool holdsEmoji(QStringView text)
{
    for (const char32_t c : text.toUcs4()) {
        // The pictographs, the symbols and dingbats with emoji forms, and the emoji
        // presentation selector.
        if ((c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || c == 0xFE0F)
            return true;
    }
    return false;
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
