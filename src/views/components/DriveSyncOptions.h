#pragma once

#include "kit/layout/LayoutGroup.h"

namespace kit {
class Button;
}

namespace tesmora {

// The small panel that starts a backup to Google Drive or, after the user confirmed in a
// "Note!" alert that the local data will be overwritten, a restore from it. Either choice
// is reported by "event-drive-action-taken" (bubbling, cancelable, no payload) dispatched
// on the panel, a backup's also when the engine refused to start it; a cancelled restore
// reports nothing. The host decides when the panel shows.
class DriveSyncOptions : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString EVENT_ACTION_TAKEN = QStringLiteral("event-drive-action-taken");
    inline static const QString RESTORE_NOTE =
        QStringLiteral("In this Alpha release, restoring a backup from Google Drive will overwrite your local data.");

    DriveSyncOptions();
    ~DriveSyncOptions() override;

    kit::Button* backupButton() const { return _btnBackup; }
    kit::Button* restoreButton() const { return _btnRestore; }

    void onStartUploadSync(kit::Event& event);
    void onStartDownloadSync(kit::Event& event);

protected:
    void initialize() override;

private:
    void reportAction();

    kit::Button* _btnBackup = nullptr;
    kit::Button* _btnRestore = nullptr;
};

} // namespace tesmora
