#pragma once

#include "kit/events/EventDispatcher.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/popups/StageCloseListeners.h"
#include "kit/time/Timeout.h"
#include "scripts/services/GoogleAuth.h"

#include <memory>

namespace kit {
class Button;
class ScrollContainer;
class KeyboardEvent;
class Label;
class MouseEvent;
} // namespace kit

namespace tesmora {

class DriveSyncOptions;

// Connects the program to the user's Google Drive: explains what the connection allows,
// starts the browser sign-in, resumes a saved sign-in by itself (500 ms after it is built,
// then 500 ms later) and shows the progress in one plain-text status line.
//
// Landing mode (the intro navigator's second step): "< Back" dispatches "complete" and,
// once connected, "Go into Kesto" dispatches "event-logged-in". Popup mode (set
// isOpenAsPopup before the view joins the stage, or use openPopup): once connected it
// shows the Drive options; Escape, a click outside it (both heard from 200 ms after it is
// built) or a choice in the options close it, as the hint in its bottom right corner says.
// Closing stops its timers and listeners and deletes it without cancelling a browser
// sign-in still running: that one still saves its tokens.
//
// The explanation, the status and the controls lie in an area that scrolls when the view
// is too low for them, "< Back" and the hint below it; once connected, the area shows the
// controls to use next.
//
// A failure of the view's own sign-in attempt is appended to the status and the connect
// button is offered again.
class AuthViewGoogle : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString NAMESPACE = QStringLiteral("views.intro::AuthViewGoogle");
    // The popup's width and height, of the main screen's: taken when it opens, so that it keeps
    // its proportions in a small window.
    static constexpr double POPUP_SCREEN_SHARE = 0.6;
    static constexpr double SAVED_CHECK_DELAY_MS = 500;
    static constexpr double RESUME_DELAY_MS = 500;
    static constexpr double CLOSE_KEYS_DELAY_MS = 200;

    AuthViewGoogle();
    ~AuthViewGoogle() override;
    // A view in popup mode, shown modal and centred over the application.
    static AuthViewGoogle* openPopup();

    bool isOpenAsPopup = false;
    GoogleAuth* const oauthHandler;

    kit::Label* lblStatus = nullptr;
    kit::Button* btnAuth = nullptr;
    kit::Button* btnProceed = nullptr;            // landing mode
    kit::Button* btnBack = nullptr;               // landing mode
    DriveSyncOptions* driveSyncOptions = nullptr; // popup mode
    kit::LayoutGroup* keysContainer = nullptr;    // popup mode
    kit::Label* lblRemoveAuth = nullptr;
    // The area that scrolls.
    kit::ScrollContainer* scroller() const { return _scroller; }

    void onAuthRequest(kit::Event& event);
    // The completion handed to GoogleAuth: applied on the main thread while the view
    // lives, handed over from any other thread, dropped once the view has ended.
    GoogleAuth::Completion guardedCompletion();
    // Called on the main thread, or on another one while the view surely lives.
    void onAuthComplete(const QString& accessToken);
    void onRemoveAuth(kit::Event& event);
    void onProceedToKesto(kit::Event& event);
    void onBackButton(kit::Event& event);
    void onDriveSyncOptionTaken(kit::Event& event);
    void onKeyDown(kit::KeyboardEvent& event);
    void onMouseClick(kit::MouseEvent& event);
    void attachCloseListeners();
    // Popup mode: takes the view off the screen and deletes it later.
    void closePopup();

    // Whether the stage listeners of popup mode are on, and whether a timer is pending.
    bool closeListenersAttached() const { return _closeListeners.attached(); }
    bool timersPending() const { return _armTimer || _checkTimer || _resumeTimer; }

    void dispose() override;

protected:
    void initialize() override;

private:
    struct Guard;

    void buildBox(kit::ScrollContainer* column);
    void checkSavedAuth();
    void resumeSavedAuth();
    void applyAuthComplete(const QString& accessToken);
    void onAuthFailed(kit::Event& event);
    void stopTimers();
    void setStatus(const QString& text);

    std::shared_ptr<Guard> _guard;
    kit::ScrollContainer* _scroller = nullptr;
    kit::TimeoutId _armTimer;
    kit::TimeoutId _checkTimer;
    kit::TimeoutId _resumeTimer;
    kit::StageCloseListeners _closeListeners;
    // A sign-in of this view is under way: its failure is this view's to show.
    bool _attempting = false;
};

} // namespace tesmora
