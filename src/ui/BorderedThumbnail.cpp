#include "ui/BorderedThumbnail.h"

#include "kit/assets/ImageSource.h"
#include "kit/events/MouseEvent.h"
#include "platform/Trace.h"
#include "scripts/data/UserAgent.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"

#include <QPointer>

namespace tesmora {

namespace {
constexpr double FRAME_THICKNESS = 2;
constexpr quint32 FRAME_COLOR = 0x666666;
constexpr double CROSS_THICKNESS = 3;
constexpr quint32 CROSS_COLOR = 0xCC3333;
constexpr double CROSS_HALF = 15;
} // namespace

BorderedThumbnail::BorderedThumbnail(const QString& address, kit::Listener onComplete)
    : kit::AssetLoader({}, std::move(onComplete))
{
    // Remote pictures are fetched with the program's User-Agent, like every kit-loader request.
    set_requestHeaders({{UserAgent::HEADER, UserAgent::value()}});
    _imgLoading = new kit::AssetLoader(HOURGLASS);
    addChild(_imgLoading);
    // Idle until a load starts: a cell that is never given a picture shows its empty frame,
    // the same as one whose picture was taken away, never an hourglass of no load.
    setVisualState(STATE_IDLE);
    addEventListener(kit::Event::COMPLETE, this, &BorderedThumbnail::onAssetComplete);
    addEventListener(kit::ErrorEvent::IO_ERROR, this, &BorderedThumbnail::onAssetError);
    addEventListener(kit::ErrorEvent::SECURITY_ERROR, this, &BorderedThumbnail::onAssetError);
    if (!address.isNull())
        loadThumbnail(address);
}

void BorderedThumbnail::loadThumbnail(const QString& address)
{
    _currentUrl = address;
    if (address.isEmpty()) {
        set_source({});
        setVisualState(STATE_IDLE);
        return;
    }
    // The kit loader would refuse it a turn later; refused here, the cross shows at once.
    if (kit::ImageSource::classify(address) == kit::ImageSourceKind::Remote && !kit::ImageSource::isFetchable(address)) {
        platform::trace(QStringLiteral("Not fetched: a picture address that is not https"));
        set_source({});
        setVisualState(STATE_ERROR);
        return;
    }
    setVisualState(STATE_LOADING);
    // The kit loader ignores the source it holds: empty it first so the load starts again.
    if (source() == address)
        set_source({});
    // An asset at hand completes during this call, which replaces the loading look.
    set_source(address);
}

void BorderedThumbnail::cancelLoad()
{
    set_source({});
    _currentUrl.clear();
    _onRetryRequest = nullptr;
    setVisualState(STATE_IDLE);
}

void BorderedThumbnail::showLoading()
{
    setVisualState(STATE_LOADING);
}

void BorderedThumbnail::showError()
{
    setVisualState(STATE_ERROR);
}

void BorderedThumbnail::setVisualState(int state)
{
    _loadState = state;
    removeEventListener(kit::MouseEvent::CLICK, this, &BorderedThumbnail::onRetryClick);
    set_useHandCursor(false);
    set_buttonMode(false);
    switch (state) {
    case STATE_IDLE:
    case STATE_LOADED:
        _imgLoading->set_visible(false);
        break;
    case STATE_LOADING:
        _imgLoading->set_visible(true);
        break;
    case STATE_ERROR:
        _imgLoading->set_visible(false);
        set_useHandCursor(true);
        set_buttonMode(true);
        addEventListener(kit::MouseEvent::CLICK, this, &BorderedThumbnail::onRetryClick);
        break;
    default:
        break;
    }
    setInvalid(kit::InvalidationFlag::STYLES);
}

void BorderedThumbnail::onAssetComplete(kit::Event&)
{
    setVisualState(STATE_LOADED);
}

void BorderedThumbnail::onAssetError(kit::Event&)
{
    setVisualState(STATE_ERROR);
}

void BorderedThumbnail::onRetryClick(kit::MouseEvent&)
{
    if (_onRetryRequest) {
        // The callback may replace itself (or cancel the load): call a copy.
        const std::function<void()> retry = _onRetryRequest;
        retry();
        return;
    }
    if (!_currentUrl.isNull())
        loadThumbnail(_currentUrl);
}

void BorderedThumbnail::update()
{
    kit::Graphics& g = graphics();
    g.clear();
    // An invisible fill makes the whole cell take the pointer, so a click anywhere retries.
    g.beginFill(0x000000, 0);
    g.drawRect(0, 0, width(), height());
    g.endFill();
    g.lineStyle(FRAME_THICKNESS, FRAME_COLOR);
    g.drawRect(0, 0, width(), height());
    if (_imgLoading->visible()) {
        _imgLoading->validateNow(); // measured before it is centred
        _imgLoading->setPosition((width() - _imgLoading->width()) * 0.5, (height() - _imgLoading->height()) * 0.5);
    }
    if (_loadState == STATE_ERROR) {
        const double cx = width() * 0.5;
        const double cy = height() * 0.5;
        g.lineStyle(CROSS_THICKNESS, CROSS_COLOR);
        g.moveTo(cx - CROSS_HALF, cy - CROSS_HALF);
        g.lineTo(cx + CROSS_HALF, cy + CROSS_HALF);
        g.moveTo(cx + CROSS_HALF, cy - CROSS_HALF);
        g.lineTo(cx - CROSS_HALF, cy + CROSS_HALF);
    }
    kit::AssetLoader::update();
}

// url by value: a retry calls this from the thumbnail's own callback, which clearing the
// thumbnail below destroys, with the address it holds.
void BorderedThumbnail::showDiscogsThumbnail(QObject* owner, DiscogsThumbnailLoader::Request& slot, QString url)
{
    DiscogsThumbnailLoader::cancelAndClear(slot);
    cancelLoad();
    if (url.isEmpty())
        return;
    set_currentUrl(url);
    showLoading();
    BorderedThumbnail* thumb = this;
    QPointer<QObject> guard(owner);
    const auto retry = [guard, thumb, &slot, url] {
        if (guard)
            thumb->showDiscogsThumbnail(guard, slot, url);
    };
    set_onRetryRequest(retry);
    slot = DiscogsThumbnailLoader::requestThumbnail(
        url,
        [guard, thumb, &slot, retry](const QString& path) {
            if (!guard)
                return;
            slot = nullptr;
            thumb->loadThumbnail(path);
            thumb->set_onRetryRequest(retry);
        },
        [guard, thumb, &slot] {
            if (!guard)
                return;
            slot = nullptr;
            thumb->showError();
        });
}

} // namespace tesmora
