#include "kit/controls/TextArea.h"

#include "kit/controls/WidgetHost.h"
#include "kit/core/Guarded.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <algorithm>
#include <cmath>

namespace kit {

TextArea::TextArea(const QString& text, const QString& prompt, Listener onChange)
    : _edit(new QPlainTextEdit), _host(new WidgetHost(_edit)), _prompt(prompt)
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
    _edit->setPlainText(text);
    _edit->setPlaceholderText(prompt);
    _edit->installEventFilter(this);
    addRawChild(_host, RawLayer::Above);
    setFocusProxy(_edit);
    set_focusEnabled(true);
    if (onChange)
        addEventListener(Event::CHANGE, std::move(onChange));
    connect(_edit, &QPlainTextEdit::textChanged, this, [this] {
        guarded([&] {
            applyFont();
            dispatchEvent(Event::CHANGE);
        });
    });
}

TextArea::~TextArea()
{
    _edit->removeEventFilter(this);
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

void TextArea::set_errorString(const std::optional<QString>& value)
{
    if (value == _errorString)
        return;
    _errorString = value;
    _edit->setToolTip(value.value_or(QString()));
    stateChanged();
}

void TextArea::setFocus()
{
    if (focusEnabled() && enabled())
        _edit->setFocus(Qt::OtherFocusReason);
}

void TextArea::setPadding(double value)
{
    set_paddingTop(value);
    set_paddingRight(value);
    set_paddingBottom(value);
    set_paddingLeft(value);
}

QString TextArea::currentState() const
{
    if (!enabled())
        return TextInputState::DISABLED;
    if (_errorString)
        return TextInputState::ERROR;
    if (_focused)
        return TextInputState::FOCUSED;
    return TextInputState::ENABLED;
}

void TextArea::set_enabled(bool value)
{
    if (value == enabled())
        return;
    Control::set_enabled(value);
    stateChanged();
}

bool TextArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        if (focused != _focused) {
            _focused = focused;
            guarded([&] { stateChanged(); });
        }
    }
    return false;
}

void TextArea::applyFont()
{
    // The placeholder is drawn in the editor's font: while the prompt shows, the prompt's.
    const bool promptShows = _edit->document()->isEmpty() && !_prompt.isEmpty() && promptTextFormat();
    const TextFormat& format = promptShows ? *promptTextFormat()
                               : !enabled() && disabledTextFormat() ? *disabledTextFormat()
                                                                    : textFormat();
    const QFont font = format.toQFont();
    if (font != _edit->font())
        _edit->setFont(font);
}

void TextArea::applyFormats()
{
    const TextFormat& format = !enabled() && disabledTextFormat() ? *disabledTextFormat() : textFormat();
    applyFont();
    QPalette palette = _edit->palette();
    const QColor colour = format.toQColor();
    const QColor prompt =
        promptTextFormat() ? promptTextFormat()->toQColor() : QColor(colour.red(), colour.green(), colour.blue(), 128);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::PlaceholderText, prompt);
    }
    _edit->setPalette(palette);
}

void TextArea::update()
{
    if (isInvalid(InvalidationFlag::STYLES) || isInvalid(InvalidationFlag::STATE))
        applyFormats();
    if (isInvalid(InvalidationFlag::FOCUS)) {
        _edit->setFocusPolicy(focusEnabled() ? Qt::StrongFocus : Qt::NoFocus);
        if (!focusEnabled() && _edit->hasFocus())
            _edit->clearFocus();
    }
    const QSizeF skin = showCurrentSkin();
    // Without a size of its own, room for five lines of about twenty characters.
    const TextFormat& format = !enabled() && disabledTextFormat() ? *disabledTextFormat() : textFormat();
    const QFontMetricsF metrics(format.toQFont());
    saveMeasurements(std::max(skin.width(), paddingLeft() + 20 * metrics.averageCharWidth() + paddingRight()),
                     std::max(skin.height(), paddingTop() + std::ceil(5 * metrics.lineSpacing()) + paddingBottom()));
    layoutCurrentSkin();
    _host->setPosition(paddingLeft(), paddingTop());
    _host->setSize(width() - paddingLeft() - paddingRight(), height() - paddingTop() - paddingBottom());
    Control::update();
}

DisplayObject::Hit TextArea::hitTarget(const QPointF& local)
{
    Hit hit = Control::hitTarget(local);
    if (hit.hit || !visible())
        return hit;
    if (QRectF(0, 0, width(), height()).contains(local))
        return {mouseEnabled() ? this : nullptr, true};
    return hit;
}

} // namespace kit
