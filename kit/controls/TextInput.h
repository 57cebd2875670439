#pragma once

#include "kit/controls/TextFieldBase.h"
#include "kit/display/Sprite.h"

class QLineEdit;

namespace kit {

// A one-line text field over a QLineEdit (editing, selection, clipboard and undo are
// Qt's), drawn on the kit's skins in the states TextInputState ENABLED, DISABLED, FOCUSED
// and ERROR (while errorString is set).
//
// text is kept exactly as typed (never trimmed). restrict filters what the user types or
// pastes (not text set by code). A prompt shows while the field is empty, in the prompt
// text format (its font and colour). leftView and rightView are display objects inside
// the field's ends (a calendar button, an icon); the field owns them.
//
// Events: "change" after every change of text (typed or set), "enter" on Enter, and the
// keyboard's "keyDown"/"keyUp" bubbling from the field. Children added with addChild stay
// above the text.
class TextInput : public TextFieldBase {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("TextInput");
    // The default look's search field, with rounded ends.
    inline static const QString VARIANT_SEARCH = QStringLiteral("search");
    inline static const QString ENTER = QStringLiteral("enter");

    // onChange, when given, listens for "change".
    explicit TextInput(const QString& text = {}, const QString& prompt = {}, Listener onChange = {});
    QString styleContext() const override { return STYLE_CONTEXT; }

    QString text() const override;
    void set_text(const QString& value);
    void set_prompt(const QString& value);
    const QString& restrict() const { return _restrict; }
    void set_restrict(const QString& value);
    void set_editable(bool value);

    DisplayObject* leftView() const { return _leftView; }
    void set_leftView(DisplayObject* view);
    DisplayObject* rightView() const { return _rightView; }
    void set_rightView(DisplayObject* view);

    // The caret, and the selection from anchor to caret.
    int caretIndex() const;
    int selectionBeginIndex() const;
    int selectionEndIndex() const;
    void selectRange(int anchorIndex, int activeIndex);
    void selectAll();

    // Between the text and the left and right views.
    KIT_STYLE_PROPERTY(double, gap)

    // Children go above the text (into a layer of their own).
    KIT_CHILDREN_IN(_overlay)

    Hit hitTarget(const QPointF& local) override;

    // The line edit underneath (tests).
    QLineEdit* lineEdit() const { return _edit; }

protected:
    void update() override;

private:
    bool editorEmpty() const override;
    void setView(DisplayObject*& slot, DisplayObject* view);

    QLineEdit* _edit;
    Sprite* _overlay;
    DisplayObject* _leftView = nullptr;
    DisplayObject* _rightView = nullptr;
    QString _restrict;
    QString _lastText; // what the restrict filter compares an edit with
    StyleValue<double> _gap{0.0};
};

} // namespace kit
