#pragma once

#include "kit/lists/LayoutGroupItemRenderer.h"

#include <memory>

namespace kit {
class Label;
}

namespace tesmora {

class StarRating;
class TesmoraItem;

// The "Price" cell: how the entry was acquired (currency symbol and price for a purchase,
// the way otherwise; "Lost!!" for a loss) over its rating as read-only stars. An entry
// acquired in none of the six ways (a Discogs import) shows no text; a cell that has
// shown no entry yet shows "0.0".
class PriceColumnRenderer : public kit::LayoutGroupItemRenderer {
    Q_OBJECT
public:
    inline static const QString INITIAL_TEXT = QStringLiteral("0.0");

    PriceColumnRenderer();

    // The row's entry; another type of data is taken as none.
    std::any data() const override;
    void set_data(const std::any& value) override;
    const std::shared_ptr<TesmoraItem>& stateData() const { return _stateData; }

    // The text the cell shows for entry.
    static QString priceText(const TesmoraItem& entry);
    // Called when the grid stops showing a row in the cell; there is nothing to cancel.
    void resetFields() {}

    kit::Label* label() const { return _label; }
    StarRating* rating() const { return _rating; }

protected:
    void update() override;
    void initialize() override;

private:
    std::shared_ptr<TesmoraItem> _stateData;
    kit::Label* _label = nullptr;
    StarRating* _rating = nullptr;
};

} // namespace tesmora
