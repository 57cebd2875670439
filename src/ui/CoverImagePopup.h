#pragma once

#include "kit/layout/LayoutGroup.h"
#include "kit/time/Timeout.h"

#include <QPointer>
#include <memory>

namespace kit {
class AssetLoader;
class KeyboardEvent;
class Label;
class MouseEvent;
class Stage;
class URLLoader;
} // namespace kit

namespace tesmora {

// One cover picture shown large in a modal popup (AppUtils::zoomImage opens it), until a
// click outside the picture or Escape closes it. Its modal veil is darker than the pop-up
// layer's usual one, since the status text below the picture lies on it. Below the picture a status row shows the
// close keys and "Loading..", then "Disappear" once the picture is shown, or "Failed to
// load".
//
// Sources: a local path (or an asset id) is shown directly. An https address is
// downloaded once, at most MAX_DOWNLOAD_BYTES, into the search-thumbnail cache under the
// MD5 of the address, and shown from there; a later zoom of the same address reuses the
// cached file without a request. Any other address (plain http included) is refused and
// shows "Failed to load", as does a download, cache write or picture load that fails.
//
// The owner sets width and height before adding it to the pop-up manager. Clicks and keys
// close it only from 200 ms after it was built, so the click that opened it does not.
// Leaving the stage (closing included) or dispose() removes its stage listeners and
// cancels the pending timer and any download, so nothing reaches a popup that is gone;
// closing itself also disposes it and deletes it later.
class CoverImagePopup : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString STATUS_LOADING = QStringLiteral("Loading..");
    inline static const QString STATUS_LOADED = QStringLiteral("Disappear");
    inline static const QString STATUS_FAILED = QStringLiteral("Failed to load");
    inline static const QString CLOSE_KEYS_IMAGE = QStringLiteral("images/imgPopupCloseKeys.png");
    static constexpr double CLOSE_LISTENER_DELAY_MS = 200;
    static constexpr qint64 MAX_DOWNLOAD_BYTES = 20 * 1024 * 1024;

    explicit CoverImagePopup(const QString& source);
    ~CoverImagePopup() override;

    const QString& imagePath() const { return _imagePath; }
    kit::AssetLoader* image() const { return _image; }
    kit::Label* keysLabel() const { return _keysLabel; }
    // True while the close listeners are on the stage.
    bool listensForClose() const { return !_closeStage.isNull(); }
    bool isDownloading() const;

    // Where a remote cover of address is cached: the search-thumbnail cache folder, "/",
    // the lower-case hexadecimal MD5 of the address, ".jpg".
    static QString cachePathFor(const QString& address);

    void dispose() override;

protected:
    void initialize() override;
    void update() override;
    void stageLeaving() override;

private:
    void darkenVeil();
    void showSource();
    void downloadRemoteImage(const QString& address);
    void onDownloadComplete(const QString& address);
    void onDownloadFailed(const QString& message);
    void fail(const QString& traceMessage);
    void attachCloseListeners();
    void detachFromStage();
    void close();
    void onMouseClick(kit::MouseEvent& event);
    void onKeyDown(kit::KeyboardEvent& event);
    void on_loader_completeHandler(kit::Event& event);
    void on_loader_errorHandler(kit::Event& event);

    kit::AssetLoader* _image = nullptr;
    QString _imagePath;
    kit::LayoutGroup* _keysContainer = nullptr;
    kit::Label* _keysLabel = nullptr;
    kit::TimeoutId _attachTimer;
    QPointer<kit::Stage> _closeStage;
    std::unique_ptr<kit::URLLoader> _download;
    // The cache file the picture is shown from when it was downloaded just now.
    QString _freshCacheFile;
    bool _veilDarkened = false;
};

} // namespace tesmora
