#pragma once

#include "kit/core/ButtonState.h"
#include "kit/controls/StateSkinnedControl.h"
#include "kit/layout/HorizontalAlign.h"
#include "kit/layout/VerticalAlign.h"
#include "kit/text/TextFormat.h"

#include <QHash>
#include <optional>

namespace kit {

class TextDisplay;

// Where a button's icon sits beside its text.
enum class IconPosition { LEFT, RIGHT, TOP, BOTTOM };

// A push button: text and/or an icon (any display object: a picture loader, a drawn
// shape) on a skin, in the states ButtonState UP, HOVER, DOWN and DISABLED.
//
// Looks per state: setSkinForState and setTextFormatForState give a state its own skin or
// text format; a state without one shows backgroundSkin and textFormat (disabledTextFormat
// while disabled). The button owns its skins and icon; a replaced one is deleted.
//
// Events: "trigger" when the user presses and releases the pointer on it, or presses
// Space or Enter while it has the focus; "click" comes from the pointer as on any display
// object. "stateChange" after currentState() changed.
//
// Size: icon, gap and text inside the paddings, at least the size the skin was given.
class Button : public StateSkinnedControl {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("Button");
    inline static const QString TRIGGER = QStringLiteral("trigger");
    // The default look's accent-coloured button for the main action of a view.
    inline static const QString VARIANT_PRIMARY = QStringLiteral("primary");
    // The default look's button for an action that destroys something.
    inline static const QString VARIANT_DANGER = QStringLiteral("danger");

    // onTrigger, when given, listens for "trigger".
    explicit Button(const QString& text = {}, Listener onTrigger = {});
    ~Button() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    const QString& text() const { return _text; }
    void set_text(const QString& value);

    // A style property; the button owns the icon (a refused one too, as with skins).
    DisplayObject* icon() const { return _icon.get(); }
    void set_icon(DisplayObject* icon);
    DisplayObject* clearStyle_icon();

    // A state's own text format (std::nullopt removes it); skins per state come from
    // StateSkinnedControl.
    void setTextFormatForState(const QString& state, const std::optional<TextFormat>& format);
    std::optional<TextFormat> getTextFormatForState(const QString& state) const;

    KIT_STYLE_PROPERTY(TextFormat, textFormat)
    KIT_STYLE_PROPERTY(std::optional<TextFormat>, disabledTextFormat)
    KIT_STYLE_PROPERTY(double, paddingTop)
    KIT_STYLE_PROPERTY(double, paddingRight)
    KIT_STYLE_PROPERTY(double, paddingBottom)
    KIT_STYLE_PROPERTY(double, paddingLeft)
    // Between icon and text; infinity puts them at opposite ends (a drop-down's arrow),
    // at least minGap apart.
    KIT_STYLE_PROPERTY(double, gap)
    KIT_STYLE_PROPERTY(double, minGap)
    KIT_STYLE_PROPERTY(HorizontalAlign, horizontalAlign)
    KIT_STYLE_PROPERTY(VerticalAlign, verticalAlign)
    KIT_STYLE_PROPERTY(IconPosition, iconPosition)
    void setPadding(double value);

    QString currentState() const override;
    void set_enabled(bool value) override;

    // The text format shown now.
    TextFormat currentTextFormat() const;
    // The text display underneath (tests).
    TextDisplay* textDisplay() const { return _display; }

    Hit hitTarget(const QPointF& local) override;
    void dispose() override;

protected:
    // The button state (UP, HOVER, DOWN, DISABLED) from pointer and enabled.
    QString buttonState() const;
    // What the user's trigger does: dispatches "trigger" (a toggle first toggles).
    virtual void trigger();
    // The format for a state that has none of its own.
    virtual std::optional<TextFormat> fallbackTextFormat() const;
    void update() override;

private:
    void onMouseDown(Event& event);
    void onStageMouseUp(Event& event);
    void onKeyDown(Event& event);
    void setHover(bool value);
    void setDown(bool value);
    void watchIcon(DisplayObject* icon);
    QSizeF iconSize() const;
    void layoutContent(const QSizeF& text, const QSizeF& icon);

    QString _text;
    TextDisplay* _display;
    StyleValue<DisplayObject*> _icon{nullptr};
    ListenerId _iconListener;
    QHash<QString, std::pair<TextFormat, bool>> _stateFormats; // format, set by code
    bool _hover = false;
    bool _down = false;
    ScopedListeners _pressListeners; // the stage's mouseUp while pressed
    StyleValue<TextFormat> _textFormat;
    StyleValue<std::optional<TextFormat>> _disabledTextFormat;
    StyleValue<double> _paddingTop{0.0};
    StyleValue<double> _paddingRight{0.0};
    StyleValue<double> _paddingBottom{0.0};
    StyleValue<double> _paddingLeft{0.0};
    StyleValue<double> _gap{0.0};
    StyleValue<double> _minGap{0.0};
    StyleValue<HorizontalAlign> _horizontalAlign{HorizontalAlign::CENTER};
    StyleValue<VerticalAlign> _verticalAlign{VerticalAlign::MIDDLE};
    StyleValue<IconPosition> _iconPosition{IconPosition::LEFT};
};

} // namespace kit
