/*
 * Shows one picture enlarged over a darkened screen with a status line below, and closes on Escape
 * or a click outside the picture. The first update sizes the picture and picks its route: a local
 * file or asset goes straight to _image, while an https address is taken from the disk cache or
 * downloaded into it and then shown from that file. Failures on these routes meet in fail, which
 * changes the status text and leaves the popup open. The stage listeners, the timer and the
 * download outlive a single call, so every way out passes through detachFromStage, which can run
 * repeatedly.
 */
#include "ui/CoverImagePopup.h"

#include "scripts/data/UserAgent.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"
#include "themes/AppTheme.h"

#include "kit/assets/ImageSource.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Label.h"
#include "kit/core/Stage.h"
#include "kit/display/Sprite.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/net/URLLoader.h"
#include "kit/popups/PopUpLayer.h"
#include "kit/popups/PopUpManager.h"
#include "platform/Trace.h"

#include <QFileInfo>

namespace tesmora {

namespace {
constexpr double PICTURE_SHARE = 0.9;
constexpr double COLUMN_GAP = 6;
constexpr double KEYS_GAP = 2;
constexpr double KEYS_PADDING_RIGHT = 6;
constexpr double STATUS_FONT_SIZE = 14;
constexpr quint32 STATUS_COLOR = 0xEDEDF5;
// The veil behind the picture: dark enough that the light status text below the picture
// reads at 4.5:1 or better whatever the screen beneath shows, white included.
constexpr quint32 VEIL_COLOR = 0x000000;
// Over pure white, 0.6 black leaves 0.4 x 255 = 102 per channel, a grey on which the status colour
// has a contrast of about 4.9:1. A lower alpha soon falls under the 4.5:1 limit.
constexpr double VEIL_ALPHA = 0.6;
constexpr int ESCAPE = 27;
} // namespace

// Just stores the source; loading waits for the first update, when the popup's size is known.
CoverImagePopup::CoverImagePopup(const QString& source) : _imagePath(source) {}

CoverImagePopup::~CoverImagePopup()
{
    // Covers a popup deleted without close or dispose, whose listeners would otherwise stay on the
    // stage and point to a dead object.
    detachFromStage();
}

bool CoverImagePopup::isDownloading() const
{
    // The loader object is kept after its download ends, so its existence alone does not mean that
    // one is running.
    return _download && _download->isLoading();
}

// Uses the thumbnail loader's cache, so a picture kept there under the same address needs no
// second download.
QString CoverImagePopup::cachePathFor(const QString& address)
{
    return DiscogsThumbnailLoader::getCachePath(address);
}

void CoverImagePopup::initialize()
{
    set_layout(std::make_shared<kit::AnchorLayout>());

    auto* column = new kit::LayoutGroup;
    // Sized by its content, so the centring below applies to picture and status line as one block.
    column->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    auto columnLayout = std::make_shared<kit::VerticalLayout>();
    columnLayout->set_gap(COLUMN_GAP);
    columnLayout->set_horizontalAlign(kit::HorizontalAlign::RIGHT);
    column->set_layout(columnLayout);
    column->set_layoutData(kit::AnchorLayoutData::center());
    addChild(column);

    _image = new kit::AssetLoader;
    // Connected before any source is set, because a picture at hand can complete during set_source
    // itself.
    _image->addEventListener(kit::Event::COMPLETE, this, &CoverImagePopup::on_loader_completeHandler);
    _image->addEventListener(kit::ErrorEvent::IO_ERROR, this, &CoverImagePopup::on_loader_errorHandler);
    _image->addEventListener(kit::ErrorEvent::SECURITY_ERROR, this, &CoverImagePopup::on_loader_errorHandler);
    column->addChild(_image);

    _keysContainer = new kit::LayoutGroup;
    _keysContainer->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    auto keysLayout = std::make_shared<kit::HorizontalLayout>();
    keysLayout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    keysLayout->set_paddingRight(KEYS_PADDING_RIGHT);
    keysLayout->set_gap(KEYS_GAP);
    _keysContainer->set_layout(keysLayout);
    _keysContainer->addChild(new kit::AssetLoader(CLOSE_KEYS_IMAGE));
    _keysLabel = new kit::Label(STATUS_LOADING);
    _keysLabel->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, STATUS_FONT_SIZE, STATUS_COLOR, true));
    _keysContainer->addChild(_keysLabel);
    column->addChild(_keysContainer);

    // Until the delay has passed no click or key closes the popup, so a click that opens it cannot
    // also close it.
    _attachTimer = kit::setTimeout([this] { attachCloseListeners(); }, CLOSE_LISTENER_DELAY_MS, this);
    kit::LayoutGroup::initialize();
}

void CoverImagePopup::update()
{
    // Tried on each update until it succeeds, since the veil can be reached only once the popup
    // has a pop-up layer as its parent.
    if (!_veilDarkened)
        darkenVeil();
    if (isInvalid(kit::InvalidationFlag::DATA)) {
        // Limits come before the source, so the picture is bounded from its first measuring: a
        // popup of 1000 by 800 allows at most 900 by 720.
        _image->set_maxWidth(PICTURE_SHARE * width());
        _image->set_maxHeight(PICTURE_SHARE * height());
        showSource();
    }
    kit::LayoutGroup::update();
}

void CoverImagePopup::darkenVeil()
{
    // The pop-up layer's blocker is a light veil meant for windows with their own
    // background; this popup's text lies on the veil itself, so it takes a darker one.
    const auto* layer = dynamic_cast<const kit::PopUpLayer*>(parent());
    auto* veil = layer ? dynamic_cast<kit::Sprite*>(layer->overlayOf(this)) : nullptr;
    // _veilDarkened stays false here, so the next update looks for the veil again.
    if (!veil)
        return;
    // Redrawn, then stretched back over the area it covered; the layer stretches it again
    // whenever the window resizes.
    const double coveredWidth = veil->width();
    // Both sizes are read before the clear, which removes the drawing they are measured from.
    const double coveredHeight = veil->height();
    veil->graphics().clear();
    veil->graphics().beginFill(VEIL_COLOR, VEIL_ALPHA);
    // The size drawn is arbitrary because the veil is stretched afterwards: to cover 1280 by 720
    // it is scaled 12.8 times across and 7.2 times down.
    veil->graphics().drawRect(0, 0, 100, 100);
    veil->graphics().endFill();
    veil->set_width(coveredWidth);
    veil->set_height(coveredHeight);
    _veilDarkened = true;
}

void CoverImagePopup::showSource()
{
    switch (kit::ImageSource::classify(_imagePath)) {
    case kit::ImageSourceKind::None:
        fail(QStringLiteral("CoverImagePopup: No picture to show"));
        return;
    case kit::ImageSourceKind::Remote:
        // Only an address that begins with "https://" exactly is downloaded and cached;
        // another spelling of the scheme goes to the picture loader as it is, uncached.
        if (!DiscogsThumbnailLoader::isFetchableAddress(_imagePath))
            fail(QStringLiteral("CoverImagePopup: Refused to download a cover over plain http"));
        else if (_imagePath.startsWith(QLatin1String("https://")))
            downloadRemoteImage(_imagePath);
        else
            _image->set_source(_imagePath);
        return;
    case kit::ImageSourceKind::LocalFile:
    case kit::ImageSourceKind::Asset:
        // Neither kind is cached; the outcome arrives through the two handlers connected in
        // initialize.
        _image->set_source(_imagePath);
        return;
    }
}

void CoverImagePopup::downloadRemoteImage(const QString& address)
{
    const QString cachePath = cachePathFor(address);
    // A cached file is shown without any network request, and _freshCacheFile stays empty because
    // this popup did not write it.
    if (QFileInfo(cachePath).isFile()) {
        _image->set_source(cachePath);
        return;
    }
    _download = std::make_unique<kit::URLLoader>();
    _download->set_dataFormat(kit::URLLoaderDataFormat::BINARY);
    // The address is captured by value, so the result is cached under the address that was
    // requested.
    _download->addEventListener(kit::Event::COMPLETE, [this, address](kit::Event&) { onDownloadComplete(address); });
    // Both kinds of error end the download in the same way, with the event's text passed on for
    // the trace.
    for (const QString& type : {kit::ErrorEvent::IO_ERROR, kit::ErrorEvent::SECURITY_ERROR}) {
        _download->addEventListener(type, [this](kit::Event& e) {
            const auto* error = e.as<kit::ErrorEvent>();
            onDownloadFailed(error ? error->text() : QString());
        });
    }
    // The byte limit travels with the request, so the size of an answer is bounded before it is
    // held in memory and cached.
    kit::URLRequest request = kit::ImageSource::remoteRequest(address, MAX_DOWNLOAD_BYTES);
    request.requestHeaders = {{UserAgent::HEADER, UserAgent::value()}};
    _download->load(request);
}

void CoverImagePopup::onDownloadComplete(const QString& address)
{
    try {
        // Remembers that the file came from this popup's own download, which is what lets the
        // error handler drop it from the cache.
        _freshCacheFile = DiscogsThumbnailLoader::keepInCache(address, _download->bytes());
    } catch (const std::exception& e) {
        // An exception here, such as a failed write, becomes the failed status instead of leaving
        // the event handler.
        fail(QStringLiteral("CoverImagePopup: Failed to cache image: ") + QString::fromUtf8(e.what()));
        return;
    }
    // _freshCacheFile must be set before this call: an error can be raised as the source is set,
    // and the handler compares the two.
    _image->set_source(_freshCacheFile);
}

void CoverImagePopup::onDownloadFailed(const QString& message)
{
    fail(QStringLiteral("CoverImagePopup: Failed to download: ") + message);
}

void CoverImagePopup::fail(const QString& traceMessage)
{
    // The detailed reason goes to the trace; the user sees just the general failed status.
    platform::trace(traceMessage);
    _keysLabel->set_text(STATUS_FAILED);
}

void CoverImagePopup::on_loader_completeHandler(kit::Event&)
{
    // The first completed picture settles the status, so later completions are no longer listened
    // for.
    _image->removeEventListener(kit::Event::COMPLETE, this, &CoverImagePopup::on_loader_completeHandler);
    _keysLabel->set_text(STATUS_LOADED);
}

void CoverImagePopup::on_loader_errorHandler(kit::Event& event)
{
    // A download that is no picture must not be shown from the cache next time either.
    if (!_freshCacheFile.isEmpty() && _image->source() == _freshCacheFile)
        DiscogsThumbnailLoader::forgetCached(_imagePath);
    const auto* error = event.as<kit::ErrorEvent>();
    fail(QStringLiteral("CoverImagePopup: Failed to show the picture: ") + (error ? error->text() : QString()));
}

void CoverImagePopup::attachCloseListeners()
{
    // The timer has fired, so its handle is dropped and detachFromStage has nothing left to
    // cancel.
    _attachTimer = {};
    kit::Stage* s = stage();
    if (!s)
        return;
    // The stage is remembered because stage() may no longer return it by the time the listeners
    // have to be removed.
    _closeStage = s;
    s->addEventListener(kit::MouseEvent::CLICK, this, &CoverImagePopup::onMouseClick);
    s->addEventListener(kit::KeyboardEvent::KEY_DOWN, this, &CoverImagePopup::onKeyDown);
}

// Reached from stageLeaving, dispose and the destructor, often more than once for one popup;
// clearing the timer handle and the stage pointer makes the repeats harmless.
void CoverImagePopup::detachFromStage()
{
    if (_attachTimer) {
        kit::clearTimeout(_attachTimer);
        _attachTimer = {};
    }
    if (_closeStage) {
        _closeStage->removeEventListener(kit::MouseEvent::CLICK, this, &CoverImagePopup::onMouseClick);
        _closeStage->removeEventListener(kit::KeyboardEvent::KEY_DOWN, this, &CoverImagePopup::onKeyDown);
        _closeStage = nullptr;
    }
    if (_download)
        _download->close();
}

void CoverImagePopup::stageLeaving()
{
    // Also catches a popup taken off the stage by something other than close, while the remembered
    // stage is still valid.
    detachFromStage();
    kit::LayoutGroup::stageLeaving();
}

void CoverImagePopup::dispose()
{
    detachFromStage();
    kit::LayoutGroup::dispose();
}

void CoverImagePopup::close()
{
    kit::PopUpManager::removePopUp(this);
    dispose();
    // Deletion is deferred because close runs inside this popup's own click or key handler, and
    // deleting at once would destroy the object during that call.
    deleteLater();
}

void CoverImagePopup::onMouseClick(kit::MouseEvent& event)
{
    kit::Stage* s = _image->stage();
    if (!s)
        return;
    // Both sides are in stage coordinates. With the picture spanning x 100 to 700 and y 50 to 450,
    // a click at (400, 200) keeps the popup and one at (750, 200) closes it; the status line
    // counts as outside.
    if (!_image->getBounds(s).contains(event.stageX(), event.stageY()))
        close();
}

void CoverImagePopup::onKeyDown(kit::KeyboardEvent& event)
{
    if (event.keyCode() == ESCAPE)
        close();
}

} // namespace tesmora
