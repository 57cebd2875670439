#pragma once

#include "kit/controls/Panel.h"

#include <QStringList>
#include <functional>

namespace kit {

class Label;
class LayoutGroup;

// A modal message box, centred in the window: a title, a message and a row of buttons.
// Choosing a button closes it and calls the callback with that button's text; Escape
// chooses the last button, Enter the first. The alert deletes itself once closed.
class Alert : public Panel {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("Alert");
    // The message's label and the buttons of the footer.
    inline static const QString CHILD_VARIANT_MESSAGE = QStringLiteral("alert_message");
    inline static const QString CHILD_VARIANT_BUTTON = QStringLiteral("alert_button");

    using Callback = std::function<void(const QString& buttonText)>;

    // Shows an alert on the stage of parent (the application's when null). Buttons default
    // to one "OK"; the title may be empty (then there is no header).
    static Alert* show(const QString& text, const QString& title = {}, QStringList buttons = {},
                       Callback callback = {}, DisplayObject* parent = nullptr);

    Alert(const QString& text, const QString& title, const QStringList& buttons, Callback callback);
    QString styleContext() const override { return STYLE_CONTEXT; }

    const QString& message() const { return _message; }
    const QString& title() const { return _title; }
    const QStringList& buttons() const { return _buttons; }
    Label* messageLabel() const { return _messageLabel; }
    // The footer's buttons, in order.
    LayoutGroup* buttonGroup() const { return _buttonGroup; }
    // Closes the alert as if the button with this text had been chosen.
    void choose(const QString& buttonText);

private:
    QString _message;
    QString _title;
    QStringList _buttons;
    Callback _callback;
    Label* _messageLabel;
    LayoutGroup* _buttonGroup;
    bool _closed = false;
};

} // namespace kit
