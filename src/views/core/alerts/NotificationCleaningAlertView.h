#pragma once

#include "kit/layout/LayoutGroup.h"
#include "kit/lists/DisplayObjectRecycler.h"
#include "kit/time/Timeout.h"
#include "scripts/utils/AlertManager.h"

#include <QDate>
#include <QPointer>
#include <memory>
#include <vector>

namespace kit {
class AssetLoader;
class Button;
class Callout;
class DatePicker;
class GridView;
class Label;
class MouseEvent;
} // namespace kit

namespace tesmora {

class AlertItem;
class ItemSelectionEvent;

// The card that announces reminders due for cleaning, shown as a custom toast: a face
// with a chime, the number due and "Show items", which grows into a panel listing the due
// entries with a check box each. "Noted & Dismiss" removes every listed reminder;
// "Reschedule" moves the ticked ones to a picked day. The card leaves the notification
// area by dispatching NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM on itself.
//
// Its delay and tweens belong to it: closing it at any moment leaves nothing that fires
// into it later.
class NotificationCleaningAlertView : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString SOUND = QStringLiteral("audio/alert-cleanup.ogg");
    inline static const QString ICON_CLOSE = QStringLiteral("images/icoCrossRound.png");
    inline static const QString ICON_CLIPBOARD = QStringLiteral("images/icoClipboard.png");
    static constexpr double GROWN_HEIGHT = 500;

    // A card over store (default: the program's reminder store).
    explicit NotificationCleaningAlertView(AlertManager* store = nullptr);
    ~NotificationCleaningAlertView() override;

    kit::LayoutGroup* getNotificationView();
    kit::LayoutGroup* getDetailsView();

    void onShowCleanupItems(kit::Event& event);
    void onCloseClicked();
    void onDismissAlerts(kit::Event& event);
    void onRescheduleAlert(kit::Event& event);
    // Moves the ticked rows' reminders to that day at 00:00:00 and drops their rows.
    void rescheduleAlertsByDate(const QDate& date);
    void onItemSelectionChange(ItemSelectionEvent& event);
    // Keeps its tool tip; copies nothing.
    void onCopyToClipboard(kit::Event& event);

    kit::Label* lblCount() const { return _lblCount; }
    kit::Label* lblMessage() const { return _lblMessage; }
    // Null once the panel has replaced the face.
    kit::AssetLoader* btnClose() const { return _btnClose; }
    kit::Button* btnShow() const { return _btnShow; }
    kit::Button* btnDismiss() const { return _btnDismiss; }
    kit::Button* btnSchedule() const { return _btnSchedule; }
    kit::Button* btnClipboard() const { return _btnClipboard; }
    kit::LayoutGroup* notifContainer() const { return _notifContainer; }
    kit::LayoutGroup* detailsContainer() const { return _detailsContainer; }
    kit::GridView* grid() const { return _grid; }
    const std::shared_ptr<AlertManager::Alerts>& alerts() const { return _alerts; }
    const std::vector<std::shared_ptr<AlertItem>>& currentSelection() const { return _currentSelection; }
    // The reschedule callout while it is open.
    kit::Callout* callout() const;
    kit::DatePicker* picker() const;
    // Whether the chime was started (false without the asset or an audio output).
    bool chimed() const { return _chimed; }

protected:
    void initialize() override;

private:
    void onCloseIconClicked(kit::MouseEvent& event);
    void grow();
    void showDetails();
    void stopGrowing();
    void onPickerChange(kit::Event& event);
    void onCalloutClose(kit::Event& event);
    void playChime();

    AlertManager* _store;
    kit::Label* _lblCount = nullptr;
    kit::Label* _lblMessage = nullptr;
    kit::AssetLoader* _btnClose;
    kit::Button* _btnShow = nullptr;
    kit::Button* _btnDismiss = nullptr;
    kit::Button* _btnSchedule = nullptr;
    kit::Button* _btnClipboard = nullptr;
    kit::LayoutGroup* _notifContainer = nullptr;
    kit::LayoutGroup* _detailsContainer = nullptr;
    kit::GridView* _grid = nullptr;
    std::shared_ptr<AlertManager::Alerts> _alerts;
    std::vector<std::shared_ptr<AlertItem>> _currentSelection;
    kit::RecyclerPtr _columnTitleDescSmallRecycler;
    kit::RecyclerPtr _checkboxItemRecycler;
    QPointer<kit::Callout> _callout;
    QPointer<kit::DatePicker> _picker;
    kit::TimeoutId _growDelay;
    bool _growing = false;
    bool _closed = false;
    bool _chimed = false;
};

} // namespace tesmora
