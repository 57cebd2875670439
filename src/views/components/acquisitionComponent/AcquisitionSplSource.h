#pragma once

#include "views/components/acquisitionComponent/AcquisitionTab.h"

namespace kit {
class PopUpListView;
} // namespace kit

namespace tesmora {

// A special occasion: where the copy came from.
class AcquisitionSplSource : public AcquisitionTab {
    Q_OBJECT
public:
    AcquisitionSplSource() = default;

    kit::PopUpListView* ddlFromType() const { return _ddlFromType; }

protected:
    void buildFields() override;
    void fillFrom(const TesmoraItem& item) override;
    void writeTo(TesmoraItem& item) override;

private:
    kit::PopUpListView* _ddlFromType = nullptr;
};

} // namespace tesmora
