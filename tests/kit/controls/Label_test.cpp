// Labels: plain text that is never markup, the HTML subset with pixel font sizes and
// links, wrapping, selection and focus, paddings and the default look.
#include "ControlsFixture.h"
#include "kit/controls/Label.h"
#include "kit/controls/TextDisplay.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

// Puts labels on the fixture's stage, changes them through their setters and reads back text,
// sizes, formats and events. Sizes are read after validateNow, because a setter alone need not
// have laid the label out yet. Expected sizes are mostly ratios or differences against a second
// label, so the checks do not hang on the exact metrics of a font. Two tests work on TextDisplay,
// the part that turns content into rich text and measures it, without a label around it. The final
// screenshot test lays out a gallery and compares rendered pixels too.
struct LabelTest : ControlsFixture {};

// Stands in for the system's browser.
class Browser : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they arrived, so a test can check both which one was opened and that
    // it was opened once.
    QList<QUrl> opened;
public slots:
    // Qt calls this slot by its name, given as the string "open" at registration. Renaming it
    // still compiles but the handler is then no longer found, and the class needs Q_OBJECT and the
    // moc include at the end of the file for the lookup to work.
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST_F(LabelTest, TextIsPlainTextNeverMarkup)
{
    // A title from a web service that happens to look like markup.
    const QString title = QStringLiteral("<b>Bad</b> & <img src='x'> Co");
    auto* label = place(new Label(title));
    // The inner QLabel is checked as well as the label: QLabel's default format, Qt::AutoText,
    // guesses from the content and would take this title for rich text, while label->text() could
    // still look right.
    QLabel* qt = label->textDisplay()->label();
    EXPECT_EQ(label->text(), title);
    EXPECT_EQ(qt->textFormat(), Qt::PlainText);
    EXPECT_EQ(qt->text(), title);
    EXPECT_TRUE(label->htmlText().isEmpty());
}

TEST_F(LabelTest, HtmlSubsetKeepsItsTagsAndDropsTheRest)
{
    // The size 14 is the base for relative sizes in the table below: "+4" must come out as 14 + 4
    // = 18 pixels.
    const TextFormat format(QStringLiteral("Arial"), 14, 0x112233);
    struct Case {
        const char* html;
        const char* expected; // must appear in the rich text
        const char* absent;   // must not
        const char* why;
    };
    // The absent string is searched for in the whole result, so it has to be one that no correct
    // result contains anywhere. In the row with the quotes, for example, the output holds
    // onclick=&quot; and therefore not onclick=" with a real quote, which would have ended the
    // href attribute early.
    const Case cases[] = {
        {"<font size='20'>big</font>", "font-size:20px", "size=", "font sizes are pixels, not Qt's 1-7 scale"},
        {"<font color='#ff0000'>red</font>", "color:#ff0000", "<font", "colours carry over"},
        {"<font size='+4'>x</font>", "font-size:18px", "+4", "relative sizes count from the format's size"},
        {"a<img src='file:///etc/passwd'>b", "ab", "img", "tags outside the subset are dropped"},
        {"<b>b</b><i>i</i><u>u</u><br/>x", "<b>b</b><i>i</i><u>u</u><br/>x", "&lt;", "the subset stays"},
        {"<a href='event:go'>go</a>", "href=\"event:go\"", "text-decoration:underline", "links keep their address"},
        {"<a href='x\" onclick=\"y'>go</a>", "href=\"x&quot; onclick=&quot;y\"", "onclick=\"", "an address cannot open a tag"},
        {"1 < 2", "1 &lt; 2", "1 < 2", "a lone < is text"},
        {"one\ntwo", "one<br/>two", "\n", "a line feed ends the line"},
    };
    for (const Case& c : cases) {
        // toRichText is static and depends only on the markup and the format, so the table runs
        // without a label or a stage.
        const QString rich = TextDisplay::toRichText(QString::fromUtf8(c.html), format);
        EXPECT_TRUE(rich.contains(QString::fromUtf8(c.expected))) << c.why << ": " << rich.toStdString();
        EXPECT_FALSE(rich.contains(QString::fromUtf8(c.absent))) << c.why << ": " << rich.toStdString();
    }
    // A link inside <u> stays underlined; a bare one shows like the text.
    EXPECT_TRUE(TextDisplay::toRichText("<a href='x'>a</a>", format).contains("text-decoration:none"));
    EXPECT_FALSE(TextDisplay::toRichText("<u><a href='x'>a</a></u>", format).contains("text-decoration:none"));
}

TEST_F(LabelTest, PixelFontSizeMakesTheTextTaller)
{
    auto* small = place(new Label);
    small->set_htmlText(QStringLiteral("<font size='12'>Sample</font>"));
    auto* big = place(new Label, 10, 60);
    big->set_htmlText(QStringLiteral("<font size='32'>Sample</font>"));
    stage->validateNow();
    // The sizes differ by 32 / 12, about 2.7 times. Asking for more than 2 leaves room for
    // rounding and for line spacing that does not grow in exact proportion.
    EXPECT_GT(big->height(), small->height() * 2);
    EXPECT_EQ(big->text(), QStringLiteral("Sample"));
}

TEST_F(LabelTest, EventLinkDispatchesLinkWithItsText)
{
    auto* label = place(new Label);
    label->set_htmlText(QStringLiteral("<a href='event:open-about'>About this program</a>"));
    stage->validateNow();
    QStringList links;
    // The cast holds because the listener is registered for TextEvent::LINK alone. The text is
    // copied into the list, as the event is not kept after the dispatch.
    label->addEventListener(TextEvent::LINK, [&](Event& e) { links << static_cast<TextEvent&>(e).text(); });
    // The link is the label's whole text and starts at its left edge, so a point 20 pixels in, at
    // half height, falls on its letters.
    click(label, QPointF(20, label->height() / 2));
    // The scheme is cut off before the dispatch: "event:open-about" arrives as "open-about".
    // Comparing the whole list also catches a link that is raised twice.
    ASSERT_EQ(links, QStringList({"open-about"}));
    EXPECT_EQ(label->text(), QStringLiteral("About this program"));
}

TEST_F(LabelTest, OtherLinksGoToTheSystemAndRaiseNothing)
{
    Browser browser;
    // From here on Qt hands https addresses to the local browser object instead of the desktop, so
    // the test starts no real program.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    auto* label = place(new Label);
    label->set_htmlText(QStringLiteral("<a href='https://example.org/help'>Help pages</a>"));
    stage->validateNow();
    int links = 0;
    label->addEventListener(TextEvent::LINK, [&](Event&) { ++links; });
    click(label, QPointF(20, label->height() / 2));
    // The handler is registered for the whole process, not for this test, so it is taken back
    // right after the click while the browser object still exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(browser.opened, QList<QUrl>({QUrl(QStringLiteral("https://example.org/help"))}));
    EXPECT_EQ(links, 0) << "only event: links are the program's own";
}

TEST_F(LabelTest, WordWrapNeedsAWidth)
{
    const QString text = QStringLiteral("A long sentence that cannot fit on one line of a narrow label at all.");
    auto* single = place(new Label(text));
    auto* wrapped = place(new Label(text), 10, 60);
    wrapped->set_wordWrap(true);
    wrapped->set_width(120);
    stage->validateNow();
    EXPECT_GT(single->width(), 300);
    // The text is over 300 wide on one line, so at a width of 120 it needs at least three lines
    // (300 / 120 = 2.5), which is more than twice the single height.
    EXPECT_GT(wrapped->height(), single->height() * 2) << "wrapped to several lines";
    EXPECT_EQ(wrapped->width(), 120);

    auto* limited = place(new Label(text), 10, 200);
    limited->set_wordWrap(true);
    limited->set_maxWidth(150);
    stage->validateNow();
    // An upper bound rather than an exact width, since wrapped lines may end short of the limit.
    // More than 300 pixels of text in 150 again makes at least three lines.
    EXPECT_LE(limited->width(), 150);
    EXPECT_GT(limited->height(), single->height() * 2) << "maxWidth wraps a label without a width";
}

TEST_F(LabelTest, MaxLinesCutsTheLastLineShortAndKeepsTheText)
{
    // Grows by 21 characters a round from 17 and stops at 5015, far more than three lines of 200
    // pixels can hold.
    QString text = QStringLiteral("Complete Sessions");
    while (text.size() < 5000)
        text += QStringLiteral(" Remastered Anthology");
    const QString word(300, u'W'); // one word far wider than the label
    // A label of one line supplies the unit of height for the cases, so no font height is written
    // into the test.
    auto* one = place(new Label(QStringLiteral("One line")), 10, 10);
    struct Case {
        QString text;
        int maxLines;
        int lines; // expected
        bool elided;
        const char* why;
    };
    const Case cases[] = {
        {text, 3, 3, true, "a long title keeps three lines and ends in an ellipsis"},
        {QStringLiteral("Short title"), 3, 1, false, "a short text keeps its one line"},
        {word, 2, 2, true, "a word wider than the label breaks instead of running out of it"},
        {QStringLiteral("First\nSecond\nThird\nFourth"), 2, 2, true, "line breaks count as lines"},
    };
    stage->validateNow();
    // Valid only after the validateNow above; before it the height may not have been measured.
    const double lineHeight = one->height();
    double y = 40;
    for (const Case& c : cases) {
        auto* label = place(new Label(c.text), 10, y);
        label->set_wordWrap(true);
        label->set_maxLines(c.maxLines);
        label->set_width(200);
        stage->validateNow();
        // The next label starts below this one, which needs the height just laid out.
        y += label->height() + 10;
        EXPECT_EQ(label->text(), c.text) << c.why;
        EXPECT_EQ(label->textDisplay()->elided(), c.elided) << c.why;
        // The tolerance is one pixel for each expected line, since rounding a line's height adds
        // up over the lines.
        EXPECT_NEAR(label->height(), lineHeight * c.lines, c.lines) << c.why;
        // The display writes its own line breaks into the text it gives the QLabel, so the lines
        // shown can be counted there: one line feed makes two lines. The label's text(), checked
        // above, must stay without them.
        const QString shown = label->textDisplay()->label()->text();
        EXPECT_EQ(shown.count(u'\n') + 1, c.lines) << c.why << ": " << shown.left(80).toStdString();
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.elided) << c.why;
        // The width the QLabel asks for is that of its widest line, so this shows that no line,
        // with its ellipsis, runs past the 200 pixels.
        EXPECT_LE(label->textDisplay()->label()->sizeHint().width(), 200) << c.why;
    }
    // Another text on the same label is measured afresh.
    auto* label = place(new Label(text), 300, 10);
    label->set_wordWrap(true);
    label->set_maxLines(2);
    label->set_width(200);
    stage->validateNow();
    // The label was cut to two lines a moment ago; neither the elided state nor the old height may
    // survive the new text.
    label->set_text(QStringLiteral("Now short"));
    stage->validateNow();
    EXPECT_FALSE(label->textDisplay()->elided());
    EXPECT_NEAR(label->height(), lineHeight, 1);
}

TEST_F(LabelTest, EveryChangeOfContentIsMeasuredAfresh)
{
    // A display remembers its last measure; each step below must answer as a display that
    // was given the same content at once does.
    const QString longText = QStringLiteral("Live at the Harbour Hall, second night, complete and unedited");
    TextFormat big;
    big.size = 30;
    // The steps build on one another, so their order matters: the line limit, for instance, is set
    // while wrapping is on and the long text is in place. The lambdas hold longText and big by
    // reference, which is why those are declared first.
    const std::function<void(TextDisplay&)> steps[] = {
        [](TextDisplay& d) { d.setPlainText(QStringLiteral("Short")); },
        [&](TextDisplay& d) { d.setPlainText(longText); },
        [](TextDisplay& d) { d.setWordWrap(true); },
        [](TextDisplay& d) { d.setMaxLines(1); },
        [](TextDisplay& d) { d.setMaxLines(0); },
        [&](TextDisplay& d) { d.setTextFormat(big); },
        [](TextDisplay& d) { d.setHtmlText(QStringLiteral("<b>Bold</b> and more words to wrap around")); },
        [](TextDisplay& d) { d.setWordWrap(false); },
    };
    TextDisplay kept;
    std::vector<const std::function<void(TextDisplay&)>*> done;
    // Both widths are measured before the step so that there are remembered results to go stale.
    // Without these calls a setter that forgot to discard them would pass unnoticed.
    for (const auto& step : steps) {
        (void)kept.measure(120.0);
        (void)kept.measure(std::nullopt);
        step(kept);
        done.push_back(&step);
        // The fresh display gets the steps so far with no measuring in between; after the third
        // step it has had steps one to three. Its answers are therefore the reference for the kept
        // one.
        TextDisplay fresh;
        for (const auto* earlier : done)
            (*earlier)(fresh);
        for (const std::optional<double> width : {std::optional<double>(), std::optional<double>(120.0)}) {
            EXPECT_EQ(kept.measure(width), fresh.measure(width)) << "after step " << done.size();
            EXPECT_EQ(kept.elided(), fresh.elided()) << "after step " << done.size();
        }
    }
}

TEST_F(LabelTest, OnlyASelectableLabelTakesTheFocus)
{
    auto* plain = place(new Label(QStringLiteral("Plain label text")));
    auto* selectable = place(new Label(QStringLiteral("Selectable text")), 10, 60);
    selectable->set_selectable(true);
    stage->validateNow();
    click(plain);
    // Focus is kept in two places, Qt's focus widget and the stage's own focus, and a plain label
    // must take neither.
    EXPECT_NE(QApplication::focusWidget(), plain->textDisplay()->label());
    EXPECT_NE(stage->focus(), plain);
    click(selectable);
    // The focus goes to the QLabel inside, the widget that handles the selection.
    EXPECT_EQ(QApplication::focusWidget(), selectable->textDisplay()->label());
}

TEST_F(LabelTest, ClicksOnTheTextReachTheLabel)
{
    auto* label = place(new Label(QStringLiteral("Backup to Drive")));
    int clicks = 0;
    label->addEventListener(MouseEvent::CLICK, [&](Event&) { ++clicks; });
    click(label);
    // The inner QLabel lies under the pointer, so the click must get through to the label, and
    // exactly once.
    EXPECT_EQ(clicks, 1);
}

TEST_F(LabelTest, PaddingsSurroundTheText)
{
    auto* bare = place(new Label(QStringLiteral("Text")));
    auto* padded = place(new Label(QStringLiteral("Text")), 10, 60);
    padded->set_paddingLeft(5);
    padded->set_paddingRight(7);
    padded->set_paddingTop(3);
    padded->set_paddingBottom(1);
    stage->validateNow();
    // Both labels hold the same text, so the difference is the paddings alone: 5 + 7 = 12 across
    // and 3 + 1 = 4 down.
    EXPECT_DOUBLE_EQ(padded->width(), bare->width() + 12);
    EXPECT_DOUBLE_EQ(padded->height(), bare->height() + 4);
    EXPECT_DOUBLE_EQ(padded->textDisplay()->x(), 5);
    EXPECT_DOUBLE_EQ(padded->textDisplay()->y(), 3);
}

TEST_F(LabelTest, DefaultLookAndItsVariants)
{
    DefaultTheme& theme = DefaultTheme::installed();
    auto* plain = place(new Label(QStringLiteral("Plain")));
    auto* heading = new Label(QStringLiteral("Heading"));
    heading->set_variant(Label::VARIANT_HEADING);
    place(heading, 10, 40);
    EXPECT_EQ(plain->textFormat(), theme.textFormat());
    EXPECT_EQ(heading->textFormat(), theme.headingTextFormat());
    // A heading stands out by weight at the text's own size.
    EXPECT_EQ(heading->textFormat().bold, std::optional(true));
    // An unset bold passes here as well as false; only an explicit true would make plain text look
    // like a heading.
    EXPECT_NE(plain->textFormat().bold, std::optional(true));
    EXPECT_EQ(heading->textFormat().resolvedSize(), plain->textFormat().resolvedSize());

    // A format set by code wins over the theme, also when the variant changes later.
    const TextFormat own(QStringLiteral("Arial"), 15, 0x666666, true);
    plain->set_textFormat(own);
    plain->set_variant(Label::VARIANT_DETAIL);
    EXPECT_EQ(plain->textFormat(), own);
}

TEST_F(LabelTest, Screenshot)
{
    auto* gallery = place(new kit::test::Gallery(420, 260), 0, 0);
    double y = 10;
    // Validates the label at once, since its height decides where the next one goes. Most labels
    // are styled after they are added, so their place comes from the height they had before.
    auto add = [&](Label* label) {
        label->setPosition(10, y);
        gallery->addChild(label);
        label->validateNow();
        y += label->height() + 10;
        return label;
    };
    auto* plain = add(new Label(QStringLiteral("A plain label: <b> stays as typed & so on")));
    auto* heading = add(new Label(QStringLiteral("A heading")));
    heading->set_variant(Label::VARIANT_HEADING);
    auto* detail = add(new Label(QStringLiteral("Detail text, smaller and quieter")));
    detail->set_variant(Label::VARIANT_DETAIL);
    auto* html = add(new Label);
    html->set_htmlText(QStringLiteral("Data by <u><a href='event:x'>Discogs</a></u>, <b>bold</b>, <i>italic</i>, "
                                      "<font size='18' color='#CF222E'>18 px red</font>"));
    auto* wrapped = new Label(QStringLiteral("A wrapped label keeps within its width and goes on to the next "
                                             "line where a word does not fit any more."));
    // Wrapping and width are set before add, unlike the settings of the other labels, because the
    // next position must count the wrapped height.
    wrapped->set_wordWrap(true);
    wrapped->set_width(260);
    add(wrapped);
    auto* disabled = add(new Label(QStringLiteral("A disabled label")));
    disabled->set_enabled(false);
    stage->validateNow();
    screenshot(*gallery, QStringLiteral("Label"));

    // A wrapped label within its width on several lines; the variants look unlike the
    // plain label (compared over their common area, the first letters).
    const QImage plainLook = kit::test::renderToImage(*plain);
    for (Label* variant : {heading, detail})
        EXPECT_GT(kit::test::pixelsApart(plainLook, kit::test::renderToImage(*variant), QRect(0, 0, 8, 16)), 0);
    EXPECT_LE(wrapped->width(), 260.5);
    // Two lines come to about twice the plain height and one line to about once, so 1.8 tells them
    // apart with some slack for rounding.
    EXPECT_GT(wrapped->height(), 1.8 * plain->height()) << "the long text goes on to a second line";
}

#include "Label_test.moc"
