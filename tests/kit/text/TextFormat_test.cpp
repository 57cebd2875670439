// Text formats: defaults of omitted settings, conversion to Qt, and the "Arial" face.
#include "kit/text/TextFormat.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace kit;

TEST(TextFormat, OmittedSettingsKeepTheKitDefaults)
{
    const TextFormat none;
    EXPECT_EQ(none.resolvedFont(), "Arial");
    EXPECT_EQ(none.resolvedSize(), 14);
    EXPECT_EQ(none.resolvedColor(), 0x000000u);
    EXPECT_FALSE(none.bold.has_value());
    EXPECT_EQ(none.toAlignment(), Qt::AlignLeft);

    // Arguments in the documented order; {} skips one.
    const TextFormat form("Arial", 14, 0x999999, true, false, false, {}, {}, TextFormatAlign::RIGHT, 0, 20);
    EXPECT_EQ(form.color, 0x999999u);
    EXPECT_EQ(form.bold, true);
    EXPECT_EQ(form.italic, false);
    EXPECT_FALSE(form.url.has_value());
    EXPECT_EQ(form.align, TextFormatAlign::RIGHT);
    EXPECT_EQ(form.leftMargin, 0);
    EXPECT_EQ(form.rightMargin, 20);
    EXPECT_FALSE(form.indent.has_value());
    EXPECT_FALSE(form.leading.has_value());
    EXPECT_EQ(form.toAlignment(), Qt::AlignRight);
}

TEST(TextFormat, IsAMutableValue)
{
    TextFormat a("Arial", 14, 0x333333);
    TextFormat b = a;
    EXPECT_EQ(a, b);
    b.size = 13;
    b.bold = true;
    EXPECT_NE(a, b) << "a copy changes on its own";
    EXPECT_EQ(a.size, 14);
}

TEST(TextFormat, ConvertsToQt)
{
    const TextFormat f("Arial", 16, 0x12B33C, true, true, true);
    const QFont font = f.toQFont();
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(f.toQColor(), QColor(0x12, 0xB3, 0x3C));

    struct Case {
        TextFormatAlign align;
        Qt::Alignment expected;
    };
    const Case cases[] = {
        {TextFormatAlign::CENTER, Qt::AlignHCenter},
        {TextFormatAlign::JUSTIFY, Qt::AlignJustify},
        {TextFormatAlign::START, Qt::AlignLeading},
        {TextFormatAlign::END, Qt::AlignTrailing},
    };
    for (const Case& c : cases) {
        TextFormat g;
        g.align = c.align;
        EXPECT_EQ(g.toAlignment(), c.expected);
    }
}

TEST(TextFormat, ArialResolvesToLiberationSans)
{
    const QFont arial = TextFormat("Arial", 14).toQFont();
    EXPECT_EQ(QFontInfo(arial).family(), "Liberation Sans") << "fontconfig maps Arial to its metric twin";
    // Liberation Sans has Arial's advance widths: T 611, e 556, s 500, m 833, o 556,
    // r 333, a 556 thousandths of the size.
    QFont big = arial;
    big.setPixelSize(100);
    big.setKerning(false);
    big.setHintingPreference(QFont::PreferNoHinting);
    EXPECT_NEAR(QFontMetricsF(big).horizontalAdvance("Tesmora"), 394.5, 1.5);
}

// What a reader sees of a typewriter face: every character takes the same width. Asked
// of the glyphs rather than of QFontInfo::fixedPitch(), which some monospace faces
// (Noto Sans Mono among them) do not declare.
TEST(TextFormat, TypewriterSetsEveryCharacterInTheSameWidth)
{
    const QFontMetricsF metrics(TextFormat(TextFormat::TYPEWRITER, 12).toQFont());
    const qreal width = metrics.horizontalAdvance(QLatin1Char('0'));
    EXPECT_GT(width, 0);
    for (const QChar c : QStringLiteral("iW.m"))
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(c), width) << "advance of " << QString(c).toStdString();
}
