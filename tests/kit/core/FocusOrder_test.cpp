// The keyboard order: Tab and Shift+Tab visit the focusable controls in display-list
// order (inner inputs of choosers and steppers included, their buttons not), skip what
// is disabled, hidden or not focus-enabled, and a scroller brings what takes the focus
// into view.
#include "kit/controls/ControlsFixture.h"

#include "kit/controls/Button.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/Label.h"
#include "kit/controls/NumericStepper.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/controls/TextInput.h"
#include "kit/core/FocusOrder.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"

#include <QLineEdit>
#include <map>

using namespace kit;
using kit::test::ControlsFixture;

namespace {

struct FocusOrderTest : ControlsFixture {
    // The display object holding the focus, by its name.
    QString focused() const
    {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (!w->objectName().isEmpty())
                return w->objectName();
        }
        return QStringLiteral("<none>");
    }
    void tab(bool back = false)
    {
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
    }
    template <typename T>
    static T* named(T* object, const char* name)
    {
        object->setObjectName(QString::fromUtf8(name));
        return object;
    }
};

} // namespace

TEST_F(FocusOrderTest, TabFollowsTheDisplayList)
{
    auto* column = new LayoutGroup;
    column->set_layout(std::make_shared<VerticalLayout>());
    auto* last = named(new TextInput, "last");
    auto* first = named(new TextInput, "first");
    auto* combo = named(new ComboBox, "combo");
    auto* stepper = named(new NumericStepper(1, 1, 9), "stepper");
    auto* disabled = named(new TextInput, "disabled");
    auto* hidden = named(new TextInput, "hidden");
    auto* button = named(new Button(QStringLiteral("Go")), "button");
    auto* unfocusable = named(new TextInput, "unfocusable");
    // Made in another order than shown: "last" was made first but is shown last.
    column->addChild(last);
    column->addChildAt(first, 0);
    column->addChildAt(combo, 1);
    column->addChildAt(named(new Label(QStringLiteral("no focus")), "label"), 2);
    column->addChildAt(stepper, 3);
    column->addChildAt(disabled, 4);
    column->addChildAt(hidden, 5);
    column->addChildAt(unfocusable, 6);
    column->addChildAt(button, 7);
    disabled->set_enabled(false);
    hidden->set_visible(false);
    unfocusable->set_focusEnabled(false);
    place(column);

    first->setFocus();
    ASSERT_TRUE(testing_support::waitUntil([&] { return first->hasFocus(); }));
    const QStringList forward{"combo", "stepper", "button", "last", "first"};
    for (const QString& expected : forward) {
        tab();
        EXPECT_EQ(focused(), expected);
    }
    const QStringList backward{"last", "button", "stepper", "combo", "first"};
    for (const QString& expected : backward) {
        tab(true);
        EXPECT_EQ(focused(), expected);
    }
    // The chooser's and the stepper's own inputs are what take the focus.
    const std::vector<QWidget*> order = focusOrder(stage);
    EXPECT_NE(std::find(order.begin(), order.end(), combo->textInput()->lineEdit()), order.end());
    EXPECT_NE(std::find(order.begin(), order.end(), stepper->textInput()->lineEdit()), order.end());
    EXPECT_EQ(std::find(order.begin(), order.end(), combo->button()), order.end());
    EXPECT_EQ(std::find(order.begin(), order.end(), stepper->incrementButton()), order.end());
}

TEST_F(FocusOrderTest, ScrollerShowsWhatTakesTheFocus)
{
    auto* scroller = new ScrollContainer;
    scroller->set_layout(std::make_shared<VerticalLayout>());
    std::vector<TextInput*> inputs;
    for (int i = 0; i < 12; ++i) {
        inputs.push_back(named(new TextInput, qPrintable(QStringLiteral("input%1").arg(i))));
        scroller->addChild(inputs.back());
    }
    scroller->setSize(200, 120);
    place(scroller, 20, 20);
    ASSERT_GT(scroller->maxScrollY(), 0);

    inputs.front()->setFocus();
    ASSERT_TRUE(testing_support::waitUntil([&] { return inputs.front()->hasFocus(); }));
    for (int i = 1; i < 12; ++i) {
        tab();
        ASSERT_EQ(focused(), QStringLiteral("input%1").arg(i));
        const TextInput* input = inputs[static_cast<size_t>(i)];
        const double top = scroller->globalToLocal(input->localToGlobal({0, 0})).y;
        EXPECT_GE(top, -0.5) << i;
        EXPECT_LE(top + input->height(), scroller->height() + 0.5) << i;
    }
    EXPECT_GT(scroller->scrollY(), 0);
    tab(); // wraps to the first, which scrolls back up
    EXPECT_EQ(focused(), "input0");
    EXPECT_EQ(scroller->scrollY(), 0);
}

// A control that loses its place while it holds the focus (disabled, hidden, taken off the
// stage) hands it on: never to the first control of the window, where the next key typed
// would land unseen. Each case builds a fresh row first | earlier | leaving | after, and a
// pane (a Tab stop of its own, as a list is) holding a cell.
TEST_F(FocusOrderTest, AControlThatLosesItsPlaceHandsTheFocusOn)
{
    enum class Change { Disable, Hide, Remove };
    const struct {
        const char* why;
        std::vector<const char*> path; // focused in this order, by Tab
        Change change;
        const char* expected;
    } cases[] = {
        {"disabled: back where the person came from", {"earlier", "leaving"}, Change::Disable, "earlier"},
        {"hidden: back where the person came from", {"earlier", "leaving"}, Change::Hide, "earlier"},
        {"removed with nothing before it: the stop after its place", {"leaving"}, Change::Remove, "after"},
        {"a cell hidden: the pane around it", {"earlier", "cell"}, Change::Hide, "pane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto* row = new LayoutGroup;
        row->set_layout(std::make_shared<VerticalLayout>());
        std::map<QString, Control*> controls;
        for (const char* name : {"first", "earlier", "leaving", "after"})
            controls[QString::fromLatin1(name)] = static_cast<Control*>(row->addChild(named(new Button(QString::fromLatin1(name)), name)));
        auto* pane = named(new LayoutGroup, "pane");
        pane->set_layout(std::make_shared<VerticalLayout>());
        pane->set_focusEnabled(true);
        controls[QStringLiteral("cell")] = static_cast<Control*>(pane->addChild(named(new Button(QStringLiteral("cell")), "cell")));
        row->addChild(pane);
        place(row);
        for (const char* name : c.path) {
            controls[QString::fromLatin1(name)]->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(testing_support::waitUntil([&] { return focused() == QString::fromLatin1(name); }));
        }
        Control* leaving = controls[QString::fromLatin1(c.path.back())];
        switch (c.change) {
        case Change::Disable: leaving->set_enabled(false); break;
        case Change::Hide: leaving->set_visible(false); break;
        case Change::Remove: leaving->parent()->removeChild(leaving); break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(focused(), QString::fromLatin1(c.expected));
        if (c.change == Change::Remove)
            delete leaving;
        stage->removeChild(row);
        delete row;
    }
}

// A control laid out after it took the focus (a row just added below the view and focused
// at once) is shown once the layout places it, with the room of its ring.
TEST_F(FocusOrderTest, ScrollerShowsWhatTookTheFocusOnceItIsLaidOut)
{
    auto* scroller = new ScrollContainer;
    scroller->set_layout(std::make_shared<VerticalLayout>());
    for (int i = 0; i < 12; ++i)
        scroller->addChild(new TextInput);
    scroller->setSize(200, 120);
    place(scroller, 20, 20);
    ASSERT_GT(scroller->maxScrollY(), 0);
    ASSERT_EQ(scroller->scrollY(), 0);

    auto* added = named(new TextInput, "added");
    scroller->addChildAt(added, 9); // below the view, above other inputs

    added->setFocus();
    ASSERT_TRUE(testing_support::waitUntil([&] { return focused() == QStringLiteral("added"); }));
    stage->validateNow();
    const double top = scroller->globalToLocal(added->localToGlobal({0, 0})).y;
    EXPECT_GE(top, 0) << "its top lies in the view";
    EXPECT_LE(top + added->height() + 4, scroller->height() + 0.5) << "its bottom and its ring lie in the view";
}
