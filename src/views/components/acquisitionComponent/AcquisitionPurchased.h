#pragma once

#include "views/components/acquisitionComponent/AcquisitionTab.h"

#include <optional>

namespace kit {
class ComboBox;
class PopUpListView;
class TextInput;
} // namespace kit

namespace tesmora {

class DataManager;

// A purchase: the kind of store, the seller (a remembered name or a new one), the price
// with its currency, and notes.
//
// One rule reads a price, for the box, the form's Save check and the entry alike
// (readPrice): a number of ASCII digits with at most one decimal mark, a point or a comma
// ("15.50" and "15,50" are 15.5, "15," is 15, ",5" is 0.5); with both kinds of mark, the
// last one is the decimal mark and the other groups the whole part in thousands
// ("1,234.50" and "1.234,50" are 1234.5). White space around it is ignored and an empty
// text is 0; anything else is no price ("abc", "1.2.3", "1,234,567", "1,2.3", "-3"). The box
// takes every character, so that what is refused is seen; while it is marked as refused,
// the mark goes as soon as its text is a price.
//
// A price shows in plain decimals, never with an exponent, with at most 15 significant
// digits: 12, 12.5, 0, 0.00001; a missing price (not a number) shows as an empty box. The
// price an entry holds is kept as it is while its text is not changed, also when the rule
// would not read it so (a negative price, a missing one, more digits than are shown).
class AcquisitionPurchased : public AcquisitionTab {
    Q_OBJECT
public:
    AcquisitionPurchased();

    // The price a text gives, or none when it is no price.
    static std::optional<double> readPrice(const QString& text);
    static QString formatPrice(double price);
    // Whether Save can store the box's text: a price by readPrice, or the entry's own
    // price as it was shown.
    bool priceAccepted() const;

    kit::PopUpListView* ddlStoreType() const { return _ddlStoreType; }
    kit::ComboBox* cmbFrom() const { return _cmbFrom; }
    kit::TextInput* txtPriceValue() const { return _txtPriceValue; }
    kit::PopUpListView* ddlPriceCurrency() const { return _ddlPriceCurrency; }

protected:
    void buildFields() override;
    void fillFrom(const TesmoraItem& item) override;
    void writeTo(TesmoraItem& item) override;

private:
    kit::PopUpListView* _ddlStoreType = nullptr;
    kit::ComboBox* _cmbFrom = nullptr;
    kit::TextInput* _txtPriceValue = nullptr;
    kit::PopUpListView* _ddlPriceCurrency = nullptr;
    // The entry's price as the box showed it when filled: that text keeps the price.
    std::optional<QString> _shownPrice;
    DataManager* _dataManager;
};

} // namespace tesmora
