#pragma once

#include "kit/core/InvalidationFlag.h"
#include "kit/core/LayoutData.h"
#include "kit/core/StyleValue.h"
#include "kit/display/Sprite.h"

#include <limits>
#include <memory>
#include <optional>

// Declares the accessors of a style property held in a StyleValue<Type> member _name:
// name(), set_name(value) and clearStyle_name(). Put it in a public section.
#define KIT_STYLE_PROPERTY(Type, name)                                                                               \
    const Type& name() const { return _##name.get(); }                                                               \
    void set_##name(const Type& value) { setStyle(_##name, value); }                                                 \
    const Type& clearStyle_##name()                                                                                  \
    {                                                                                                                \
        clearStyle(_##name);                                                                                         \
        return _##name.get();                                                                                        \
    }

namespace kit {

class FocusRing;


class ValidationQueue;

// The base of every control: the validation cycle, sizes, styles and the common
// properties.
//
// Life cycle: initialize() runs once, synchronously, when the control first joins a stage
// or is first validated, whichever comes first (the theme's styles are applied just
// before it); initialized() is true only after it returns, and "initialize" is dispatched
// then. From then on every invalidation flag raised with setInvalid() queues the control
// for the stage's next validation pass, which runs update(); at the first update every
// flag is invalid. validateNow() validates at once. An override of update() ends with the
// base class's update().
//
// Sizes: a control measures itself (saveMeasurements in update) unless an explicit size
// is set; setting width or height makes it explicit, takes effect at once, marks SIZE
// invalid and dispatches "resize" when the size changes.
//
// Styles: properties declared with KIT_STYLE_PROPERTY; a value set by code wins over the
// theme, setting an equal value changes nothing, a change marks STYLES invalid.
//
// Drawing: the background skin and the children are widgets above the control's own
// drawing (graphics, paintDrawn), so a control shows its content in child display
// objects. update() here is the validation hook and hides QWidget::update(); repaint
// with QWidget::update() or, after changing what paintDrawn draws, contentChanged().
class Control : public Sprite {
    Q_OBJECT
public:
    inline static const QString INITIALIZE = QStringLiteral("initialize");
    inline static const QString LAYOUT_DATA_CHANGE = QStringLiteral("layoutDataChange");
    // Dispatched by set_enabled after the value changed (skins redraw their disabled look).
    inline static const QString ENABLE = QStringLiteral("enable");
    inline static const QString DISABLE = QStringLiteral("disable");
    inline static const QString STYLE_CONTEXT = QStringLiteral("Control");

    Control();
    ~Control() override;

    bool initialized() const { return _initialized; }
    void initializeNow();
    void setInvalid(InvalidationFlag flag);
    void setInvalid(InvalidationFlags flags = ALL_INVALIDATION_FLAGS);
    bool isInvalid(InvalidationFlag flag) const { return _invalid.testFlag(flag); }
    bool isInvalid() const { return _invalid != InvalidationFlags(); }
    void validateNow();
    // Number of display parents up to the root (the validation order).
    int depth() const;

    // Disabling a control also takes input away from everything inside it.
    bool enabled() const { return _enabled; }
    virtual void set_enabled(bool value);
    // Whether the parent's layout places this control; independent of visible.
    bool includeInLayout() const { return _includeInLayout; }
    void set_includeInLayout(bool value);

    double width() const override { return _actualWidth; }
    void set_width(double value) override;
    double height() const override { return _actualHeight; }
    void set_height(double value) override;
    void setSize(double width, double height);
    const std::optional<double>& explicitWidth() const { return _explicitWidth; }
    const std::optional<double>& explicitHeight() const { return _explicitHeight; }
    // Back to measuring itself.
    void resetWidth();
    void resetHeight();
    double minWidth() const;
    void set_minWidth(double value);
    double minHeight() const;
    void set_minHeight(double value);
    double maxWidth() const;
    void set_maxWidth(double value);
    double maxHeight() const;
    void set_maxHeight(double value);
    const std::optional<double>& explicitMinWidth() const { return _explicitMinWidth; }
    const std::optional<double>& explicitMinHeight() const { return _explicitMinHeight; }
    const std::optional<double>& explicitMaxWidth() const { return _explicitMaxWidth; }
    const std::optional<double>& explicitMaxHeight() const { return _explicitMaxHeight; }
    void resetMinWidth();
    void resetMinHeight();
    void resetMaxWidth();
    void resetMaxHeight();

    LayoutData* layoutData() const { return _layoutData.get(); }
    void set_layoutData(std::shared_ptr<LayoutData> data);

    // Drawn behind the children and stretched to the control's size; a style property.
    // The control takes ownership of the skin it is given, also of one it refuses (a
    // theme's skin when code set one); a replaced skin is deleted.
    DisplayObject* backgroundSkin() const { return _backgroundSkin.get(); }
    void set_backgroundSkin(DisplayObject* skin);
    DisplayObject* clearStyle_backgroundSkin();
    // The background skin's own size when it was given, before the control stretched it
    // to its own size: what a control measures from (0 by 0 without a skin).
    QSizeF backgroundSkinSize() const { return _backgroundSkinSize; }

    // The look the theme gives the control; styles are applied again when it changes.
    const QString& variant() const { return _variant; }
    void set_variant(const QString& value);
    // The class under which the theme looks this control's styles up. Every kit control
    // class names itself; a subclass can name the class whose styles it wants.
    virtual QString styleContext() const { return STYLE_CONTEXT; }
    // Where the theme looks when no theme has a style for styleContext(): the kit class
    // that a subclass naming a context of its own (an application's window class) starts
    // from, so that it still gets a complete look. Empty: nowhere.
    virtual QString baseStyleContext() const { return {}; }
    // Applies the theme's styles now (initialisation does so by itself).
    void applyStyles();
    bool applyingStyles() const { return _applyingStyles; }

    // Whether the control takes the keyboard focus (by click or tab).
    bool focusEnabled() const { return _focusEnabled; }
    void set_focusEnabled(bool value);
    // Whether the focus ring shows: the control is focus-enabled, holds the focus itself
    // (not through an inner editor, which shows its own focus) and the focus came from the
    // keyboard (Stage::focusFromKeyboard).
    bool showsFocusRing() const;
    // Shows, hides or redraws the ring as the above says; the stage calls it when its
    // keyboard mode changes. A control that marks more than its box while the keyboard is
    // on it (a list's current row) extends it.
    virtual void updateFocusRing();

    // Removes every listener on the control and those it registered through listen(),
    // and ends its validation. Safe to call more than once. Overrides call the base.
    virtual void dispose();
    bool disposed() const { return _disposed; }

protected:
    // Builds the children; runs once.
    virtual void initialize() {}
    // Refreshes what is invalid; the base sizes the background skin.
    virtual void update();
    // A child on the display list raised a flag that may change its size, while it had
    // none: a container whose size or layout follows its children invalidates itself, so
    // that validating it measures the child anew.
    virtual void childInvalidated(Control& child) { Q_UNUSED(child); }

    // Records what the control measured; explicit sizes win, measured ones are kept
    // within the minimum and maximum. Returns whether the size changed.
    bool saveMeasurements(double width, double height, double minWidth = 0, double minHeight = 0,
                          double maxWidth = std::numeric_limits<double>::infinity(),
                          double maxHeight = std::numeric_limits<double>::infinity());
    double measuredMinWidth() const { return _measuredMinWidth; }
    double measuredMinHeight() const { return _measuredMinHeight; }

    template <typename T>
    bool setStyle(StyleValue<T>& style, T value)
    {
        if (_applyingStyles) {
            if (style._setByCode)
                return false;
        } else {
            style._setByCode = true;
        }
        if (style._value == value)
            return false;
        style._value = std::move(value);
        setInvalid(InvalidationFlag::STYLES);
        return true;
    }

    template <typename T>
    void clearStyle(StyleValue<T>& style)
    {
        style._setByCode = false;
        if (style._value == style._initial)
            return;
        style._value = style._initial;
        setInvalid(InvalidationFlag::STYLES);
    }

    // Gives a style slot that holds a skin (a raw child the control owns) a new value.
    // The old skin is removed and disposed of; a skin the slot refuses (code set the slot
    // and a theme is styling) is disposed of too. Returns whether the skin changed, so
    // that the caller can size or place the new one.
    bool replaceSkin(StyleValue<DisplayObject*>& slot, DisplayObject* skin, RawLayer layer);

    // A hit test for controls whose whole box takes the pointer, also where their skin
    // draws nothing: what the children hit first, else the control itself inside its size.
    Hit hitWholeBox(const QPointF& local);

    // Listens on another dispatcher until dispose() or destruction.
    ListenerId listen(EventDispatcher* target, const QString& type, Listener listener, int priority = 0);

    QRectF ownBounds() const override;
    QRectF ownPaintBounds() const override;
    void stageJoined() override;
    void stageLeaving() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class ValidationQueue;

    void applySize(double width, double height);
    void layoutBackgroundSkin();
    void queueValidation();

    bool _initialized = false;
    bool _initializing = false;
    bool _validating = false;
    bool _disposed = false;
    bool _applyingStyles = false;
    InvalidationFlags _invalid;
    InvalidationFlags _delayedInvalid;
    ValidationQueue* _queuedIn = nullptr;

    bool _enabled = true;
    bool _includeInLayout = true;
    bool _focusEnabled = false;
    FocusRing* _focusRing = nullptr;
    QString _variant;

    double _actualWidth = 0;
    double _actualHeight = 0;
    std::optional<double> _explicitWidth;
    std::optional<double> _explicitHeight;
    std::optional<double> _explicitMinWidth;
    std::optional<double> _explicitMinHeight;
    std::optional<double> _explicitMaxWidth;
    std::optional<double> _explicitMaxHeight;
    double _measuredMinWidth = 0;
    double _measuredMinHeight = 0;
    double _measuredMaxWidth = std::numeric_limits<double>::infinity();
    double _measuredMaxHeight = std::numeric_limits<double>::infinity();

    std::shared_ptr<LayoutData> _layoutData;
    ListenerId _layoutDataListener;
    StyleValue<DisplayObject*> _backgroundSkin{nullptr};
    QSizeF _backgroundSkinSize{0, 0};
    ScopedListeners _listening;
};

} // namespace kit
