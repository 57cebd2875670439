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
