#pragma once

#include "kit/layout/LayoutGroup.h"

#include <QString>

namespace kit {
class TabBar;
class TabNavigator;
} // namespace kit

namespace tesmora {

class AcquisitionGifted;
class AcquisitionInherited;
class AcquisitionLost;
class AcquisitionPromotion;
class AcquisitionPurchased;
class AcquisitionSplSource;
class AcquisitionTab;
class TesmoraItem;

// The details of how an entry was acquired: one tab per way, in the order of the ways'
// list, of which only the tab of the chosen way is selected and enabled. The form sets
// enabledIndex from its way chooser; the tab follows at the next validation. Copies
// between the entry and the tabs go to the tab named by the entry's acquiredInWay; the
// other ways' fields are left as they are.
class AcquisitionDetails : public kit::LayoutGroup {
    Q_OBJECT
public:
    AcquisitionDetails();
    ~AcquisitionDetails() override;

    // The index of the chosen way; -1 (none chosen) keeps the tab shown.
    int enabledIndex() const { return _enabledIndex; }
    void set_enabledIndex(int value);

    // Whether the tab with this text is the enabled one (exact, case-sensitive).
    bool getEnabledIndex(const QString& tabText) const;

    // Both do nothing for a way that is absent or none of the six.
    void populateKestoItem(TesmoraItem& item);
    void updateKestoItem(TesmoraItem& item);

    kit::TabNavigator* navigator() const { return _navigator; }
    kit::TabBar* navigatorTabs() const { return _navigatorTabs; }
    AcquisitionPurchased* purchased() const { return _purchased; }
    AcquisitionGifted* gifted() const { return _gifted; }
    AcquisitionInherited* inheritated() const { return _inheritated; }
    AcquisitionPromotion* promotional() const { return _promotional; }
    AcquisitionSplSource* splSource() const { return _splSource; }
    AcquisitionLost* lost() const { return _lost; }

protected:
    void initialize() override;
    void update() override;

private:
    AcquisitionTab* tabFor(const QString& way) const;

    int _enabledIndex = -1;
    kit::TabNavigator* _navigator = nullptr;
    kit::TabBar* _navigatorTabs = nullptr;
    QString _currentEnabledTabText;
    AcquisitionPurchased* _purchased = nullptr;
    AcquisitionInherited* _inheritated = nullptr;
    AcquisitionPromotion* _promotional = nullptr;
    AcquisitionGifted* _gifted = nullptr;
    AcquisitionSplSource* _splSource = nullptr;
    AcquisitionLost* _lost = nullptr;
};

} // namespace tesmora
