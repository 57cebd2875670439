/*
 * Arranges a text, a marker after it and a content object, either side by side or with the content
 * below. The setters for text, content and the required state mark the control invalid and leave
 * the placing to update(). That method works in a fixed order: choose the format, measure the
 * text, marker and content, save the natural and least sizes, then place all three from the same
 * measurements. A content that is a Control is also listened to, so its RESIZE brings the item
 * back to update().
 */
#include "kit/controls/FormItem.h"

#include "kit/controls/Alignment.h"
#include "kit/controls/TextDisplay.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// Between the text and the required marker.
constexpr double MARKER_GAP = 2;

// A null object gives null, so callers can pass an empty content without testing it first.
Control* asControl(DisplayObject* object)
{
    return qobject_cast<Control*>(object);
}

} // namespace

FormItem::FormItem(const QString& text, DisplayObject* content, bool required)
    : _text(text), _display(new TextDisplay), _required(required)
{
    addRawChild(_display, RawLayer::Above);
    _display->setPlainText(text);
    set_content(content);
}

FormItem::~FormItem() = default;

void FormItem::set_text(const QString& value)
{
    if (value == _text)
        return;
    _text = value;
    _display->setPlainText(value);
    setInvalid(InvalidationFlag::DATA);
}

void FormItem::set_content(DisplayObject* content)
{
    if (content == _content)
        return;
    if (_content) {
        // The listener is taken off while the old content is still held. Otherwise its later
        // resizes would go on calling into this item after the content was handed back.
        if (Control* old = asControl(_content))
            old->removeEventListener(_contentListener);
        removeRawChild(_content);
    }
    _content = content;
    _contentListener = {};
    if (content) {
        addRawChild(content, RawLayer::Above);
        // Only a Control takes over the enabled state and reports its resizes. Another kind of
        // display object that changes size does not invalidate the item through this path.
        if (Control* control = asControl(content)) {
            control->set_enabled(enabled());
            _contentListener = control->addEventListener(Event::RESIZE, [this](Event&) {
                setInvalid(InvalidationFlag::LAYOUT);
            });
        }
    }
    setInvalid(InvalidationFlag::LAYOUT);
}

void FormItem::set_required(bool value)
{
    if (value == _required)
        return;
    _required = value;
    setInvalid(InvalidationFlag::DATA);
}

void FormItem::set_wordWrap(bool value)
{
    if (value == _wordWrap)
        return;
    _wordWrap = value;
    _display->setWordWrap(value);
    setInvalid(InvalidationFlag::DATA);
}

void FormItem::set_requiredSkin(DisplayObject* skin)
{
    replaceSkin(_requiredSkin, skin, RawLayer::Above);
}

void FormItem::setPadding(double value)
{
    set_paddingTop(value);
    set_paddingRight(value);
    set_paddingBottom(value);
    set_paddingLeft(value);
}

void FormItem::set_enabled(bool value)
{
    Control::set_enabled(value);
    if (Control* control = asControl(_content))
        control->set_enabled(value);
}

QSizeF FormItem::contentSize() const
{
    // A content that is hidden or left out of the layout counts as 0 by 0, which also makes
    // update() drop the gap.
    if (!_content || !_content->visible())
        return QSizeF(0, 0);
    if (Control* control = asControl(_content)) {
        if (!control->includeInLayout())
            return QSizeF(0, 0);
        // Pending changes of the content are applied first, or the item would be laid out around
        // an outdated size.
        control->validateNow();
    }
    return {_content->width(), _content->height()};
}

QSizeF FormItem::markerSize() const
{
    DisplayObject* marker = _requiredSkin.get();
    // With required off the marker reserves no room, even though its skin is still held.
    if (!_required || !marker)
        return QSizeF(0, 0);
    return {marker->width(), marker->height()};
}

void FormItem::update()
{
    const TextFormat& format = !enabled() && disabledTextFormat() ? *disabledTextFormat() : textFormat();
    // The format's right margin is room after the text, and the marker sits in it: the item
    // keeps that room itself, so a narrow item gives up the margin before the text wraps.
    TextFormat shown = format;
    if (shown.rightMargin)
        shown.rightMargin = 0;
    if (!(shown == _display->textFormat()))
        _display->setTextFormat(shown);
    if (DisplayObject* marker = _requiredSkin.get())
        marker->set_visible(_required);

    const bool left = textPosition() == RelativePosition::LEFT;
    const bool justify = horizontalAlign() == HorizontalAlign::JUSTIFY;
    const double padX = paddingLeft() + paddingRight();
    const double padY = paddingTop() + paddingBottom();
    const QSizeF marker = markerSize();
    const double markerRoom = marker.isEmpty() ? 0 : MARKER_GAP + marker.width();
    // The marker stands inside the format's right margin, so the larger of the two counts, not
    // their sum: a margin of 10 and a marker 6 wide, 8 with its gap, reserve 10.
    const double trailing = std::max(format.rightMargin.value_or(0), markerRoom);

    // A label above its content wraps only where the text and its marker do not fit.
    std::optional<double> wrap;
    if (_wordWrap && explicitWidth() && !left)
        wrap = *explicitWidth() - padX - markerRoom;
    const bool hasText = !_text.isEmpty() || _required;
    const QSizeF text = hasText ? _display->measure(wrap) : QSizeF(0, 0);
    const double textRoom = hasText ? text.width() + trailing : 0;
    // A stretched content measures its natural width only when the item has no width.
    Control* control = asControl(_content);
    // The width may still be the one an earlier pass stretched the content to. It has to be reset
    // before contentSize() reads it.
    if (justify && control && !explicitWidth())
        control->resetWidth();
    const QSizeF content = contentSize();
    // The gap counts only between two parts that take room, so a lone text or a lone content gets
    // no stray space.
    const double between = content.isEmpty() || (text.isEmpty() && marker.isEmpty()) ? 0 : gap();
    // Narrower than this the label (a wrapping one aside) or the content would be cut: a
    // layout that shares its width by percentages holds the item here.
    const double leastText = (_wordWrap ? 0 : text.width()) + markerRoom;
    const double leastContent = content.isEmpty() ? 0 : control ? control->minWidth() : content.width();
    // Side by side the least widths add up; stacked, the wider one decides. With paddings of 10 in
    // all, text 80, marker room 8, gap 5 and a content minimum of 100, that is 10 + 88 + 5 + 100 =
    // 203 on the left and 10 + 100 = 110 above.
    const double leastWidth = padX + (left ? leastText + between + leastContent : std::max(leastText, leastContent));
    if (left) {
        saveMeasurements(padX + textRoom + between + content.width(),
                         padY + std::max(std::max(text.height(), marker.height()), content.height()), leastWidth);
    } else {
        saveMeasurements(padX + std::max(textRoom, content.width()),
                         padY + std::max(text.height(), marker.height()) + between + content.height(), leastWidth);
    }

    const double innerW = std::max(0.0, width() - padX);
    // A narrow item cuts the text's width, not the marker's room: with 60 inside, marker room 8
    // and a text of 80, the text gets 52.
    const double textW = std::min(text.width(), std::max(0.0, innerW - markerRoom));
    double contentX = paddingLeft();
    double contentY = paddingTop();
    double contentRoom = innerW;
    if (left) {
        // The tallest part sets the row height and text and content are centred in it: in a row of
        // 30 a text 16 high starts 7 down.
        const double rowH = std::max({text.height(), marker.height(), content.height()});
        _display->setPosition(paddingLeft(), std::round(paddingTop() + (rowH - text.height()) / 2));
        contentX = paddingLeft() + textRoom + between;
        contentRoom = std::max(0.0, innerW - textRoom - between);
        contentY = paddingTop() + (rowH - content.height()) / 2;
    } else {
        _display->setPosition(paddingLeft(), paddingTop());
        contentY = paddingTop() + std::max(text.height(), marker.height()) + between;
    }
    _display->setSize(textW, text.height());
    if (DisplayObject* markerObject = _requiredSkin.get()) {
        // The marker's drawing need not start at its own origin, so its bounds are subtracted to
        // put the visible edge at the gap. With the text ending at 50 and a drawing that starts at
        // -3, the marker goes to 55 and is seen from 52.
        const QRectF drawn = markerObject->getBounds(markerObject).toQRectF();
        markerObject->setPosition(std::round(_display->x() + textW + MARKER_GAP - drawn.left()),
                                  std::round(_display->y() + 2 - drawn.top()));
    }
    if (_content) {
        if (justify && control) {
            // An equal width is not set again, since a RESIZE of the content would mark this item
            // for another layout.
            if (control->width() != contentRoom)
                control->set_width(contentRoom);
            _content->setPosition(contentX, std::round(contentY));
        } else {
            // Without stretching, the content keeps its own width and is only shifted within the
            // room left to it.
            const double w = _content->width();
            _content->setPosition(std::round(contentX + alignment::offset(horizontalAlign(), contentRoom, w)),
                                  std::round(contentY));
        }
    }
    Control::update();
}

} // namespace kit
