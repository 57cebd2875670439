#pragma once

#include "kit/display/GlowFilter.h"
#include "kit/events/EventDispatcher.h"
#include "kit/geom/Point.h"
#include "kit/geom/Rectangle.h"

#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QWidget>
#include <functional>
#include <vector>

namespace kit {

class DisplayEffect;
class DisplayObjectContainer;
class Stage;

// Something on the display list. A display object IS-A QWidget (so Qt paints it and it can
// host Qt widgets such as text fields) with a display-list interface on top: a position
// in its parent's coordinates as doubles, alpha, visibility, scale and rotation of what it
// draws, masks, glow filters, and events that bubble along the display parents.
//
// Geometry: x(), y(), width() and height() are display-list values; they hide QWidget's
// integer accessors of the same names. The widget itself covers whatever the object and
// its children draw, also above or left of the local origin, so nothing a child draws
// outside its parent's own size is cut off. Move and show display objects only through
// this interface (set_x, set_visible...), never with QWidget::move/show/hide.
//
// Ownership: a container owns its children (Qt parent). A removed child belongs to the
// caller again, who re-adds, keeps or deletes it (deleteLater() inside its own handlers).
//
// Scale and rotation apply to what the object draws itself (graphics, bitmaps), not to its
// children or hosted widgets.
//
// Own drawing: a subclass that paints (text, pictures) overrides drawnBounds(), drawnHit()
// and paintDrawn() and calls contentChanged() whenever that changes. Hosted Qt widgets (a
// QLineEdit in a text input) are created with the display object as their Qt parent and
// placed with placeWidget(); they get pointer and key input as usual.
class DisplayObject : public QWidget, public EventDispatcher {
    Q_OBJECT
public:
    DisplayObject();
    ~DisplayObject() override;

    double x() const { return _x; }
    void set_x(double value);
    double y() const { return _y; }
    void set_y(double value);
    // Both at once: one geometry update.
    void setPosition(double x, double y);

    // Width and height of the bounds of the object and its children, with scale. Setting
    // them scales the drawn content (controls override this with their own size).
    virtual double width() const;
    virtual void set_width(double value);
    virtual double height() const;
    virtual void set_height(double value);
    double scaleX() const { return _scaleX; }
    void set_scaleX(double value);
    double scaleY() const { return _scaleY; }
    void set_scaleY(double value);
    // Degrees, clockwise, about the local origin; turns the drawn content.
    double rotation() const { return _rotation; }
    void set_rotation(double degrees);
    double alpha() const { return _alpha; }
    void set_alpha(double value);
    bool visible() const { return _visible; }
    void set_visible(bool value);
    const QString& name() const { return _name; }
    void set_name(const QString& value);
    // Shown by the system when the pointer rests on the object (toolTip() is QWidget's).
    void set_toolTip(const QString& text);
    // Whether the object itself can be the target of pointer events; its children decide
    // for themselves (see DisplayObjectContainer::mouseChildren).
    bool mouseEnabled() const { return _mouseEnabled; }
    void set_mouseEnabled(bool value);
    // Clip by the drawn shape of another display object, which is then not drawn itself.
    // Neither owns the other. Null removes the clip.
    DisplayObject* mask() const { return _mask; }
    void set_mask(DisplayObject* mask);
    const std::vector<GlowFilter>& filters() const { return _filters; }
    void set_filters(std::vector<GlowFilter> filters);

    DisplayObjectContainer* parent() const { return _parent; }
    Stage* stage() const { return _stage; }

    // The object that takes the keyboard focus when this one is disabled, hidden or taken
    // off the stage while it, or something inside it, holds the focus (FocusHandOver says
    // what follows when it cannot). A function is asked at that moment, for a successor
    // that depends on the state then; null names none.
    DisplayObject* focusSuccessor() const { return _focusSuccessor ? _focusSuccessor() : nullptr; }
    void set_focusSuccessor(DisplayObject* successor);
    void set_focusSuccessor(std::function<DisplayObject*()> successor) { _focusSuccessor = std::move(successor); }

    // Bounds of the object and its children in another object's coordinates (any object
    // of the same tree; null means the object's root).
    Rectangle getBounds(const DisplayObject* targetCoordinateSpace) const;
    // Whether a stage point lies within the bounds (shapeFlag false) or on drawn content.
    bool hitTestPoint(double stageX, double stageY, bool shapeFlag = false) const;
    Point localToGlobal(const Point& local) const;
    Point globalToLocal(const Point& global) const;

    // Pointer hit testing on the display list: hit says the point lies on something
    // drawn; target is the object that takes the event (null when only non-interactive
    // content was hit and the parent decides).
    struct Hit {
        DisplayObject* target = nullptr;
        bool hit = false;
    };
    virtual Hit hitTarget(const QPointF& local);
    // Interactive objects can be event targets; shapes and bitmaps cannot.
    virtual bool isInteractive() const { return false; }

    // Places a hosted Qt widget (one that is no display object) at a local rectangle; it
    // stays there when the object's widget grows to the left or top.
    void placeWidget(QWidget* widget, const QRectF& local);
    // Widget coordinates of the local origin.
    QPoint origin() const { return _origin; }
    // The object's extent and effect margin as a rectangle in its parent's coordinates.
    QRectF rectInParent() const;

protected:
    // What the object draws itself, in its own coordinates before scale and rotation:
    // the measured bounds, the painted bounds (at least the measured ones), a hit test
    // and the painting.
    virtual QRectF drawnBounds() const { return {}; }
    virtual QRectF drawnPaintBounds() const { return drawnBounds(); }
    virtual bool drawnHit(const QPointF& point) const;
    virtual void paintDrawn(QPainter& painter) const;
    // The shape used when this object is another's mask, in its local coordinates.
    virtual QPainterPath maskOutline() const;

    // The area the object occupies itself (drawn content after scale and rotation;
    // controls add their size) and what its widget must cover of it.
    virtual QRectF ownBounds() const;
    virtual QRectF ownPaintBounds() const;
    bool ownHit(const QPointF& local) const;
    // The whole extent in local coordinates; containers add their children.
    virtual QRectF computeExtent() const { return ownPaintBounds(); }
    QTransform contentTransform() const;
    // Tells the object its drawn content changed: re-measure, repaint, update a mask.
    void contentChanged();
    // Recomputes the extent and applies it to the widget geometry.
    void refreshExtent();
    void applyExtent(const QRectF& extent);
    const QRectF& extent() const { return _extent; }
    bool maskContains(const QPointF& local) const;

    // Hooks of the display list.
    virtual void stageJoined() {}
    virtual void stageLeaving() {}

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    EventDispatcher* bubbleParent() const override;
    void listenersChanged(const QString& type) override;

private:
    friend class DisplayObjectContainer;
    friend class Stage;

    void placeOwnWidget();
    void applyWidgetVisibility();
    void updateEffect();
    void applyMaskRegion();
    void geometryChangedInParent(const QRectF& before);
    // What the object takes of its parent's extent: nothing while hidden, so that a hidden
    // child (a state skin with a glow) does not widen its container.
    QRectF paintedRectInParent() const;
    void joinStage(Stage* stage);
    void leaveStage();
    void clearStage();
    std::vector<QPointer<DisplayObject>> childrenSnapshot() const;
    QPointF offsetTo(const DisplayObject* other) const;
    QPointF stagePosition() const;
    QRectF localBounds() const;
    virtual void repositionChildWidgets() {}

    double _x = 0;
    double _y = 0;
    double _scaleX = 1;
    double _scaleY = 1;
    double _rotation = 0;
    double _alpha = 1;
    bool _visible = true;
    bool _mouseEnabled = true;
    QString _name;
    std::vector<GlowFilter> _filters;
    DisplayEffect* _effect = nullptr; // owned by the widget while installed
    DisplayObject* _mask = nullptr;
    DisplayObject* _maskOwner = nullptr;
    DisplayObjectContainer* _parent = nullptr;
    Stage* _stage = nullptr;
    QRectF _extent;
    QPoint _origin;
    std::vector<std::pair<QPointer<QWidget>, QRectF>> _hosted;
    std::function<DisplayObject*()> _focusSuccessor;
};

} // namespace kit
