#include "views/components/acquisitionComponent/AcquisitionInherited.h"

#include "kit/controls/ComboBox.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/TextArea.h"
#include "scripts/data/FormItems.h"
#include "scripts/vos/TesmoraItem.h"

namespace tesmora {

void AcquisitionInherited::buildFields()
{
    _ddlFromType = listOf(FormItems::INHERITION_TYPES());
    addField(QStringLiteral("Inherited from:"), _ddlFromType);
    _cmbFromPerson = personBox();
    addField(QStringLiteral("From person:"), _cmbFromPerson);
}

void AcquisitionInherited::fillFrom(const TesmoraItem& item)
{
    _ddlFromType->set_selectedItem(selectionOf(item.inheritionType()));
    _cmbFromPerson->set_selectedItem(selectionOf(item.inheritatedFrom()));
    txtNotes()->set_text(item.inheritionNotes());
}

void AcquisitionInherited::writeTo(TesmoraItem& item)
{
    item.set_inheritionType(selectionText(_ddlFromType->selectedItem()));
    item.set_inheritatedFrom(selectionText(_cmbFromPerson->selectedItem()));
    item.set_inheritionNotes(textFor(item.inheritionNotes(), txtNotes()->text()));
}

} // namespace tesmora
