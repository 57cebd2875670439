/*
 * Keeps a hosted Qt editor in step with the control's state, formats and focus rules. The editor's
 * focus events arrive through eventFilter() and set _focused, which together with enabled() and
 * the error string decides currentState(). A change of one of these three calls stateChanged() and
 * then followErrorTip(). The apply methods go the other way and push fonts, colours and focus
 * policy into the editor when a subclass calls them.
 */
#include "kit/controls/TextFieldBase.h"

#include "kit/controls/ErrorTip.h"
#include "kit/controls/WidgetHost.h"
#include "kit/core/Guarded.h"

#include <QEvent>
#include <QWidget>

namespace kit {

TextFieldBase::TextFieldBase(QWidget* editor, const QString& prompt)
    : _prompt(prompt), _editor(editor), _host(new WidgetHost(editor))
{
    _editor->installEventFilter(this);
    addRawChild(_host, RawLayer::Above);
    setFocusProxy(_editor);
    set_focusEnabled(true);
}

TextFieldBase::~TextFieldBase()
{
    // From here on no focus change is followed, as the members that eventFilter() works with are
    // about to be destroyed.
    _editor->removeEventFilter(this);
}

void TextFieldBase::set_errorString(const std::optional<QString>& value)
{
    if (value == _errorString)
        return;
    _errorString = value;
    _editor->setToolTip(value.value_or(QString()));
    stateChanged();
    followErrorTip();
}

void TextFieldBase::followErrorTip()
{
    if (!_focused || !_errorString || !enabled()) {
        if (_errorTip)
            _errorTip->hide();
        return;
    }
    // The tip is created when first needed, so a field that never shows an error has none.
    if (!_errorTip)
        _errorTip = std::make_unique<ErrorTip>(this);
    _errorTip->show(*_errorString);
}

void TextFieldBase::setFocus()
{
    if (focusEnabled() && enabled())
        _editor->setFocus(Qt::OtherFocusReason);
}

void TextFieldBase::setPadding(double value)
{
    set_paddingTop(value);
    set_paddingRight(value);
    set_paddingBottom(value);
    set_paddingLeft(value);
}

// The order is the precedence: a disabled field with an error is DISABLED, and a focused one with
// an error is ERROR.
QString TextFieldBase::currentState() const
{
    if (!enabled())
        return TextInputState::DISABLED;
    if (_errorString)
        return TextInputState::ERROR;
    if (_focused)
        return TextInputState::FOCUSED;
    return TextInputState::ENABLED;
}

void TextFieldBase::set_enabled(bool value)
{
    if (value == enabled())
        return;
    Control::set_enabled(value);
    stateChanged();
    followErrorTip();
}

bool TextFieldBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        if (focused != _focused) {
            // Set before stateChanged(), because currentState() reads it.
            _focused = focused;
            guarded([&] {
                stateChanged();
                followErrorTip();
            });
        }
    }
    // The event is only observed; returning true would keep it from the editor.
    return false;
}

const TextFormat& TextFieldBase::stateTextFormat() const
{
    return !enabled() && disabledTextFormat() ? *disabledTextFormat() : textFormat();
}

void TextFieldBase::applyFont()
{
    const bool promptShows = editorEmpty() && !_prompt.isEmpty() && promptTextFormat();
    const QFont font = (promptShows ? *promptTextFormat() : stateTextFormat()).toQFont();
    if (font != _editor->font())
        _editor->setFont(font);
}

void TextFieldBase::applyFormats()
{
    applyFont();
    QPalette palette = _editor->palette();
    const QColor colour = stateTextFormat().toQColor();
    const QColor prompt =
        promptTextFormat() ? promptTextFormat()->toQColor() : QColor(colour.red(), colour.green(), colour.blue(), 128);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::PlaceholderText, prompt);
    }
    _editor->setPalette(palette);
}

void TextFieldBase::applyFocusPolicy()
{
    _editor->setFocusPolicy(focusEnabled() ? Qt::StrongFocus : Qt::NoFocus);
    // A new policy does not take away focus the editor already has.
    if (!focusEnabled() && _editor->hasFocus())
        _editor->clearFocus();
}

} // namespace kit
