#pragma once

#include "views/components/acquisitionComponent/AcquisitionFromPerson.h"

namespace tesmora {

// A lost copy: the nature of the loss and the person involved (stored, not
// remembered among the names offered).
class AcquisitionLost : public AcquisitionFromPerson {
    Q_OBJECT
public:
    AcquisitionLost();
};

} // namespace tesmora
