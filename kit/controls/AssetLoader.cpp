/*
 * Shows a picture from an asset, a local file or a remote address and measures itself by it.
 * startLoad() picks the path by the kind of source; a picture goes through loaded(), which
 * displays it and dispatches COMPLETE, and a failure through failLater(), which dispatches an
 * error on a later turn. The counter _load numbers the loads: raising it makes the results of
 * earlier ones stale, and they are dropped. A changed picture invalidates the control, and
 * update() then measures it and places the content.
 */
#include "kit/controls/AssetLoader.h"

#include "kit/assets/AssetError.h"
#include "kit/assets/ImageSource.h"
#include "kit/display/Bitmap.h"
#include "kit/net/URLLoader.h"
#include "kit/time/Timeout.h"
#include "platform/FileIO.h"

#include <algorithm>
#include <cmath>

namespace kit {

AssetLoader::AssetLoader(const QString& source, Listener onComplete)
{
    // Added before the source is set, because an asset dispatches COMPLETE from within
    // set_source().
    if (onComplete)
        addEventListener(Event::COMPLETE, std::move(onComplete));
    set_source(source);
}

AssetLoader::~AssetLoader()
{
    if (_urlLoader)
        _urlLoader->close();
}

void AssetLoader::set_source(const QString& value)
{
    // The same source is not loaded again, even after a failure or clearContent(), which leaves
    // _source as it was.
    if (value == _source)
        return;
    _source = value;
    startLoad();
}

DisplayObject* AssetLoader::content() const
{
    return _content;
}

// Measured on the decoded bitmap, so a picture reduced by decodeSize() reports its reduced width.
double AssetLoader::originalSourceWidth() const
{
    return _content ? _content->bitmapData().width() : 0;
}

double AssetLoader::originalSourceHeight() const
{
    return _content ? _content->bitmapData().height() : 0;
}

void AssetLoader::set_smoothing(bool value)
{
    if (value == _smoothing)
        return;
    _smoothing = value;
    if (_content)
        _content->set_smoothing(value);
}

void AssetLoader::set_scaleContent(bool value)
{
    if (value == _scaleContent)
        return;
    _scaleContent = value;
    setInvalid(InvalidationFlag::LAYOUT);
}

void AssetLoader::startLoad()
{
    const quint64 load = ++_load;
    if (_urlLoader)
        _urlLoader->close();
    switch (ImageSource::classify(_source)) {
    case ImageSourceKind::None:
        // Only this case removes the old picture at once, and no event follows. The other kinds
        // leave it on show until a new one arrives, so it also stays after a failure.
        removeContent();
        return;
    case ImageSourceKind::Remote:
        loadRemote();
        return;
    case ImageSourceKind::LocalFile:
        BitmapData::loadFromFile(
            _source, [this, load](BitmapData bitmap) { loaded(load, bitmap); },
            [this, load](QString message) { failLater(load, ErrorEvent::IO_ERROR, message); }, this, decodeSize());
        return;
    case ImageSourceKind::Asset:
        break;
    }
    BitmapData bitmap;
    try {
        bitmap = ImageSource::loadLocal(_source);
    } catch (const std::exception& e) {
        failLater(load, ErrorEvent::IO_ERROR, QString::fromUtf8(e.what()));
        return;
    }
    loaded(load, bitmap);
}

DecodeSize AssetLoader::decodeSize() const
{
    // A loader given both sides shows the picture no larger than them, and one held only by
    // its limits no larger than those: a larger one is decoded at that size on this screen,
    // not at its own. With one side set the other follows the picture, whatever its size.
    if (!_scaleContent)
        return {};
    // A 200x100 loader at pixel ratio 2 decodes within 400x200.
    if (explicitWidth() && explicitHeight())
        return DecodeSize::forView(*explicitWidth(), *explicitHeight(), devicePixelRatioF());
    if (explicitWidth() || explicitHeight())
        return {};
    // An open side is bounded by the largest the decoder's box holds, not left out.
    constexpr double OPEN = 1e6;
    // With maxWidth 300, an unlimited height and pixel ratio 2, the box is 600 by 1,000,000, as
    // forView() caps each side.
    return DecodeSize::forView(std::min(maxWidth(), OPEN), std::min(maxHeight(), OPEN), devicePixelRatioF());
}

void AssetLoader::loadRemote()
{
    // Decided before a loader exists: an address that is not https sends nothing.
    URLRequest request;
    try {
        request = ImageSource::remoteRequest(_source);
    } catch (const std::exception& e) {
        failLater(_load, ErrorEvent::IO_ERROR, QString::fromUtf8(e.what()));
        return;
    }
    if (!_urlLoader) {
        // One loader for the control's life: it is never deleted while it delivers an event.
        _urlLoader = std::make_unique<URLLoader>();
        _urlLoader->set_dataFormat(URLLoaderDataFormat::BINARY);
        _urlLoader->addEventListener(Event::COMPLETE, [this](Event&) {
            // Taken before loaded() runs the listeners: if one of them starts another load and
            // then throws, the failure carries the old number and is dropped.
            const quint64 current = _load;
            try {
                // decodeSize() is asked when the bytes are there, so sides changed during the
                // download count.
                loaded(current, BitmapData::fromBytes(_urlLoader->bytes(), decodeSize()));
            } catch (const std::exception& e) {
                failLater(current, ErrorEvent::IO_ERROR, QString::fromUtf8(e.what()));
            }
        });
        for (const QString& type : {ErrorEvent::IO_ERROR, ErrorEvent::SECURITY_ERROR}) {
            _urlLoader->addEventListener(type, [this, type](Event& e) {
                const auto* error = e.as<ErrorEvent>();
                failLater(_load, type, error ? error->text() : QString());
            });
        }
    }
    request.requestHeaders = _requestHeaders;
    _urlLoader->load(request);
}

void AssetLoader::loaded(quint64 load, const BitmapData& bitmap)
{
    if (load != _load || disposed())
        return;
    display(bitmap);
    dispatchEvent(Event::COMPLETE);
}

void AssetLoader::failLater(quint64 load, const QString& type, const QString& message)
{
    // A failure found inside set_source() is thus dispatched after it returns, which leaves the
    // caller time to add an error listener. The number is checked when the timer fires, since
    // another load may have begun by then.
    setTimeout(
        [this, load, type, message] {
            if (load != _load || disposed())
                return;
            ErrorEvent error(type, message);
            dispatchEvent(error);
        },
        0, this);
}

void AssetLoader::showBitmap(const BitmapData& bitmap)
{
    // A picture shown by hand replaces whatever a running load would bring.
    ++_load;
    if (_urlLoader)
        _urlLoader->close();
    display(bitmap);
}

void AssetLoader::display(const BitmapData& bitmap)
{
    // One Bitmap is reused from picture to picture until removeContent() drops it.
    if (!_content) {
        _content = new Bitmap(bitmap, _smoothing);
        addRawChild(_content, RawLayer::Below);
    } else {
        _content->set_bitmapData(bitmap);
    }
    setInvalid(InvalidationFlag::DATA);
}

void AssetLoader::clearContent()
{
    ++_load;
    if (_urlLoader)
        _urlLoader->close();
    removeContent();
}

void AssetLoader::removeContent()
{
    if (!_content)
        return;
    removeRawChild(_content);
    // Deletion waits for the event loop, so code still working with the child in this turn keeps a
    // live object; the pointer is cleared now, so update() finds no picture.
    _content->deleteLater();
    _content = nullptr;
    setInvalid(InvalidationFlag::DATA);
}

void AssetLoader::dispose()
{
    // Also makes a failure stale that is already waiting in its timer.
    ++_load;
    if (_urlLoader)
        _urlLoader->close();
    Control::dispose();
}

void AssetLoader::update()
{
    const double cw = originalSourceWidth();
    const double ch = originalSourceHeight();
    double w = cw;
    double h = ch;
    // The check keeps the divisions below from a zero side. One explicit side sets the other and
    // may enlarge: 400x200 with width 600 measures 600x300. Otherwise the limits only shrink:
    // maxWidth 100 gives scale 0.25 and 100x50.
    if (cw > 0 && ch > 0) {
        if (explicitWidth() && !explicitHeight()) {
            w = *explicitWidth();
            h = ch * w / cw;
        } else if (explicitHeight() && !explicitWidth()) {
            h = *explicitHeight();
            w = cw * h / ch;
        } else {
            const double scale = std::min({1.0, maxWidth() / cw, maxHeight() / ch});
            w = cw * scale;
            h = ch * scale;
        }
    }
    // Saved first, because layoutContent() fits the picture into width() and height().
    saveMeasurements(w, h);
    layoutContent();
    Control::update();
}

void AssetLoader::layoutContent()
{
    if (!_content)
        return;
    const double cw = originalSourceWidth();
    const double ch = originalSourceHeight();
    // Scale and position are reset, as an earlier layout may have changed them.
    if (!_scaleContent || cw <= 0 || ch <= 0) {
        _content->set_scaleX(1);
        _content->set_scaleY(1);
        _content->setPosition(0, 0);
        return;
    }
    // The smaller ratio shows the whole picture and the spare room is halved: 400x200 in 300x300
    // takes 0.75, becomes 300x150 and starts at y 75.
    const double scale = std::min(width() / cw, height() / ch);
    _content->set_scaleX(scale);
    _content->set_scaleY(scale);
    _content->setPosition((width() - cw * scale) / 2, (height() - ch * scale) / 2);
}

} // namespace kit
