#pragma once

#include "kit/core/Control.h"
#include "kit/core/IStateContext.h"

namespace kit {

class MouseEvent;

// A vertical scroll bar drawn by the kit: a track (the background skin) and a thumb
// (thumbSkin) whose length shows the visible share of the content. Dragging the thumb
// moves the value; a press on the track pages towards the pointer. Dispatches "change"
// when the value changes, by the user or by code.
//
// The skins follow the bar's state (ButtonState UP, HOVER while the pointer is over the
// bar, DOWN while the thumb is dragged, DISABLED), so a theme gives the thumb a stronger
// colour under the pointer. The bar measures the widest of its skins; the thumb lies
// inside the paddings and is never shorter than minThumbLength.
class ScrollBar : public Control, public IStateContext {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("ScrollBar");

    ScrollBar();
    ~ScrollBar() override;
    QString styleContext() const override { return STYLE_CONTEXT; }
    QString currentState() const override;

    double minimum() const { return _minimum; }
    double maximum() const { return _maximum; }
    // The range; the value is kept within it (quietly: no "change" for that).
    void setRange(double minimum, double maximum);
    double value() const { return _value; }
    void set_value(double value);
    // The visible share of the content, in the value's units (the thumb's length).
    double page() const { return _page; }
    void set_page(double value);

    // Style properties; the thumb skin is owned like the background skin.
    DisplayObject* thumbSkin() const { return _thumbSkin.get(); }
    void set_thumbSkin(DisplayObject* skin);
    KIT_STYLE_PROPERTY(double, minThumbLength)
    KIT_STYLE_PROPERTY(double, paddingTop)
    KIT_STYLE_PROPERTY(double, paddingRight)
    KIT_STYLE_PROPERTY(double, paddingBottom)
    KIT_STYLE_PROPERTY(double, paddingLeft)
    void setPadding(double value);

    // The thumb's place along the track at the last validation (local coordinates).
    double thumbY() const;
    double thumbLength() const;

    void set_enabled(bool value) override;
    void dispose() override;
    // The whole bar takes the pointer, also where the track draws nothing.
    Hit hitTarget(const QPointF& local) override { return hitWholeBox(local); }

protected:
    void update() override;

private:
    // Top and length of the thumb for the present size, range and value.
    std::pair<double, double> thumbSpan() const;
    void setHover(bool value);
    void setDragging(bool value);
    void onMouseDown(MouseEvent& event);
    void onStageMouseMove(MouseEvent& event);

    double _minimum = 0;
    double _maximum = 0;
    double _value = 0;
    double _page = 0;
    bool _hover = false;
    bool _dragging = false;
    double _dragStartValue = 0;
    double _dragStartStageY = 0;
    ScopedListeners _dragListeners;
    StyleValue<DisplayObject*> _thumbSkin{nullptr};
    QSizeF _thumbSkinSize{0, 0};
    StyleValue<double> _minThumbLength{16.0};
    StyleValue<double> _paddingTop{0.0};
    StyleValue<double> _paddingRight{0.0};
    StyleValue<double> _paddingBottom{0.0};
    StyleValue<double> _paddingLeft{0.0};
};

} // namespace kit
