// The acquisition tabs: which tab the chosen way shows and enables, the copy between an
// entry and the tab of its way, and the price box's reading and showing of numbers.
#include "app/WithProgramStores.h"
#include "app/themes/StageFixture.h"

#include "kit/controls/Button.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/TextArea.h"
#include "kit/controls/TextInput.h"
#include "kit/navigation/TabBar.h"
#include "kit/navigation/TabNavigator.h"
#include "scripts/data/DataManager.h"
#include "scripts/data/UIDUtil.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/TesmoraItem.h"
#include "views/components/acquisitionComponent/AcquisitionDetails.h"
#include "views/components/acquisitionComponent/AcquisitionLost.h"
#include "views/components/acquisitionComponent/AcquisitionPurchased.h"
#include "views/components/acquisitionComponent/AcquisitionSplSource.h"

#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <limits>
#include <optional>

using namespace tesmora;

namespace {

// Places the acquisition tabs on a stage and checks the tab chosen, the copying to and from an
// entry, and the price texts. populateKestoItem() fills a tab from an entry and updateKestoItem()
// writes the tab back; both go by the way stored in the entry, so tests set acquiredInWay before
// calling either. The index set on the tabs takes effect at the next validation. The list of
// people in DataManager is shared by the whole program, so tests must not assume what it holds.
struct AcquisitionTest : test::WithProgramStores, test::StageFixture {
    AcquisitionDetails* make()
    {
        auto* details = new AcquisitionDetails;
        details->setSize(600, 260);
        return place(details);
    }
    // Gives one flag per tab, in the order of the bar, so a single comparison shows both which tab
    // is enabled and that the others are not.
    static std::vector<bool> enabledTabs(AcquisitionDetails& details)
    {
        std::vector<bool> out;
        kit::TabBar* bar = details.navigatorTabs();
        for (int i = 0; i < bar->tabCount(); ++i)
            out.push_back(qobject_cast<kit::Control*>(bar->tabAt(i))->enabled());
        return out;
    }
};

} // namespace

TEST_F(AcquisitionTest, TheChosenWayIsTheOnlyEnabledTab)
{
    AcquisitionDetails* details = make();
    // -1 stands for no way chosen; a fresh view then shows its first tab and enables that one
    // alone.
    EXPECT_EQ(details->enabledIndex(), -1);
    EXPECT_EQ(details->navigator()->selectedIndex(), 0);
    EXPECT_EQ(enabledTabs(*details), (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_TRUE(details->getEnabledIndex(QStringLiteral("Purchased")));
    EXPECT_FALSE(details->getEnabledIndex(QStringLiteral("purchased"))) << "case counts";
    EXPECT_FALSE(details->getEnabledIndex(QString()));

    details->set_enabledIndex(5);
    details->validateNow();
    EXPECT_EQ(details->navigator()->selectedIndex(), 5);
    EXPECT_EQ(enabledTabs(*details), (std::vector<bool>{false, false, false, false, false, true}));
    // Moving from 5 to 1 also checks that the tab enabled before is switched off again.
    details->set_enabledIndex(1);
    details->validateNow();
    EXPECT_EQ(details->navigator()->selectedIndex(), 1);
    EXPECT_EQ(enabledTabs(*details), (std::vector<bool>{false, true, false, false, false, false}));

    details->set_enabledIndex(1);
    EXPECT_FALSE(details->isInvalid()) << "the same index validates nothing";
    // Unlike a fresh view, which starts on tab 0, going back to -1 leaves tab 1 on show.
    details->set_enabledIndex(-1);
    details->validateNow();
    EXPECT_EQ(details->navigator()->selectedIndex(), 1) << "no way keeps the tab shown";
}

TEST_F(AcquisitionTest, UntouchedPurchaseAndAnUnknownWay)
{
    AcquisitionDetails* details = make();
    TesmoraItem item;
    item.set_acquiredInWay(QStringLiteral("Purchased"));
    // No tab was chosen and nothing typed, so what lands in the entry are the defaults of the
    // purchase tab.
    details->updateKestoItem(item);
    EXPECT_EQ(item.purchaseStoreType(), "Online store");
    ASSERT_TRUE(item.purchaseCurrency());
    EXPECT_EQ(item.purchaseCurrency()->label, "CNY");
    EXPECT_EQ(item.purchasePrice(), 0);
    EXPECT_EQ(item.purchaseNotes(), "");
    // A null QString compares equal to "", so the line above cannot tell the two apart.
    EXPECT_FALSE(item.purchaseNotes().isNull());
    const auto& people = DataManager::getInstance()->fromPerson();
    // The list may already hold people, so the expected seller is worked out from it: the first
    // person, or an empty text when there is none.
    EXPECT_EQ(item.purchaseFrom(), people.length() ? people.get(0) : QString());

    // An empty way, one in the wrong case and one that does not exist must all copy nothing, in
    // either direction. The two different notes show it: each side has to keep its own.
    for (const QString& way : {QString(), QStringLiteral("purchased"), QStringLiteral("Borrowed")}) {
        TesmoraItem other;
        other.set_acquiredInWay(way);
        other.set_purchaseNotes(QStringLiteral("as it was"));
        details->purchased()->txtNotes()->set_text(QStringLiteral("typed"));
        details->updateKestoItem(other);
        details->populateKestoItem(other);
        EXPECT_EQ(other.purchaseNotes(), "as it was") << way.toStdString();
        EXPECT_EQ(details->purchased()->txtNotes()->text(), "typed") << way.toStdString();
    }
}

// The reading rule at its edges (typed and saved through the form in its own test).
TEST_F(AcquisitionTest, PriceTexts)
{
    // No value means the text is no price, which differs from a price of 0: blanks alone read as
    // 0. In "1.234.567,5" the points separate groups of three and the comma is the decimal mark,
    // giving 1234567.5; "1,23.5" fails because its group has two digits. 400 nines are beyond the
    // range of a double.
    const struct {
        QString text;
        std::optional<double> price;
    } cases[] = {
        {"  ", 0},
        {"\u00A012.5\u00A0", 12.5},
        {"0.00001", 0.00001},
        {"1.234.567,5", 1234567.5},
        {"1,234,567.5", 1234567.5},
        {"12345,678.9", std::nullopt}, // a first group of more than three digits
        {"1,23.5", std::nullopt},
        {"1,234,", std::nullopt},      // a group mark last is no decimal mark
        {QString(400, u'9'), std::nullopt},
        {"\u0661\u0662", std::nullopt}, // digits other than 0 to 9
        {"1e5", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = AcquisitionPurchased::readPrice(c.text);
        EXPECT_EQ(got, c.price) << c.text.toStdString();
    }
    struct Shown {
        double price;
        const char* text;
    };
    // readPrice() refuses exponents such as "1e5", so 1e20 and 0.00001 have to be written out in
    // full to be readable again. 0.1 + 0.2 is slightly more than 0.3 as a double, and that excess
    // must not be shown. Not-a-number leaves the box empty.
    const Shown shown[] = {{12, "12"},
                           {12.5, "12.5"},
                           {0, "0"},
                           {0.00001, "0.00001"},
                           {0.1 + 0.2, "0.3"},
                           {123456789012345.0, "123456789012345"},
                           {1e20, "100000000000000000000"},
                           {std::numeric_limits<double>::quiet_NaN(), ""}};
    for (const Shown& s : shown)
        EXPECT_EQ(AcquisitionPurchased::formatPrice(s.price), s.text) << s.price;
}

TEST_F(AcquisitionTest, PurchaseRoundTrip)
{
    AcquisitionDetails* details = make();
    TesmoraItem item;
    item.set_acquiredInWay(QStringLiteral("Purchased"));
    item.set_purchasePrice(25);
    // The currency is picked by its place in the list, and the button text below ties place 8 to
    // USD; reordering the list breaks this test.
    item.set_purchaseCurrency(FormItems::CURRENCIES().get(8));
    details->populateKestoItem(item);
    stage->validateNow();
    EXPECT_EQ(details->purchased()->txtPriceValue()->text(), "25");
    EXPECT_EQ(details->purchased()->ddlPriceCurrency()->button()->text(), "USD");
    EXPECT_TRUE(details->purchased()->txtPriceValue()->restrict().isEmpty())
        << "every character typed is seen, and one that makes no price is told at Save";
}

// What a person types is what is stored: a comma written as the decimal mark is not
// dropped (which made "15,50" a price of 1550), and a text that is no price leaves the
// entry's price as it was.
TEST_F(AcquisitionTest, APriceTypedWithACommaIsStoredWithItsDecimals)
{
    AcquisitionDetails* details = make();
    stage->validateNow();
    const struct {
        const char* typed;
        double price;
    } cases[] = {
        {"15,50", 15.5},
        {"15.50", 15.5},
        {"EUR 9,99", 3}, // no price: the stored 3 stays
    };
    for (const auto& c : cases) {
        kit::TextInput* field = details->purchased()->txtPriceValue();
        // All rows use the same field, so what the last row typed has to go first.
        field->set_text(QString());
        field->lineEdit()->setFocus();
        // Sends single key presses to the inner line edit, so a filter on the input would take
        // effect here, as it would not with set_text().
        QTest::keyClicks(field->lineEdit(), QString::fromUtf8(c.typed));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed));
        TesmoraItem item;
        item.set_acquiredInWay(QStringLiteral("Purchased"));
        // The 3 differs from every price typed, so it tells a price that was stored from one that
        // was left alone.
        item.set_purchasePrice(3);
        details->updateKestoItem(item);
        EXPECT_EQ(item.purchasePrice(), c.price) << c.typed;
    }
}

TEST_F(AcquisitionTest, LostNameIsStoredNotRemembered)
{
    AcquisitionDetails* details = make();
    details->set_enabledIndex(5);
    details->validateNow();
    // The unique ending makes sure the name cannot already be in the shared list, which would make
    // the check below meaningless.
    const QString name = QStringLiteral("Borrower ") + UIDUtil::createUID();
    TesmoraItem item;
    item.set_acquiredInWay(QStringLiteral("Lost"));
    details->lost()->cmbFromPerson()->set_selectedItem(name);
    details->updateKestoItem(item);
    EXPECT_EQ(item.lostWithName(), name);
    EXPECT_FALSE(DataManager::getInstance()->fromPerson().contains(name));

    const QString seller = QStringLiteral("Seller ") + UIDUtil::createUID();
    TesmoraItem bought;
    bought.set_acquiredInWay(QStringLiteral("Purchased"));
    // Tab 5 is still the one on show; the purchase is copied all the same, because the entry's way
    // picks the tab.
    details->purchased()->cmbFrom()->set_selectedItem(seller);
    details->updateKestoItem(bought);
    EXPECT_TRUE(DataManager::getInstance()->fromPerson().contains(seller)) << "a purchase's seller is remembered";
    // The person box of another tab has to offer the new seller too; its place in the list does
    // not matter.
    EXPECT_GE(details->lost()->cmbFromPerson()->dataProvider()->indexOfItem(seller), 0)
        << "and offered in every person box";
}
