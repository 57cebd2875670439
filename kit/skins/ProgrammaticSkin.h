#pragma once

#include "kit/display/Sprite.h"

#include <QPointer>
#include <limits>
#include <optional>

namespace kit {

class Control;
class IStateContext;

// The base of the kit's skins: a display object with a size of its own that draws itself
// for that size and for the state of the control it skins.
//
// Size: width and height are what was set (the control that uses the skin as its
// background sets them to its own size); unset, the skin measures itself, at least
// minWidth by minHeight. Setting them never scales anything: the skin redraws.
//
// State: the skin follows a state context (IStateContext), by default the nearest
// display parent that is one (through enclosing skins, so a MultiSkin's views follow
// the MultiSkin's control). It redraws when the context dispatches "stateChange",
// "change" (selection, for IToggle) or when the control is enabled or disabled.
//
// Pointer events: a skin is never an event target; a hit on its area goes to the
// control, so a skinned control is solid for the pointer over its whole background.
class ProgrammaticSkin : public Sprite {
    Q_OBJECT
public:
    ProgrammaticSkin();
    ~ProgrammaticSkin() override;

    double width() const override;
    void set_width(double value) override;
    double height() const override;
    void set_height(double value) override;
    void setSize(double width, double height);
    const std::optional<double>& explicitWidth() const { return _explicitWidth; }
    const std::optional<double>& explicitHeight() const { return _explicitHeight; }
    // Back to measuring itself.
    void resetWidth();
    void resetHeight();
    double minWidth() const { return _minWidth; }
    void set_minWidth(double value);
    double minHeight() const { return _minHeight; }
    void set_minHeight(double value);
    double maxWidth() const { return _maxWidth; }
    void set_maxWidth(double value);
    double maxHeight() const { return _maxHeight; }
    void set_maxHeight(double value);

    // The context whose state the skin shows; null without one.
    IStateContext* stateContext() const;
    // Follow this context instead of the parent's (null: the parent's again). The
    // context must outlive the skin or be a QObject (then it is forgotten when deleted).
    void set_stateContext(IStateContext* context);

    // The state of the context, or an empty text without one.
    QString currentState() const;
    // Whether the skinned control is enabled (true without a control).
    bool contextEnabled() const;
    // Whether the context is a selected IToggle.
    bool contextSelected() const;

    Hit hitTarget(const QPointF& local) override;

protected:
    // Redraws for the current size and state. Subclasses call redraw() at the end of
    // their constructor and after each change of a setting.
    virtual void draw() = 0;
    void redraw();
    // The size the skin wants when none is set (before minWidth/minHeight apply).
    virtual QSizeF measuredSize() const { return {0, 0}; }
    // Called after the followed context changed (MultiSkin passes it on to its views).
    virtual void contextChanged() {}
    // Follows the context anew (after a change of parent or of the explicit context).
    void attachContext();

    QRectF ownBounds() const override;
    QRectF ownPaintBounds() const override;
    bool event(QEvent* event) override;

private:
    friend class MultiSkin;

    IStateContext* resolveContext() const;
    Control* resolveControl() const;
    void sizeChanged();

    std::optional<double> _explicitWidth;
    std::optional<double> _explicitHeight;
    double _minWidth = 0;
    double _minHeight = 0;
    double _maxWidth = std::numeric_limits<double>::infinity();
    double _maxHeight = std::numeric_limits<double>::infinity();
    IStateContext* _explicitContext = nullptr;
    QPointer<QObject> _explicitContextObject;
    bool _explicitContextIsQObject = false;
    ScopedListeners _contextListeners;
    bool _drawing = false;
};

} // namespace kit
