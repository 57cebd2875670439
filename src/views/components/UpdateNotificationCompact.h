#pragma once

#include "kit/controls/HProgressBar.h"
#include "kit/controls/Label.h"
#include "kit/layout/LayoutGroup.h"
#include "scripts/updater/ApplicationUpdateEvent.h"

#include <QPointer>

namespace kit {
class AssetLoader;
class Button;
class MouseEvent;
} // namespace kit

namespace tesmora {

// The one-line alternative to the update popup, placed by its host: "Update Available"
// once a version is offered, then the download question, the download's percentage with
// a bar, and finally the offer to start the installer, one face at a time. It reports
// through the popup's confirm and cancel events and its own INSTALL_ACCEPT.
class UpdateNotificationCompact : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString& INSTALL_ACCEPT = ApplicationUpdateEvent::INSTALL_ACCEPT;

    UpdateNotificationCompact();
    ~UpdateNotificationCompact() override;

    // The offered version: a version shows "Update Available", null hides it.
    const QString& updateVersion() const { return _updateVersion; }
    void set_updateVersion(const QString& value);
    // Turning true switches from the download's progress to the install question.
    void set_isInstallerReady(bool value);
    // The download's percentage and the bar's maximum, shown at the next refresh.
    double progressLoaded() const { return _progressLoaded; }
    void set_progressLoaded(double value);
    double progressTotal() const { return _progressTotal; }
    void set_progressTotal(double value) { _progressTotal = value; }

    // Each builds one face anew.
    kit::LayoutGroup* generateDownloadConfirmation();
    kit::LayoutGroup* generateDownloadProgress();
    kit::LayoutGroup* generateInstallConfirmation();

    // The parts, for those who look at the view (null until built).
    kit::Button* btnUpdate() const { return _btnUpdate; }
    kit::LayoutGroup* containerDownloadConfirm() const { return _containerDownloadConfirm; }
    kit::LayoutGroup* containerDownloadProgress() const { return _containerDownloadProgress; }
    kit::LayoutGroup* containerInstallConfirm() const { return _containerInstallConfirm; }
    kit::Label* lblDownloadConfirm() const { return _lblDownloadConfirm; }
    kit::Label* lblDownloading() const { return _lblDownloading; }
    kit::HProgressBar* hProgress() const { return _hProgress; }
    // The face on show: the one bar among the view's children, or null.
    kit::LayoutGroup* currentFace() const;

    // The percentage text of a progress: halves upward to a whole number.
    static QString downloadingText(double progressLoaded);

protected:
    void update() override;
    void initialize() override;

private:
    kit::LayoutGroup* frame(double gap);
    kit::AssetLoader* pictureButton(const QString& picture, void (UpdateNotificationCompact::*onClick)(kit::MouseEvent&));
    kit::LayoutGroup* buttonRow(std::initializer_list<kit::DisplayObject*> buttons);
    void showUpdateButton(bool shown);
    // Takes a face off the view and deletes it (later: it may be the sender of the event
    // being handled).
    void dropFace(kit::LayoutGroup* face);
    void dispatchPlain(const QString& type);

    void onUpdateOpen(kit::Event& event);
    void onDownloadAccept(kit::MouseEvent& event);
    void onDownloadCancel(kit::MouseEvent& event);
    void onDownloadingCancel(kit::MouseEvent& event);
    void onDownloadCompletes();
    void onInstallAccept(kit::MouseEvent& event);

    QString _updateVersion;
    bool _isInstallerReady = false;
    double _progressTotal = 100;
    double _progressLoaded = 0;
    kit::Button* _btnUpdate = nullptr;
    // A removed face is deleted soon after; these then read null.
    QPointer<kit::LayoutGroup> _containerDownloadConfirm;
    QPointer<kit::LayoutGroup> _containerDownloadProgress;
    QPointer<kit::LayoutGroup> _containerInstallConfirm;
    QPointer<kit::Label> _lblDownloadConfirm;
    QPointer<kit::Label> _lblDownloading;
    QPointer<kit::HProgressBar> _hProgress;
};

} // namespace tesmora
