#pragma once

#include "views/components/acquisitionComponent/AcquisitionTab.h"

namespace kit {
class ComboBox;
class PopUpListView;
} // namespace kit

namespace tesmora {

// A promotional copy: from a store or a label, and from whom.
class AcquisitionPromotion : public AcquisitionTab {
    Q_OBJECT
public:
    AcquisitionPromotion() = default;

    kit::PopUpListView* ddlFromType() const { return _ddlFromType; }
    kit::ComboBox* cmbFromPerson() const { return _cmbFromPerson; }

protected:
    void buildFields() override;
    void fillFrom(const TesmoraItem& item) override;
    void writeTo(TesmoraItem& item) override;

private:
    kit::PopUpListView* _ddlFromType = nullptr;
    kit::ComboBox* _cmbFromPerson = nullptr;
};

} // namespace tesmora
