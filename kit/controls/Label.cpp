/*
 * Wraps a single TextDisplay in a padded control. The display itself holds the current text and
 * whether it is HTML, so the getters and setters ask it instead of keeping a copy. Changes
 * invalidate the label, and update() then passes on the format, measures, saves the size and
 * places the display inside the paddings. Clicked links come back from the display through
 * onLink().
 */
#include "kit/controls/Label.h"

#include "kit/controls/Alignment.h"
#include "kit/controls/TextDisplay.h"
#include "kit/core/System.h"

#include <QLabel>
#include <QTextDocumentFragment>

namespace kit {

Label::Label(const QString& text) : _display(new TextDisplay)
{
    addRawChild(_display, RawLayer::Above);
    _display->setLinkHandler([this](const QString& link) { onLink(link); });
    _display->setPlainText(text);
}

Label::~Label() = default;

QString Label::text() const
{
    if (!_display->isHtml())
        return _display->text();
    // The markup is parsed on each call and only its readable text is kept.
    return QTextDocumentFragment::fromHtml(TextDisplay::toRichText(_display->text(), TextFormat())).toPlainText();
}

void Label::set_text(const QString& value)
{
    // Equal text is skipped only in plain mode. In HTML mode the same characters must still be
    // set, because they now have to be shown literally.
    if (!_display->isHtml() && value == _display->text())
        return;
    _display->setPlainText(value);
    setInvalid(InvalidationFlag::DATA);
}

QString Label::htmlText() const
{
    return _display->isHtml() ? _display->text() : QString();
}

void Label::set_htmlText(const QString& value)
{
    if (_display->isHtml() && value == _display->text())
        return;
    _display->setHtmlText(value);
    setInvalid(InvalidationFlag::DATA);
}

void Label::set_wordWrap(bool value)
{
    if (value == _wordWrap)
        return;
    _wordWrap = value;
    _display->setWordWrap(value);
    setInvalid(InvalidationFlag::DATA);
}

void Label::set_selectable(bool value)
{
    if (value == _selectable)
        return;
    _selectable = value;
    _display->setSelectable(value);
    setInvalid(InvalidationFlag::STATE);
}

int Label::maxLines() const
{
    return _display->maxLines();
}

void Label::set_maxLines(int value)
{
    if (value == _display->maxLines())
        return;
    _display->setMaxLines(value);
    setInvalid(InvalidationFlag::DATA);
}

void Label::setPadding(double value)
{
    set_paddingTop(value);
    set_paddingRight(value);
    set_paddingBottom(value);
    set_paddingLeft(value);
}

void Label::update()
{
    const TextFormat& format =
        !enabled() && disabledTextFormat() ? *disabledTextFormat() : textFormat();
    // The format goes in before measure(), since the size of the text depends on it.
    if (!(format == _display->textFormat()))
        _display->setTextFormat(format);
    _display->setVerticalAlignment(alignment::toQtVertical(verticalAlign()));

    const double padX = paddingLeft() + paddingRight();
    const double padY = paddingTop() + paddingBottom();
    std::optional<double> wrapWidth;
    // A set width goes before the limit of maxWidth, and the paddings come off either: a maxWidth
    // of 360 with side paddings of 5 leaves 350 for the text.
    if (explicitWidth())
        wrapWidth = *explicitWidth() - padX;
    else if (maxWidth() < std::numeric_limits<double>::infinity())
        wrapWidth = maxWidth() - padX;
    const QSizeF text = _display->measure(wrapWidth);
    saveMeasurements(text.width() + padX, text.height() + padY);

    _display->setPosition(paddingLeft(), paddingTop());
    _display->setSize(width() - padX, height() - padY);
    Control::update();
}

void Label::onLink(const QString& link)
{
    static const QString eventScheme = QStringLiteral("event:");
    // The test is case-sensitive, and what follows the prefix is passed on unchanged: "event:xyz"
    // sends "xyz".
    if (link.startsWith(eventScheme)) {
        TextEvent event(TextEvent::LINK, link.mid(eventScheme.size()));
        dispatchEvent(event);
        return;
    }
    System::openURL(link);
}

} // namespace kit
