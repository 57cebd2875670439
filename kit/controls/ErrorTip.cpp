#include "kit/controls/ErrorTip.h"

#include "kit/controls/Label.h"
#include "kit/core/Guarded.h"
#include "kit/core/Stage.h"
#include "kit/popups/PopUpLayer.h"

#include <QEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {
namespace {

// Between the field's edge and the tip.
constexpr double TIP_GAP = 2;
// The tip wraps at the field's width, and never narrower than this (a sentence fits).
constexpr double TIP_NARROWEST_WRAP = 360;

} // namespace

ErrorTip::ErrorTip(DisplayObject* field) : _field(field) {}

ErrorTip::~ErrorTip()
{
    follow(false);
    delete _label.data();
}

void ErrorTip::show(const QString& text)
{
    Stage* stage = _field->stage();
    if (text.isEmpty() || !stage || !stage->popUpLayer()) {
        hide();
        return;
    }
    if (!_label) {
        _label = new Label;
        _label->set_variant(Label::VARIANT_ERROR_TIP);
        _label->set_wordWrap(true);
        _label->set_mouseEnabled(false);
    }
    _label->set_text(text);
    if (_label->parent() != stage->popUpLayer())
        stage->popUpLayer()->addChild(_label); // on top of what is shown now
    if (!_shown) {
        _shown = true;
        follow(true);
    }
    place();
}

void ErrorTip::hide()
{
    if (!_shown)
        return;
    _shown = false;
    follow(false);
    if (_label)
        _label->set_visible(false);
}

void ErrorTip::follow(bool on)
{
    for (const QPointer<QWidget>& widget : _followed) {
        if (widget)
            widget->removeEventFilter(this);
    }
    _followed.clear();
    if (!on)
        return;
    const Stage* stage = _field->stage();
    for (QWidget* widget = _field; widget && widget != stage; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        _followed.emplace_back(widget);
    }
}

bool ErrorTip::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        guarded([this] { place(); });
        break;
    default:
        break;
    }
    return false;
}

QRectF ErrorTip::visibleArea() const
{
    // The field is seen inside every container that clips (a scroll area's view, the
    // stage); empty while it is hidden or scrolled out of sight.
    if (!_field->isVisibleTo(_field->window()))
        return {};
    const auto box = [](const DisplayObject* object) {
        const Point corner = object->localToGlobal({0, 0});
        return QRectF(corner.x, corner.y, object->width(), object->height());
    };
    QRectF room(0, 0, std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    for (const DisplayObjectContainer* container = _field->parent(); container; container = container->parent()) {
        if (container->clipsChildren())
            room &= box(container);
    }
    return room.intersects(box(_field)) ? room : QRectF();
}

void ErrorTip::place()
{
    Stage* stage = _field->stage();
    const QRectF room = _shown && _label && stage ? visibleArea() : QRectF();
    if (room.isEmpty()) {
        if (_label)
            _label->set_visible(false);
        return;
    }
    const Point topLeft = _field->localToGlobal({0, 0});
    const Point bottom = _field->localToGlobal({0, _field->height()});
    const double widest = std::max(1.0, stage->stageWidth() - topLeft.x);
    _label->set_maxWidth(std::min(widest, std::max(_field->width(), TIP_NARROWEST_WRAP)));
    _label->validateNow();
    const double x = std::clamp(topLeft.x, 0.0, std::max(0.0, stage->stageWidth() - _label->width()));
    // Under the field, inside the area it is seen in (a scroll area's view) where it fits,
    // else above it there; else under it in the window.
    const double under = bottom.y + TIP_GAP;
    const double over = topLeft.y - TIP_GAP - _label->height();
    double y = under;
    if (under + _label->height() > room.bottom() && over >= room.top())
        y = over;
    else if (under + _label->height() > stage->stageHeight())
        y = std::max(0.0, over);
    _label->setPosition(std::round(x), std::round(y));
    _label->set_visible(true);
}

} // namespace kit
