#pragma once

#include "kit/controls/ToggleButton.h"

namespace kit {

// A check box: a box (its icon, a MultiSkin in the default look, whose selected view
// shows the tick) with its text beside it. "trigger" follows a user's click only;
// "change" every change of selected, by code too.
class Check : public ToggleButton {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("Check");

    explicit Check(const QString& text = {}, bool selected = false, Listener onChange = {});
    QString styleContext() const override { return STYLE_CONTEXT; }
};

} // namespace kit
