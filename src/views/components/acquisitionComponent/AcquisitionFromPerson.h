#pragma once

#include "scripts/vos/EntryField.h"
#include "views/components/acquisitionComponent/AcquisitionTab.h"

namespace kit {
class ComboBox;
class PopUpListView;
} // namespace kit

namespace tesmora {

// A way told by a kind from a fixed list and the person it came from (or went to), with
// free notes: inheritance, promotional copy and loss. What differs from way to way is in
// its Fields: the list, the two labels and the entry's three fields of the way's group.
// The person goes through the field's setter, so a name feeds the remembered names only
// where that field does.
class AcquisitionFromPerson : public AcquisitionTab {
    Q_OBJECT
public:
    struct Fields {
        kit::ArrayCollection<QString>& (*kinds)();
        QString kindLabel;
        QString personLabel;
        EntryField kind;
        EntryField person;
        EntryField notes;
    };

    kit::PopUpListView* ddlFromType() const { return _ddlFromType; }
    kit::ComboBox* cmbFromPerson() const { return _cmbFromPerson; }

protected:
    explicit AcquisitionFromPerson(Fields fields) : _fields(std::move(fields)) {}
    void buildFields() final;
    void fillFrom(const TesmoraItem& item) final;
    void writeTo(TesmoraItem& item) final;

private:
    const Fields _fields;
    kit::PopUpListView* _ddlFromType = nullptr;
    kit::ComboBox* _cmbFromPerson = nullptr;
};

} // namespace tesmora
