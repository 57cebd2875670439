#include "views/components/acquisitionComponent/AcquisitionPromotion.h"

#include "kit/controls/ComboBox.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/TextArea.h"
#include "scripts/data/FormItems.h"
#include "scripts/vos/TesmoraItem.h"

namespace tesmora {

void AcquisitionPromotion::buildFields()
{
    _ddlFromType = listOf(FormItems::PROMOTIONAL_INHERITION_TYPES());
    addField(QStringLiteral("Acquired from:"), _ddlFromType);
    _cmbFromPerson = personBox();
    addField(QStringLiteral("From person:"), _cmbFromPerson);
}

void AcquisitionPromotion::fillFrom(const TesmoraItem& item)
{
    _ddlFromType->set_selectedItem(selectionOf(item.promotionAcquiredFrom()));
    _cmbFromPerson->set_selectedItem(selectionOf(item.promotionFromName()));
    txtNotes()->set_text(item.promotionNotes());
}

void AcquisitionPromotion::writeTo(TesmoraItem& item)
{
    item.set_promotionAcquiredFrom(selectionText(_ddlFromType->selectedItem()));
    item.set_promotionFromName(selectionText(_cmbFromPerson->selectedItem()));
    item.set_promotionNotes(textFor(item.promotionNotes(), txtNotes()->text()));
}

} // namespace tesmora
