/*
 * Sets up the shared kind-and-person tab for inheritances by passing its list, labels and entry
 * fields; building and copying stay in the base class.
 */
#include "views/components/acquisitionComponent/AcquisitionInherited.h"

#include "scripts/vos/FormItems.h"

namespace tesmora {

AcquisitionInherited::AcquisitionInherited()
    : AcquisitionFromPerson({&FormItems::INHERITION_TYPES, QStringLiteral("Inherited from:"),
                             QStringLiteral("From person:"), EntryField::inheritionType, EntryField::inheritatedFrom,
                             EntryField::inheritionNotes})
{
}

} // namespace tesmora
