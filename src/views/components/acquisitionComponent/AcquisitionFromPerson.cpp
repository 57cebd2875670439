/*
 * Builds and copies the tabs that differ only in their Fields: the list and labels give the rows,
 * and the three field identifiers say which of the entry's texts are read and written. Filling
 * reads those texts directly, while saving goes by property name so that the setters run. Both
 * copies use the controls made in buildFields, so the tab must be built first.
 */
#include "views/components/acquisitionComponent/AcquisitionFromPerson.h"

#include "kit/controls/ComboBox.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/TextArea.h"
#include "scripts/vos/TesmoraItem.h"

namespace tesmora {
namespace {

const QString& wayText(const TesmoraItem& item, EntryField f)
{
    return fieldRef<QString>(item, f);
}

// By the property's name, so that the field's setter runs with what it does besides.
void setWayText(TesmoraItem& item, EntryField f, const QString& text)
{
    item.setProperty(QString::fromLatin1(entryFieldInfo(f).property()), text);
}

} // namespace

void AcquisitionFromPerson::buildFields()
{
    _ddlFromType = listOf(_fields.kinds());
    addField(_fields.kindLabel, _ddlFromType);
    _cmbFromPerson = personBox();
    addField(_fields.personLabel, _cmbFromPerson);
}

void AcquisitionFromPerson::fillFrom(const TesmoraItem& item)
{
    showStored(_ddlFromType, wayText(item, _fields.kind));
    _cmbFromPerson->set_selectedItem(selectionOf(wayText(item, _fields.person)));
    txtNotes()->set_text(wayText(item, _fields.notes));
}

void AcquisitionFromPerson::writeTo(TesmoraItem& item)
{
    // The kind needs no textFor: showStored puts even an empty stored text among the list's items,
    // so the selection hands it back unchanged.
    setWayText(item, _fields.kind, selectionText(_ddlFromType->selectedItem()));
    const QString person = selectionText(_cmbFromPerson->selectedItem());
    setWayText(item, _fields.person, textFor(wayText(item, _fields.person), person));
    setWayText(item, _fields.notes, textFor(wayText(item, _fields.notes), txtNotes()->text()));
}

} // namespace tesmora
