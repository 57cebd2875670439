#pragma once

#include "kit/controls/ITextControl.h"
#include "kit/controls/StateSkinnedControl.h"
#include "kit/core/TextInputState.h"
#include "kit/text/TextFormat.h"

#include <memory>
#include <optional>

class QWidget;

namespace kit {

class ErrorTip;
class WidgetHost;

// What the one-line and the many-line text fields share: a Qt editor hosted over the kit's
// skins, the states TextInputState ENABLED, DISABLED, FOCUSED and ERROR (while errorString
// is set), the text, disabled and prompt formats, and the paddings. A subclass owns the
// editor's own API (text, prompt, read-only) and lays the host out in update().
class TextFieldBase : public StateSkinnedControl, public ITextControl {
    Q_OBJECT
public:
    ~TextFieldBase() override;

    const QString& prompt() const { return _prompt; }
    bool editable() const { return _editable; }
    // Set: the field shows its ERROR state, the message as its tool tip and, while the
    // field has the keyboard focus, under the field (see ErrorTip).
    const std::optional<QString>& errorString() const { return _errorString; }
    void set_errorString(const std::optional<QString>& value);
    // Gives the field the keyboard focus.
    void setFocus();
    bool hasFocus() const { return _focused; }

    KIT_STYLE_PROPERTY(TextFormat, textFormat)
    KIT_STYLE_PROPERTY(std::optional<TextFormat>, disabledTextFormat)
    KIT_STYLE_PROPERTY(std::optional<TextFormat>, promptTextFormat)
    KIT_STYLE_PROPERTY(double, paddingTop)
    KIT_STYLE_PROPERTY(double, paddingRight)
    KIT_STYLE_PROPERTY(double, paddingBottom)
    KIT_STYLE_PROPERTY(double, paddingLeft)
    void setPadding(double value);

    QString currentState() const override;
    void set_enabled(bool value) override;

protected:
    // Takes ownership of editor, hosts it above the skins and follows its focus.
    TextFieldBase(QWidget* editor, const QString& prompt);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether the editor holds no text (its prompt shows then).
    virtual bool editorEmpty() const = 0;

    // The text's format in the current state: the disabled one while disabled, when set.
    const TextFormat& stateTextFormat() const;
    // The editor draws its placeholder in its own font: while the prompt shows, the prompt's.
    void applyFont();
    // Font, text colour and prompt colour (the prompt format's, else the text's at half alpha).
    void applyFormats();
    void applyFocusPolicy();

    QWidget* editor() const { return _editor; }
    WidgetHost* host() const { return _host; }

    QString _prompt;
    bool _editable = true;

private:
    // Shows the error under the field while it has the focus, enabled; hides it otherwise.
    void followErrorTip();

    QWidget* _editor;
    WidgetHost* _host;
    bool _focused = false;
    std::optional<QString> _errorString;
    std::unique_ptr<ErrorTip> _errorTip;
    StyleValue<TextFormat> _textFormat;
    StyleValue<std::optional<TextFormat>> _disabledTextFormat;
    StyleValue<std::optional<TextFormat>> _promptTextFormat;
    StyleValue<double> _paddingTop{0.0};
    StyleValue<double> _paddingRight{0.0};
    StyleValue<double> _paddingBottom{0.0};
    StyleValue<double> _paddingLeft{0.0};
};

} // namespace kit
