/*
 * Builds the purchase rows and copies them to and from the entry, with its own reading and writing
 * of prices. fillFrom formats the stored price and remembers that text; writeTo reads the box only
 * when its text differs, so rounding for display does not alter an untouched price. priceAccepted
 * applies the same two cases, which keeps the check before saving in step with what writeTo
 * stores.
 */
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

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tesmora {

AcquisitionPurchased::AcquisitionPurchased() : _dataManager(DataManager::getInstance()) {}

std::optional<double> AcquisitionPurchased::readPrice(const QString& text)
{
    const QString price = text.trimmed();
    if (price.isEmpty())
        return 0.0;
    qsizetype points = 0, commas = 0;
    for (const QChar c : price) {
        if (c == u'.')
            ++points;
        else if (c == u',')
            ++commas;
        else if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    QString whole = price;
    QString fraction;
    // The last mark of either kind is the decimal one, so a lone comma does not group thousands:
    // "1,234" gives 1.234, while "1,234.50" splits into "1,234" and "50".
    const qsizetype decimalAt = std::max(price.lastIndexOf(u'.'), price.lastIndexOf(u','));
    if (decimalAt >= 0) {
        const bool point = price[decimalAt] == u'.';
        if ((point ? points : commas) != 1)
            return std::nullopt; // the decimal mark twice: which one was meant is unknown
        whole = price.left(decimalAt);
        fraction = price.mid(decimalAt + 1);
        const QChar group = point ? u',' : u'.';
        if (whole.contains(group)) {
            const QStringList groups = whole.split(group);
            // The first group has one to three digits and each later one exactly three: "1,234"
            // passes and becomes "1234", while "1234,567" before a decimal point is refused.
            if (groups.front().isEmpty() || groups.front().size() > 3)
                return std::nullopt;
            for (qsizetype i = 1; i < groups.size(); ++i) {
                if (groups[i].size() != 3)
                    return std::nullopt;
            }
            whole.remove(group);
        }
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt; // a mark without a digit
    bool ok = false;
    // The text is rebuilt with a point whatever mark was typed: ",5" becomes "0.5" and "15,"
    // becomes "15.". A number too large for a double gives none.
    const double value = (whole.isEmpty() ? QStringLiteral("0") : whole).append(u'.').append(fraction).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString AcquisitionPurchased::formatPrice(double price)
{
    if (!std::isfinite(price))
        return QString(); // no price at all
    // Zero must leave here, since its logarithm is minus infinity and could not be converted to an
    // int.
    if (price == 0)
        return QStringLiteral("0");
    // 15 significant digits in plain decimals: as many places after the point as the
    // magnitude leaves, then no trailing zeros.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(price))));
    // For 12.5 the magnitude is 1, so 13 places are printed and the zeros then trimmed. From
    // magnitude 14 upwards no places are left, and the upper limit bounds the text for tiny
    // values.
    const int places = std::clamp(14 - magnitude, 0, 340);
    QString text = QString::number(price, 'f', places);
    // Zeros are trimmed only behind a point; otherwise a whole number such as 100000000000000
    // would shrink to 1.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

bool AcquisitionPurchased::priceAccepted() const
{
    // Before any fill _shownPrice holds no value and equals no text, so a new entry's price must
    // pass readPrice.
    const QString price = _txtPriceValue->text();
    return price == _shownPrice || readPrice(price).has_value();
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
    // The listener only clears the refusal mark and never sets one, so typing does not flag a
    // half-written price.
    _txtPriceValue->addEventListener(kit::Event::CHANGE, [this](kit::Event&) {
        if (_txtPriceValue->errorString() && priceAccepted())
            _txtPriceValue->set_errorString(std::nullopt);
    });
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
    showStored(_ddlStoreType, item.purchaseStoreType());
    _cmbFrom->set_selectedItem(selectionOf(item.purchaseFrom()));
    // Remembered before the box gets its text, so that a CHANGE raised by set_text would already
    // be compared with this entry's price.
    _shownPrice = formatPrice(item.purchasePrice());
    _txtPriceValue->set_text(*_shownPrice);
    _ddlPriceCurrency->set_selectedItem(item.purchaseCurrency() ? std::any(*item.purchaseCurrency()) : std::any());
    txtNotes()->set_text(item.purchaseNotes());
}

void AcquisitionPurchased::writeTo(TesmoraItem& item)
{
    item.set_purchaseStoreType(selectionText(_ddlStoreType->selectedItem()));
    item.set_purchaseFrom(textFor(item.purchaseFrom(), selectionText(_cmbFrom->selectedItem())));
    const QString price = _txtPriceValue->text();
    // A missing price shows as an empty box and stays missing if left so, while on a tab that was
    // never filled an empty box stores 0. Text that is no price keeps the entry's present one.
    if (price != _shownPrice)
        item.set_purchasePrice(readPrice(price).value_or(item.purchasePrice()));
    const auto* currency = std::any_cast<LabelValue>(&_ddlPriceCurrency->selectedItem());
    item.set_purchaseCurrency(currency ? std::optional<LabelValue>(*currency) : std::nullopt);
    item.set_purchaseNotes(textFor(item.purchaseNotes(), txtNotes()->text()));
}

} // namespace tesmora
