/*
 * Sets up the shared kind-and-person tab for losses by passing the loss list, two labels and the
 * entry's lost fields to the base.
 */
#include "views/components/acquisitionComponent/AcquisitionLost.h"

#include "scripts/vos/FormItems.h"

namespace tesmora {

AcquisitionLost::AcquisitionLost()
    : AcquisitionFromPerson({&FormItems::LOSS_TYPES, QStringLiteral("Nature of loss:"),
                             QStringLiteral("Person involved:"), EntryField::lostNatureType, EntryField::lostWithName,
                             EntryField::lostNotes})
{
}

} // namespace tesmora
