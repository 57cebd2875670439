#pragma once

#include "views/components/acquisitionComponent/AcquisitionTab.h"

namespace kit {
class ComboBox;
class PopUpListView;
} // namespace kit

namespace tesmora {

// A gift: who gave it (their relation and name) and on what occasion.
class AcquisitionGifted : public AcquisitionTab {
    Q_OBJECT
public:
    AcquisitionGifted() = default;

    kit::PopUpListView* ddlFromType() const { return _ddlFromType; }
    kit::PopUpListView* ddlOccasion() const { return _ddlOccasion; }
    kit::ComboBox* cmbFromPerson() const { return _cmbFromPerson; }

protected:
    void buildFields() override;
    void fillFrom(const TesmoraItem& item) override;
    void writeTo(TesmoraItem& item) override;

private:
    kit::PopUpListView* _ddlFromType = nullptr;
    kit::PopUpListView* _ddlOccasion = nullptr;
    kit::ComboBox* _cmbFromPerson = nullptr;
};

} // namespace tesmora
