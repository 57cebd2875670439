#pragma once

#include "kit/controls/Button.h"
#include "kit/core/IToggle.h"
#include "kit/core/ToggleButtonState.h"

namespace kit {

// A button that stays selected or not. A user's trigger toggles it (when toggleable)
// before "trigger" is dispatched; every change of selected, by code too, dispatches
// "change". Its states are ToggleButtonState's: the button state, with "Selected"
// appended while selected. A selected state without a skin or text format of its own
// shows selectedSkin / selectedTextFormat, else the button's.
class ToggleButton : public Button, public IToggle {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("ToggleButton");

    explicit ToggleButton(const QString& text = {}, bool selected = false, Listener onChange = {});
    QString styleContext() const override { return STYLE_CONTEXT; }

    bool selected() const override { return _selected; }
    void set_selected(bool value) override;
    // Whether a trigger toggles the selection.
    bool toggleable() const { return _toggleable; }
    void set_toggleable(bool value) { _toggleable = value; }

    // Style property, owned like the background skin.
    DisplayObject* selectedSkin() const { return _selectedSkin.get(); }
    void set_selectedSkin(DisplayObject* skin);
    KIT_STYLE_PROPERTY(std::optional<TextFormat>, selectedTextFormat)

    QString currentState() const override;

protected:
    void trigger() override;
    DisplayObject* fallbackSkin() const override;
    std::optional<TextFormat> fallbackTextFormat() const override;
    std::vector<std::pair<DisplayObject*, QSizeF>> extraSkins() const override;

private:
    bool _selected = false;
    bool _toggleable = true;
    StyleValue<DisplayObject*> _selectedSkin{nullptr};
    QSizeF _selectedSkinSize;
    StyleValue<std::optional<TextFormat>> _selectedTextFormat;
};

} // namespace kit
