#pragma once

#include "kit/controls/ITextControl.h"
#include "kit/controls/StateSkinnedControl.h"
#include "kit/core/TextInputState.h"
#include "kit/text/TextFormat.h"

#include <optional>

class QLineEdit;

namespace kit {

class Sprite;
class WidgetHost;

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
class TextInput : public StateSkinnedControl, public ITextControl {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("TextInput");
    // The default look's search field, with rounded ends.
    inline static const QString VARIANT_SEARCH = QStringLiteral("search");
    inline static const QString ENTER = QStringLiteral("enter");

    // onChange, when given, listens for "change".
    explicit TextInput(const QString& text = {}, const QString& prompt = {}, Listener onChange = {});
    ~TextInput() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    QString text() const override;
    void set_text(const QString& value);
    const QString& prompt() const { return _prompt; }
    void set_prompt(const QString& value);
    const QString& restrict() const { return _restrict; }
    void set_restrict(const QString& value);
    bool editable() const { return _editable; }
    void set_editable(bool value);
    // Set: the field shows its ERROR state (and the message as its tool tip).
    const std::optional<QString>& errorString() const { return _errorString; }
    void set_errorString(const std::optional<QString>& value);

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
    // Between the text and the left and right views.
    KIT_STYLE_PROPERTY(double, gap)
    void setPadding(double value);

    QString currentState() const override;
    void set_enabled(bool value) override;

    // Children go above the text (into a layer of their own).
    DisplayObject* addChild(DisplayObject* child) override;
    DisplayObject* addChildAt(DisplayObject* child, int index) override;
    DisplayObject* removeChild(DisplayObject* child) override;
    DisplayObject* removeChildAt(int index) override;
    void removeChildren(int beginIndex = 0, int endIndex = INT_MAX) override;
    DisplayObject* getChildAt(int index) const override;
    int getChildIndex(const DisplayObject* child) const override;
    void setChildIndex(DisplayObject* child, int index) override;
    int numChildren() const override;

    Hit hitTarget(const QPointF& local) override;

    // The line edit underneath (tests).
    QLineEdit* lineEdit() const { return _edit; }

protected:
    void update() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setView(DisplayObject*& slot, DisplayObject* view);
    void applyFont();
    void applyFormats();
    void applyFocusPolicy();

    QLineEdit* _edit;
    WidgetHost* _host;
    Sprite* _overlay;
    DisplayObject* _leftView = nullptr;
    DisplayObject* _rightView = nullptr;
    QString _prompt;
    QString _restrict;
    QString _lastText; // what the restrict filter compares an edit with
    bool _editable = true;
    bool _focused = false;
    std::optional<QString> _errorString;
    StyleValue<TextFormat> _textFormat;
    StyleValue<std::optional<TextFormat>> _disabledTextFormat;
    StyleValue<std::optional<TextFormat>> _promptTextFormat;
    StyleValue<double> _paddingTop{0.0};
    StyleValue<double> _paddingRight{0.0};
    StyleValue<double> _paddingBottom{0.0};
    StyleValue<double> _paddingLeft{0.0};
    StyleValue<double> _gap{0.0};
};

} // namespace kit
