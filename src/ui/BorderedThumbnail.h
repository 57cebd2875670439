#pragma once

#include "kit/controls/AssetLoader.h"
#include "scripts/utils/DiscogsThumbnailLoader.h"

#include <functional>

namespace kit {
class MouseEvent;
}

namespace tesmora {

// The picture cell of the lists and previews: a picture inside a 2-pixel grey frame, with a
// centred hourglass while the picture is fetched and a red cross when fetching failed. In
// the failed state the cell is a button: a click runs onRetryRequest when set, else loads
// currentUrl again. Without a picture (a new cell, or after cancelLoad) it shows the empty
// frame: the hourglass means a load is running.
//
// Owners either drive it through loadThumbnail / cancelLoad / showLoading / showError (the
// grid rows, which fetch remote pictures themselves), or set the inherited source directly
// (the cover chooser's preview, the alert rows); the kit loader's "complete", "ioError" and
// "securityError" set the loaded and failed looks in both cases. Either way the kit loader
// decides what is fetched (https only) and read (a regular file within its bound), so an
// address it refuses shows the failed look. The owner sets the size.
class BorderedThumbnail : public kit::AssetLoader {
    Q_OBJECT
public:
    static constexpr int STATE_IDLE = 0;    // frame only
    static constexpr int STATE_LOADING = 1; // frame and centred hourglass
    static constexpr int STATE_LOADED = 2;  // frame and picture
    static constexpr int STATE_ERROR = 3;   // frame and red cross; a click retries
    inline static const QString HOURGLASS = QStringLiteral("images/hourglass.png");

    // Loads address when one is given; onComplete hears the kit loader's "complete".
    explicit BorderedThumbnail(const QString& address = {}, kit::Listener onComplete = {});

    // Shows the picture at address (path, asset id or web address); a new load starts even
    // when the same address is shown. Null or empty: no picture, STATE_IDLE.
    void loadThumbnail(const QString& address);
    // Drops the picture, currentUrl and onRetryRequest; STATE_IDLE.
    void cancelLoad();
    // The looks alone, for owners that fetch the picture themselves; the source is untouched.
    void showLoading();
    void showError();
    void setVisualState(int state);

    int loadState() const { return _loadState; }
    // The address last asked for; owners also set it while their own fetch runs.
    const QString& currentUrl() const { return _currentUrl; }
    void set_currentUrl(const QString& value) { _currentUrl = value; }
    // Runs on a click in the failed state in place of reloading currentUrl.
    const std::function<void()>& onRetryRequest() const { return _onRetryRequest; }
    void set_onRetryRequest(std::function<void()> callback) { _onRetryRequest = std::move(callback); }
    kit::AssetLoader* imgLoading() const { return _imgLoading; }

    // What a grid cell does with its picture: shows url's Discogs thumbnail (loading, then
    // the picture, or the error with a click that asks again), first cancelling the request
    // pending in slot. slot holds the request until it ends. owner is the cell that holds
    // this thumbnail and slot: nothing is touched once it is gone, though a cell cancels its
    // request when reset or destroyed anyway. An empty url leaves the thumbnail idle.
    void showDiscogsThumbnail(QObject* owner, DiscogsThumbnailLoader::Request& slot, QString url);

    void onAssetComplete(kit::Event& event);
    void onAssetError(kit::Event& event);
    void onRetryClick(kit::MouseEvent& event);

protected:
    void update() override;

private:
    kit::AssetLoader* _imgLoading = nullptr;
    int _loadState = STATE_IDLE;
    QString _currentUrl;
    std::function<void()> _onRetryRequest;
};

} // namespace tesmora
