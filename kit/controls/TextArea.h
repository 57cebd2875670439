#pragma once

#include "kit/controls/TextFieldBase.h"

class QPlainTextEdit;

namespace kit {

// A text field of several lines over a QPlainTextEdit (editing, selection, clipboard,
// undo and scrolling are Qt's), drawn on the kit's skins in the same states as a
// TextInput: ENABLED, DISABLED, FOCUSED and ERROR (while errorString is set). Lines wrap
// at word boundaries unless wordWrap is off. A prompt shows while the area is empty, in
// the prompt text format. "change" after every change of text.
//
// text is kept to the character, and is "" while empty, never null. The editor holds
// "\r\n", "\r", "\n" and U+2029 alike as one line break and would give back "\n" for each,
// a space for U+00A0 and "\n" for U+2028; so the area keeps the text it was given and
// applies each edit to it: what an edit does not touch stays as it was, and a line break
// typed is "\n".
class TextArea : public TextFieldBase {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("TextArea");

    explicit TextArea(const QString& text = {}, const QString& prompt = {}, Listener onChange = {});
    QString styleContext() const override { return STYLE_CONTEXT; }

    QString text() const override;
    void set_text(const QString& value);
    void set_prompt(const QString& value);
    void set_editable(bool value);
    bool wordWrap() const { return _wordWrap; }
    void set_wordWrap(bool value);
    Hit hitTarget(const QPointF& local) override;

    // The text edit underneath (tests).
    QPlainTextEdit* textEdit() const { return _edit; }

protected:
    void update() override;

private:
    bool editorEmpty() const override;
    // The editor's characters, each line break as U+2029: one per unit of _text, where
    // "\r\n" is one unit and every other character one.
    QString editorUnits() const;
    // Applies the edit that made the editor differ from _units to _text.
    void followEdit();

    QPlainTextEdit* _edit;
    bool _wordWrap = true;
    QString _text;
    QString _units;
    bool _settingText = false;
};

} // namespace kit
