#include "views/components/DriveSyncOptionsPopup.h"

#include "themes/AppTheme.h"
#include "views/components/DriveSyncOptions.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Label.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/popups/PopUpManager.h"

namespace tesmora {
namespace {

constexpr quint32 HINT_COLOUR = 0xEDEDF5;
constexpr double HINT_FROM_RIGHT = 140;
constexpr double HINT_BELOW = 6;

} // namespace

DriveSyncOptionsPopup::DriveSyncOptionsPopup() = default;

DriveSyncOptionsPopup::~DriveSyncOptionsPopup()
{
    if (_armTimer)
        kit::clearTimeout(_armTimer);
}

void DriveSyncOptionsPopup::initialize()
{
    set_layout(std::make_shared<kit::AnchorLayout>());

    auto hintLayout = std::make_shared<kit::HorizontalLayout>();
    hintLayout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    hintLayout->set_gap(2);
    hintLayout->set_paddingRight(6);
    keysContainer = new kit::LayoutGroup;
    keysContainer->set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    // Placed by update() below the bottom edge, outside the size the layout measures.
    keysContainer->set_includeInLayout(false);
    keysContainer->set_layout(hintLayout);
    keysContainer->addChild(new kit::AssetLoader(KEYS_HINT_IMAGE));
    auto* word = new kit::Label(QStringLiteral("Disappear"));
    word->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 14, HINT_COLOUR, true));
    keysContainer->addChild(word);
    addChild(keysContainer);

    _options = new DriveSyncOptions;
    _options->addEventListener(DriveSyncOptions::EVENT_ACTION_TAKEN, this, &DriveSyncOptionsPopup::onSyncOptionTaken);
    _options->set_layoutData(std::make_shared<kit::AnchorLayoutData>(0, std::nullopt, std::nullopt, 0));
    addChild(_options);

    kit::LayoutGroup::initialize();

    _armTimer = kit::setTimeout(
        [this] {
            _armTimer = {};
            attachCloseListeners();
        },
        CLOSE_KEYS_DELAY_MS, this);
}

void DriveSyncOptionsPopup::attachCloseListeners()
{
    if (_closeListeners.attach(
            this, [this](kit::KeyboardEvent& key) { onKeyDown(key); },
            [this](kit::MouseEvent& click) { onMouseClick(click); }))
        setInvalid(kit::InvalidationFlag::SIZE);
}

void DriveSyncOptionsPopup::update()
{
    if (keysContainer && isInvalid(kit::InvalidationFlag::SIZE))
        keysContainer->setPosition(width() - HINT_FROM_RIGHT, height() + HINT_BELOW);
    kit::LayoutGroup::update();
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
    _options->removeEventListener(DriveSyncOptions::EVENT_ACTION_TAKEN, this,
                                  &DriveSyncOptionsPopup::onSyncOptionTaken);
    closePopup();
}

void DriveSyncOptionsPopup::closePopup()
{
    _closeListeners.clear();
    if (_armTimer)
        kit::clearTimeout(_armTimer);
    _armTimer = {};
    if (!kit::PopUpManager::isPopUp(this))
        return;
    kit::PopUpManager::removePopUp(this);
    deleteLater();
}

} // namespace tesmora
