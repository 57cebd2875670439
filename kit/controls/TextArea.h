#pragma once

#include "kit/controls/ITextControl.h"
#include "kit/controls/StateSkinnedControl.h"
#include "kit/core/TextInputState.h"
#include "kit/text/TextFormat.h"

#include <optional>

class QPlainTextEdit;

namespace kit {

class WidgetHost;

// A text field of several lines over a QPlainTextEdit (editing, selection, clipboard,
// undo and scrolling are Qt's), drawn on the kit's skins in the same states as a
// TextInput: ENABLED, DISABLED, FOCUSED and ERROR (while errorString is set). Lines wrap
// at word boundaries unless wordWrap is off. A prompt shows while the area is empty, in
// the prompt text format. "change" after every change of text.
class TextArea : public StateSkinnedControl, public ITextControl {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("TextArea");

    explicit TextArea(const QString& text = {}, const QString& prompt = {}, Listener onChange = {});
    ~TextArea() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    QString text() const override;
    void set_text(const QString& value);
    const QString& prompt() const { return _prompt; }
    void set_prompt(const QString& value);
    bool editable() const { return _editable; }
    void set_editable(bool value);
    bool wordWrap() const { return _wordWrap; }
    void set_wordWrap(bool value);
    const std::optional<QString>& errorString() const { return _errorString; }
    void set_errorString(const std::optional<QString>& value);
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
    Hit hitTarget(const QPointF& local) override;

    // The text edit underneath (tests).
    QPlainTextEdit* textEdit() const { return _edit; }

protected:
    void update() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFont();
    void applyFormats();

    QPlainTextEdit* _edit;
    WidgetHost* _host;
    QString _prompt;
    bool _editable = true;
    bool _wordWrap = true;
    bool _focused = false;
    std::optional<QString> _errorString;
    StyleValue<TextFormat> _textFormat;
    StyleValue<std::optional<TextFormat>> _disabledTextFormat;
    StyleValue<std::optional<TextFormat>> _promptTextFormat;
    StyleValue<double> _paddingTop{0.0};
    StyleValue<double> _paddingRight{0.0};
    StyleValue<double> _paddingBottom{0.0};
    StyleValue<double> _paddingLeft{0.0};
};

} // namespace kit
