/*
 * Shows a content object in a box next to its origin and takes it away again on an outside press
 * or Escape. show() runs the whole opening: it adds the box as a pop-up, which gives it a stage,
 * then picks a side, places box and arrow, and starts the closing listeners. The origin's bounds
 * are taken once, in stage coordinates, and kept, so a later update() moves only the arrow and not
 * the box. close() undoes this in a strict order and can run only once for each opening.
 */
#include "kit/controls/Callout.h"

#include "kit/core/FocusHandOver.h"
#include "kit/core/FocusOrder.h"
#include "kit/core/Stage.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/popups/PopUpLayer.h"
#include "kit/popups/PopUpManager.h"
#include "kit/skins/TriangleSkin.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// Pixels between the window's edges and a box moved inside it.
constexpr double EDGE_MARGIN = 4;

// The tip faces back at the origin, so it is the opposite of the side the box is on.
TriangleSkin::PointPosition pointing(RelativePosition side)
{
    switch (side) {
    case RelativePosition::TOP:
        return TriangleSkin::PointPosition::BOTTOM; // above the origin, pointing down at it
    case RelativePosition::RIGHT:
        return TriangleSkin::PointPosition::LEFT;
    case RelativePosition::LEFT:
        return TriangleSkin::PointPosition::RIGHT;
    case RelativePosition::BOTTOM:
        break;
    }
    return TriangleSkin::PointPosition::TOP;
}

// True when box and origin sit side by side, so that x decides whether the box fits and y is free
// to slide.
bool across(RelativePosition side)
{
    return side == RelativePosition::LEFT || side == RelativePosition::RIGHT;
}

} // namespace

Callout* Callout::show(DisplayObject* content, DisplayObject* origin, std::vector<RelativePosition> supportedPositions,
                       bool modal)
{
    auto* callout = new Callout;
    callout->set_content(content);
    callout->_origin = origin;
    // Must come before place() and listenForClosing(), since both return without doing anything
    // while there is no stage.
    PopUpManager::addPopUp(callout, origin, modal, false);
    callout->_open = true;
    // place() reads the first entry, so the list may not be empty.
    if (supportedPositions.empty())
        supportedPositions = {RelativePosition::BOTTOM};
    callout->place(supportedPositions);
    callout->listenForClosing(modal);
    // The content takes the keys at once (a calendar's arrows), not the callout's frame.
    for (QWidget* stop : focusOrder(content)) {
        if (FocusHandOver::canTakeFocus(stop)) {
            stop->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    return callout;
}

Callout::Callout() = default;

Callout::~Callout()
{
    // The listeners capture this and must not call close() on a callout that is being destroyed.
    _closing.clear();
    // The content stays its owner's, also when the callout goes without close().
    if (_content)
        removeRawChild(_content);
}

void Callout::set_content(DisplayObject* content)
{
    if (content == _content)
        return;
    // The former content is only taken off, not deleted: it belongs to its owner.
    if (_content)
        removeRawChild(_content);
    _content = content;
    if (content)
        addRawChild(content, RawLayer::Above);
    setInvalid(InvalidationFlag::LAYOUT);
}

void Callout::set_arrowSkin(DisplayObject* skin)
{
    replaceSkin(_arrowSkin, skin, RawLayer::Above);
}

void Callout::setPadding(double value)
{
    set_paddingTop(value);
    set_paddingRight(value);
    set_paddingBottom(value);
    set_paddingLeft(value);
}

void Callout::update()
{
    double w = 0, h = 0;
    if (_content) {
        // A control has to be validated before its width and height are read, or the box would be
        // measured around an old size.
        if (auto* control = qobject_cast<Control*>(_content))
            control->validateNow();
        w = _content->width();
        h = _content->height();
        _content->setPosition(paddingLeft(), paddingTop());
    }
    const QSizeF skin = backgroundSkinSize();
    // Example: content of 200 by 150 with paddings of 10 makes a box of 220 by 170, unless the
    // background skin is larger.
    saveMeasurements(std::max(skin.width(), paddingLeft() + w + paddingRight()),
                     std::max(skin.height(), paddingTop() + h + paddingBottom()));
    // A box that changed its size needs its arrow set again on its edge, for the origin bounds
    // that place() stored.
    if (_open)
        placeArrow(_originRect);
    Control::update();
}

void Callout::place(const std::vector<RelativePosition>& positions)
{
    Stage* s = stage();
    if (!s || !_origin)
        return;
    // Settles the box's own size first; the spots below are worked out from width() and height().
    validateNow();
    const Rectangle bounds = _origin->getBounds(s);
    _originRect = bounds.toQRectF();
    // The smaller side is the arrow's depth whichever way it is turned: 20 by 10 and 10 by 20 both
    // give 10.
    const double arrowDepth = _arrowSkin.get() ? std::min(_arrowSkin.get()->width(), _arrowSkin.get()->height()) : 0;
    // A box moved inside the window keeps a little room from its edges (and its shadow).
    const QRectF stageRect = QRectF(0, 0, s->stageWidth(), s->stageHeight())
                                 .adjusted(EDGE_MARGIN, EDGE_MARGIN, -EDGE_MARGIN, -EDGE_MARGIN);
    // The wanted top left corner for a side, centred on the origin and clear of it by the arrow's
    // depth. Example: origin from 100 to 140 across and 50 to 70 down, box 200 by 100, depth 10:
    // BOTTOM gives x = 120 - 100 = 20 and y = 70 + 10 = 80.
    const auto spot = [&](RelativePosition side) {
        const QPointF c = _originRect.center();
        switch (side) {
        case RelativePosition::TOP:
            return QPointF(c.x() - width() / 2, _originRect.top() - arrowDepth - height());
        case RelativePosition::RIGHT:
            return QPointF(_originRect.right() + arrowDepth, c.y() - height() / 2);
        case RelativePosition::LEFT:
            return QPointF(_originRect.left() - arrowDepth - width(), c.y() - height() / 2);
        case RelativePosition::BOTTOM:
            break;
        }
        return QPointF(c.x() - width() / 2, _originRect.bottom() + arrowDepth);
    };
    // The first side where the box fits across (along the side it may slide to fit).
    _position = positions.front();
    for (RelativePosition side : positions) {
        const QPointF p = spot(side);
        // Only the direction away from the origin is tested, since sliding that way would push the
        // box over the origin.
        const bool fits = across(side) ? p.x() >= stageRect.left() && p.x() + width() <= stageRect.right()
                                       : p.y() >= stageRect.top() && p.y() + height() <= stageRect.bottom();
        if (fits) {
            _position = side;
            break;
        }
    }
    const QPointF p = spot(_position);
    // Example: an origin centred at x = 30 asks a box 200 wide to start at -70, and it moves to 4.
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow; a box too large for the window then sits at the left or top margin.
    setPosition(std::round(std::clamp(p.x(), stageRect.left(), std::max(stageRect.left(), stageRect.right() - width()))),
                std::round(std::clamp(p.y(), stageRect.top(), std::max(stageRect.top(), stageRect.bottom() - height()))));
    placeArrow(_originRect);
}

void Callout::placeArrow(const QRectF& originRect)
{
    DisplayObject* arrow = _arrowSkin.get();
    if (!arrow)
        return;
    auto* triangle = dynamic_cast<TriangleSkin*>(arrow);
    if (triangle) {
        // The triangle's long side lies along the box's edge: 20 by 10 above or below the origin,
        // 10 by 20 beside it. Taking the larger and smaller side makes repeated calls give the
        // same result. It has to be done before the size is read below; another kind of arrow is
        // moved but not turned.
        triangle->set_pointPosition(pointing(_position));
        const double longSide = std::max(triangle->width(), triangle->height());
        const double shortSide = std::min(triangle->width(), triangle->height());
        if (across(_position))
            triangle->setSize(shortSide, longSide);
        else
            triangle->setSize(longSide, shortSide);
    }
    // Pointing at the origin's centre, kept on the box's edge; one pixel over the frame.
    const QPointF c = originRect.center() - QPointF(x(), y());
    const double w = arrow->width();
    const double h = arrow->height();
    switch (_position) {
    case RelativePosition::BOTTOM:
        // Example: a box 200 wide and an arrow 20 wide allow x from 4 to 176. An origin centre at
        // 26 gives 16, one at 5 would give -5 and is held at 4. The inner max again keeps the
        // limits in order for a very small box.
        arrow->setPosition(std::clamp(c.x() - w / 2, 4.0, std::max(4.0, width() - w - 4)), -h + 1);
        break;
    case RelativePosition::TOP:
        arrow->setPosition(std::clamp(c.x() - w / 2, 4.0, std::max(4.0, width() - w - 4)), height() - 1);
        break;
    case RelativePosition::RIGHT:
        arrow->setPosition(-w + 1, std::clamp(c.y() - h / 2, 4.0, std::max(4.0, height() - h - 4)));
        break;
    case RelativePosition::LEFT:
        arrow->setPosition(width() - 1, std::clamp(c.y() - h / 2, 4.0, std::max(4.0, height() - h - 4)));
        break;
    }
}

void Callout::listenForClosing(bool modal)
{
    Stage* s = stage();
    if (!s)
        return;
    if (modal) {
        // The press on the overlay closes the callout; when no overlay is found, Escape and
        // close() remain.
        if (DisplayObject* overlay = s->popUpLayer()->overlayOf(this)) {
            overlay->set_alpha(0); // blocks, but lets the view show through
            _closing.add(overlay, MouseEvent::MOUSE_DOWN, [this](Event&) { close(); });
        }
    } else {
        _closing.add(s, MouseEvent::MOUSE_DOWN, [this](Event& e) {
            // A press whose target is not a display object counts as outside.
            auto* target = dynamic_cast<DisplayObject*>(e.target());
            if (!target || !contains(target))
                close();
        });
    }
    _closing.add(s, KeyboardEvent::KEY_DOWN, [this](Event& e) {
        if (const auto* key = e.as<KeyboardEvent>(); key && key->keyCode() == Keyboard::ESCAPE)
            close();
    });
}

void Callout::close()
{
    if (!_open)
        return;
    // Cleared first, so that a call to close() from a listener during the steps below returns at
    // once and "close" is dispatched once.
    _open = false;
    _closing.clear();
    // The content leaves before the pop-up is removed and the event goes out, so listeners find
    // content() null and may use the object elsewhere.
    if (_content) {
        removeRawChild(_content);
        _content = nullptr;
    }
    if (PopUpManager::isPopUp(this))
        PopUpManager::removePopUp(this);
    dispatchEvent(Event::CLOSE);
    // close() can run inside one of the callout's own listeners, so the object must outlive the
    // current call.
    deleteLater();
}

} // namespace kit
