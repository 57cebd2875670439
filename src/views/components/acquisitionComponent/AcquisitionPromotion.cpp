/*
 * Sets up the shared kind-and-person tab for promotional copies; the order of the values must
 * match the members of Fields, which are filled by position.
 */
#include "views/components/acquisitionComponent/AcquisitionPromotion.h"

#include "scripts/vos/FormItems.h"

namespace tesmora {

AcquisitionPromotion::AcquisitionPromotion()
    : AcquisitionFromPerson({&FormItems::PROMOTIONAL_INHERITION_TYPES, QStringLiteral("Acquired from:"),
                             QStringLiteral("From person:"), EntryField::promotionAcquiredFrom,
                             EntryField::promotionFromName, EntryField::promotionNotes})
{
}

} // namespace tesmora
