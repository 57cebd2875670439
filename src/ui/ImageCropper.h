#pragma once

#include "kit/bitmap/BitmapData.h"
#include "kit/geom/Point.h"
#include "kit/geom/Rectangle.h"
#include "kit/layout/LayoutGroup.h"

#include <QPointer>
#include <functional>
#include <optional>

namespace kit {
class Bitmap;
class KeyboardEvent;
class MouseEvent;
class Shape;
class Stage;
} // namespace kit

namespace tesmora {

// A square view in which the user picks a square part of a picture. The picture is fitted
// into the square of side targetSquareSize (never enlarged) and centred. When the picture
// is not square, a crop area (60 % of the shorter shown side, centred) is drawn as a white
// frame with a thirds grid over a darkened surround; the user drags it inside the picture
// and resizes it from the handle at its bottom-right corner, or, with the cropper in focus
// (a Tab stop while there is an area), moves it with the arrow keys and resizes it with
// Shift and the arrows (Right and Down grow it, Left and Up shrink it, its top-left corner
// staying). cropImage renders the chosen
// part from the picture's full-resolution pixels, or the whole picture when it is square.
//
// Children are placed by their own positions; the host gives the cropper the square's
// size. Main thread only.
class ImageCropper : public kit::LayoutGroup {
    Q_OBJECT
public:
    using CropComplete = std::function<void(const kit::BitmapData&)>;
    using CropCancel = std::function<void()>;

    ImageCropper();
    ~ImageCropper() override;

    // Side of the square view; set by the host before loading.
    double targetSquareSize = 300;
    // Smallest side a resize asks for (the picture's edges may leave less).
    double minCropSize = 50;
    // Pixels of the view an arrow key moves the area, or grows or shrinks it with Shift.
    static constexpr double KEY_STEP = 5;

    // Shows picture in place of whatever was loaded and prepares the crop area; the two
    // callbacks serve a host with confirm and cancel controls.
    void loadImage(const kit::BitmapData& picture, CropComplete onComplete = {}, CropCancel onCancel = {});
    bool hasImage() const { return _bitmap != nullptr; }
    // Removes the picture and the crop area, ending a move or resize under way.
    void clear();
    // The chosen square (or the whole square picture) drawn smoothly into a new transparent
    // bitmap of width x height. Throws std::logic_error while no picture is loaded.
    kit::BitmapData cropImage(int width, int height) const;
    // True while a picture whose width and height differ is loaded.
    bool croppingAvailable() const { return _isCroppingEnabled; }
    // Calls the completion callback, when given, with a 200 x 200 crop.
    void onConfirmClick();
    // Calls the cancel callback, when given.
    void onCancelClick();

    // The crop area in the cropper's coordinates, the display scale and the shown parts.
    const kit::Rectangle& cropRect() const { return _cropRect; }
    double scale() const { return _scale; }
    kit::Bitmap* bitmap() const { return _bitmap; }
    kit::Shape* overlay() const { return _overlay; }
    kit::Shape* cropFrame() const { return _cropFrame; }
    kit::Shape* resizeHandle() const { return _resizeHandle; }
    bool isDragging() const { return _isDragging; }
    bool isResizing() const { return _isResizing; }

    void dispose() override;

private:
    void cleanup();
    double shownWidth() const;
    double shownHeight() const;
    void createOverlay();
    void drawOverlay();
    void createCropFrame();
    void drawCropFrame();
    void createResizeHandle();
    void updateResizeHandle();
    void redrawCrop();
    void listenToStage();
    void stopListeningToStage();
    void onMouseDown(kit::MouseEvent& event);
    void onMouseMove(kit::MouseEvent& event);
    void onMouseUp(kit::MouseEvent& event);
    void onKeyDown(kit::KeyboardEvent& event);
    void resizeProportionally(double stageX, double stageY);
    // The area's top-left corner to (x, y), or its side to side, kept within the picture.
    void moveCropTo(double x, double y);
    void resizeCropTo(double side);

    kit::Bitmap* _bitmap = nullptr;
    kit::Shape* _cropFrame = nullptr;
    kit::Shape* _overlay = nullptr;
    kit::Shape* _resizeHandle = nullptr;
    kit::Rectangle _cropRect;
    bool _isDragging = false;
    bool _isResizing = false;
    std::optional<kit::Point> _dragStartPoint;
    std::optional<kit::Rectangle> _resizeStartRect;
    double _scale = 1.0;
    bool _isCroppingEnabled = false;
    CropComplete _onCropComplete;
    CropCancel _onCropCancel;
    // The stage whose move and release events a move or resize listens to; kept so they
    // are removed even after the cropper left that stage.
    QPointer<kit::Stage> _listeningStage;
};

} // namespace tesmora
