#pragma once

#include "kit/layout/LayoutGroup.h"
#include "kit/time/Timeout.h"

#include <memory>

namespace kit {
class AssetLoader;
class Button;
class Label;
class MouseEvent;
} // namespace kit

namespace tesmora {

class NotificationEvent;

// The standard toast: a pale-yellow box, 370 px wide, that fades in over a second, shows
// an icon and one sentence built from the request, and closes itself 6000 ms after its
// set-up or at a click on its close icon, by dispatching
// NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM on itself. The sentence by kind:
// COMPLETED "Completes: <value>..", WORKING "Process starts for: <value>..", ERROR the
// value itself (a null value reads as empty text).
class NotificationItemView : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString ICON_INFO = QStringLiteral("images/icoNotification.png");
    inline static const QString ICON_CLOSE = QStringLiteral("images/icoCrossRound.png");
    static constexpr double CLOSE_DELAY_MS = 6000;

    explicit NotificationItemView(const NotificationEvent& notification);
    ~NotificationItemView() override;

    const NotificationEvent& notification() const { return *_notification; }
    kit::AssetLoader* iconInfo() const { return _iconInfo; }
    kit::AssetLoader* btnClose() const { return _btnClose; }
    kit::Label* lblInfo() const { return _lblInfo; }
    kit::LayoutGroup* mainContainer() const { return _mainContainer; }
    // An action placed after the sentence; nothing sets one yet.
    kit::Button* btnAction() const { return _btnAction; }
    // Whether the automatic close is still pending.
    bool closeTimerPending() const { return static_cast<bool>(_closeTimer); }

    // The close icon of a toast or a reminder card: clickable without the hand cursor, 18 px
    // in from the row's right edge and centred on its height. The row's anchor layout places
    // it; the caller binds the click and adds it.
    static void placeCloseButton(kit::AssetLoader* button);

    void generateContent();
    void generateSuccessContent();
    void generateQueuedContent();
    void generateErrorContent();
    void startClosingTimer();
    void closeThis();
    void onCloseClicked(kit::MouseEvent& event);

protected:
    void initialize() override;

private:
    void fillRow(const QString& sentence, bool withAction);

    kit::AssetLoader* _iconInfo;
    kit::AssetLoader* _btnClose;
    std::unique_ptr<NotificationEvent> _notification;
    kit::Label* _lblInfo = nullptr;
    kit::Button* _btnAction = nullptr;
    kit::TimeoutId _closeTimer;
    kit::LayoutGroup* _mainContainer = nullptr;
};

} // namespace tesmora
