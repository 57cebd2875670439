#pragma once

#include "kit/layout/LayoutGroup.h"
#include "scripts/drive/SyncProgressType.h"

#include <QPointer>
#include <optional>

namespace kit {
class Alert;
class AssetLoader;
class Button;
class HProgressBar;
class Label;
class MouseEvent;
} // namespace kit

namespace tesmora {

// The toast of a Drive backup or restore: the direction icon, the current phase's text, a
// bar over the files transferred (shown by the first message that counts files; a message
// without a count leaves it as it is) and a close icon. Closing dispatches
// NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM on the view at once once the run has
// ended (a COMPLETED or FAILED message), after a "Cancel the running progress?" alert while
// it runs, and not at all before the first message; a question still open when the run
// ends goes with it, since there is nothing left to cancel. After a restore, showReload offers "Refresh records", which reloads
// the collection once. Fades in over a second, like the standard toast.
class SyncProgressView : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString ICON_UPLOAD = QStringLiteral("images/icoUpload.png");
    inline static const QString ICON_DOWNLOAD = QStringLiteral("images/icoDownload.png");
    inline static const QString ICON_CLOSE = QStringLiteral("images/icoCrossRound.png");
    inline static const QString CANCEL_QUESTION = QStringLiteral("Cancel the running progress?");

    SyncProgressView();
    ~SyncProgressView() override;

    // A restore's view; set before the view joins the stage.
    bool isDownloadProgress = false;
    void set_isDownloadProgress(bool value) { isDownloadProgress = value; }

    void set_syncProgress(const SyncProgressMessage& message);
    void showReload();
    void onReloadKesto(kit::Event& event);
    void onCloseClicked(kit::MouseEvent& event);

    kit::Label* lblMessage = nullptr;
    kit::HProgressBar* progressBar = nullptr;
    kit::AssetLoader* const btnClose;
    kit::Button* btnReload = nullptr; // restore only
    kit::AssetLoader* directionIcon() const { return _directionIcon; }
    const std::optional<SyncProgressMessage>& lastProgress() const { return _syncProgress; }

protected:
    void initialize() override;
    void update() override;

private:
    void closeView();

    std::optional<SyncProgressMessage> _syncProgress;
    kit::AssetLoader* _directionIcon = nullptr;
    QPointer<kit::Alert> _cancelQuestion; // while it is open
};

} // namespace tesmora
