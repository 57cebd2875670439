/*
 * Lays out the two columns of an acquisition tab and gives the derived tabs their helpers for
 * lists, person boxes and texts. initialize calls buildFields, which adds rows through addField;
 * afterwards the two public calls pass the entry to fillFrom and writeTo. Null and empty texts are
 * kept apart throughout: null means no selection, and textFor keeps a stored one from turning into
 * the other.
 */
#include "views/components/acquisitionComponent/AcquisitionTab.h"

#include "kit/controls/ComboBox.h"
#include "kit/controls/FormItem.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/TextArea.h"
#include "kit/data/ArrayCollection.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "scripts/data/DataManager.h"

namespace tesmora {

QString AcquisitionTab::selectionText(const std::any& item)
{
    if (const auto* text = std::any_cast<QString>(&item))
        return *text;
    // An empty any, or one holding another type, gives a null text, the counterpart of
    // selectionOf.
    return QString();
}

std::any AcquisitionTab::selectionOf(const QString& text)
{
    return text.isNull() ? std::any() : std::any(text);
}

kit::PopUpListView* AcquisitionTab::listOf(const kit::ArrayCollection<QString>& table)
{
    return new kit::PopUpListView(std::make_shared<kit::ArrayCollection<QString>>(table.array()));
}

void AcquisitionTab::showStored(kit::PopUpListView* list, const QString& text)
{
    if (!text.isNull()) {
        // The item is added before it is selected below. Since listOf gives each control its own
        // collection, the addition does not reach the fixed table; a provider of another type is
        // left as it is.
        const auto items = std::dynamic_pointer_cast<kit::ArrayCollection<QString>>(list->dataProvider());
        if (items && !items->contains(text))
            items->add(text);
    }
    list->set_selectedItem(selectionOf(text));
}

kit::ComboBox* AcquisitionTab::personBox()
{
    return new kit::ComboBox(DataManager::getInstance()->formRecords().sharedFromPerson());
}

void AcquisitionTab::populateKestoItem(TesmoraItem& item)
{
    // Nothing resets this flag, so textFor treats the tab as filled from its first entry onwards.
    _populated = true;
    fillFrom(item);
}

void AcquisitionTab::updateKestoItem(TesmoraItem& item)
{
    writeTo(item);
}

QString AcquisitionTab::textFor(const QString& stored, const QString& shown) const
{
    // With a stored null and an emptied control showing "", a filled tab returns null, but an
    // unfilled one returns "". Clearing a stored "Bob" still stores the empty text.
    return _populated && stored.isEmpty() && shown.isEmpty() ? stored : shown;
}

void AcquisitionTab::initialize()
{
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_gap(10);
    set_layout(layout);

    _leftColumn = new kit::LayoutGroup;
    _leftColumn->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(46, 100));
    auto leftLayout = std::make_shared<kit::VerticalLayout>();
    leftLayout->set_gap(10);
    _leftColumn->set_layout(leftLayout);
    addChild(_leftColumn);
    // The left column must exist by now because addField adds to it. The notes control is still
    // null here, so buildFields must not touch it.
    buildFields();

    auto* rightColumn = new kit::LayoutGroup;
    rightColumn->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(54, 100));
    rightColumn->set_layout(std::make_shared<kit::AnchorLayout>());
    addChild(rightColumn);
    _txtNotes = new kit::TextArea;
    auto* notes = new kit::FormItem(QStringLiteral("Notes:"), _txtNotes);
    notes->set_horizontalAlign(kit::HorizontalAlign::JUSTIFY);
    notes->set_layoutData(kit::AnchorLayoutData::fill());
    rightColumn->addChild(notes);

    LayoutGroup::initialize();
}

void AcquisitionTab::addField(const QString& label, kit::DisplayObject* content)
{
    auto* item = new kit::FormItem(label, content);
    item->set_horizontalAlign(kit::HorizontalAlign::JUSTIFY);
    item->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    _leftColumn->addChild(item);
}

} // namespace tesmora
