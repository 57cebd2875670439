// Emoji in a title (a release name from Discogs, a user's note) draw as coloured pictures,
// not as empty boxes: the system's colour emoji font (tools/packages.txt) serves them.
#include "ControlsFixture.h"
#include "kit/controls/Label.h"
#include "kit/text/EmojiFont.h"
#include "kit/text/TextFormat.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

struct LabelEmojiTest : ControlsFixture {};

// Pixels whose channels differ clearly: colour, where black text on white has none.
int colouredPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (spread > 60)
                ++count;
        }
    }
    return count;
}

} // namespace

TEST_F(LabelEmojiTest, EmojiInATitleDrawInColour)
{
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")))
        << "the colour emoji font is missing: tools/test installs fonts-noto-color-emoji";
    auto* plain = place(new Label(QStringLiteral("Blue Train")), 10, 10);
    // U+1F3B5 musical note, U+1F525 fire, U+2764 U+FE0F red heart.
    auto* emoji = place(new Label(QStringLiteral("Blue Train \U0001F3B5\U0001F525\u2764\uFE0F")), 10, 60);
    for (Label* label : {plain, emoji}) {
        TextFormat format = label->textFormat();
        format.size = 24;
        label->set_textFormat(format);
    }
    stage->validateNow();

    const QImage plainImage = kit::test::renderToImage(*plain);
    const QImage emojiImage = kit::test::renderToImage(*emoji);
    EXPECT_LT(colouredPixels(plainImage), 10) << "the default text is not coloured (bar a few antialiased edges)";
    EXPECT_GT(colouredPixels(emojiImage), 150) << "each emoji is a coloured picture, not an empty box";
    screenshot(*emoji, QStringLiteral("LabelEmoji"));
}

TEST_F(LabelEmojiTest, AnEmojiTheTextFaceAlsoHasDrawsInColour)
{
    // DejaVu Sans, the system's first fallback, has its own black U+1F600: the colour face
    // must still be the one that draws it where the text's own face lacks it. (The generic
    // sans-serif face is DejaVu Sans itself, whose own emoji then stand.)
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")));
    for (const QString& font : {QStringLiteral("Arial"), TextFormat::SERIF}) {
        SCOPED_TRACE(font.toStdString());
        auto* grin = place(new Label(QStringLiteral("\U0001F600")), 10, 10);
        TextFormat format = grin->textFormat();
        format.font = font;
        format.size = 32;
        grin->set_textFormat(format);
        stage->validateNow();
        const QImage image = kit::test::renderToImage(*grin);
        EXPECT_GT(colouredPixels(image), 100) << "a yellow face, not a black outline";
        screenshot(*grin, QStringLiteral("LabelEmoji-grin"));
        stage->removeChild(grin);
        delete grin;
    }
}

TEST_F(LabelEmojiTest, OnlyTheEmojiComeFromTheEmojiFace)
{
    // The colour face has glyphs for digits, "#", "*" and the space too (for keycaps). A text
    // face Qt knows only by another name ("Arial" served by Liberation Sans) must still draw
    // those, or a title with an emoji shows its year in tiny, widely spaced digits.
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")));
    const QString text = QStringLiteral("Moon Song \U0001F600 1979 # *");
    for (const QString& font : {QStringLiteral("Arial"), TextFormat::SANS, TextFormat::SERIF}) {
        SCOPED_TRACE(font.toStdString());
        TextFormat format;
        format.font = font;
        format.size = 14;
        QTextLayout layout(text, fontForText(format, text));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int fromEmojiFace = 0;
        int fromTextFace = 0;
        for (const QGlyphRun& run : layout.glyphRuns())
            (run.rawFont().familyName() == QStringLiteral("Noto Color Emoji") ? fromEmojiFace : fromTextFace) +=
                static_cast<int>(run.glyphIndexes().size());
        EXPECT_LE(fromEmojiFace, 1) << "at most the emoji itself";
        EXPECT_EQ(fromTextFace + fromEmojiFace, text.size() - 1) << "every other character from the text face";
    }
    TextFormat plain;
    plain.font = QStringLiteral("Arial");
    EXPECT_EQ(fontForText(plain, u"Moon Song 1979"), plain.toQFont()) << "a text without emoji keeps its one face";
}
