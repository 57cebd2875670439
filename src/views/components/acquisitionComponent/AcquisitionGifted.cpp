/*
 * Builds the gift rows and copies the entry's gift fields into the controls and back. Relation and
 * occasion are lists that take in a stored value they lack, while the giver is picked in a box
 * over the shared names. writeTo mirrors fillFrom, so a new control needs a line in both.
 */
#include "views/components/acquisitionComponent/AcquisitionGifted.h"

#include "kit/controls/ComboBox.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/TextArea.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/TesmoraItem.h"

namespace tesmora {

void AcquisitionGifted::buildFields()
{
    _ddlFromType = listOf(FormItems::GIFTING_RELATION_TYPES());
    addField(QStringLiteral("Relation:"), _ddlFromType);
    _ddlOccasion = listOf(FormItems::GIFTING_OCCASION_TYPES());
    addField(QStringLiteral("Occasion:"), _ddlOccasion);
    _cmbFromPerson = personBox();
    addField(QStringLiteral("Name:"), _cmbFromPerson);
}

void AcquisitionGifted::fillFrom(const TesmoraItem& item)
{
    showStored(_ddlFromType, item.giftRelationType());
    showStored(_ddlOccasion, item.giftOccasionType());
    _cmbFromPerson->set_selectedItem(selectionOf(item.giftedFrom()));
    txtNotes()->set_text(item.giftingNotes());
}

void AcquisitionGifted::writeTo(TesmoraItem& item)
{
    item.set_giftRelationType(selectionText(_ddlFromType->selectedItem()));
    item.set_giftOccasionType(selectionText(_ddlOccasion->selectedItem()));
    // The stored name is read before the setter runs, so textFor can still hand back a null or
    // empty one as it was.
    item.set_giftedFrom(textFor(item.giftedFrom(), selectionText(_cmbFromPerson->selectedItem())));
    item.set_giftingNotes(textFor(item.giftingNotes(), txtNotes()->text()));
}

} // namespace tesmora
