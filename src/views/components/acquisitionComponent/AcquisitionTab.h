#pragma once

#include "kit/layout/LayoutGroup.h"

#include <QString>
#include <any>
#include <memory>

namespace kit {
class ComboBox;
class PopUpListView;
class TextArea;
template <typename T>
class ArrayCollection;
} // namespace kit

namespace tesmora {

class TesmoraItem;

// What the six acquisition tabs share: the way's fields in a left column (one labelled
// row each), free notes on the right, and the two calls that copy the way's group of
// entry fields into the controls and back. Each tab builds its fields in buildFields;
// both copies are meant for the tab of the entry's own way, after the tab was built.
class AcquisitionTab : public kit::LayoutGroup {
    Q_OBJECT
public:
    // Sets each control from the entry's group for this way.
    void populateKestoItem(TesmoraItem& item);
    // Sets the entry's group for this way from the controls.
    void updateKestoItem(TesmoraItem& item);

    kit::TextArea* txtNotes() const { return _txtNotes; }

    // A list control's selection as text: null when nothing is selected.
    static QString selectionText(const std::any& item);
    // A text as a selection: nothing for a null text.
    static std::any selectionOf(const QString& text);
    // A list control over its own copy of a fixed table.
    static kit::PopUpListView* listOf(const kit::ArrayCollection<QString>& table);
    // Selects a stored text in a list control over its own items (listOf), adding it at
    // their end when they lack it: a value an older list or an import wrote ("Electronic",
    // "Record Store") is shown and kept unless the user chooses another. A null text
    // selects nothing.
    static void showStored(kit::PopUpListView* list, const QString& text);
    // A person box over the store's remembered names (the list itself, not a copy).
    static kit::ComboBox* personBox();

protected:
    AcquisitionTab() = default;
    void initialize() override;
    // Adds the way's labelled rows to the left column, in order.
    virtual void buildFields() = 0;
    virtual void fillFrom(const TesmoraItem& item) = 0;
    virtual void writeTo(TesmoraItem& item) = 0;
    // The text of a text control or person box to store over stored: once the tab was
    // filled from the entry, an empty control leaves an empty stored text as it was (null
    // or ""), so opening and saving an entry changes nothing; a new entry gets what the
    // control gives.
    QString textFor(const QString& stored, const QString& shown) const;
    void addField(const QString& label, kit::DisplayObject* content);

private:
    kit::LayoutGroup* _leftColumn = nullptr;
    kit::TextArea* _txtNotes = nullptr;
    bool _populated = false;
};

} // namespace tesmora
