#pragma once

#include "views/components/acquisitionComponent/AcquisitionFromPerson.h"

namespace tesmora {

// A promotional copy: from a store or a label, and from whom.
class AcquisitionPromotion : public AcquisitionFromPerson {
    Q_OBJECT
public:
    AcquisitionPromotion();
};

} // namespace tesmora
