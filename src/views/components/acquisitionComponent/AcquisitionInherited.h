#pragma once

#include "views/components/acquisitionComponent/AcquisitionFromPerson.h"

namespace tesmora {

// An inheritance: from which side of the family, and from whom.
class AcquisitionInherited : public AcquisitionFromPerson {
    Q_OBJECT
public:
    AcquisitionInherited();
};

} // namespace tesmora
