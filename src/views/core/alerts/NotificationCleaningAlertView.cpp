/*
 * Runs a toast that opens as a face with a count and, on request, turns into a panel of due
 * reminders. A press fades the face, waits, grows the card and then builds the panel, taking its
 * rows from the store at that moment. Ticks in the rows arrive as events and decide whether
 * "Reschedule" is enabled, while the move itself reads the rows' own selected state. Three members
 * guard the sequence against a second press or an early close: _growing, _detailsContainer and
 * _closed. Every way of closing ends in onCloseClicked(), which stops timer and tweens before it
 * dispatches the close event.
 */
#include "views/core/alerts/NotificationCleaningAlertView.h"

#include "kit/assets/Assets.h"
#include "kit/assets/Sound.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/Callout.h"
#include "kit/controls/DatePicker.h"
#include "kit/controls/Label.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/lists/GridView.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/time/Actuate.h"
#include "platform/DateText.h"
#include "platform/Trace.h"
#include "scripts/events/NotificationEvent.h"
#include "views/core/notification/NotificationItemView.h"
#include "scripts/vos/AlertItem.h"
#include "themes/AppTheme.h"
#include "views/renderers/CheckboxItemRenderer.h"
#include "views/renderers/ItemSelectionEvent.h"
#include "views/renderers/TitleDescAlertColumnRenderer.h"

#include <algorithm>

namespace tesmora {

NotificationCleaningAlertView::NotificationCleaningAlertView(AlertManager* store)
    : _store(store ? store : AlertManager::getInstance()), _btnClose(new kit::AssetLoader(ICON_CLOSE))
{
    set_width(370);
    // Title cells are reused between rows; resetFields() runs on a cell in between.
    _columnTitleDescSmallRecycler = kit::DisplayObjectRecycler::withFunction<TitleDescAlertColumnRenderer>(
        [] { return new TitleDescAlertColumnRenderer(); }, {},
        [](TitleDescAlertColumnRenderer& cell, const kit::CellState&) { cell.resetFields(); });
    // The selection listener is added when a cell is created, not each time it is given a row, so
    // a reused cell reports a change once. The last callback takes the listener off again.
    _checkboxItemRecycler = kit::DisplayObjectRecycler::withFunction<CheckboxItemRenderer>(
        [this] {
            auto* cell = new CheckboxItemRenderer();
            cell->addEventListener(ItemSelectionEvent::SELECTION_CHANGED, this,
                                   &NotificationCleaningAlertView::onItemSelectionChange);
            return cell;
        },
        {}, {},
        [this](CheckboxItemRenderer& cell) {
            cell.removeEventListener(ItemSelectionEvent::SELECTION_CHANGED, this,
                                     &NotificationCleaningAlertView::onItemSelectionChange);
        });
}

NotificationCleaningAlertView::~NotificationCleaningAlertView()
{
    // The timeout and the tweens refer to this card and its children, so they are stopped before
    // anything is torn down.
    stopGrowing();
    if (_callout)
        _callout->close();
    // A button on the display list is freed with its parent. Only one that was never added,
    // because initialize() did not run, is deleted here; after the panel has opened the pointer is
    // null.
    if (_btnClose && !_btnClose->parent())
        delete _btnClose;
}

void NotificationCleaningAlertView::initialize()
{
    set_variant(AppTheme::THEME_NOTIFICATION_ROW);
    set_layout(std::make_shared<kit::AnchorLayout>());
    addChild(getNotificationView());

    // The kit has no double-click event to switch off.
    _btnClose->addEventListener(kit::MouseEvent::CLICK, this, &NotificationCleaningAlertView::onCloseIconClicked);
    NotificationItemView::placeCloseButton(_btnClose);
    // Added after the face, which fills the whole card, so that the button lies on top and
    // receives the clicks.
    addChild(_btnClose);

    LayoutGroup::initialize();
    playChime();
}

void NotificationCleaningAlertView::playChime()
{
    // A missing asset or a failed play() is only traced: the card appears all the same, with
    // _chimed left false.
    if (!kit::Assets::exists(SOUND)) {
        platform::trace(QStringLiteral("No cleaning chime: the sound asset is missing."));
        return;
    }
    std::shared_ptr<kit::Sound> sound = kit::Assets::getSound(SOUND);
    _chimed = sound && sound->play();
    if (!_chimed)
        platform::trace(QStringLiteral("No cleaning chime: no audio output."));
}

kit::LayoutGroup* NotificationCleaningAlertView::getNotificationView()
{
    _notifContainer = new kit::LayoutGroup();
    _notifContainer->set_layoutData(kit::AnchorLayoutData::fill());
    _notifContainer->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    auto row = std::make_shared<kit::HorizontalLayout>();
    row->set_gap(12);
    row->set_paddingLeft(12);
    row->set_paddingRight(12);
    row->set_paddingTop(10);
    row->set_paddingBottom(10);
    row->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    _notifContainer->set_layout(row);

    // The number of rows the list will show: every due reminder, its entry gone or not.
    _lblCount = new kit::Label(QString::number(_store->getAlertCount()));
    _lblCount->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 50, 0x996633));
    _notifContainer->addChild(_lblCount);

    auto* column = new kit::LayoutGroup();
    column->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100.0));
    column->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    auto stack = std::make_shared<kit::VerticalLayout>();
    stack->set_gap(4);
    column->set_layout(stack);
    _lblMessage = new kit::Label(QStringLiteral("-> You have item(s)\nfor scheduled cleanup!"));
    _lblMessage->set_wordWrap(true);
    _lblMessage->set_layoutData(std::make_shared<kit::VerticalLayoutData>(80.0));
    column->addChild(_lblMessage);
    _btnShow = new kit::Button(QStringLiteral("Show items"));
    _btnShow->addEventListener(kit::Button::TRIGGER, this, &NotificationCleaningAlertView::onShowCleanupItems);
    column->addChild(_btnShow);
    _notifContainer->addChild(column);
    return _notifContainer;
}

void NotificationCleaningAlertView::onShowCleanupItems(kit::Event&)
{
    // One growth per card: a second press while it grows, or after, is ignored.
    if (_growing || _detailsContainer || _closed)
        return;
    // Set before the delay starts, so that a press during the 800 ms already meets the guard
    // above.
    _growing = true;
    kit::Actuate::tween(_notifContainer, 0.5, {.alpha = 0.0});
    // The wait outlasts the 0.5 s fade by 300 ms, so the card starts to grow only when the face
    // can no longer be seen.
    _growDelay = kit::setTimeout([this] { grow(); }, 800, this);
}

void NotificationCleaningAlertView::grow()
{
    // This timeout has fired; emptying the id keeps stopGrowing() from clearing a spent one.
    _growDelay = {};
    // The panel is built only when the card has its full height, about one second after the press:
    // 0.8 s of waiting and 0.2 s of growth.
    kit::Actuate::tween(this, 0.2, {.height = GROWN_HEIGHT}).ease(&kit::Easing::quadOut).onComplete([this] {
        showDetails();
    });
}

void NotificationCleaningAlertView::showDetails()
{
    // From here on _detailsContainer, set by getDetailsView(), takes over as the guard against
    // another press.
    _growing = false;
    if (_closed)
        return;
    // The panel closes only through "Noted & Dismiss" from here on.
    removeChild(_btnClose);
    // Once removed, the button has no parent to free it. The pointer is then set to null because
    // the destructor tests it and would otherwise delete the button twice.
    delete _btnClose;
    _btnClose = nullptr;
    getDetailsView();
    kit::Actuate::tween(_detailsContainer, 0.5, {.alpha = 1.0});
}

// Ends the growth at whatever stage it has reached: waiting, growing or fading in. It may be
// called repeatedly, and is: onCloseClicked() runs it, and so does the destructor.
void NotificationCleaningAlertView::stopGrowing()
{
    if (_growDelay) {
        kit::clearTimeout(_growDelay);
        _growDelay = {};
    }
    // Tweens are stopped by their target, so the card, the face and the panel each need a call of
    // their own.
    kit::Actuate::stop(this);
    if (_notifContainer)
        kit::Actuate::stop(_notifContainer);
    if (_detailsContainer)
        kit::Actuate::stop(_detailsContainer);
    _growing = false;
}

kit::LayoutGroup* NotificationCleaningAlertView::getDetailsView()
{
    _detailsContainer = new kit::LayoutGroup();
    _detailsContainer->set_layoutData(kit::AnchorLayoutData::fill());
    _detailsContainer->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    // Starts invisible; showDetails() fades it in once it is filled.
    _detailsContainer->set_alpha(0);
    auto stack = std::make_shared<kit::VerticalLayout>();
    stack->set_gap(12);
    stack->set_paddingLeft(12);
    stack->set_paddingRight(20);
    stack->set_paddingTop(10);
    stack->set_paddingBottom(10);
    _detailsContainer->set_layout(stack);
    addChild(_detailsContainer);

    auto* heading = new kit::Label(QStringLiteral("Scheduled cleaning"));
    heading->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 20, {}, true));
    _detailsContainer->addChild(heading);

    _grid = new kit::GridView();
    _grid->set_variant(kit::GridView::VARIANT_BORDERLESS);
    _grid->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0, 100.0));
    auto title = std::make_shared<kit::GridViewColumn>(QStringLiteral("Title"));
    title->set_cellRendererRecycler(_columnTitleDescSmallRecycler);
    auto tick = std::make_shared<kit::GridViewColumn>(QString(), nullptr, 40.0);
    tick->set_cellRendererRecycler(_checkboxItemRecycler);
    _grid->set_columns(std::make_shared<kit::GridViewColumns>(std::vector<kit::GridViewColumnPtr>{title, tick}));
    // The grid and this card share one collection, so a row removed by rescheduleAlertsByDate()
    // leaves the list on screen too. The rows are fetched now, while the count on the face was
    // taken earlier; a change in the store between the two shows only here.
    _alerts = _store->getAlertsToShow();
    _grid->set_dataProvider(_alerts);
    _detailsContainer->addChild(_grid);

    auto* bar = new kit::LayoutGroup();
    bar->set_height(36);
    bar->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0));
    bar->set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(0xF4F4F4)));
    auto buttons = std::make_shared<kit::HorizontalLayout>();
    buttons->set_gap(6);
    buttons->setPadding(4);
    buttons->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    bar->set_layout(buttons);

    _btnDismiss = new kit::Button(QStringLiteral("Noted & Dismiss"));
    _btnDismiss->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100.0));
    _btnDismiss->addEventListener(kit::Button::TRIGGER, this, &NotificationCleaningAlertView::onDismissAlerts);
    bar->addChild(_btnDismiss);
    _btnSchedule = new kit::Button(QStringLiteral("Reschedule"));
    _btnSchedule->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100.0));
    _btnSchedule->addEventListener(kit::Button::TRIGGER, this, &NotificationCleaningAlertView::onRescheduleAlert);
    // Nothing is ticked yet; onItemSelectionChange() enables the button with the first tick and
    // disables it when the last one is taken back.
    _btnSchedule->set_enabled(false);
    bar->addChild(_btnSchedule);
    _btnClipboard = new kit::Button();
    _btnClipboard->set_icon(new kit::AssetLoader(ICON_CLIPBOARD));
    _btnClipboard->set_toolTip(QStringLiteral("Copy to clipboard"));
    _btnClipboard->addEventListener(kit::Button::TRIGGER, this, &NotificationCleaningAlertView::onCopyToClipboard);
    bar->addChild(_btnClipboard);
    _detailsContainer->addChild(bar);
    return _detailsContainer;
}

void NotificationCleaningAlertView::onItemSelectionChange(ItemSelectionEvent& event)
{
    const std::shared_ptr<AlertItem> item = event.itemAs<AlertItem>();
    if (!item)
        return;
    // Looks for the same object, not for an equal id.
    const auto found = std::find(_currentSelection.begin(), _currentSelection.end(), item);
    // A repeated tick adds no second entry, and unticking an entry that is not in the list changes
    // nothing.
    if (event.isSelected()) {
        if (found == _currentSelection.end())
            _currentSelection.push_back(item);
    } else if (found != _currentSelection.end()) {
        _currentSelection.erase(found);
    }
    // The grid is set up before this button exists, so an event that early finds a null pointer.
    if (_btnSchedule)
        _btnSchedule->set_enabled(!_currentSelection.empty());
}

void NotificationCleaningAlertView::onDismissAlerts(kit::Event&)
{
    // Covers every row still listed, ticked or not. Rescheduled rows have already left _alerts and
    // so keep their reminders: with five listed and two moved, three are deleted. An empty list
    // skips the store, but the card closes either way.
    if (_alerts && _alerts->length() > 0) {
        QStringList ids;
        for (const std::shared_ptr<AlertItem>& row : *_alerts)
            ids << row->id();
        _store->deleteAlerts(ids);
    }
    onCloseClicked();
}

void NotificationCleaningAlertView::onRescheduleAlert(kit::Event& event)
{
    // One callout at a time; onCalloutClose() clears the pointer and so allows the next.
    if (_callout)
        return;
    _picker = new kit::DatePicker();
    _picker->setSize(220, 220);
    _picker->addEventListener(kit::Event::CHANGE, this, &NotificationCleaningAlertView::onPickerChange);
    auto* origin = dynamic_cast<kit::DisplayObject*>(event.currentTarget());
    // The callout points at the control that sent the event, or at the "Reschedule" button when
    // the sender is not a display object.
    _callout = kit::Callout::show(_picker, origin ? origin : _btnSchedule);
    _callout->addEventListener(kit::Event::CLOSE, this, &NotificationCleaningAlertView::onCalloutClose);
}

void NotificationCleaningAlertView::onPickerChange(kit::Event&)
{
    // A change that leaves the picker without a date moves nothing and only closes the callout.
    if (_picker && _picker->selectedDate())
        rescheduleAlertsByDate(*_picker->selectedDate());
    if (_callout)
        _callout->close();
}

void NotificationCleaningAlertView::onCalloutClose(kit::Event& event)
{
    if (auto* callout = dynamic_cast<kit::Callout*>(event.currentTarget()))
        callout->removeEventListener(kit::Event::CLOSE, this, &NotificationCleaningAlertView::onCalloutClose);
    // This can run inside the picker's own change event, since onPickerChange() closes the
    // callout. The picker is therefore deleted later, not while it is still dispatching.
    if (_picker) {
        _picker->removeEventListener(kit::Event::CHANGE, this, &NotificationCleaningAlertView::onPickerChange);
        // The callout handed the picker back: it is this card's to dispose of.
        _picker->deleteLater();
    }
    _picker = nullptr;
    _callout = nullptr;
}

void NotificationCleaningAlertView::rescheduleAlertsByDate(const QDate& date)
{
    // The list exists only once the panel has been built.
    if (!_alerts)
        return;
    // The day's first moment: midnight itself does not exist where clocks go forward then.
    const QString text = platform::formatDateText(date.startOfDay());
    std::vector<platform::JsonValue> records;
    // Runs from the end because removeAt(i) shifts only the rows behind i, which have been
    // visited. With rows 0 to 3 and 1 and 2 ticked, removing 2 moves row 3 down to 2, and row 1 is
    // still found at 1.
    for (int i = _alerts->length() - 1; i >= 0; --i) {
        const std::shared_ptr<AlertItem> row = _alerts->get(i);
        if (!row->isSelected())
            continue;
        // A record carries just the id and the new date.
        platform::JsonValue record = platform::JsonValue::object();
        record["id"] = platform::toJsonString(row->id());
        record["date"] = platform::toJsonString(text);
        records.push_back(std::move(record));
        _alerts->removeAt(i);
    }
    // The moves go to the store in a single call, after the loop.
    _store->saveAlerts(records);
}

void NotificationCleaningAlertView::onCloseIconClicked(kit::MouseEvent&)
{
    onCloseClicked();
}

void NotificationCleaningAlertView::onCloseClicked()
{
    // Nothing of the growth may run into a card that is being taken away.
    _closed = true;
    // Comes before the dispatch, because a listener may take the card away in answer to it. For
    // the same reason the dispatch is the last step.
    stopGrowing();
    dispatchEvent(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM);
}

void NotificationCleaningAlertView::onCopyToClipboard(kit::Event&) {}

// The guarded pointer also turns null if the callout is destroyed elsewhere, so a caller gets null
// rather than a dangling pointer.
kit::Callout* NotificationCleaningAlertView::callout() const
{
    return _callout.data();
}

kit::DatePicker* NotificationCleaningAlertView::picker() const
{
    return _picker.data();
}

} // namespace tesmora
