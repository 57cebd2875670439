#pragma once

#include "kit/data/ArrayCollection.h"
#include "kit/layout/LayoutGroup.h"
#include "scripts/vos/DescriptionEntry.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

namespace kit {
class Button;
class KeyboardEvent;
class ListView;
class TextInput;
} // namespace kit

namespace tesmora {

// The short descriptions of an entry ("Reissue", "Spl.Edition"): a list, "+" to open an
// add row (text, "Add", "Cancel") and "-" to remove the selected description. Each
// description added gets a new identifier.
//
// It works on its own copy: the list given to descriptions is copied, so adding and
// removing here changes nothing of the caller's until the caller reads descriptions
// back (the entry form does so only on Save).
class AdditionalDescriptions : public kit::LayoutGroup {
    Q_OBJECT
public:
    inline static const QString HINT = QStringLiteral("eg Reissue, Spl.Edition etc.");
    using Items = kit::ArrayCollection<DescriptionEntry>;

    AdditionalDescriptions();
    ~AdditionalDescriptions() override;

    // The descriptions shown, in order; empty (never null) when there are none.
    QList<DescriptionEntry> descriptions() const;
    // Shows a copy of the given list (none: an empty list) from the next validation.
    void set_descriptions(const std::optional<QList<DescriptionEntry>>& value);

    kit::ListView* lstItems() const { return _lstItems; }
    kit::Button* btnAdd() const { return _btnAdd; }
    kit::Button* btnRemove() const { return _btnRemove; }
    kit::LayoutGroup* containerButtons() const { return _containerButtons; }
    // The add row while it is open, else null.
    kit::LayoutGroup* containerInputs() const { return _containerInputs; }
    kit::TextInput* txtDescription() const { return _txtDescription; }
    kit::Button* btnSubmit() const { return _btnSubmit; }
    kit::Button* btnCancel() const { return _btnCancel; }

    void onAddRequest(kit::Event& event);
    void onAddNote(kit::Event& event);
    void onDeleteRequest(kit::Event& event);
    void onListItemSelects(kit::Event& event);
    void onDescriptionInputKeys(kit::KeyboardEvent& event);
    void onInputCancel(kit::Event& event);

protected:
    void initialize() override;
    void update() override;

private:
    kit::LayoutGroup* getEditField();
    void addNote();
    void closeRow();

    std::shared_ptr<Items> _collectionItems = std::make_shared<Items>();
    kit::ListView* _lstItems = nullptr;
    kit::Button* _btnAdd = nullptr;
    kit::Button* _btnRemove = nullptr;
    kit::LayoutGroup* _containerButtons = nullptr;
    QPointer<kit::LayoutGroup> _containerInputs;
    kit::TextInput* _txtDescription = nullptr;
    kit::Button* _btnSubmit = nullptr;
    kit::Button* _btnCancel = nullptr;
};

} // namespace tesmora
