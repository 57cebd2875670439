/*
 * Shows a picture scaled into a square view, lets a square crop area be moved and resized over it,
 * and renders that area from the picture's own pixels. loadImage builds the parts and sets the
 * starting area. A press on the area or its handle then starts a gesture, and stage events feed it
 * until release. Pointer and arrow keys both end in moveCropTo or resizeCropTo, which clamp
 * _cropRect to the picture and redraw everything that depends on it. _cropRect is in view
 * coordinates, so cropImage undoes the centring and _scale. cleanup is the common way back to the
 * empty state, for loading, clearing and disposal alike.
 */
#include "ui/ImageCropper.h"

#include "kit/core/Stage.h"
#include "kit/display/Bitmap.h"
#include "kit/display/Shape.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/geom/Matrix.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tesmora {

namespace {
constexpr double INITIAL_CROP_SHARE = 0.6;
constexpr double OVERLAY_ALPHA = 0.5;
constexpr double HANDLE_HALF = 6;
constexpr double CONFIRM_SIZE = 200;

// Takes a child of the cropper off and lets it go.
template <typename T>
void dropChild(kit::DisplayObjectContainer& parent, T*& child)
{
    // The pointer is taken by reference so that the member itself becomes null, which hasImage and
    // the guards in the handlers rely on. deleteLater keeps the object alive until control returns
    // to the event loop, so a child may be dropped while one of its events is still being handled.
    if (!child)
        return;
    parent.removeChild(child);
    child->deleteLater();
    child = nullptr;
}
} // namespace

ImageCropper::ImageCropper() = default;

ImageCropper::~ImageCropper()
{
    // Destroyed in the middle of a move: the stage keeps no listener of ours.
    stopListeningToStage();
}

void ImageCropper::loadImage(const kit::BitmapData& picture, CropComplete onComplete, CropCancel onCancel)
{
    // Comes first because the steps below add children and listeners afresh. A null picture
    // therefore still empties the view, and the new callbacks are stored all the same.
    cleanup();
    _onCropComplete = std::move(onComplete);
    _onCropCancel = std::move(onCancel);
    if (picture.isNull())
        return;
    const double side = targetSquareSize;
    const double w = picture.width();
    const double h = picture.height();
    _isCroppingEnabled = h != w;
    // For a 600 x 400 picture and a side of 300 this is min(0.5, 0.75, 1) = 0.5, so 300 x 200 is
    // shown at (0, 50).
    _scale = std::min({side / w, side / h, 1.0});
    set_width(side);
    set_height(side);

    _bitmap = new kit::Bitmap(picture, false);
    _bitmap->set_scaleX(_scale);
    _bitmap->set_scaleY(_scale);
    _bitmap->setPosition((side - shownWidth()) * 0.5, (side - shownHeight()) * 0.5);
    addChild(_bitmap);

    if (!_isCroppingEnabled)
        return;
    // Continuing that example, the side is 200 * 0.6 = 120 and the area starts at (90, 90).
    const double cropSide = std::min(shownWidth(), shownHeight()) * INITIAL_CROP_SHARE;
    _cropRect = {_bitmap->x() + 0.5 * (shownWidth() - cropSide), _bitmap->y() + 0.5 * (shownHeight() - cropSide),
                 cropSide, cropSide};
    // The order of creation is the stacking order: the overlay darkens the picture, the frame lies
    // over the overlay, and the handle is on top.
    createOverlay();
    createCropFrame();
    createResizeHandle();
    addEventListener(kit::MouseEvent::MOUSE_DOWN, this, &ImageCropper::onMouseDown);
    addEventListener(kit::KeyboardEvent::KEY_DOWN, this, &ImageCropper::onKeyDown);
    set_focusEnabled(true);
}

void ImageCropper::clear()
{
    cleanup();
}

kit::BitmapData ImageCropper::cropImage(int width, int height) const
{
    if (!_bitmap)
        throw std::logic_error("ImageCropper: no picture is loaded");
    const kit::BitmapData& picture = _bitmap->bitmapData();
    kit::BitmapData result(width, height, true, 0);
    kit::Matrix matrix;
    if (_isCroppingEnabled) {
        // Back from view to picture pixels: at scale 0.5 with the picture at (0, 50), the area
        // (90, 90, 120, 120) becomes (180, 80, 240, 240).
        const kit::Rectangle r{(_cropRect.x - _bitmap->x()) / _scale, (_cropRect.y - _bitmap->y()) / _scale,
                               _cropRect.width / _scale, _cropRect.height / _scale};
        const double sx = width / r.width;
        const double sy = height / r.height;
        // Scaling comes before the translation, so the offset has to be in output pixels. For a
        // 200 x 200 result sx is 200 / 240, and picture point (180, 80) scales to (150, 66.7),
        // which the translation moves to (0, 0).
        matrix.scale(sx, sy);
        matrix.translate(-sx * r.x, -sy * r.y);
    } else {
        matrix.scale(double(width) / picture.width(), double(height) / picture.height());
    }
    result.draw(picture, matrix, true);
    return result;
}

void ImageCropper::onConfirmClick()
{
    // The callbacks survive clear(), so with one set and no picture loaded the std::logic_error of
    // cropImage reaches the caller.
    if (_onCropComplete)
        _onCropComplete(cropImage(CONFIRM_SIZE, CONFIRM_SIZE));
}

void ImageCropper::onCancelClick()
{
    if (_onCropCancel)
        _onCropCancel();
}

void ImageCropper::dispose()
{
    cleanup();
    kit::LayoutGroup::dispose();
}

void ImageCropper::cleanup()
{
    // Takes off what loadImage may have added, including the focus, so a square or null picture
    // leaves no Tab stop and loading again does not start from old listeners.
    removeEventListener(kit::MouseEvent::MOUSE_DOWN, this, &ImageCropper::onMouseDown);
    removeEventListener(kit::KeyboardEvent::KEY_DOWN, this, &ImageCropper::onKeyDown);
    set_focusEnabled(false);
    stopListeningToStage();
    dropChild(*this, _bitmap);
    dropChild(*this, _overlay);
    dropChild(*this, _cropFrame);
    dropChild(*this, _resizeHandle);
    _isDragging = false;
    _isResizing = false;
    _isCroppingEnabled = false;
    _dragStartPoint.reset();
    _resizeStartRect.reset();
}

double ImageCropper::shownWidth() const
{
    return _bitmap ? _bitmap->bitmapData().width() * _scale : 0;
}

double ImageCropper::shownHeight() const
{
    return _bitmap ? _bitmap->bitmapData().height() * _scale : 0;
}

void ImageCropper::createOverlay()
{
    dropChild(*this, _overlay);
    _overlay = new kit::Shape;
    addChild(_overlay);
    drawOverlay();
}

void ImageCropper::drawOverlay()
{
    // Four bands around the crop area cover the whole square, margins beside the picture too.
    const double s = targetSquareSize;
    const double x = _cropRect.x;
    const double y = _cropRect.y;
    const double side = _cropRect.width;
    kit::Graphics& g = _overlay->graphics();
    g.clear();
    // The bands meet without overlapping; an overlap would be darkened twice. With the area at
    // (90, 90), side 120, in a view of 300, the top and bottom bands are 300 x 90 and the side
    // bands 90 x 120.
    g.beginFill(0x000000, OVERLAY_ALPHA);
    g.drawRect(0, 0, s, y);
    g.drawRect(0, y + side, s, s - (y + side));
    g.drawRect(0, y, x, side);
    g.drawRect(x + side, y, s - (x + side), side);
    g.endFill();
}

void ImageCropper::createCropFrame()
{
    dropChild(*this, _cropFrame);
    _cropFrame = new kit::Shape;
    addChild(_cropFrame);
    drawCropFrame();
}

void ImageCropper::drawCropFrame()
{
    // Drawn on whole pixels (the crop area itself may lie between them): the 2-pixel frame
    // covers exactly two pixels, the 1-pixel thirds lines one, instead of smearing over
    // one more.
    const kit::Rectangle& r = _cropRect;
    const double left = std::round(r.x);
    const double top = std::round(r.y);
    const double right = std::round(r.x + r.width);
    const double bottom = std::round(r.y + r.height);
    kit::Graphics& g = _cropFrame->graphics();
    g.clear();
    g.lineStyle(2, 0xFFFFFF, 1.0);
    g.drawRect(left, top, right - left, bottom - top);
    g.lineStyle(1, 0xFFFFFF, 0.5);
    for (const double third : {1.0 / 3, 2.0 / 3}) {
        // The half pixel centres a 1-pixel line on one pixel column: an area at 10 with width 100
        // has its first third at 43.33, so the line runs at 43.5 and fills 43 to 44.
        const double x = std::floor(r.x + third * r.width) + 0.5;
        const double y = std::floor(r.y + third * r.height) + 0.5;
        g.moveTo(x, top);
        g.lineTo(x, bottom);
        g.moveTo(left, y);
        g.lineTo(right, y);
    }
}

void ImageCropper::createResizeHandle()
{
    dropChild(*this, _resizeHandle);
    _resizeHandle = new kit::Shape;
    kit::Graphics& g = _resizeHandle->graphics();
    g.beginFill(0xFFFFFF, 1.0);
    // Drawn around its own origin, so updateResizeHandle only has to move the shape to the corner
    // and never redraws it.
    g.drawRect(-HANDLE_HALF, -HANDLE_HALF, 2 * HANDLE_HALF, 2 * HANDLE_HALF);
    g.endFill();
    g.lineStyle(1, 0x000000, 1.0);
    g.drawRect(-HANDLE_HALF, -HANDLE_HALF, 2 * HANDLE_HALF, 2 * HANDLE_HALF);
    updateResizeHandle();
    addChild(_resizeHandle);
}

void ImageCropper::updateResizeHandle()
{
    _resizeHandle->setPosition(_cropRect.right(), _cropRect.bottom());
}

void ImageCropper::redrawCrop()
{
    drawCropFrame();
    drawOverlay();
    updateResizeHandle();
}

void ImageCropper::listenToStage()
{
    kit::Stage* s = stage();
    if (!s)
        return;
    // Ends an earlier registration first, which may be on a different stage; _listeningStage
    // remembers only one.
    stopListeningToStage();
    _listeningStage = s;
    s->addEventListener(kit::MouseEvent::MOUSE_MOVE, this, &ImageCropper::onMouseMove);
    s->addEventListener(kit::MouseEvent::MOUSE_UP, this, &ImageCropper::onMouseUp);
}

void ImageCropper::stopListeningToStage()
{
    // Also null once that stage has been destroyed, since a QPointer clears itself, so repeated
    // calls do no harm.
    if (!_listeningStage)
        return;
    _listeningStage->removeEventListener(kit::MouseEvent::MOUSE_MOVE, this, &ImageCropper::onMouseMove);
    _listeningStage->removeEventListener(kit::MouseEvent::MOUSE_UP, this, &ImageCropper::onMouseUp);
    _listeningStage = nullptr;
}

void ImageCropper::onMouseDown(kit::MouseEvent& event)
{
    if (!_isCroppingEnabled)
        return;
    // Tested before the area because the handle is centred on the corner and a quarter of it lies
    // inside the area, where a press would otherwise start a move.
    if (_resizeHandle->hitTestPoint(event.stageX(), event.stageY(), false)) {
        _isResizing = true;
        _dragStartPoint = kit::Point{event.stageX(), event.stageY()};
        _resizeStartRect = _cropRect;
        listenToStage();
        return;
    }
    const kit::Point local = globalToLocal({event.stageX(), event.stageY()});
    const kit::Rectangle& r = _cropRect;
    if (local.x >= r.x && local.x <= r.right() && local.y >= r.y && local.y <= r.bottom()) {
        _isDragging = true;
        // For a move this holds the pointer's offset from the area's corner, for a resize the
        // pointer's starting position. Pressing at (400, 300) with the area at (90, 90) stores
        // (310, 210); a pointer at (410, 300) then asks for (100, 90).
        _dragStartPoint = kit::Point{event.stageX() - r.x, event.stageY() - r.y};
        listenToStage();
    }
}

void ImageCropper::onMouseMove(kit::MouseEvent& event)
{
    if (!_bitmap || !_dragStartPoint)
        return;
    if (_isDragging)
        moveCropTo(event.stageX() - _dragStartPoint->x, event.stageY() - _dragStartPoint->y);
    else if (_isResizing)
        resizeProportionally(event.stageX(), event.stageY());
}

void ImageCropper::onMouseUp(kit::MouseEvent&)
{
    _isDragging = false;
    _isResizing = false;
    stopListeningToStage();
}

void ImageCropper::resizeProportionally(double stageX, double stageY)
{
    // The top-left corner stays; the side follows the larger of the two displacements.
    const double d = std::max(stageX - _dragStartPoint->x, stageY - _dragStartPoint->y);
    resizeCropTo(_resizeStartRect->width + d);
}

void ImageCropper::moveCropTo(double x, double y)
{
    const double left = _bitmap->x();
    const double top = _bitmap->y();
    // With a side of 120 in a picture shown from 0 to 300, an x of 250 becomes 180 and an x of -10
    // becomes 0.
    _cropRect.x = std::max(left, std::min(x, left + shownWidth() - _cropRect.width));
    _cropRect.y = std::max(top, std::min(y, top + shownHeight() - _cropRect.height));
    redrawCrop();
}

void ImageCropper::resizeCropTo(double side)
{
    const double n = std::max(side, minCropSize);
    // Space from the fixed top-left corner to the nearer of the right and bottom edges. A 60 x 40
    // picture at (120, 130) with its area at (138, 138) leaves min(42, 32) = 32, below the default
    // minimum of 50.
    const double room = std::min(_bitmap->x() + shownWidth() - _cropRect.x, _bitmap->y() + shownHeight() - _cropRect.y);
    // The picture's edges win over the minimum: a small picture may leave less than it.
    _cropRect.width = std::min(n, room);
    _cropRect.height = _cropRect.width;
    redrawCrop();
}

void ImageCropper::onKeyDown(kit::KeyboardEvent& event)
{
    if (!_isCroppingEnabled || !_bitmap || event.target() != this || event.ctrlKey() || event.altKey())
        return;
    double dx = 0;
    double dy = 0;
    switch (event.keyCode()) {
    case kit::Keyboard::LEFT: dx = -KEY_STEP; break;
    case kit::Keyboard::RIGHT: dx = KEY_STEP; break;
    case kit::Keyboard::UP: dy = -KEY_STEP; break;
    case kit::Keyboard::DOWN: dy = KEY_STEP; break;
    default: return;
    }
    // Not while the pointer is moving or resizing the area.
    if (!_isDragging && !_isResizing) {
        if (event.shiftKey())
            resizeCropTo(_cropRect.width + dx + dy);
        else
            moveCropTo(_cropRect.x + dx, _cropRect.y + dy);
    }
    // Reached for arrow keys even during a pointer gesture, so they don't act elsewhere while the
    // area ignores them.
    event.preventDefault();
    event.stopPropagation();
}

} // namespace tesmora
