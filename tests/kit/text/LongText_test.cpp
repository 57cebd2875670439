// Texts far longer than any control shows (a title of megabytes from a collection file or
// a web answer): the kit lays out only their start, cut with "…", and keeps them whole.
#include "kit/controls/TextDisplay.h"
#include "kit/lists/CellText.h"
#include "kit/text/ShownText.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace kit;

namespace {

constexpr QChar kEllipsisChar(0x2026);
// No control lays out more than this; far below the texts of the cases.
constexpr qsizetype kLaidOutAtMost = 20000;

QString longTitle(qsizetype length)
{
    QString text;
    text.reserve(length);
    const QString word = QStringLiteral("Symphonie ");
    while (text.size() < length)
        text += word;
    text.truncate(length);
    return text;
}

} // namespace

TEST(LongText, TextDisplayLaysOutOnlyTheStartAndKeepsTheValueWhole)
{
    const QString title = longTitle(2'000'000);
    struct Case {
        bool html;
        bool wrap;
        int maxLines;
        const char* why;
    };
    const Case cases[] = {
        {false, false, 0, "one line, as a heading shows a title"},
        {false, true, 0, "wrapped to a width"},
        {false, true, 2, "two lines, the last cut with the ellipsis rule"},
        {true, true, 0, "HTML text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TextDisplay display;
        display.setWordWrap(c.wrap);
        display.setMaxLines(c.maxLines);
        if (c.html)
            display.setHtmlText(QStringLiteral("<b>") + title);
        else
            display.setPlainText(title);
        const QSizeF size = display.measure(c.wrap ? std::optional<double>(300) : std::nullopt);
        EXPECT_EQ(display.text().size(), title.size() + (c.html ? 3 : 0)) << "the value stays whole";
        const QString held = display.label()->text();
        EXPECT_LT(held.size(), kLaidOutAtMost);
        EXPECT_TRUE(held.contains(QStringLiteral("Symphonie Symphonie")));
        if (!c.html)
            EXPECT_EQ(held.back(), kEllipsisChar) << "a cut text ends with the ellipsis";
        EXPECT_GT(size.width(), 0);
        EXPECT_GT(size.height(), 0);
        if (c.maxLines == 2)
            EXPECT_TRUE(display.elided());
    }
}

TEST(LongText, ShortTextsAreLaidOutWhole)
{
    const QString title = longTitle(5000);
    TextDisplay display;
    display.setPlainText(title);
    display.measure();
    EXPECT_EQ(display.label()->text(), title);
}

TEST(LongText, CellTextMeasuresOnlyTheStart)
{
    // A grid cell measures a title on one line: a long one measures as its laid-out start,
    // not as millions of characters.
    const QString title = longTitle(2'000'000);
    CellText cell;
    cell.setText(title);
    CellText start;
    start.setText(title.left(kLaidOutAtMost));
    EXPECT_EQ(cell.text().size(), title.size());
    EXPECT_LE(cell.measure().width(), start.measure().width());
    EXPECT_GT(cell.measure().width(), 0);
    EXPECT_LE(cell.measure(300).height(), start.measure(300).height());
}

TEST(LongText, TheCutKeepsCharactersAndTagsWhole)
{
    const QString start(MAX_SHOWN_CHARACTERS - 1, QLatin1Char('a'));
    const QString face = QStringLiteral("\U0001F600"); // two UTF-16 units
    struct Case {
        QString text;
        bool html;
        QString expected;
        const char* why;
    };
    const Case cases[] = {
        {start + 'b', false, start + 'b', "exactly the bound: whole"},
        {start + "bc", false, start + 'b' + kEllipsisChar, "one over: cut with the ellipsis"},
        {start + face, false, start + kEllipsisChar, "a pair of surrogates is never split"},
        {start.left(MAX_SHOWN_CHARACTERS - 10) + "<font size='20'>x</font>", true,
         start.left(MAX_SHOWN_CHARACTERS - 10) + kEllipsisChar, "a tag across the cut goes whole"},
        {start.left(MAX_SHOWN_CHARACTERS - 10) + "<b>x</b>" + start, true,
         start.left(MAX_SHOWN_CHARACTERS - 10) + "<b>x</b>" + start.left(2) + kEllipsisChar,
         "a tag before the cut stays"},
        {start + "< no tag", true, start + kEllipsisChar, "a lone < at the cut without its >"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.html ? shownHtmlText(c.text) : shownPlainText(c.text), c.expected);
    }
}

// A quoted text kept to a line (a search in a sentence) is cut by the same rule.
TEST(LongText, ASmallerLimitCutsByTheSameRule)
{
    const QString face = QStringLiteral("\U0001F600");
    struct Case {
        QString text;
        QString expected;
        const char* why;
    } cases[] = {
        {QStringLiteral("abc"), QStringLiteral("abc"), "at the limit: whole"},
        {QStringLiteral("abcd"), QStringLiteral("abc") + kEllipsisChar, "one over: cut"},
        {QStringLiteral("ab") + face, QStringLiteral("ab") + kEllipsisChar, "a pair of surrogates is never split"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownPlainText(c.text, 3), c.expected) << c.why;
}
