/*
 * Shows six acquisition forms as tabs and keeps only the chosen one enabled. A new index is stored
 * by the setter and applied in update(), which turns it into the way's text, selects the tab and
 * has the tab bar ask again which tabs are enabled. Copying to and from an entry takes another
 * path: the entry's own way picks the tab by name, whatever tab is selected.
 */
#include "views/components/acquisitionComponent/AcquisitionDetails.h"

#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/navigation/TabBar.h"
#include "kit/navigation/TabItem.h"
#include "kit/navigation/TabNavigator.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/TesmoraItem.h"
#include "views/components/acquisitionComponent/AcquisitionGifted.h"
#include "views/components/acquisitionComponent/AcquisitionInherited.h"
#include "views/components/acquisitionComponent/AcquisitionLost.h"
#include "views/components/acquisitionComponent/AcquisitionPromotion.h"
#include "views/components/acquisitionComponent/AcquisitionPurchased.h"
#include "views/components/acquisitionComponent/AcquisitionSplSource.h"

namespace tesmora {

// Starts with the first way's text, so the first tab is enabled before any index has been chosen.
AcquisitionDetails::AcquisitionDetails() : _currentEnabledTabText(FormItems::ACQUISITION_TYPES().get(0)) {}

AcquisitionDetails::~AcquisitionDetails() = default;

void AcquisitionDetails::set_enabledIndex(int value)
{
    if (value == _enabledIndex)
        return;
    _enabledIndex = value;
    setInvalid(kit::InvalidationFlag::DATA);
}

// Null matches only null here. A plain QString comparison would also let a null text equal an
// empty one.
bool AcquisitionDetails::getEnabledIndex(const QString& tabText) const
{
    if (tabText.isNull() || _currentEnabledTabText.isNull())
        return tabText.isNull() == _currentEnabledTabText.isNull();
    return tabText == _currentEnabledTabText;
}

void AcquisitionDetails::initialize()
{
    set_layout(std::make_shared<kit::AnchorLayout>());
    _purchased = new AcquisitionPurchased;
    _inheritated = new AcquisitionInherited;
    _promotional = new AcquisitionPromotion;
    _gifted = new AcquisitionGifted;
    _splSource = new AcquisitionSplSource;
    _lost = new AcquisitionLost;

    _navigator = new kit::TabNavigator;
    _navigator->set_layoutData(kit::AnchorLayoutData::fill());
    _navigator->set_height(200);
    // The navigator calls this factory when it needs its bar, so _navigatorTabs is null until then
    // and update() tests it.
    _navigator->set_tabBarFactory([this] {
        _navigatorTabs = new kit::TabBar;
        // The pointer form of any_cast gives null for any other type instead of throwing, and such
        // an item counts as disabled.
        _navigatorTabs->set_itemToEnabled([this](const std::any& item) {
            const auto* tab = std::any_cast<kit::TabItem>(&item);
            return tab && getEnabledIndex(tab->text());
        });
        return _navigatorTabs;
    });
    const auto& ways = FormItems::ACQUISITION_TYPES();
    // This order must match the list of ways, since titles and views are paired by index: view 1
    // is the gifted form, so entry 1 must be "Gifted". The list needs at least six entries.
    kit::DisplayObject* views[] = {_purchased, _gifted, _inheritated, _promotional, _splSource, _lost};
    std::vector<kit::TabItem> items;
    for (int i = 0; i < 6; ++i)
        items.push_back(kit::TabItem::withDisplayObject(ways.get(i), views[i]));
    _navigator->set_dataProvider(std::make_shared<kit::TabNavigator::TabItems>(std::move(items)));
    addChild(_navigator);
    LayoutGroup::initialize();
}

void AcquisitionDetails::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA) && _enabledIndex != -1) {
        const auto& ways = FormItems::ACQUISITION_TYPES();
        if (_enabledIndex >= 0 && _enabledIndex < ways.length()) {
            // The text is set before the selection moves, because the bar's enabled check reads it
            // during that move. An index outside the list changes neither.
            _currentEnabledTabText = ways.get(_enabledIndex);
            _navigator->set_selectedIndex(_enabledIndex);
            // The bar asks each tab again only when its selection moves; a way chosen
            // while its tab was already selected must still re-enable it alone.
            if (_navigatorTabs)
                _navigatorTabs->setInvalid(kit::InvalidationFlag::DATA);
        }
    }
    LayoutGroup::update();
}

// Matches the exact text of a way; null or unknown text gives null. The tabs are made in
// initialize(), so before that every way gives null and the two copy methods do nothing.
AcquisitionTab* AcquisitionDetails::tabFor(const QString& way) const
{
    if (way == QStringLiteral("Purchased"))
        return _purchased;
    if (way == QStringLiteral("Inherited"))
        return _inheritated;
    if (way == QStringLiteral("Promotional Copy"))
        return _promotional;
    if (way == QStringLiteral("Gifted"))
        return _gifted;
    if (way == QStringLiteral("Special Occasion"))
        return _splSource;
    if (way == QStringLiteral("Lost"))
        return _lost;
    return nullptr;
}

void AcquisitionDetails::populateKestoItem(TesmoraItem& item)
{
    if (AcquisitionTab* tab = tabFor(item.acquiredInWay()))
        tab->populateKestoItem(item);
}

void AcquisitionDetails::updateKestoItem(TesmoraItem& item)
{
    if (AcquisitionTab* tab = tabFor(item.acquiredInWay()))
        tab->updateKestoItem(item);
}

} // namespace tesmora
