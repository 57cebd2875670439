#include "kit/controls/TextArea.h"

#include "kit/controls/WidgetHost.h"
#include "kit/core/Guarded.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <algorithm>
#include <cmath>

namespace kit {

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
    _edit->setPlaceholderText(prompt);
    if (onChange)
        addEventListener(Event::CHANGE, std::move(onChange));
    connect(_edit, &QPlainTextEdit::textChanged, this, [this] {
        guarded([&] {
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
    return _edit->toPlainText();
}

void TextArea::set_text(const QString& value)
{
    if (value == _edit->toPlainText())
        return;
    _edit->setPlainText(value);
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
