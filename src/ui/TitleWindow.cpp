/*
 * Builds a window header and turns presses on it into window moves. The property setters mark DATA
 * invalid, and update carries the values to the label and the button before the base panel
 * updates. A header press records the starting positions and hangs move and release listeners on
 * the stage; the release, or dispose, takes them off again. Close requests from the button and the
 * keyboard meet in dispatchClose, unless a subclass overrides the button's handler.
 */
#include "ui/TitleWindow.h"

#include "ui/Spacer.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/core/Stage.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/LayoutGroup.h"

#include <algorithm>

namespace tesmora {

namespace {
constexpr double HEADER_PADDING = 10;
constexpr double HEADER_GAP = 4;

// A title longer than the window wraps inside the header instead of running past the
// window's edge; the close button, when shown, keeps its place.
void fitTitle(kit::Label* title, const kit::Button* closeButton, double windowWidth)
{
    if (!title)
        return;
    // Title, spacer and button have two gaps between them. A window 400 wide leaves 400 - 20 - 8 =
    // 372 for the title, or 342 beside a button 30 wide.
    double room = windowWidth - 2 * HEADER_PADDING - 2 * HEADER_GAP;
    if (closeButton)
        room -= closeButton->width();
    title->set_wordWrap(true);
    // In a very narrow window the room turns negative (width 20 gives -8), so it stops at 0.
    title->set_maxWidth(std::max(0.0, room));
}
} // namespace

TitleWindow::TitleWindow()
{
    addEventListener(kit::KeyboardEvent::KEY_DOWN, this, &TitleWindow::titleWindow_keyDownHandler);
}

TitleWindow::~TitleWindow() = default;

void TitleWindow::set_title(const QString& value)
{
    if (value == _title)
        return;
    _title = value;
    setInvalid(kit::InvalidationFlag::DATA);
}

void TitleWindow::set_closeEnabled(bool value)
{
    if (value == _closeEnabled)
        return;
    _closeEnabled = value;
    setInvalid(kit::InvalidationFlag::DATA);
}

void TitleWindow::initialize()
{
    // The cast gives null both for no header and for a header of another kind. The next test
    // therefore asks header() itself, so that a subclass's own header is not replaced.
    auto* header = dynamic_cast<kit::LayoutGroup*>(this->header());
    if (!this->header())
        header = buildHeader();
    // The header must be a layout group: a subclass that gave another kind places the
    // parts itself.
    if (header) {
        if (!_titleLabel) {
            _titleLabel = new kit::Label;
            _titleLabel->set_variant(CHILD_VARIANT_TITLE);
            header->addChild(_titleLabel);
        }
        auto* gap = new Spacer;
        // Takes the width left over in the row, which pushes the close button to the right end
        // although the row is aligned left.
        gap->set_layoutData(kit::HorizontalLayoutData::fillHorizontal(100));
        header->addChild(gap);
        if (!_closeButton) {
            _closeButton = new kit::Button;
            _closeButton->set_variant(CHILD_VARIANT_CLOSE_BUTTON);
            // Keeps the button out of the Tab order; Escape closes from the keyboard instead.
            _closeButton->set_focusEnabled(false);
            // Through a pointer to the virtual handler, so a subclass's override runs.
            _closeButton->addEventListener(kit::Button::TRIGGER, this, &TitleWindow::closeButton_triggerHandler);
            header->addChild(_closeButton);
        }
    }
    Panel::initialize();
}

kit::LayoutGroup* TitleWindow::buildHeader()
{
    auto row = std::make_shared<kit::HorizontalLayout>();
    row->set_horizontalAlign(kit::HorizontalAlign::LEFT);
    row->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    row->setPadding(HEADER_PADDING);
    row->set_gap(HEADER_GAP);
    auto* header = new kit::LayoutGroup;
    header->set_variant(CHILD_VARIANT_HEADER);
    header->set_layout(row);
    // Bound only to the header built here; one that a subclass has set does not get this listener.
    header->addEventListener(kit::MouseEvent::MOUSE_DOWN, this, &TitleWindow::titleWindow_header_mouseDownHandler);
    set_header(header);
    return header;
}

void TitleWindow::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA)) {
        updateTitle();
        updateCloseButton();
    }
    // Outside the DATA block because the width can change without it. A hidden button is passed as
    // null, which gives its room to the title. Without an explicit width there is no limit to fit
    // to.
    if (explicitWidth())
        fitTitle(_titleLabel, _closeEnabled ? _closeButton : nullptr, *explicitWidth());
    // On every refresh, whatever is invalid.
    if (auto* header = dynamic_cast<kit::Control*>(this->header()); header && !customHeaderVariant().isEmpty())
        header->set_variant(customHeaderVariant());
    if (auto* footer = dynamic_cast<kit::Control*>(this->footer()); footer && !customFooterVariant().isEmpty())
        footer->set_variant(customFooterVariant());
    Panel::update();
}

void TitleWindow::updateTitle()
{
    if (_titleLabel)
        _titleLabel->set_text(_title);
}

void TitleWindow::updateCloseButton()
{
    if (!_closeButton)
        return;
    _closeButton->set_enabled(enabled() && _closeEnabled);
    _closeButton->set_visible(_closeEnabled);
    // An invisible button would still hold its place in the row, so it leaves the layout too.
    _closeButton->set_includeInLayout(_closeEnabled);
}

// An override changes the button's way of closing only: Escape and the back key call dispatchClose
// directly.
void TitleWindow::closeButton_triggerHandler(kit::Event&)
{
    dispatchClose();
}

void TitleWindow::dispatchClose()
{
    kit::Event close(kit::Event::CLOSE);
    dispatchEvent(close);
}

void TitleWindow::titleWindow_keyDownHandler(kit::KeyboardEvent& event)
{
    if (event.keyCode() == kit::Keyboard::ESCAPE || event.keyCode() == kit::Keyboard::BACK)
        dispatchClose();
}

// Climbs from the pressed object through its parents and stops below the header, so a press on a
// label inside a button is still seen as one on the button. A press on the header itself skips the
// loop and starts a drag.
bool TitleWindow::startsDrag(kit::EventDispatcher* target, const kit::EventDispatcher* header) const
{
    for (auto* object = dynamic_cast<kit::DisplayObject*>(target); object && object != header;
         object = object->parent()) {
        // Compared by pointer because the button is not focusable and would pass the focus test
        // below.
        if (object == _closeButton)
            return false;
        if (auto* control = dynamic_cast<const kit::Control*>(object); control && control->focusEnabled())
            return false;
    }
    return true;
}

void TitleWindow::titleWindow_header_mouseDownHandler(kit::MouseEvent& event)
{
    // Without a stage there is nothing to attach the move and release listeners to.
    if (!startsDrag(event.target(), event.currentTarget()) || !stage())
        return;
    // If an earlier release never arrived, its listeners are still there and would handle each
    // move twice.
    _dragListeners.clear();
    _dragTarget = this;
    _dragStartX = x();
    _dragStartY = y();
    // Stage coordinates, since local ones would shift along with the window being dragged.
    _dragStartStageX = event.stageX();
    _dragStartStageY = event.stageY();
    kit::Stage* stage = this->stage();
    // Listening on the stage keeps the drag alive when the pointer gets ahead of the header.
    _dragListeners.add(stage, kit::MouseEvent::MOUSE_MOVE, [this](kit::Event& e) {
        if (auto* move = e.as<kit::MouseEvent>())
            titleWindow_header_stage_mouseMoveHandler(*move);
    });
    _dragListeners.add(stage, kit::MouseEvent::MOUSE_UP, [this](kit::Event& e) {
        if (auto* up = e.as<kit::MouseEvent>())
            titleWindow_header_stage_mouseUpHandler(*up);
    });
}

// A window at x 100, pressed at stage x 150, goes to 100 + 170 - 150 = 120 when the pointer
// reaches 170.
void TitleWindow::titleWindow_header_stage_mouseMoveHandler(kit::MouseEvent& event)
{
    // From the start values each time, so the window follows the pointer without drift.
    // No bounds: the window may be dragged partly or wholly off the stage.
    setPosition(_dragStartX + event.stageX() - _dragStartStageX, _dragStartY + event.stageY() - _dragStartStageY);
}

void TitleWindow::titleWindow_header_stage_mouseUpHandler(kit::MouseEvent&)
{
    endDrag();
}

// May run with no drag in progress, as it does from dispose.
void TitleWindow::endDrag()
{
    _dragListeners.clear();
    _dragTarget = nullptr;
}

void TitleWindow::dispose()
{
    // Comes first because the stage listeners capture this window and the stage can outlive it.
    endDrag();
    if (header())
        header()->removeEventListenersOf(this);
    if (_closeButton)
        _closeButton->removeEventListenersOf(this);
    Panel::dispose();
}

} // namespace tesmora
