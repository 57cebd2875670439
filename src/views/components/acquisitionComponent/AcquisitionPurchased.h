#pragma once

#include "views/components/acquisitionComponent/AcquisitionTab.h"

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
// The price box takes digits, points and commas. Its text reads as the longest decimal
// number at its start (leading white space skipped), whose one decimal mark is a point or
// a comma: "12.50" and "12,50" are 12.5, "1.2.3" and "1,2.3" are 1.2; a text without
// digits ("", ".") is 0. A price shows in plain decimals, never with an
// exponent, with at most 15 significant digits: 12, 12.5, 0, 0.00001.
class AcquisitionPurchased : public AcquisitionTab {
    Q_OBJECT
public:
    AcquisitionPurchased();

    static double parsePrice(const QString& text);
    static QString formatPrice(double price);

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
    DataManager* _dataManager;
};

} // namespace tesmora
