#pragma once

#include "kit/events/EventDispatcher.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/popups/StageCloseListeners.h"
#include "kit/time/Timeout.h"

namespace kit {
class KeyboardEvent;
class MouseEvent;
} // namespace kit

namespace tesmora {

class DriveSyncOptions;

// The Drive options panel as a pop-up of its own, with the "Disappear" hint under the
// panel, inside the pop-up. From 100 ms after it is built, Escape and a click outside it close it, as
// does a choice in the panel; keys and clicks that belong to a pop-up shown above it (an
// alert) are left to that one. Closing removes its stage listeners and timer, takes it
// off the screen and deletes it.
class DriveSyncOptionsPopup : public kit::LayoutGroup {
    Q_OBJECT
public:
    static constexpr double CLOSE_KEYS_DELAY_MS = 100;

    DriveSyncOptionsPopup();
    ~DriveSyncOptionsPopup() override;

    kit::LayoutGroup* keysContainer = nullptr;
    DriveSyncOptions* options() const { return _options; }
    bool closeListenersAttached() const { return _closeListeners.attached(); }

    void attachCloseListeners();
    void onKeyDown(kit::KeyboardEvent& event);
    void onMouseClick(kit::MouseEvent& event);
    void onSyncOptionTaken(kit::Event& event);
    void closePopup();

protected:
    void initialize() override;

private:
    DriveSyncOptions* _options = nullptr;
    kit::TimeoutId _armTimer;
    kit::StageCloseListeners _closeListeners;
};

} // namespace tesmora
