// Layout-group cells: the data the view gives them, and the row look of the default theme
// (selection colour, a whole grid row lit under the pointer).
#include "GridViewFixture.h"

#include "kit/core/ToggleButtonState.h"
#include "kit/data/ArrayCollection.h"
#include "kit/events/MouseEvent.h"
#include "kit/lists/GridView.h"
#include "kit/lists/LayoutGroupItemRenderer.h"
#include "kit/skins/RectangleSkin.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"

#include <gtest/gtest.h>

using namespace kit;
using namespace lists_test;

namespace {

// Held through RecordPtr, so the collection, the grid and the cell can share one record without
// copying it.
struct Record {
    QString title;
};
using RecordPtr = std::shared_ptr<Record>;

// A cell as the program writes them: it keeps its record typed and refreshes in update().
class TitleCell : public LayoutGroupItemRenderer {
public:
    RecordPtr record;
    QString shown;
    int dataUpdates = 0;

    std::any data() const override { return record; }
    // The pointer form of any_cast gives null instead of throwing when the value is empty or holds
    // another type, so both cases clear the record. The title is not read here: the DATA flag
    // leaves that to update(), which runs during validation.
    void set_data(const std::any& value) override
    {
        const RecordPtr* typed = std::any_cast<RecordPtr>(&value);
        record = typed ? *typed : nullptr;
        setInvalid(InvalidationFlag::DATA);
    }

protected:
    // This minimum is what makes the rows 40 high in the first test, since neither the cell nor
    // the grid is given a row height.
    void initialize() override { set_minHeight(40); }
    void update() override
    {
        // Both conditions matter: without DATA the record has not been handed over again, and
        // without a record there is no title to read. A cell whose record was cleared therefore
        // keeps its last text in shown. The base update runs in either case.
        if (isInvalid(InvalidationFlag::DATA) && record) {
            shown = record->title;
            ++dataUpdates;
        }
        LayoutGroupItemRenderer::update();
    }
};

struct Rows : ::testing::Test, OnStage {
    void SetUp() override
    {
        // The fallback theme is static state shared by all tests, so it is cleared before the
        // default theme is installed and again in TearDown. The theme is in place before the grid
        // and its cells are made.
        Theme::setFallbackTheme(nullptr);
        DefaultTheme::install();
        grid = new GridView;
        grid->setSize(400, 300);
        auto cellRecycler = DisplayObjectRecycler::withClass<TitleCell>();
        grid->set_cellRendererRecycler(cellRecycler);
        grid->set_columns(std::make_shared<GridViewColumns>(std::vector<GridViewColumnPtr>{
            std::make_shared<GridViewColumn>("Title"), std::make_shared<GridViewColumn>("Other", nullptr, 100)}));
        std::vector<RecordPtr> records;
        for (const char* title : {"Kind of Blue", "Blue Train", "Mingus Ah Um"})
            records.push_back(std::make_shared<Record>(Record{title}));
        data = std::make_shared<ArrayCollection<RecordPtr>>(records);
        grid->set_dataProvider(data);
        stage.addChild(grid);
        // Tests read cells straight after SetUp, so the grid is validated here to have them laid
        // out and filled.
        grid->validateNow();
    }
    void TearDown() override { Theme::setFallbackTheme(nullptr); }

    // Null when the position has no cell or the cell is not a TitleCell. The tests and fillOf()
    // dereference the result directly, so they must ask for rows that are laid out.
    TitleCell* cell(int row, int column = 0) const { return dynamic_cast<TitleCell*>(grid->cellAt(row, column)); }
    quint32 fillOf(int row, int column = 0) const
    {
        // Reads the fill the skin shows in its current state, which is how the tests see hover and
        // selection. With no RectangleSkin behind the cell, the result is a marker value meant to
        // match no theme colour.
        auto* skin = dynamic_cast<RectangleSkin*>(cell(row, column)->backgroundSkin());
        return skin ? skin->currentFill().color() : 0xDEAD;
    }

    GridView* grid = nullptr;
    std::shared_ptr<ArrayCollection<RecordPtr>> data;
};

} // namespace

TEST_F(Rows, CellsGetTheirRecordAndRefreshFromIt)
{
    EXPECT_EQ(cell(1)->shown, "Blue Train");
    EXPECT_EQ(cell(1)->rowIndex(), 1);
    EXPECT_EQ(cell(1, 1)->columnIndex(), 1);
    EXPECT_EQ(cell(1)->height(), 40) << "the cell's minimum height makes the row";

    // The record object is replaced, not edited: the collection reports the new item, and the next
    // validation carries it through set_data() and update() into shown.
    data->set(1, std::make_shared<Record>(Record{"Giant Steps"}));
    grid->validateNow();
    EXPECT_EQ(cell(1)->shown, "Giant Steps");
}

TEST_F(Rows, TheDefaultLookShowsSelectionAndLightsTheWholeRowUnderThePointer)
{
    const DefaultTheme& theme = DefaultTheme::installed();
    EXPECT_EQ(fillOf(0), theme.surfaceColor());
    grid->set_selectedIndex(2);
    grid->validateNow();
    EXPECT_EQ(fillOf(2), theme.selectionColor());
    EXPECT_EQ(fillOf(2, 1), theme.selectionColor());
    EXPECT_EQ(fillOf(0), theme.surfaceColor());

    MouseEvent over(MouseEvent::MOUSE_OVER, true, 0, 0, 0, 0);
    // The event goes to column 1 while the state is read from column 0, so the check passes only
    // if hover is shared across the row.
    cell(1, 1)->dispatchEvent(over);
    EXPECT_EQ(cell(1)->currentState(), ButtonState::HOVER) << "the other cell of the row too";
    EXPECT_EQ(fillOf(1), theme.itemHoverColor());
    // No event tells row 1 that the pointer left. Moving onto row 0 has to be enough to put every
    // cell of row 1 back to its plain look.
    cell(0)->dispatchEvent(over);
    EXPECT_EQ(cell(1)->currentState(), ButtonState::UP);
    EXPECT_EQ(fillOf(1, 1), theme.surfaceColor());

    // Row 2 is still selected from above. The state does change to the hovered variant, but its
    // fill stays the selection colour.
    cell(2)->dispatchEvent(over);
    EXPECT_EQ(cell(2)->currentState(), ToggleButtonState::HOVER_SELECTED);
    EXPECT_EQ(fillOf(2), theme.selectionColor()) << "a selected row keeps its look under the pointer";

    grid->set_enabled(false);
    grid->validateNow();
    EXPECT_EQ(cell(0)->currentState(), ButtonState::DISABLED);
}
