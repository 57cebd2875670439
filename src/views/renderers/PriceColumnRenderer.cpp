#include "views/renderers/PriceColumnRenderer.h"

#include "kit/controls/Label.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "ui/StarRating.h"
#include "scripts/utils/AppUtils.h"
#include "scripts/vos/TesmoraItem.h"
#include "themes/AppTheme.h"
#include "views/renderers/GridRowLayout.h"

namespace tesmora {

PriceColumnRenderer::PriceColumnRenderer() = default;

std::any PriceColumnRenderer::data() const
{
    return _stateData ? std::any(_stateData) : std::any();
}

void PriceColumnRenderer::set_data(const std::any& value)
{
    const auto* entry = std::any_cast<std::shared_ptr<TesmoraItem>>(&value);
    _stateData = entry ? *entry : nullptr;
    setInvalid(kit::InvalidationFlag::DATA);
}

void PriceColumnRenderer::initialize()
{
    set_variant(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
    const auto layout = gridRowLayout<kit::VerticalLayout>();
    set_layout(layout);

    _label = new kit::Label(INITIAL_TEXT);
    _label->set_wordWrap(true);
    _label->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0));
    addChild(_label);

    _rating = new StarRating();
    _rating->set_rating(0);
    _rating->set_starSize(16);
    _rating->set_starSpacing(1);
    _rating->set_interactive(false);
    addChild(_rating);
    LayoutGroupItemRenderer::initialize();
    // The stars do not wrap: a narrower column (a percentage of a small screen) asks for
    // their room rather than cut them.
    _rating->validateNow();
    set_minWidth(layout->paddingLeft() + _rating->width() + layout->paddingRight());
}

QString PriceColumnRenderer::priceText(const TesmoraItem& entry)
{
    const QString& way = entry.acquiredInWay();
    if (way == QLatin1String("Purchased")) {
        const QString symbol = entry.purchaseCurrency() ? entry.purchaseCurrency()->value : QString();
        return symbol + QLatin1Char(' ') + AppUtils::formatToTwoDecimals(entry.purchasePrice());
    }
    if (way == QLatin1String("Inherited") || way == QLatin1String("Promotional Copy") ||
        way == QLatin1String("Gifted") || way == QLatin1String("Special Occasion"))
        return way;
    if (way == QLatin1String("Lost"))
        return way + QStringLiteral("!!");
    // No way (a Discogs import) or one the program does not know: nothing to tell, and
    // never the text of the row this cell showed before.
    return QString();
}

void PriceColumnRenderer::update()
{
    if (isInvalid(kit::InvalidationFlag::DATA) && _stateData && _label) {
        _rating->set_rating(_stateData->rating());
        _label->set_text(priceText(*_stateData));
    }
    LayoutGroupItemRenderer::update();
}

} // namespace tesmora
