/*
 * Shows one notification as a toast that fades in and asks to be closed after a delay.
 * Initialisation builds the row, fills it with a sentence chosen by the notification's type and
 * starts the timer. The timer and the close button meet in closeThis(), which cancels what is
 * pending and dispatches the close event; taking the toast off the screen is left to whoever
 * listens.
 */
#include "views/core/notification/NotificationItemView.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/KeyClick.h"
#include "kit/controls/Label.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/time/Actuate.h"
#include "scripts/events/NotificationEvent.h"
#include "themes/AppTheme.h"

namespace tesmora {

// Works on a clone of the event, so the caller's event may be gone by the time initialize() reads
// it. Both icons are created here, not in initialize(), because the destructor uses them without a
// null test.
NotificationItemView::NotificationItemView(const NotificationEvent& notification)
    : _iconInfo(new kit::AssetLoader(ICON_INFO)),
      _btnClose(new kit::AssetLoader(ICON_CLOSE)),
      _notification(static_cast<NotificationEvent*>(notification.clone().release()))
{
    set_width(370);
}

NotificationItemView::~NotificationItemView()
{
    // Neither icon may be on the display list when the box is destroyed without them.
    if (!_iconInfo->parent())
        delete _iconInfo;
    if (!_btnClose->parent())
        delete _btnClose;
}

void NotificationItemView::initialize()
{
    set_variant(AppTheme::THEME_NOTIFICATION_ROW);
    set_layout(std::make_shared<kit::AnchorLayout>());

    _mainContainer = new kit::LayoutGroup();
    auto row = std::make_shared<kit::HorizontalLayout>();
    row->set_gap(10);
    row->set_paddingLeft(18);
    row->set_paddingRight(18);
    row->set_paddingTop(10);
    row->set_paddingBottom(10);
    row->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    row->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    _mainContainer->set_layout(row);
    _mainContainer->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    _mainContainer->set_layoutData(kit::AnchorLayoutData::center());
    addChild(_mainContainer);

    // The kit has no double-click event to switch off.
    _btnClose->addEventListener(kit::MouseEvent::CLICK, this, &NotificationItemView::onCloseClicked);
    placeCloseButton(_btnClose);
    addChild(_btnClose);

    // Must exist before generateContent(), which ends in fillRow() and writes into it.
    _lblInfo = new kit::Label();
    _lblInfo->set_wordWrap(true);

    // Starts invisible so that the tween below has something to fade in from.
    set_alpha(0);
    generateContent();
    // The delay starts now, so the one-second fade counts towards it.
    startClosingTimer();
    LayoutGroup::initialize();
    kit::Actuate::tween(this, 1, {.alpha = 1.0});
}

void NotificationItemView::generateContent()
{
    // A type outside these three would leave the row empty.
    switch (_notification->notificationType()) {
    case NotificationType::COMPLETED:
        generateSuccessContent();
        break;
    case NotificationType::WORKING:
        generateQueuedContent();
        break;
    case NotificationType::ERROR:
        generateErrorContent();
        break;
    }
}

void NotificationItemView::generateSuccessContent()
{
    // For the value "Report" this reads "Completes: Report..". Only this kind of toast asks for
    // the action button.
    fillRow(QStringLiteral("Completes: ") + _notification->notificationValue() + QStringLiteral(".."), true);
}

void NotificationItemView::generateQueuedContent()
{
    fillRow(QStringLiteral("Process starts for: ") + _notification->notificationValue() + QStringLiteral(".."), false);
}

void NotificationItemView::generateErrorContent()
{
    // The message itself (a Drive failure, for one) is what the user needs to read.
    fillRow(_notification->notificationValue(), false);
}

void NotificationItemView::fillRow(const QString& sentence, bool withAction)
{
    // A null string is replaced by an empty one, so the label is never given a null text.
    _lblInfo->set_text(sentence.isNull() ? QString(QLatin1String("")) : sentence);
    _lblInfo->set_width(270);
    _mainContainer->addChild(_iconInfo);
    _mainContainer->addChild(_lblInfo);
    // The button is optional: without one the row ends at the label.
    if (withAction && _btnAction)
        _mainContainer->addChild(_btnAction);
}

void NotificationItemView::startClosingTimer()
{
    // A restart replaces the pending timeout, so there is one at most.
    if (_closeTimer)
        kit::clearTimeout(_closeTimer);
    // Owned by the toast: a toast deleted before its time is never closed from here.
    _closeTimer = kit::setTimeout([this] { closeThis(); }, CLOSE_DELAY_MS, this);
}

void NotificationItemView::closeThis()
{
    // After a click the timer is still pending and would dispatch the event a second time; after
    // the timer itself only the id is left to empty.
    if (_closeTimer) {
        kit::clearTimeout(_closeTimer);
        _closeTimer = {};
    }
    dispatchEvent(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM);
}

void NotificationItemView::onCloseClicked(kit::MouseEvent&)
{
    closeThis();
}

// Shared with the cleaning card, so a change here shows in both.
void NotificationItemView::placeCloseButton(kit::AssetLoader* button)
{
    button->set_buttonMode(true);
    button->set_useHandCursor(false);
    // A Tab stop with its ring; Space and Enter press it.
    kit::clickOnKeys(*button);
    // Keeps the button 18 from the right edge, equal to this row's padding, and halfway down
    // whatever the card's height.
    auto place = std::make_shared<kit::AnchorLayoutData>();
    place->set_right(18);
    place->set_verticalCenter(0);
    button->set_layoutData(place);
}

} // namespace tesmora
