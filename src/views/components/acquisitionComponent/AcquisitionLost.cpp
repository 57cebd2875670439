#include "views/components/acquisitionComponent/AcquisitionLost.h"

#include "kit/controls/ComboBox.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/TextArea.h"
#include "scripts/data/FormItems.h"
#include "scripts/vos/TesmoraItem.h"

namespace tesmora {

void AcquisitionLost::buildFields()
{
    _ddlFromType = listOf(FormItems::LOSS_TYPES());
    addField(QStringLiteral("Nature of loss:"), _ddlFromType);
    _cmbFromPerson = personBox();
    addField(QStringLiteral("Person involved:"), _cmbFromPerson);
}

void AcquisitionLost::fillFrom(const TesmoraItem& item)
{
    _ddlFromType->set_selectedItem(selectionOf(item.lostNatureType()));
    _cmbFromPerson->set_selectedItem(selectionOf(item.lostWithName()));
    txtNotes()->set_text(item.lostNotes());
}

void AcquisitionLost::writeTo(TesmoraItem& item)
{
    item.set_lostNatureType(selectionText(_ddlFromType->selectedItem()));
    item.set_lostWithName(selectionText(_cmbFromPerson->selectedItem()));
    item.set_lostNotes(textFor(item.lostNotes(), txtNotes()->text()));
}

} // namespace tesmora
