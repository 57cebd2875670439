#include "kit/controls/TextArea.h"

#include "kit/controls/WidgetHost.h"
#include "kit/core/Guarded.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// Where the unit after the first units units of text begins ("\r\n" is one unit).
qsizetype afterUnits(const QString& text, qsizetype units)
{
    qsizetype i = 0;
    for (; units > 0 && i < text.size(); --units)
        i += text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    return i;
}

// Where the last units units of text begin.
qsizetype beforeLastUnits(const QString& text, qsizetype units)
{
    qsizetype i = text.size();
    for (; units > 0 && i > 0; --units)
        i -= text[i - 1] == u'\n' && i >= 2 && text[i - 2] == u'\r' ? 2 : 1;
    return i;
}

} // namespace

TextArea::TextArea(const QString& text, const QString& prompt, Listener onChange)
    : TextFieldBase(new QPlainTextEdit, prompt), _edit(static_cast<QPlainTextEdit*>(editor()))
{
    _edit->setFrameShape(QFrame::NoFrame);
    _edit->viewport()->setAutoFillBackground(false);
    _edit->setAutoFillBackground(false);
    QPalette palette = _edit->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
    }
    _edit->setPalette(palette);
    _edit->document()->setDocumentMargin(0);
    _edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control, as in every other field: typed into the text, it
    // would hold a keyboard user in the area for good.
    _edit->setTabChangesFocus(true);
    _edit->setPlainText(text);
    _text = text.isNull() ? QString::fromLatin1("") : text; // an area's text is never null
    _units = editorUnits();
    _edit->setPlaceholderText(prompt);
    if (onChange)
        addEventListener(Event::CHANGE, std::move(onChange));
    connect(_edit, &QPlainTextEdit::textChanged, this, [this] {
        guarded([&] {
            if (!_settingText)
                followEdit();
            applyFont();
            dispatchEvent(Event::CHANGE);
        });
    });
}

bool TextArea::editorEmpty() const
{
    return _edit->document()->isEmpty();
}

QString TextArea::text() const
{
    return _text;
}

void TextArea::set_text(const QString& value)
{
    if (value == _text)
        return;
    _text = value.isNull() ? QString::fromLatin1("") : value;
    _settingText = true;
    const auto settled = qScopeGuard([this] { _settingText = false; });
    _edit->setPlainText(value);
    _units = editorUnits();
}

QString TextArea::editorUnits() const
{
    return _edit->document()->toRawText();
}

void TextArea::followEdit()
{
    // An edit changes one stretch: what lies before and after it is the same in both.
    const QString units = editorUnits();
    const qsizetype shorter = std::min(units.size(), _units.size());
    qsizetype before = 0;
    while (before < shorter && units[before] == _units[before])
        ++before;
    qsizetype after = 0;
    while (after < shorter - before && units[units.size() - 1 - after] == _units[_units.size() - 1 - after])
        ++after;
    QString typed = units.mid(before, units.size() - before - after);
    // A line break typed (Enter, Shift+Enter) or pasted is a line feed.
    typed.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    const qsizetype from = afterUnits(_text, before);
    _text.replace(from, beforeLastUnits(_text, after) - from, typed);
    _units = units;
}

void TextArea::set_prompt(const QString& value)
{
    if (value == _prompt)
        return;
    _prompt = value;
    _edit->setPlaceholderText(value);
    applyFont();
}

void TextArea::set_editable(bool value)
{
    if (value == _editable)
        return;
    _editable = value;
    _edit->setReadOnly(!value);
}

void TextArea::set_wordWrap(bool value)
{
    if (value == _wordWrap)
        return;
    _wordWrap = value;
    _edit->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TextArea::update()
{
    if (isInvalid(InvalidationFlag::STYLES) || isInvalid(InvalidationFlag::STATE))
        applyFormats();
    if (isInvalid(InvalidationFlag::FOCUS))
        applyFocusPolicy();
    const QSizeF skin = showCurrentSkin();
    // Without a size of its own, room for five lines of about twenty characters.
    const QFontMetricsF metrics(stateTextFormat().toQFont());
    saveMeasurements(std::max(skin.width(), paddingLeft() + 20 * metrics.averageCharWidth() + paddingRight()),
                     std::max(skin.height(), paddingTop() + std::ceil(5 * metrics.lineSpacing()) + paddingBottom()));
    layoutCurrentSkin();
    host()->setPosition(paddingLeft(), paddingTop());
    host()->setSize(width() - paddingLeft() - paddingRight(), height() - paddingTop() - paddingBottom());
    Control::update();
}

DisplayObject::Hit TextArea::hitTarget(const QPointF& local)
{
    return hitWholeBox(local);
}

} // namespace kit
