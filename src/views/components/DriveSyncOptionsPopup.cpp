/*
 * Hosts the options panel and the hint, and brings the ways to close it together in closePopup.
 * Initialize builds both children and starts a timer, and only when that fires are the stage
 * listeners for keys and clicks attached. A choice in the panel does not wait for the timer.
 */
#include "views/components/DriveSyncOptionsPopup.h"

#include "views/components/CloseKeysHint.h"
#include "views/components/DriveSyncOptions.h"

#include "kit/layout/VerticalLayout.h"
#include "kit/popups/PopUpManager.h"

namespace tesmora {

DriveSyncOptionsPopup::DriveSyncOptionsPopup() = default;

DriveSyncOptionsPopup::~DriveSyncOptionsPopup()
{
    // Covers a popup destroyed without closePopup, whose timer could still be pending with a
    // callback that uses this object.
    if (_armTimer)
        kit::clearTimeout(_armTimer);
}

void DriveSyncOptionsPopup::initialize()
{
    // The panel, and under it towards its right edge the hint: both inside the popup, which
    // is as large as they are.
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_gap(6);
    layout->set_horizontalAlign(kit::HorizontalAlign::RIGHT);
    set_layout(layout);
    set_autoSizeMode(kit::AutoSizeMode::CONTENT);

    _options = new DriveSyncOptions;
    _options->addEventListener(DriveSyncOptions::EVENT_ACTION_TAKEN, this, &DriveSyncOptionsPopup::onSyncOptionTaken);
    addChild(_options);
    keysContainer = new CloseKeysHint;
    addChild(keysContainer);

    kit::LayoutGroup::initialize();

    _armTimer = kit::setTimeout(
        [this] {
            // Emptied first, so that a set id means a timer still pending and nobody clears one
            // that has already fired.
            _armTimer = {};
            attachCloseListeners();
        },
        CLOSE_KEYS_DELAY_MS, this);
}

void DriveSyncOptionsPopup::attachCloseListeners()
{
    _closeListeners.attach(
        this, [this](kit::KeyboardEvent& key) { onKeyDown(key); },
        [this](kit::MouseEvent& click) { onMouseClick(click); });
}

void DriveSyncOptionsPopup::onKeyDown(kit::KeyboardEvent& event)
{
    if (kit::PopUpManager::isCloseKeyFor(this, event))
        closePopup();
}

void DriveSyncOptionsPopup::onMouseClick(kit::MouseEvent& event)
{
    if (kit::PopUpManager::isClickOutside(this, event))
        closePopup();
}

void DriveSyncOptionsPopup::onSyncOptionTaken(kit::Event&)
{
    // One choice is enough: with the listener gone, a second trigger cannot start another close.
    _options->removeEventListener(DriveSyncOptions::EVENT_ACTION_TAKEN, this,
                                  &DriveSyncOptionsPopup::onSyncOptionTaken);
    closePopup();
}

void DriveSyncOptionsPopup::closePopup()
{
    // Listeners and timer go before the test below, so they are released even if the popup is not
    // on screen.
    _closeListeners.clear();
    if (_armTimer)
        kit::clearTimeout(_armTimer);
    _armTimer = {};
    // A repeated call ends here, so removal and deletion are not requested twice.
    if (!kit::PopUpManager::isPopUp(this))
        return;
    kit::PopUpManager::removePopUp(this);
    // Deferred because the call can come from an event handler of this popup or its panel, which
    // must still return into a living object.
    deleteLater();
}

} // namespace tesmora
