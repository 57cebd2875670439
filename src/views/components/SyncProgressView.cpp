#include "views/components/SyncProgressView.h"

#include "scripts/data/DataManager.h"
#include "scripts/events/NotificationEvent.h"
#include "themes/AppTheme.h"

#include "kit/controls/Alert.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Button.h"
#include "kit/controls/HProgressBar.h"
#include "kit/controls/Label.h"
#include "kit/events/MouseEvent.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/time/Actuate.h"

#include <QPointer>

namespace tesmora {
namespace {

void showInLayout(kit::Control* control, bool shown)
{
    control->set_visible(shown);
    control->set_includeInLayout(shown);
}

std::shared_ptr<kit::AnchorLayoutData> besideEdge(std::optional<double> left, std::optional<double> right)
{
    auto place = std::make_shared<kit::AnchorLayoutData>();
    place->set_left(left);
    place->set_right(right);
    place->set_verticalCenter(0);
    return place;
}

} // namespace

SyncProgressView::SyncProgressView() : btnClose(new kit::AssetLoader(ICON_CLOSE))
{
    set_width(370);
}

SyncProgressView::~SyncProgressView()
{
    if (!btnClose->parent())
        delete btnClose;
}

void SyncProgressView::initialize()
{
    set_variant(AppTheme::THEME_NOTIFICATION_ROW);
    set_layout(std::make_shared<kit::AnchorLayout>());

    auto columnLayout = std::make_shared<kit::VerticalLayout>();
    columnLayout->set_gap(10);
    columnLayout->set_paddingLeft(18);
    columnLayout->set_paddingRight(18);
    columnLayout->set_paddingTop(10);
    columnLayout->set_paddingBottom(10);
    columnLayout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    columnLayout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    auto* column = new kit::LayoutGroup;
    column->set_layoutData(kit::AnchorLayoutData::fill());
    column->set_layout(columnLayout);
    column->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    addChild(column);

    lblMessage = new kit::Label(QStringLiteral("Initializing.."));
    lblMessage->set_layoutData(std::make_shared<kit::VerticalLayoutData>(80));
    lblMessage->set_wordWrap(true);
    column->addChild(lblMessage);

    progressBar = new kit::HProgressBar;
    progressBar->set_layoutData(std::make_shared<kit::VerticalLayoutData>(80));
    progressBar->set_minimum(0);
    showInLayout(progressBar, false);
    column->addChild(progressBar);

    if (isDownloadProgress) {
        btnReload = new kit::Button(QStringLiteral("Refresh records"));
        btnReload->addEventListener(kit::Button::TRIGGER, this, &SyncProgressView::onReloadKesto);
        showInLayout(btnReload, false);
        column->addChild(btnReload);
    }

    // The kit has no double-click event to switch off.
    btnClose->addEventListener(kit::MouseEvent::CLICK, this, &SyncProgressView::onCloseClicked);
    btnClose->set_buttonMode(true);
    btnClose->set_useHandCursor(false);
    btnClose->set_layoutData(besideEdge(std::nullopt, 18));
    addChild(btnClose);

    _directionIcon = new kit::AssetLoader(isDownloadProgress ? ICON_DOWNLOAD : ICON_UPLOAD);
    _directionIcon->set_layoutData(besideEdge(12, std::nullopt));
    addChild(_directionIcon);

    set_alpha(0);
    kit::LayoutGroup::initialize();
    kit::Actuate::tween(this, 1, {.alpha = 1.0});
}

void SyncProgressView::set_syncProgress(const SyncProgressMessage& message)
{
    _syncProgress = message;
    setInvalid(kit::InvalidationFlag::DATA);
    // The run is over: asking whether to cancel it would be a stale question.
    if (message.isFinal() && _cancelQuestion)
        _cancelQuestion->choose(QStringLiteral("Cancel"));
}

void SyncProgressView::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA) && _syncProgress && lblMessage) {
        lblMessage->set_text(_syncProgress->phase);
        // Phase messages carry no count and leave the bar as the last file left it.
        if (_syncProgress->total && *_syncProgress->total != 0) {
            showInLayout(progressBar, true);
            progressBar->set_maximum(*_syncProgress->total);
            progressBar->set_value(_syncProgress->current.value_or(0));
        }
        // The poll reads only the newest message, so the last file's may never arrive:
        // a run that completed shows a full bar, not the count it was read at.
        if (_syncProgress->phaseType == SyncProgressType::COMPLETED && progressBar->visible())
            progressBar->set_value(progressBar->maximum());
    }
    kit::LayoutGroup::update();
}

void SyncProgressView::showReload()
{
    if (!btnReload || !_syncProgress || _syncProgress->phaseType != SyncProgressType::COMPLETED)
        return;
    showInLayout(btnReload, true);
    // The column grows by the button; the view, which sized the column at its last
    // layout, measures again so that its box (and the toasts stacked on it) follow.
    setInvalid(kit::InvalidationFlag::LAYOUT);
}

void SyncProgressView::onReloadKesto(kit::Event&)
{
    DataManager::getInstance()->loadCollection();
    btnReload->set_enabled(false);
}

void SyncProgressView::onCloseClicked(kit::MouseEvent&)
{
    if (!_syncProgress)
        return;
    if (_syncProgress->isFinal()) {
        closeView();
        return;
    }
    if (_cancelQuestion)
        return;
    QPointer<SyncProgressView> self(this);
    _cancelQuestion = kit::Alert::show(
        CANCEL_QUESTION, QStringLiteral("Warning"), {QStringLiteral("Yes"), QStringLiteral("Cancel")},
        [self](const QString& chosen) {
            if (!self)
                return;
            self->_cancelQuestion = nullptr; // answered: the alert is on its way out
            if (chosen == QStringLiteral("Yes"))
                self->closeView();
        },
        this);
}

void SyncProgressView::closeView()
{
    kit::Event close(NotificationEvent::EVENT_CLOSE_NOTIFICATION_ITEM);
    dispatchEvent(close);
}

} // namespace tesmora
