#pragma once

#include "scripts/updater/ApplicationUpdateEvent.h"
#include "ui/TitleWindow.h"

namespace kit {
class Button;
class Label;
class LayoutGroup;
} // namespace kit

namespace tesmora {

class TypingLoopLabel;

// The modal popup that offers a newer version: a picture, "Updates!!", "New version is
// available." and the question with "Yes" and "No". After "Yes" it shows a looping typing
// label and "Cancel Download" instead. For a download the user did not have to confirm
// (isArbitraryDownload set before it is shown) it opens on that progress face at once.
// It reports the user's choice through its events and never removes itself; whoever
// showed it removes it. Its typing label stops when it leaves the stage.
class UpdateNotification : public TitleWindow {
    Q_OBJECT
public:
    // Declared for listeners; the popup never dispatches it.
    inline static const QString& EVENT_CLOSE = ApplicationUpdateEvent::NOTIFICATION_CLOSE;
    // The progress face has replaced the question: on "Yes", or at once for an arbitrary download.
    inline static const QString& EVENT_UPDATE_CONFIRM = ApplicationUpdateEvent::UPDATE_CONFIRM;
    // "No" or "Cancel Download".
    inline static const QString& EVENT_UPDATE_CANCEL = ApplicationUpdateEvent::UPDATE_CANCEL;

    UpdateNotification();
    ~UpdateNotification() override;

    // Read once, when the content is built; set it before the popup is first shown.
    bool isArbitraryDownload = false;

    // The download's share; kept, never shown (the progress face shows activity, not an amount).
    double progressLoaded() const { return _progressLoaded; }
    void set_progressLoaded(double value);
    double progressTotal() const { return _progressTotal; }
    void set_progressTotal(double value) { _progressTotal = value; }

    // Switches to the arbitrary-download face and reports the confirmation.
    void showArbitraryDownloadView();

    // The parts, for those who look at the popup.
    kit::Label* lblVersionInformation() const { return _lblVersionInformation; }
    kit::Label* lblConfirmMessage() const { return _lblConfirmMessage; }
    kit::Label* lblTitle() const { return _lblTitle; }
    kit::LayoutGroup* yesNoContainer() const { return _yesNoContainer; }
    kit::LayoutGroup* progressContainer() const { return _progressContainer; }
    kit::Button* btnYes() const { return _btnYes; }
    kit::Button* btnNo() const { return _btnNo; }
    kit::Button* btnCancelDownload() const { return _btnCancelDownload; }
    TypingLoopLabel* loopLabel() const { return _loopLabel; }

protected:
    void update() override;
    void initialize() override;

private:
    void onYesButtonClicked(kit::Event& event);
    void onCloseEvent(kit::Event& event);
    void onCancelDownloadEvent(kit::Event& event);
    void showProgressFace();
    void dispatchPlain(const QString& type);

    double _progressTotal = 100;
    double _progressLoaded = 0;
    kit::LayoutGroup* _rootContainer = nullptr;
    kit::Label* _lblTitle = nullptr;
    kit::Label* _lblVersionInformation = nullptr;
    kit::Label* _lblConfirmMessage = nullptr;
    kit::LayoutGroup* _yesNoContainer = nullptr;
    kit::LayoutGroup* _progressContainer = nullptr;
    kit::Button* _btnYes = nullptr;
    kit::Button* _btnNo = nullptr;
    kit::Button* _btnCancelDownload = nullptr;
    TypingLoopLabel* _loopLabel = nullptr;
};

} // namespace tesmora
