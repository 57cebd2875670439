/*
 * Feeds plain text or a small HTML subset to one QLabel and answers how large it comes out. A new
 * text goes through applyContent(), which derives _shown from _text, picks the font, fills the
 * label and then sets its mouse and keyboard behaviour. measure() keeps its last answer in
 * _measured until a setter that affects the size resets it. For plain text with a line limit,
 * measuring also writes the broken and cut lines into the label, so such a text has to be measured
 * after each change before it shows correctly.
 */
#include "kit/controls/TextDisplay.h"

#include "kit/text/EmojiFont.h"
#include "kit/text/ShownText.h"
#include "kit/core/Guarded.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QFocusEvent>
#include <QLabel>
#include <QRegularExpression>
#include <cmath>

namespace kit {
namespace {

// A label whose links are reached by the keyboard: given the focus other than by a click
// it puts it on its first link (by Shift+Tab on its last), so that Enter opens a link at
// once and the highlight shows where the keyboard is.
class LinkFocusLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLabel::focusInEvent(event);
        const bool links = textInteractionFlags().testFlag(Qt::LinksAccessibleByKeyboard);
        // An existing selection is left as it is, since stepping to a link would replace it.
        if (links && event->reason() != Qt::MouseFocusReason && !hasSelectedText())
            QLabel::focusNextPrevChild(event->reason() != Qt::BacktabFocusReason);
    }
};

QString colourText(quint32 rgb)
{
    // The mask drops anything above the low 24 bits, and the zero padding keeps six digits:
    // 0xFF00FF00 becomes "#00ff00", where an unpadded number would give "#ff00".
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// The attributes of a tag, names in lower case.
QHash<QString, QString> attributesOf(const QString& text)
{
    // A value may stand in single quotes (group 2), in double quotes (group 3) or bare (group 4),
    // where it ends at a space, a quote or ">".
    static const QRegularExpression attribute(
        QString::fromUtf8(R"re(([A-Za-z-]+)\s*=\s*(?:'([^']*)'|"([^"]*)"|([^\s'">]+)))re"));
    QHash<QString, QString> attributes;
    for (auto it = attribute.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // hasCaptured() tells a quoted but empty value from a form that did not match, so size=""
        // yields an empty value from group 3 instead of falling through to group 4.
        const QString value = m.hasCaptured(2) ? m.captured(2) : m.hasCaptured(3) ? m.captured(3) : m.captured(4);
        // insert() replaces, so of two attributes with the same name the later one counts.
        attributes.insert(m.captured(1).toLower(), value);
    }
    return attributes;
}

// <font size color face> as a span; sizes are pixels ("+2"/"-2" relative to the format).
QString fontTag(const QHash<QString, QString>& attributes, const TextFormat& format)
{
    // A value that fails its pattern is left out while the other attributes still apply. None of
    // the patterns admits a quote or a semicolon, which would end the style attribute or the
    // declaration the value is put into.
    static const QRegularExpression size(QString::fromUtf8(R"re(^\s*([+-]?)(\d{1,3})\s*$)re"));
    static const QRegularExpression colour(QString::fromUtf8(R"re(^#[0-9A-Fa-f]{6}$)re"));
    static const QRegularExpression face(QString::fromUtf8(R"re(^[A-Za-z0-9 _-]{1,64}$)re"));
    QStringList style;
    if (const auto m = size.match(attributes.value(QStringLiteral("size"))); m.hasMatch()) {
        double pixels = m.captured(2).toDouble();
        // With a sign the number is added to or taken from the format's size: at 12 pixels "+2"
        // gives 14 and "-2" gives 10, while a plain "20" gives 20. A result of 0 or less, such as
        // "-12" here, sets no size.
        if (!m.captured(1).isEmpty())
            pixels = format.resolvedSize() + (m.captured(1) == QLatin1String("-") ? -pixels : pixels);
        if (pixels > 0)
            style << QStringLiteral("font-size:%1px").arg(std::lround(pixels));
    }
    if (const QString c = attributes.value(QStringLiteral("color")); colour.match(c).hasMatch())
        style << QStringLiteral("color:%1").arg(c);
    if (const QString f = attributes.value(QStringLiteral("face")); face.match(f).hasMatch())
        style << QStringLiteral("font-family:'%1'").arg(f);
    // The span is opened even when no attribute was accepted, because toRichText() turns the
    // closing tag into </span> regardless and the two must pair up.
    return QStringLiteral("<span style=\"%1\">").arg(style.join(QLatin1Char(';')));
}

QString escapeText(const QString& text)
{
    // Entities stay; a "<" that is no tag of the subset is shown as it stands.
    QString out = text;
    // The angle brackets go first; were the line feeds replaced before them, the new <br/> would
    // be escaped as well. "a<b", a line feed and "c" become "a&lt;b<br/>c".
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    // A line feed in HTML text ends the line, as <br/> does.
    out.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return out;
}

} // namespace

// The label is a child of this display, which deletes it.
TextDisplay::TextDisplay() : _label(new LinkFocusLabel(this))
{
    _label->setTextFormat(Qt::PlainText);
    _label->setAttribute(Qt::WA_TranslucentBackground);
    _label->setAutoFillBackground(false);
    // QLabel emits linkActivated only while it does not open links itself, and the link handler
    // depends on that signal.
    _label->setOpenExternalLinks(false);
    _label->show();
    connect(_label, &QLabel::linkActivated, this, [this](const QString& link) {
        guarded([&] {
            if (_onLink)
                _onLink(link);
        });
    });
    // Applies the default format so that font, palette and alignment are set before any text
    // arrives; _html is still false, so no content is built here.
    setTextFormat(TextFormat());
    applyInteraction();
}

void TextDisplay::setPlainText(const QString& text)
{
    // The mode is compared along with the text, because the same string shows differently as plain
    // text and as HTML.
    if (!_html && text == _text)
        return;
    _text = text;
    _html = false;
    applyContent();
}

void TextDisplay::setHtmlText(const QString& html)
{
    if (_html && html == _text)
        return;
    _text = html;
    _html = true;
    applyContent();
}

void TextDisplay::setTextFormat(const TextFormat& format)
{
    _format = format;
    // The font depends on the characters shown as well as on the format, so applyContent() chooses
    // it again for each new text.
    _label->setFont(fontForText(format, _shown));
    QPalette palette = _label->palette();
    const QColor colour = format.toQColor();
    // The colour is set for all three groups so that the text looks the same in an inactive window
    // or a disabled label.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::Link, colour);
        palette.setColor(group, QPalette::LinkVisited, colour);
    }
    _label->setPalette(palette);
    _label->setAlignment(format.toAlignment() | _vertical);
    _label->setContentsMargins(static_cast<int>(std::lround(format.leftMargin.value_or(0))), 0,
                               static_cast<int>(std::lround(format.rightMargin.value_or(0))), 0);
    _measured.reset();
    // The HTML has to be built again: the link colour and the relative font sizes were written
    // into the markup from the previous format.
    if (_html)
        applyContent();
}

void TextDisplay::setWordWrap(bool value)
{
    if (value != _wordWrap)
        _measured.reset();
    _wordWrap = value;
    _label->setWordWrap(value);
}

void TextDisplay::setSelectable(bool value)
{
    if (value == _selectable)
        return;
    _selectable = value;
    applyInteraction();
}

void TextDisplay::setVerticalAlignment(Qt::Alignment alignment)
{
    // The horizontal part belongs to the text format, so only the vertical bits are kept here.
    _vertical = alignment & Qt::AlignVertical_Mask;
    _label->setAlignment(_format.toAlignment() | _vertical);
}

// Negative sizes count as 0. Lines are not broken again here: a text with a line limit keeps those
// of its last measure, so that measure must use the width that is set.
void TextDisplay::setSize(double width, double height)
{
    const QSizeF size(std::max(0.0, width), std::max(0.0, height));
    if (size == _size)
        return;
    _size = size;
    placeWidget(_label, QRectF(QPointF(0, 0), _size));
    contentChanged();
}

void TextDisplay::setMaxLines(int value)
{
    value = std::max(0, value);
    if (value == _maxLines)
        return;
    _maxLines = value;
    // Puts the whole of _shown back into the label; the next measure cuts it to the new limit.
    applyContent();
}

// Expects a limit above 0 and _elided already cleared by the caller, as it is only ever set to
// true here.
QString TextDisplay::linesWithin(double width)
{
    // The lines as a layout breaks them at this width; a word wider than the width breaks
    // where it must rather than running out of the label.
    QString text = _shown;
    // QTextLayout breaks a line at the separator character, not at a line feed. One character
    // replaces one, so positions in the layout match those in text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, _label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // One line more than the limit is requested: if it exists, there is text left over. With a
        // limit of 2, a third valid line finds two lines stored, sets _elided and ends the loop,
        // and lastStart still points at the second.
        if (lines.size() == _maxLines) {
            _elided = true;
            break;
        }
        lastStart = line.textStart();
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // A line's range includes the separator or the spaces it was broken at. They are removed
    // because join() adds its own line feeds and trailing spaces would count in the width compared
    // below.
    for (QString& line : lines) {
        line.remove(QChar::LineSeparator);
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    if (_elided && !lines.isEmpty()) {
        // The last line shown ends in an ellipsis: after its own words when there is room,
        // else cut within it.
        const QFontMetricsF metrics(_label->font());
        const QString ended = lines.back() + QChar(0x2026);
        if (metrics.horizontalAdvance(ended) <= width) {
            lines.back() = ended;
        } else {
            QString rest = text.mid(lastStart);
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines.back() = metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void TextDisplay::showPlain(const QString& text)
{
    if (_label->text() != text)
        _label->setText(text);
}

// Keeps one answer, for the last wrapWidth asked; no width at all is a question of its own. With a
// line limit, a call with a different width also changes the lines in the label, so the last call
// decides what is shown.
QSizeF TextDisplay::measure(std::optional<double> wrapWidth)
{
    if (_measured && _measured->wrapWidth == wrapWidth)
        return _measured->size;
    const QSizeF size = measureAfresh(wrapWidth);
    _measured = Measured{wrapWidth, size};
    return size;
}

QSizeF TextDisplay::measureAfresh(std::optional<double> wrapWidth)
{
    // Must come before the size hints below, which are taken from whatever the label holds at that
    // moment.
    if (!_html && _maxLines > 0) {
        _elided = false;
        const QMargins margins = _label->contentsMargins();
        // The lines get what the label's margins leave, but at least 1 pixel: a wrapWidth of 100.7
        // with margins of 5 and 5 leaves 90.
        if (_wordWrap && wrapWidth && !_text.isEmpty())
            showPlain(linesWithin(std::max(1.0, std::floor(*wrapWidth) - margins.left() - margins.right())));
        else
            showPlain(_shown);
    }
    if (_text.isEmpty()) {
        const QFontMetricsF metrics(_label->font());
        return {0, std::ceil(metrics.height())};
    }
    if (_wordWrap && wrapWidth) {
        const int width = std::max(1, static_cast<int>(std::floor(*wrapWidth)));
        // Wrapping is off during this hint because a wrapping QLabel proposes a width of its own
        // choice, not that of the unbroken text. It must go back on, as the label draws with the
        // same setting.
        const QSize natural = [&] {
            _label->setWordWrap(false);
            const QSize hint = _label->sizeHint();
            _label->setWordWrap(true);
            return hint;
        }();
        // A text that fits reports its own width, not the one offered: within 100, a hint of 60 by
        // 16 is returned as it is, while one 250 wide gives 100 and the height the label needs at
        // 100.
        if (natural.width() <= width)
            return QSizeF(natural);
        return QSizeF(width, _label->heightForWidth(width));
    }
    if (_wordWrap) {
        _label->setWordWrap(false);
        const QSize hint = _label->sizeHint();
        _label->setWordWrap(true);
        return QSizeF(hint);
    }
    return QSizeF(_label->sizeHint());
}

// Walks the tags in order and copies the text between them through escapeText(), with "at" marking
// the end of the last tag. Tags are written anew, not copied, so attributes that are not handled
// below disappear: <b class='x'> comes out as <b>.
QString TextDisplay::toRichText(const QString& html, const TextFormat& format)
{
    static const QRegularExpression tag(QString::fromUtf8(R"re(<(/?)([A-Za-z]+)([^<>]*?)(/?)>)re"));
    const QString linkColour = colourText(format.resolvedColor());
    QString out;
    int underline = 0;
    qsizetype at = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out += escapeText(html.mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        const auto attributes = attributesOf(m.captured(3));
        if (name == QLatin1String("b") || name == QLatin1String("i") || name == QLatin1String("ul") ||
            name == QLatin1String("li")) {
            out += QStringLiteral("<%1%2>").arg(closing ? QStringLiteral("/") : QString(), name);
        } else if (name == QLatin1String("u")) {
            // Counts the open <u> tags for the links inside them. A stray </u> stops at 0; at -1
            // it would cancel the next <u>.
            underline = std::max(0, underline + (closing ? -1 : 1));
            out += closing ? QStringLiteral("</u>") : QStringLiteral("<u>");
        } else if (name == QLatin1String("br")) {
            out += QStringLiteral("<br/>");
        } else if (name == QLatin1String("p")) {
            if (closing) {
                out += QStringLiteral("</p>");
            } else {
                static const QStringList aligns{QStringLiteral("left"), QStringLiteral("center"),
                                                QStringLiteral("right"), QStringLiteral("justify")};
                const QString align = attributes.value(QStringLiteral("align")).toLower();
                // The margins are zeroed because Qt's rich text otherwise puts space above and
                // below a paragraph.
                out += QStringLiteral("<p style=\"margin-top:0;margin-bottom:0\"%1>")
                           .arg(aligns.contains(align) ? QStringLiteral(" align=\"%1\"").arg(align) : QString());
            }
        } else if (name == QLatin1String("font")) {
            out += closing ? QStringLiteral("</span>") : fontTag(attributes, format);
        } else if (name == QLatin1String("a")) {
            if (closing) {
                out += QStringLiteral("</a>");
            } else {
                // Qt underlines links by default, so this is switched off unless the link stands
                // inside an open <u>.
                const QString decoration = underline > 0 ? QString() : QStringLiteral(";text-decoration:none");
                // All three values go into one arg() call, which does not look for place markers
                // in what it inserts; with chained calls a "%20" in the address would be taken for
                // one.
                out += QStringLiteral("<a href=\"%1\" style=\"color:%2%3\">")
                           .arg(attributes.value(QStringLiteral("href")).toHtmlEscaped(), linkColour, decoration);
            }
        }
        // Any other tag is dropped.
    }
    // The text after the last tag, or all of it when there is none. An unfinished "<b" matches no
    // tag and shows as typed.
    out += escapeText(html.mid(at));
    return out;
}

QRectF TextDisplay::drawnBounds() const
{
    return QRectF(QPointF(0, 0), _size);
}

bool TextDisplay::drawnHit(const QPointF& point) const
{
    return drawnBounds().contains(point);
}

bool TextDisplay::interactive() const
{
    return _label->textInteractionFlags() != Qt::NoTextInteraction;
}

bool TextDisplay::isInteractive() const
{
    return interactive();
}

DisplayObject::Hit TextDisplay::hitTarget(const QPointF& local)
{
    const Hit hit = DisplayObject::hitTarget(local);
    // Only a hit found by the base class is redirected; a miss, or a display with the mouse
    // switched off, keeps the base's answer.
    if (hit.hit && interactive() && mouseEnabled())
        return {this, true};
    return hit;
}

// _shown is set first because the font, the label's content and the search for links in
// applyInteraction() all read it.
void TextDisplay::applyContent()
{
    _measured.reset();
    // Only what can be shown is handed to the label, which lays out all it holds.
    _shown = _html ? shownHtmlText(_text) : shownPlainText(_text);
    _label->setFont(fontForText(_format, _shown));
    if (_html) {
        _label->setTextFormat(Qt::RichText);
        _label->setText(toRichText(_shown, _format));
    } else {
        // The format is set explicitly because a QLabel left to guess could take plain text with
        // tags in it for markup.
        _label->setTextFormat(Qt::PlainText);
        // With a line limit, the next measure breaks the lines and cuts the last.
        _label->setText(_shown);
        _elided = false;
    }
    applyInteraction();
}

void TextDisplay::applyInteraction()
{
    const bool links = _html && _shown.contains(QLatin1String("<a"), Qt::CaseInsensitive);
    Qt::TextInteractionFlags flags = Qt::NoTextInteraction;
    if (_selectable)
        flags |= Qt::TextSelectableByMouse;
    if (links)
        flags |= Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
    _label->setTextInteractionFlags(flags);
    // A text with links is in the Tab order: Tab goes from link to link (the one in focus
    // highlighted) and Enter opens it, as a click does. Another selectable text takes the
    // focus from a click only.
    _label->setFocusPolicy(links ? Qt::StrongFocus : _selectable ? Qt::ClickFocus : Qt::NoFocus);
    // Without any interaction the label lets the mouse through to what lies under it, so the
    // cursor below needs setting only in the other cases.
    _label->setAttribute(Qt::WA_TransparentForMouseEvents, flags == Qt::NoTextInteraction);
    if (links || _selectable)
        _label->setCursor(_selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

} // namespace kit
