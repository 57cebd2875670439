#include "views/components/acquisitionComponent/AcquisitionPurchased.h"

#include "kit/controls/ComboBox.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/TextArea.h"
#include "kit/controls/TextInput.h"
#include "kit/data/ArrayCollection.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "scripts/data/DataManager.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/TesmoraItem.h"

#include <cmath>

namespace tesmora {

AcquisitionPurchased::AcquisitionPurchased() : _dataManager(DataManager::getInstance()) {}

double AcquisitionPurchased::parsePrice(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    bool point = false, digits = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits = true;
        } else if ((c == u'.' || c == u',') && !point) {
            // Many write the decimal mark as a comma; one mark only, of either kind.
            point = true;
        } else {
            break;
        }
    }
    // A text without a digit (empty, blank or a lone point) is no price at all.
    if (!digits)
        return 0;
    return text.mid(start, i - start).replace(u',', u'.').toDouble();
}

QString AcquisitionPurchased::formatPrice(double price)
{
    if (!std::isfinite(price))
        return QStringLiteral("0");
    if (price == 0)
        return QStringLiteral("0");
    // 15 significant digits in plain decimals: as many places after the point as the
    // magnitude leaves, then no trailing zeros.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(price))));
    const int places = std::clamp(14 - magnitude, 0, 340);
    QString text = QString::number(price, 'f', places);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

void AcquisitionPurchased::buildFields()
{
    _ddlStoreType = listOf(FormItems::STORE_TYPES());
    addField(QStringLiteral("Store type:"), _ddlStoreType);
    _cmbFrom = new kit::ComboBox(_dataManager->formRecords().sharedFromPerson());
    addField(QStringLiteral("From:"), _cmbFrom);

    auto* priceRow = new kit::LayoutGroup;
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_gap(6);
    priceRow->set_layout(layout);
    _txtPriceValue = new kit::TextInput;
    _txtPriceValue->set_restrict(QStringLiteral("0-9.,"));
    _txtPriceValue->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(60));
    priceRow->addChild(_txtPriceValue);
    _ddlPriceCurrency = new kit::PopUpListView(
        std::make_shared<kit::ArrayCollection<LabelValue>>(FormItems::CURRENCIES().array()));
    _ddlPriceCurrency->set_itemToText([](const std::any& item) {
        const auto* currency = std::any_cast<LabelValue>(&item);
        return currency ? currency->label : QString();
    });
    _ddlPriceCurrency->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(40));
    priceRow->addChild(_ddlPriceCurrency);
    addField(QStringLiteral("Price:"), priceRow);
}

void AcquisitionPurchased::fillFrom(const TesmoraItem& item)
{
    _ddlStoreType->set_selectedItem(selectionOf(item.purchaseStoreType()));
    _cmbFrom->set_selectedItem(selectionOf(item.purchaseFrom()));
    _txtPriceValue->set_text(formatPrice(item.purchasePrice()));
    _ddlPriceCurrency->set_selectedItem(item.purchaseCurrency() ? std::any(*item.purchaseCurrency()) : std::any());
    txtNotes()->set_text(item.purchaseNotes());
}

void AcquisitionPurchased::writeTo(TesmoraItem& item)
{
    item.set_purchaseStoreType(selectionText(_ddlStoreType->selectedItem()));
    item.set_purchaseFrom(selectionText(_cmbFrom->selectedItem()));
    item.set_purchasePrice(parsePrice(_txtPriceValue->text()));
    const auto* currency = std::any_cast<LabelValue>(&_ddlPriceCurrency->selectedItem());
    item.set_purchaseCurrency(currency ? std::optional<LabelValue>(*currency) : std::nullopt);
    item.set_purchaseNotes(textFor(item.purchaseNotes(), txtNotes()->text()));
}

} // namespace tesmora
