/*
 * Stacks a thumbnail and its icons in a square. The setters only store a value and mark DATA
 * invalid; update then starts the load. It uses the thumbnail and zoom icon without a null check,
 * so initialize must have run before it.
 */
#include "ui/ThumbHolder.h"

#include "scripts/utils/ThumbnailProcessor.h"

#include "kit/controls/AssetLoader.h"
#include "kit/events/MouseEvent.h"

namespace tesmora {

namespace {
constexpr double ZOOM_SIZE = 19;
constexpr double ICON_INSET = 6;
} // namespace

ThumbHolder::ThumbHolder(int imageSize) : _imageSize(imageSize) {}

void ThumbHolder::set_path(const QString& value)
{
    if (value == _path)
        return;
    _path = value;
    setInvalid(kit::InvalidationFlag::DATA);
}

void ThumbHolder::set_showMediaType(bool value)
{
    if (value == _showMediaType)
        return;
    _showMediaType = value;
    setInvalid(kit::InvalidationFlag::DATA);
}

void ThumbHolder::reset()
{
    // Before initialize there is nothing to empty. The stored path is kept either way.
    if (_thumb)
        _thumb->remove();
}

void ThumbHolder::initialize()
{
    set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    _thumb = new ThumbnailProcessor;
    _thumb->setSize(_imageSize, _imageSize);
    addChild(_thumb);
    _zoom = new kit::AssetLoader(ZOOM_ICON);
    _zoom->set_buttonMode(true);
    _zoom->set_toolTip(ZOOM_TOOL_TIP);
    _zoom->setSize(ZOOM_SIZE, ZOOM_SIZE);
    _zoom->addEventListener(kit::MouseEvent::CLICK, this, &ThumbHolder::onZoomClicked);
    addChild(_zoom);
    LayoutGroup::initialize();
}

void ThumbHolder::update()
{
    // With an image size of 100 and the icon 19 wide, x is 100 - 19 - 6 = 75, leaving 6 pixels to
    // the right edge.
    if (isInvalid(kit::InvalidationFlag::SIZE))
        _zoom->setPosition(_imageSize - _zoom->width() - ICON_INSET, _imageSize - _zoom->height() - ICON_INSET);
    // Both setters share this flag, so a change of showMediaType calls load again as well.
    if (isInvalid(kit::InvalidationFlag::DATA)) {
        _thumb->load(_path, _imageSize);
        // The null check keeps later refreshes from adding a second icon.
        if (_showMediaType && !_iconMediaType) {
            _iconMediaType = new kit::AssetLoader(MEDIA_TYPE_ICON);
            _iconMediaType->setPosition(ICON_INSET, ICON_INSET);
            addChild(_iconMediaType);
        }
    }
    LayoutGroup::update();
}

void ThumbHolder::onZoomClicked(kit::MouseEvent&) {}

void ThumbHolder::dispose()
{
    // Both parts are still null if the control is disposed before initialize.
    if (_zoom)
        _zoom->removeEventListenersOf(this);
    if (_thumb)
        _thumb->dispose();
    LayoutGroup::dispose();
}

} // namespace tesmora
