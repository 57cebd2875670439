// A picture of every control and variant the application theme styles, in its states, for
// a person to check the look at a glance: artefacts/app-theme-sheet.png under the build
// folder. The test also checks that each sample was drawn at all. A second test pictures
// the header's search parts together, the main tab bar at full width, and a sheet at
// double pixel density.
#include "StageFixture.h"
#include "ui/TitleWindow.h"

#include "kit/controls/Button.h"
#include "kit/controls/Check.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/FormItem.h"
#include "kit/controls/Label.h"
#include "kit/controls/NumericStepper.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/TextInput.h"
#include "kit/controls/ToggleButton.h"
#include "kit/data/ArrayCollection.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalAlign.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/lists/GridView.h"
#include "kit/lists/LayoutGroupItemRenderer.h"
#include "kit/lists/SortOrderHeaderRenderer.h"
#include "kit/navigation/TabBar.h"

#include <QPainter>
#include <functional>

using namespace tesmora;
using tesmora::test::StageFixture;

namespace {

// Rows of captioned pictures, drawn twice their size without smoothing so that single
// pixels can be told apart.
class SheetPicture {
public:
    // Starts a new row; the pictures added from then on belong to it until the next call.
    void row(const QString& title) { _rows.push_back({title, {}}); }
    // origin: where the object's own box starts in its picture (beyond it: glows, shadows).
    void add(const QString& state, const QImage& image, QPoint origin = {})
    {
        // Appends to the last row, so row() must have been called before: back() on an empty
        // vector is undefined.
        _rows.back().samples.push_back({state, image, origin});
    }

    // Works in two passes. The first only measures, because the image needs its size before
    // anything can be painted; the second walks the same rows and paints. Both advance x, h and y
    // by the same sums, so a change to the spacing in one must be made in the other, or pictures
    // run over the edge.
    QImage compose() const
    {
        // Apart from scale, these are pixels of the finished sheet, already enlarged.
        constexpr int scale = 2, margin = 16, titleWidth = 300, gap = 24, captionHeight = 24;
        int width = 0, height = margin;
        for (const Row& row : _rows) {
            int x = margin + titleWidth, h = 0;
            for (const Sample& s : row.samples) {
                // A sample takes its doubled width, but at least 80 so that a short caption has
                // room. An image 20 wide takes 80 + 24 = 104, one 100 wide takes 200 + 24 = 224.
                x += std::max(s.image.width() * scale, 80) + gap;
                h = std::max(h, s.image.height() * scale);
            }
            width = std::max(width, x);
            // With a tallest image of 30 pixels a row adds 24 + 60 + 16 = 100. A row without
            // samples still adds 40.
            height += captionHeight + h + margin;
        }
        QImage sheet(width + margin, height, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so the background must be filled before painting.
        sheet.fill(QColor(0xF4F4F4));
        QPainter p(&sheet);
        QFont titleFont(QStringLiteral("Arial"));
        titleFont.setPixelSize(20);
        titleFont.setBold(true);
        QFont stateFont(QStringLiteral("Arial"));
        stateFont.setPixelSize(17);
        int y = margin;
        for (const Row& row : _rows) {
            int x = margin + titleWidth, h = 0;
            p.setPen(QColor(0x202020));
            p.setFont(titleFont);
            // The title starts level with the pictures, not the captions, and wraps at 284 pixels,
            // which leaves 16 free before the first sample.
            p.drawText(QRect(margin, y + captionHeight, titleWidth - 16, 80), Qt::TextWordWrap, row.title);
            p.setFont(stateFont);
            for (const Sample& s : row.samples) {
                p.setPen(QColor(0x3060A0));
                // Here y is the text's baseline, so 18 sets the caption inside its strip of 24
                // pixels above the picture.
                p.drawText(x, y + 18, s.state);
                // The object's own box lines up with its caption; a glow reaches into the gaps.
                p.drawImage(QRect(x - s.origin.x() * scale, y + captionHeight - s.origin.y() * scale,
                                  s.image.width() * scale, s.image.height() * scale),
                            s.image);
                // The same step as in the measuring pass; the origin shifts only where the image
                // is drawn, not how much room it takes.
                x += std::max(s.image.width() * scale, 80) + gap;
                h = std::max(h, s.image.height() * scale);
            }
            y += captionHeight + h + margin;
        }
        return sheet;
    }

private:
    struct Sample {
        QString state;
        QImage image;
        QPoint origin;
    };
    struct Row {
        QString title;
        std::vector<Sample> samples;
    };
    std::vector<Row> _rows;
};

// Whether anything in the picture is not transparent.
bool drewSomething(const QImage& image)
{
    // Stops at the first pixel with any opacity, so only a blank picture is read to the end. An
    // image of zero size counts as blank.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
        }
    }
    return false;
}

// Gathers the pictures of one test. Each section method starts a row, puts a control on the stage,
// brings it into one state after another with a capture() for each, and discards it. The samples
// share one spot at (20, 20), so a control left behind would lie in the way of the next one and of
// the simulated pointer.
struct ThemeSheet : StageFixture {
    SheetPicture picture;
    // Number of captures in which nothing was drawn.
    int blank = 0;

    void capture(const QString& state, kit::DisplayObject& object)
    {
        // Property changes made just before the call must be laid out first, or the picture could
        // show the state before them.
        stage->validateNow();
        const QImage image = kit::test::renderToImage(object);
        if (!drewSomething(image)) {
            ++blank;
            // ADD_FAILURE records the failure without leaving the test, so one blank control does
            // not cost the rest of the sheet. The blank picture is still added below, and its gap
            // shows under its caption.
            ADD_FAILURE() << "nothing drawn for " << state.toStdString();
        }
        picture.add(state, image, object.origin());
    }

    // The pointer states of a button-like control, then back to up.
    void pointerStates(kit::DisplayObject& control)
    {
        // The order matters: the press needs the pointer already on the control. The button is let
        // go and the pointer parked at nowhere(), otherwise the caller's next pictures, such as
        // the disabled one, would be taken with the pointer still over the control.
        capture(QStringLiteral("normal"), control);
        moveTo(centre(&control));
        capture(QStringLiteral("hover"), control);
        press(centre(&control));
        capture(QStringLiteral("down"), control);
        release(nowhere());
        moveTo(nowhere());
    }

    void focus(kit::Control& control)
    {
        control.setFocus();
        // In Qt focus can arrive later than the request, once the window is active, so this waits
        // until the control reports it before a picture is taken.
        tesmora::test::waitFor([&] { return control.hasFocus(); });
    }

    template <typename C>
    C* sample(C* control, const QString& variant = {})
    {
        // The variant is set before the control goes on the stage. The control itself is returned
        // with its own type, so that callers can create, place and keep it in one expression.
        control->set_variant(variant);
        return place(control, 20, 20);
    }

    void discard(kit::DisplayObject* object)
    {
        // Taken off the stage first, then deleted. The caller's pointer is dangling afterwards, so
        // this has to be the last use of the object and of the children deleted with it.
        stage->removeChild(object);
        delete object;
    }

    void labels()
    {
        struct Case {
            QString variant;
            QString title;
        };
        const Case cases[] = {
            {{}, QStringLiteral("Label (plain)")},
            {AppTheme::THEME_VARIANT_TEXT_LINK, QStringLiteral("Label: text link")},
            {TitleWindow::CHILD_VARIANT_TITLE, QStringLiteral("Label: popup window title")},
        };
        for (const Case& c : cases) {
            picture.row(c.title);
            auto* label = sample(new kit::Label(QStringLiteral("The quick brown fox 0123")), c.variant);
            capture(QStringLiteral("normal"), *label);
            label->set_enabled(false);
            capture(QStringLiteral("disabled"), *label);
            discard(label);
        }
    }

    // The error is set on the inner field while the whole item is pictured, so the sample shows
    // both together. Only the item is discarded at the end, since the field lives inside it.
    void formItems()
    {
        picture.row(QStringLiteral("FormItem (required, text left)"));
        auto* field = new kit::TextInput(QString(), QStringLiteral("Artist"));
        field->set_width(200);
        auto* item = sample(new kit::FormItem(QStringLiteral("Artist"), field, true));
        item->set_textPosition(kit::RelativePosition::LEFT);
        capture(QStringLiteral("normal"), *item);
        field->set_errorString(QStringLiteral("This field is required."));
        capture(QStringLiteral("error"), *item);
        // Cleared before the item is disabled, so that the last picture shows the disabled look
        // alone and not a mixture with the error.
        field->set_errorString(std::nullopt);
        item->set_enabled(false);
        capture(QStringLiteral("disabled"), *item);
        discard(item);
    }

    void checks()
    {
        picture.row(QStringLiteral("Check"));
        auto* check = sample(new kit::Check(QStringLiteral("Sealed copy")));
        check->set_toggleable(false); // the pointer shows its states without selecting
        pointerStates(*check);
        // Selected from code, because the check was made not toggleable above and a simulated
        // click would not do it.
        check->set_selected(true);
        capture(QStringLiteral("selected"), *check);
        moveTo(centre(check));
        capture(QStringLiteral("selected hover"), *check);
        // The pointer leaves before the check is disabled, so both disabled pictures are free of
        // the hover state.
        moveTo(nowhere());
        check->set_enabled(false);
        capture(QStringLiteral("disabled selected"), *check);
        check->set_selected(false);
        capture(QStringLiteral("disabled"), *check);
        discard(check);
    }

    void buttons()
    {
        struct Case {
            QString variant;
            QString title;
            QString text;
        };
        // The close button has no text, so its picture depends on what its style draws. The last
        // entry sets no variant and shows the kit's own button beside the application's for
        // comparison.
        const Case cases[] = {
            {AppTheme::THEME_BUTTON_LARGE_GREEN, QStringLiteral("Button: large green"),
             QStringLiteral("Connect to Google Drive")},
            {AppTheme::THEME_VARIANT_DROPDOWN_BUTTON_SEARCH, QStringLiteral("Button: header search drop-down"),
             QStringLiteral("In collection")},
            {TitleWindow::CHILD_VARIANT_CLOSE_BUTTON, QStringLiteral("Button: popup window close"), QString()},
            {{}, QStringLiteral("Button (no variant: the kit's look)"), QStringLiteral("Cancel")},
        };
        for (const Case& c : cases) {
            picture.row(c.title);
            auto* button = sample(new kit::Button(c.text), c.variant);
            pointerStates(*button);
            button->set_enabled(false);
            capture(QStringLiteral("disabled"), *button);
            discard(button);
        }
    }

    // Each picture builds on the state before it: the empty field shows its prompt, then gets
    // text, then focus, and the error is pictured with the focus still in the field. Moving a step
    // changes what the later captions mean.
    void textInputs()
    {
        struct Case {
            QString variant;
            QString title;
        };
        const Case cases[] = {
            {{}, QStringLiteral("TextInput (application style)")},
            {AppTheme::THEME_VARIANT_HEADER_SEARCH, QStringLiteral("TextInput: header search")},
            {kit::TextInput::VARIANT_SEARCH, QStringLiteral("TextInput: kit search (the kit's look)")},
        };
        for (const Case& c : cases) {
            picture.row(c.title);
            auto* input = sample(new kit::TextInput(QString(), QStringLiteral("Search the collection")), c.variant);
            input->set_width(220);
            capture(QStringLiteral("normal (prompt)"), *input);
            input->set_text(QStringLiteral("Kind of Blue"));
            capture(QStringLiteral("text"), *input);
            focus(*input);
            capture(QStringLiteral("focused"), *input);
            input->set_errorString(QStringLiteral("Not found"));
            capture(QStringLiteral("error"), *input);
            input->set_errorString(std::nullopt);
            // The focus goes back to the window before the field is disabled, so that the disabled
            // picture does not start from a focused field.
            window->setFocus();
            input->set_enabled(false);
            capture(QStringLiteral("disabled"), *input);
            discard(input);
        }
    }

    void gridRows()
    {
        picture.row(QStringLiteral("GridView borderless: header cells, rows of the row variant, scroll bar"));
        auto* grid = new kit::GridView;
        grid->set_variant(kit::GridView::VARIANT_BORDERLESS);
        // Both columns show the item itself, so a row repeats its word in each. The cast must name
        // the collection's element type exactly: any_cast throws for any other, even one that
        // converts to QString.
        const auto text = [](const std::any& item) { return std::any_cast<QString>(item); };
        auto columns = std::make_shared<kit::GridViewColumns>(std::vector<kit::GridViewColumnPtr>{
            std::make_shared<kit::GridViewColumn>(QStringLiteral("Title"), text),
            std::make_shared<kit::GridViewColumn>(QStringLiteral("Artist"), text)});
        grid->set_columns(columns);
        // The first function builds a cell, the second fills it with the text for its place. They
        // are kept apart so that a cell can be used again for other data.
        grid->set_cellRendererRecycler(kit::DisplayObjectRecycler::withFunction<kit::LayoutGroupItemRenderer>(
            [] {
                auto* cell = new kit::LayoutGroupItemRenderer;
                cell->set_variant(AppTheme::THEME_VARIANT_GRIDVIEW_ROW);
                cell->addChild(new kit::Label);
                auto layout = std::make_shared<kit::HorizontalLayout>();
                layout->setPadding(6);
                // The text starts where the header cell's does.
                layout->set_paddingLeft(10);
                cell->set_layout(layout);
                return cell;
            },
            [](kit::LayoutGroupItemRenderer& cell, const kit::CellState& state) {
                // An unchecked cast that relies on the function above having added the label as
                // the cell's first child. Anything added before it would be treated as a label.
                static_cast<kit::Label*>(cell.getChildAt(0))->set_text(state.text);
            }));
        // More rows than the grid shows, for its scroll bar.
        grid->set_dataProvider(std::make_shared<kit::ArrayCollection<QString>>(std::vector<QString>{
            QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four"),
            QStringLiteral("Five"), QStringLiteral("Six"), QStringLiteral("Seven"), QStringLiteral("Eight")}));
        // Below the header of 36 pixels this leaves 100 for the rows, too little for all eight.
        grid->setSize(360, 136);
        place(grid, 20, 20);
        capture(QStringLiteral("normal"), *grid);
        // The third row lies below the 36-pixel header and two rows.
        const kit::Point third = grid->localToGlobal({grid->width() / 2, grid->height() - 20});
        moveTo(QPointF(third.x, third.y).toPoint());
        capture(QStringLiteral("third row hovered"), *grid);
        moveTo(nowhere());
        // Indexes count from zero, so 1 is the second row. The pointer has already left, which
        // keeps the hover colour out of this picture.
        grid->set_selectedIndex(1);
        capture(QStringLiteral("second row selected"), *grid);
        grid->set_enabled(false);
        capture(QStringLiteral("disabled"), *grid);
        discard(grid);
    }

    void choosers()
    {
        picture.row(QStringLiteral("ComboBox"));
        auto* combo = sample(new kit::ComboBox(std::make_shared<kit::ArrayCollection<QString>>(
            std::vector<QString>{QStringLiteral("Vinyl"), QStringLiteral("CD"), QStringLiteral("Cassette")})));
        combo->set_width(200);
        capture(QStringLiteral("normal"), *combo);
        moveTo(centre(combo));
        capture(QStringLiteral("hover"), *combo);
        moveTo(nowhere());
        // Focus is given to the text input inside the combo box, while the picture takes in the
        // whole control. The stepper below is treated in the same way.
        focus(*combo->textInput());
        capture(QStringLiteral("focused"), *combo);
        window->setFocus();
        combo->set_enabled(false);
        capture(QStringLiteral("disabled"), *combo);
        discard(combo);

        picture.row(QStringLiteral("NumericStepper"));
        auto* stepper = sample(new kit::NumericStepper(1977, 1950, 2030));
        capture(QStringLiteral("normal"), *stepper);
        // The pointer aims at the increment button alone, so hover and down show how one part
        // changes while the rest of the stepper stays at rest.
        moveTo(centre(stepper->incrementButton()));
        capture(QStringLiteral("hover on +"), *stepper);
        press(centre(stepper->incrementButton()));
        capture(QStringLiteral("down on +"), *stepper);
        // Released and moved away before the focus picture, so that no pressed or hovered button
        // is mixed into it.
        release(nowhere());
        moveTo(nowhere());
        focus(*stepper->textInput());
        capture(QStringLiteral("focused"), *stepper);
        window->setFocus();
        stepper->set_enabled(false);
        capture(QStringLiteral("disabled"), *stepper);
        discard(stepper);
    }

    void gridHeaders()
    {
        picture.row(QStringLiteral("Grid header cell"));
        auto* header = sample(new kit::SortOrderHeaderRenderer, kit::GridView::CHILD_VARIANT_HEADER_RENDERER);
        header->set_text(QStringLiteral("Artist"));
        header->set_width(160);
        capture(QStringLiteral("not sorted"), *header);
        header->set_sortOrder(kit::SortOrder::Ascending);
        capture(QStringLiteral("ascending"), *header);
        header->set_sortOrder(kit::SortOrder::Descending);
        capture(QStringLiteral("descending"), *header);
        // The sort order is left at descending, so this picture shows the arrow in its disabled
        // colour.
        header->set_enabled(false);
        capture(QStringLiteral("disabled descending"), *header);
        discard(header);
    }

    // Makes a new collection at each call, so the two bars do not share their data.
    static std::shared_ptr<kit::ArrayCollection<QString>> sections()
    {
        return std::make_shared<kit::ArrayCollection<QString>>(
            std::vector<QString>{QStringLiteral("Collection"), QStringLiteral("Discogs"), QStringLiteral("Alerts")});
    }

    // Takes over the bar: it fills, places, pictures and finally deletes it. The caller starts the
    // row beforehand and sets the variant and the tab recycler, which must be there before the
    // data below asks for tabs.
    void tabBar(kit::TabBar* bar)
    {
        bar->set_dataProvider(sections());
        place(bar, 20, 20);
        // Read after placing. A bar that comes out at 150 is widened to 420, while one of 250
        // keeps its own width.
        if (bar->width() < 200)
            bar->set_width(420);
        capture(QStringLiteral("first selected"), *bar);
        moveTo(centre(bar->tabAt(1)));
        capture(QStringLiteral("second hovered"), *bar);
        press(centre(bar->tabAt(1)));
        capture(QStringLiteral("second pressed"), *bar);
        // Pressed and released over the same tab, this is a full click and moves the selection
        // from the first tab to the second. The pointer then leaves, so the next picture shows
        // selection without hover.
        release(centre(bar->tabAt(1)));
        moveTo(nowhere());
        capture(QStringLiteral("second selected"), *bar);
        bar->set_enabled(false);
        capture(QStringLiteral("disabled"), *bar);
        discard(bar);
    }

    void tabBars()
    {
        picture.row(QStringLiteral("TabBar with ordinary tabs"));
        tabBar(new kit::TabBar);

        picture.row(QStringLiteral("TabBar: main sections, with its tabs"));
        auto* root = new kit::TabBar;
        root->set_variant(AppTheme::THEME_VARIANT_ROOT_TABBAR);
        root->set_tabRecycler(kit::DisplayObjectRecycler::withFunction([] {
            auto* tab = new kit::ToggleButton;
            tab->set_variant(AppTheme::THEME_VARIANT_CHILD_VARIANT_TAB_ROOT);
            // The cast gives the lambda the base pointer as its return type; without it the type
            // would be deduced as ToggleButton*.
            return static_cast<kit::DisplayObject*>(tab);
        }));
        tabBar(root);
    }

    void notificationBox()
    {
        picture.row(QStringLiteral("LayoutGroup: notification box"));
        auto* box = new kit::LayoutGroup;
        box->set_variant(AppTheme::THEME_NOTIFICATION_ROW);
        auto layout = std::make_shared<kit::HorizontalLayout>();
        layout->setPadding(10);
        // The theme gives this variant a skin but no layout, as the notification box test in the
        // panel styles expects, so the sample brings its own to place the label inside the
        // padding.
        box->set_layout(layout);
        box->addChild(new kit::Label(QStringLiteral("Backup completed: 214 files")));
        place(box, 20, 20);
        capture(QStringLiteral("normal"), *box);
        discard(box);
    }

    void titleWindowHeader()
    {
        picture.row(QStringLiteral("Popup window header: header, title, close button"));
        auto* header = new kit::LayoutGroup;
        header->set_variant(TitleWindow::CHILD_VARIANT_HEADER);
        auto layout = std::make_shared<kit::HorizontalLayout>();
        layout->setPadding(8);
        // The wide gap stands in for the width of a real window and keeps the title and the close
        // button well apart.
        layout->set_gap(180);
        layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
        header->set_layout(layout);
        auto* title = new kit::Label(QStringLiteral("About Tesmora"));
        title->set_variant(TitleWindow::CHILD_VARIANT_TITLE);
        header->addChild(title);
        auto* close = new kit::Button;
        close->set_variant(TitleWindow::CHILD_VARIANT_CLOSE_BUTTON);
        header->addChild(close);
        place(header, 20, 20);
        capture(QStringLiteral("normal"), *header);
        // Only the button is hovered, but the whole header is pictured, so the button's hover look
        // is seen against the header's background.
        moveTo(centre(close));
        capture(QStringLiteral("close hover"), *header);
        moveTo(nowhere());
        discard(header);
    }
};

} // namespace

TEST_F(ThemeSheet, EveryStyledControlInItsStates)
{
    // The order of these calls is the order of the rows on the sheet. compose() reads what they
    // gathered, so it has to come after the last one.
    labels();
    formItems();
    checks();
    buttons();
    textInputs();
    choosers();
    gridHeaders();
    gridRows();
    tabBars();
    notificationBox();
    titleWindowHeader();

    const QImage sheet = picture.compose();
    const QString path = testing_support::artefactDir() + QStringLiteral("/app-theme-sheet.png");
    EXPECT_TRUE(sheet.save(path)) << path.toStdString();
    // Repeats the failures reported by the single captures as one total at the end.
    EXPECT_EQ(blank, 0);
}

namespace {

// The object drawn by Qt at twice the pixel density (text, lines and skins at full
// resolution, not a blown-up picture).
QImage renderAtDoubleDensity(kit::DisplayObject& object)
{
    // The image has twice the object's pixels each way, and the ratio of 2 tells the painter to
    // keep counting in the object's own units. An object of 300 by 200 thus fills an image of 600
    // by 400.
    QImage image(object.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // Needed because a new QImage is undefined and the DrawChildren flag alone does not paint a
    // window background behind the object.
    image.fill(Qt::white);
    object.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Builds the same bar as the second one in tabBars(), but filled with data and neither placed nor
// pictured, which is left to the caller.
kit::TabBar* rootTabBar()
{
    auto* bar = new kit::TabBar;
    bar->set_variant(AppTheme::THEME_VARIANT_ROOT_TABBAR);
    bar->set_tabRecycler(kit::DisplayObjectRecycler::withFunction([] {
        auto* tab = new kit::ToggleButton;
        tab->set_variant(AppTheme::THEME_VARIANT_CHILD_VARIANT_TAB_ROOT);
        return static_cast<kit::DisplayObject*>(tab);
    }));
    bar->set_dataProvider(std::make_shared<kit::ArrayCollection<QString>>(
        std::vector<QString>{QStringLiteral("Collection"), QStringLiteral("Discogs"), QStringLiteral("Alerts")}));
    return bar;
}

// The header's search field with the drop-down beside it, as the listing header puts them.
kit::LayoutGroup* searchHeader()
{
    auto* header = new kit::LayoutGroup;
    auto row = std::make_shared<kit::HorizontalLayout>();
    row->set_gap(4);
    row->setPadding(8);
    row->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    header->set_layout(row);
    auto* search = new kit::TextInput(QString(), QStringLiteral("Search by title"));
    search->set_variant(AppTheme::THEME_VARIANT_HEADER_SEARCH);
    search->set_width(260);
    // The field is child 0 and the drop-down becomes child 1. The test fetches the drop-down by
    // that index, so the order of the two addChild() calls must stay.
    header->addChild(search);
    auto* scope = new kit::PopUpListView(std::make_shared<kit::ArrayCollection<QString>>(
        std::vector<QString>{QStringLiteral("In collection"), QStringLiteral("On Discogs")}));
    scope->set_buttonFactory([] {
        auto* button = new kit::Button;
        button->set_variant(AppTheme::THEME_VARIANT_DROPDOWN_BUTTON_SEARCH);
        return button;
    });
    header->addChild(scope);
    return header;
}

} // namespace

TEST_F(ThemeSheet, AssembledHeaderFullWidthTabsAndDoubleDensity)
{
    const QString folder = testing_support::artefactDir();
    kit::LayoutGroup* header = place(searchHeader(), 20, 20);
    EXPECT_FALSE(kit::test::saveScreenshot(*header, QStringLiteral("header-search-assembled"), folder).isEmpty());
    auto* scope = static_cast<kit::PopUpListView*>(header->getChildAt(1));
    scope->openListView();
    // The list is laid out before the window is grabbed. The ASSERT ends the test if it did not
    // open, since the picture would then show only the closed header.
    stage->validateNow();
    ASSERT_TRUE(scope->isOpen());
    // The open list lies in the pop-up layer: picture the window's corner with both.
    const QImage open = window->grab(QRect(0, 0, 520, 160)).toImage();
    EXPECT_TRUE(open.save(folder + QStringLiteral("/header-search-dropdown-open.png")));
    // Closed before the header is moved into the sheet, so that no open list is left over from its
    // old place.
    scope->closeListView();

    kit::TabBar* tabs = place(rootTabBar(), 0, 200);
    tabs->set_width(900);
    stage->validateNow();
    EXPECT_FALSE(kit::test::saveScreenshot(*tabs, QStringLiteral("root-tabbar-full-width"), folder).isEmpty());

    // One sheet at double density: the header, the tabs and an application field.
    auto* sheet = new kit::LayoutGroup;
    auto column = std::make_shared<kit::VerticalLayout>();
    column->setPadding(10);
    column->set_gap(10);
    sheet->set_layout(column);
    // The header and the tabs are used again, not rebuilt. Each leaves the stage before it joins
    // the sheet, because an object can have only one parent at a time.
    stage->removeChild(header);
    sheet->addChild(header);
    stage->removeChild(tabs);
    // Back from 900 to the width used in the other sheet, as the widest child sets how wide the
    // column must be.
    tabs->set_width(420);
    sheet->addChild(tabs);
    auto* field = new kit::TextInput(QStringLiteral("Kind of Blue"));
    field->set_width(260);
    sheet->addChild(field);
    auto* green = new kit::Button(QStringLiteral("Connect to Google Drive"));
    green->set_variant(AppTheme::THEME_BUTTON_LARGE_GREEN);
    sheet->addChild(green);
    place(sheet, 20, 300);
    const QImage dense = renderAtDoubleDensity(*sheet);
    // QImage::size() counts real pixels and ignores the device pixel ratio, so the doubled size is
    // expected here.
    EXPECT_EQ(dense.size(), sheet->size() * 2);
    EXPECT_TRUE(dense.save(folder + QStringLiteral("/app-theme-sheet-dpr2.png")));
}
