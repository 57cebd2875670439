// The price, media-type and text cells of the collection grid.
#include "views/renderers/GridViewColumnMultiline.h"
#include "views/renderers/MediaTypeColumnRenderer.h"
#include "views/renderers/PriceColumnRenderer.h"

#include "../../themes/StageFixture.h"
#include "kit/assets/Assets.h"
#include "kit/controls/AssetLoader.h"
#include "kit/controls/Label.h"
#include "ui/StarRating.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/TesmoraItem.h"

using namespace tesmora;

namespace {

using Entry = std::shared_ptr<TesmoraItem>;

// Finds a currency by its code, which is the row's label; the row's value is the sign, so "USD"
// gives "$". An unknown code records a failure and returns an empty value. ADD_FAILURE is used
// because the fatal assertions cannot stand in a function that returns a value.
LabelValue currency(const QString& code)
{
    for (const LabelValue& row : FormItems::currencyRows())
        if (row.label == code)
            return row;
    ADD_FAILURE() << "no currency " << code.toStdString();
    return {};
}

// The defaults describe an entry with no price, no currency and no stars. An absent currency stays
// nullopt, which is different from an empty one.
Entry acquired(const QString& way, double price = 0, std::optional<LabelValue> money = std::nullopt, int rating = 0)
{
    auto e = std::make_shared<TesmoraItem>();
    e->set_acquiredInWay(way);
    e->set_purchasePrice(price);
    e->set_purchaseCurrency(money);
    e->set_rating(rating);
    return e;
}

Entry ofType(const QString& type)
{
    auto e = std::make_shared<TesmoraItem>();
    e->set_type(type);
    return e;
}

struct ValueCellsTest : test::StageFixture {
    static void SetUpTestSuite() { kit::Assets::init(QStringLiteral(TESMORA_SOURCE_DIR "/assets/")); }

    // Hands over the data and runs the pending update at once, so that checks see the finished
    // cell. A std::any gives its content back only as the exact type stored, so entries must go in
    // as shared_ptr<TesmoraItem>.
    template <typename Cell>
    void show(Cell* cell, const std::any& data)
    {
        cell->set_data(data);
        stage->validateNow();
    }
};

} // namespace

TEST_F(ValueCellsTest, PriceTextByWayOfAcquisition)
{
    const LabelValue usd = currency(QStringLiteral("USD"));
    // The expected texts below contain the sign itself, so a changed currency table stops the test
    // here.
    ASSERT_EQ(usd.value, "$");
    struct Case {
        Entry entry;
        QString text;
        const char* why;
    } cases[] = {
        {acquired("Purchased", 0, usd), "$ 0.00", "a price never given is 0"},
        {acquired("Purchased", 7, usd), "$ 7.00", "whole numbers get two decimals"},
        {acquired("Purchased", 7.5, usd), "$ 7.50", "one decimal gets a second"},
        {acquired("Purchased", 12.5), " 12.50", "no currency: a blank, then the price"},
        {acquired("Lost"), "Lost!!", "a loss is exclaimed"},
        {acquired("Gifted"), "Gifted", "other ways as they are"},
        {acquired("Special Occasion"), "Special Occasion", ""},
        {acquired(QString()), "", "a Discogs import has no way"},
        {acquired("purchased", 3, usd), "", "ways compare exactly"},
    };
    // priceText() needs neither cell nor stage. For 7.5 in USD it joins the sign, a blank and two
    // decimals into "$ 7.50"; without a currency the sign is missing but the blank stays, giving "
    // 12.50".
    for (const Case& c : cases)
        EXPECT_EQ(PriceColumnRenderer::priceText(*c.entry), c.text) << c.why;
}

TEST_F(ValueCellsTest, PriceCellNewShowsZeroAndAnImportAfterAPurchaseShowsNothing)
{
    auto* cell = place(new PriceColumnRenderer());
    ASSERT_NE(cell->label(), nullptr);
    // The label's text before any data, unlike the "$ 0.00" of a purchase priced 0.
    EXPECT_EQ(cell->label()->text(), "0.0") << "a new cell";
    EXPECT_EQ(cell->rating()->rating(), 0);
    EXPECT_FALSE(cell->rating()->interactive());

    show(cell, std::any(acquired("Purchased", 7.5, currency("USD"), 4)));
    EXPECT_EQ(cell->label()->text(), "$ 7.50");
    EXPECT_EQ(cell->rating()->rating(), 4);

    // Must follow the purchase: only a label that already holds "$ 7.50" can show that an entry
    // without a way clears it.
    show(cell, std::any(acquired(QString(), 0, std::nullopt, 2)));
    EXPECT_EQ(cell->label()->text(), "") << "never the previous entry's price";
    EXPECT_EQ(cell->rating()->rating(), 2) << "stars are set for every entry";

    show(cell, std::any(QStringLiteral("not an entry")));
    EXPECT_EQ(cell->stateData(), nullptr);
    EXPECT_FALSE(cell->data().has_value());
}

TEST_F(ValueCellsTest, MediaTypeShowsOneIconAndNoneForOtherTypes)
{
    auto* cell = new MediaTypeColumnRenderer();
    cell->setSize(80, 60);
    place(cell);
    kit::AssetLoader* vinyl = cell->imgVinyl();
    kit::AssetLoader* cd = cell->imgCD();
    // The two helpers are not opposites. An icon that is invisible but still in the layout
    // satisfies neither, since it would go on taking up room.
    auto shown = [](kit::AssetLoader* icon) { return icon->visible() && icon->includeInLayout(); };
    auto hidden = [](kit::AssetLoader* icon) { return !icon->visible() && !icon->includeInLayout(); };

    // The order matters: each type has to undo what the one before it showed.
    show(cell, std::any(ofType("Vinyl")));
    EXPECT_TRUE(shown(vinyl));
    EXPECT_TRUE(hidden(cd));
    // This position belongs to the width of 80 set above.
    EXPECT_NEAR(vinyl->x(), 15, 0.5);

    show(cell, std::any(ofType("CD")));
    EXPECT_TRUE(hidden(vinyl)) << "the vinyl icon leaves the layout";
    EXPECT_TRUE(shown(cd));

    show(cell, std::any(ofType("Cassette")));
    EXPECT_TRUE(hidden(vinyl)) << "no icon for a cassette, not the previous one";
    EXPECT_TRUE(hidden(cd));
}

TEST_F(ValueCellsTest, MultilineCellShowsOneLinePerPart)
{
    auto* one = new GridViewColumnMultiline();
    auto* three = new GridViewColumnMultiline();
    // Equal widths, so the heights compared below differ only through the text.
    for (auto* cell : {one, three})
        cell->set_width(160);
    place(one, 10, 10);
    place(three, 200, 10);
    ASSERT_NE(one->label(), nullptr) << "the label exists from initialize on";
    one->label()->set_text(QStringLiteral("Cover -"));
    three->label()->set_text(QStringLiteral("Cover -\nNear Mint\nMedia -"));
    stage->validateNow();
    // Just under three times, which leaves room for spacing that does not grow with the lines. If
    // one line is 20 high, three must exceed 50, which two lines at 40 would not reach.
    EXPECT_GT(three->label()->height(), 2.5 * one->label()->height());
    EXPECT_EQ(one->variant(), AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
}
