/*
 * Builds the single source list of a special-occasion tab and copies it and the notes to and from
 * the entry. The notes control comes from the base class, which creates it after buildFields, so
 * only the two copies may use it.
 */
#include "views/components/acquisitionComponent/AcquisitionSplSource.h"

#include "kit/controls/PopUpListView.h"
#include "kit/controls/TextArea.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/TesmoraItem.h"

namespace tesmora {

void AcquisitionSplSource::buildFields()
{
    _ddlFromType = listOf(FormItems::SPL_SOURCE_TYPES());
    addField(QStringLiteral("Source:"), _ddlFromType);
}

void AcquisitionSplSource::fillFrom(const TesmoraItem& item)
{
    showStored(_ddlFromType, item.splSourceType());
    txtNotes()->set_text(item.splSourceNotes());
}

void AcquisitionSplSource::writeTo(TesmoraItem& item)
{
    item.set_splSourceType(selectionText(_ddlFromType->selectedItem()));
    item.set_splSourceNotes(textFor(item.splSourceNotes(), txtNotes()->text()));
}

} // namespace tesmora
