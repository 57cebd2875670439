#pragma once

#include "kit/controls/RelativePosition.h"
#include "kit/core/Control.h"

#include <vector>

namespace kit {

class Stage;

// A pop-up box beside another display object (its origin) with an arrow pointing at it:
// a date picker under a calendar button. show() places it on the first of the supported
// positions where it fits inside the window (else on the first, moved inside). A click
// outside it (on the modal blocker, or anywhere else when not modal) or Escape closes it.
//
// close() takes the callout off the screen, hands the content back to its owner (not
// deleted: a date picker can be shown again), dispatches "close" once and deletes the
// callout later; keep it in a QPointer.
class Callout : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("Callout");

    static Callout* show(DisplayObject* content, DisplayObject* origin,
                         std::vector<RelativePosition> supportedPositions = {RelativePosition::BOTTOM,
                                                                             RelativePosition::TOP,
                                                                             RelativePosition::RIGHT,
                                                                             RelativePosition::LEFT},
                         bool modal = true);

    Callout();
    ~Callout() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    DisplayObject* content() const { return _content; }
    void set_content(DisplayObject* content);
    DisplayObject* origin() const { return _origin; }
    // The side of its origin the callout was placed on.
    RelativePosition position() const { return _position; }
    bool isOpen() const { return _open; }
    void close();

    // Style property, owned like a skin: the arrow (a TriangleSkin is turned to the
    // origin's side).
    DisplayObject* arrowSkin() const { return _arrowSkin.get(); }
    void set_arrowSkin(DisplayObject* skin);
    KIT_STYLE_PROPERTY(double, paddingTop)
    KIT_STYLE_PROPERTY(double, paddingRight)
    KIT_STYLE_PROPERTY(double, paddingBottom)
    KIT_STYLE_PROPERTY(double, paddingLeft)
    void setPadding(double value);

protected:
    void update() override;

private:
    void place(const std::vector<RelativePosition>& positions);
    void placeArrow(const QRectF& originRect);
    void listenForClosing(bool modal);

    QPointer<DisplayObject> _content;
    QPointer<DisplayObject> _origin;
    RelativePosition _position = RelativePosition::BOTTOM;
    QRectF _originRect;
    bool _open = false;
    StyleValue<DisplayObject*> _arrowSkin{nullptr};
    StyleValue<double> _paddingTop{0.0};
    StyleValue<double> _paddingRight{0.0};
    StyleValue<double> _paddingBottom{0.0};
    StyleValue<double> _paddingLeft{0.0};
    ScopedListeners _closing;
};

} // namespace kit
