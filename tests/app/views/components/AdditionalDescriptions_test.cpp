// The descriptions editor: adding (trimmed, with an identifier), the Enter key, removing
// the selection, and that it works on a copy of the list it is given.
#include "app/themes/StageFixture.h"

#include "kit/controls/Button.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/controls/TextInput.h"
#include "kit/events/KeyboardEvent.h"
#include "kit/lists/ListView.h"
#include "scripts/data/UIDUtil.h"
#include "views/components/AdditionalDescriptions.h"

#include <QLineEdit>

using tesmora::AdditionalDescriptions;
using tesmora::DescriptionEntry;

using tesmora::test::tap;

namespace {

// Exercises the descriptions editor through its buttons and through keys sent to the window. The
// editor swaps between a row of buttons and an add row: adding opens the input, and submit, Enter
// or cancel decide what happens to the text and whether the row stays. Tests read the outcome from
// the labels of its descriptions, in order, and from which row is present. Those that depend on
// the keyboard also check where the focus ends up.
struct DescriptionsTest : tesmora::test::StageFixture {
    AdditionalDescriptions* make()
    {
        auto* list = new AdditionalDescriptions;
        list->set_width(260);
        return place(list);
    }
    static QStringList labels(const AdditionalDescriptions& list)
    {
        QStringList out;
        for (const DescriptionEntry& entry : list.descriptions())
            out << entry.label;
        return out;
    }
    // Enter typed into the add row's field, through the window.
    void enter(AdditionalDescriptions& list)
    {
        list.txtDescription()->setFocus();
        // The key goes to the window and from there to whichever widget has the focus, so it must
        // not be sent before the field has it. A failed assertion leaves only this helper, not the
        // calling test.
        ASSERT_TRUE(tesmora::test::waitFor([&] { return list.txtDescription()->hasFocus(); }));
        QTest::keyClick(handle, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(DescriptionsTest, AddingTrimsAndKeepsTheRowOpen)
{
    AdditionalDescriptions* list = make();
    EXPECT_FALSE(list->btnRemove()->enabled());
    tap(list->btnAdd());
    ASSERT_TRUE(list->containerInputs());
    EXPECT_FALSE(list->containerButtons()->visible());
    // Checked apart from visibility, since a hidden row could still take up space in the layout.
    EXPECT_FALSE(list->containerButtons()->includeInLayout());

    struct Case {
        const char* why;
        QString typed;
        QStringList after;
        QString fieldAfter;
    };
    const Case cases[] = {
        {"spaces around are trimmed", "  Reissue  ", {"Reissue"}, ""},
        {"blank is ignored and stays typed", " \t ", {"Reissue"}, " \t "},
        {"the same text twice is two items", "Reissue", {"Reissue", "Reissue"}, ""},
    };
    // The cases build on one another in a single list: the first adds one item, the blank leaves
    // it at one and the repeat makes two. The field is emptied only when something was added, so a
    // blank stays as typed.
    for (const Case& c : cases) {
        list->txtDescription()->set_text(c.typed);
        tap(list->btnSubmit());
        EXPECT_EQ(labels(*list), c.after) << c.why;
        EXPECT_EQ(list->txtDescription()->text(), c.fieldAfter) << c.why;
        EXPECT_TRUE(list->containerInputs()) << c.why;
    }
    const auto items = list->descriptions();
    EXPECT_TRUE(tesmora::UIDUtil::isUID(items[0].value));
    // Both items read "Reissue", so only their identifiers tell them apart.
    EXPECT_NE(items[0].value, items[1].value);
}

TEST_F(DescriptionsTest, EnterAddsAndCloses)
{
    AdditionalDescriptions* list = make();
    tap(list->btnAdd());
    list->txtDescription()->set_text(QStringLiteral("Spl.Edition"));
    enter(*list);
    EXPECT_EQ(labels(*list), QStringList{"Spl.Edition"});
    EXPECT_FALSE(list->containerInputs()) << "one key adds and closes";
    EXPECT_TRUE(list->containerButtons()->visible());

    // Unlike the submit button, which leaves the row open on a blank, Enter closes it even when
    // there is nothing to add.
    tap(list->btnAdd());
    list->txtDescription()->set_text(QStringLiteral("   "));
    enter(*list);
    EXPECT_EQ(labels(*list), QStringList{"Spl.Edition"}) << "Enter on blank adds nothing";
    EXPECT_FALSE(list->containerInputs());
    // Processing events does not by itself run deletions deferred at this level, so any that are
    // waiting are carried out here, while the fixture still stands.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// In a long form: closing the row by Enter or by Cancel from the keyboard leaves the focus
// on "+" where the row was, and the form where it was scrolled, not at its top.
TEST_F(DescriptionsTest, ClosingTheRowByKeyLeavesTheFocusOnPlusAndTheFormInPlace)
{
    auto* form = new kit::ScrollContainer;
    form->set_layout(std::make_shared<kit::VerticalLayout>());
    form->setSize(300, 200);
    auto* top = new kit::Button(QStringLiteral("top of the form"));
    form->addChild(top);
    auto* filler = new kit::Button(QStringLiteral("filler"));
    // At 600 high in a view of 200, the filler puts the editor out of sight below, so the form has
    // to scroll by more than 400 to show it in full.
    filler->set_height(600);
    form->addChild(filler);
    auto* list = new AdditionalDescriptions;
    list->set_width(260);
    form->addChild(list);
    place(form);
    ASSERT_GT(form->maxScrollY(), 0);

    // Both rounds type the same text into the same editor. Enter adds it in the first and Cancel
    // drops it in the second, so one "Reissue" is left at the end.
    for (const bool byEnter : {true, false}) {
        // The test never sets the scroll position itself; being above zero later depends on the
        // form following the focus down to this button and not losing its place when the row
        // closes.
        list->btnAdd()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(handle, Qt::Key_Space);
        QCoreApplication::processEvents();
        stage->validateNow();
        ASSERT_TRUE(list->containerInputs());
        list->txtDescription()->set_text(QStringLiteral("Reissue"));
        if (byEnter) {
            enter(*list);
        } else {
            list->btnCancel()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(handle, Qt::Key_Space);
        }
        QCoreApplication::processEvents();
        stage->validateNow();
        const char* how = byEnter ? "Enter" : "Cancel";
        EXPECT_FALSE(list->containerInputs()) << how;
        QWidget* focus = QApplication::focusWidget();
        // The focus may rest on the button or on a widget inside it; either counts.
        EXPECT_TRUE(focus && (focus == list->btnAdd() || list->btnAdd()->isAncestorOf(focus))) << how;
        EXPECT_GT(form->scrollY(), 0) << how << ": the form stays where the row was";
    }
    EXPECT_EQ(labels(*list), QStringList{"Reissue"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DescriptionsTest, CancelDropsTheText)
{
    AdditionalDescriptions* list = make();
    tap(list->btnAdd());
    list->txtDescription()->set_text(QStringLiteral("half typed"));
    tap(list->btnCancel());
    EXPECT_FALSE(list->containerInputs());
    EXPECT_TRUE(list->containerButtons()->visible());
    EXPECT_TRUE(list->containerButtons()->includeInLayout());
    EXPECT_TRUE(list->descriptions().isEmpty());
    // Opening the row again shows that the dropped text is not kept for the next entry.
    tap(list->btnAdd());
    EXPECT_EQ(list->txtDescription()->text(), "") << "a new row starts empty";
}

TEST_F(DescriptionsTest, RemoveFollowsTheSelection)
{
    AdditionalDescriptions* list = make();
    list->set_descriptions(QList<DescriptionEntry>{{"A", "1"}, {"B", "2"}, {"C", "3"}});
    // The new items are laid out before one is selected, so index 1 refers to "B" and removing it
    // leaves "A" and "C".
    list->validateNow();
    list->lstItems()->set_selectedIndex(1);
    EXPECT_TRUE(list->btnRemove()->enabled());
    tap(list->btnRemove());
    EXPECT_EQ(labels(*list), (QStringList{"A", "C"}));
    // Clears whatever selection the removal left behind, so the button's state depends on this
    // step alone.
    list->lstItems()->set_selectedIndex(-1);
    EXPECT_FALSE(list->btnRemove()->enabled());
}

TEST_F(DescriptionsTest, WorksOnACopy)
{
    AdditionalDescriptions* list = make();
    const QList<DescriptionEntry> given{{"Signed", "1"}};
    list->set_descriptions(given);
    list->validateNow();
    tap(list->btnAdd());
    list->txtDescription()->set_text(QStringLiteral("Numbered"));
    tap(list->btnSubmit());
    // The editor now holds two entries while the list passed in still has one, so the addition
    // went to the editor's own copy.
    EXPECT_EQ(given.size(), 1) << "the caller's list is untouched";
    EXPECT_EQ(labels(*list), (QStringList{"Signed", "Numbered"}));

    // Passing no list at all has to clear the earlier entries, both in the editor's data and in
    // the rows its list view shows.
    list->set_descriptions(std::nullopt);
    list->validateNow();
    EXPECT_TRUE(list->descriptions().isEmpty()) << "none gives an empty list";
    EXPECT_EQ(list->lstItems()->dataProvider()->length(), 0);
}

// "-" disables itself once its description is gone; the focus goes to the list, where the
// person was working, not to the first control of the window.
TEST_F(DescriptionsTest, RemovingByTheKeysLeavesTheFocusOnTheList)
{
    // Qt moves the focus on when the widget holding it is disabled. This button gives it somewhere
    // wrong to go, so the check on it below means something.
    auto* before = place(new kit::Button(QStringLiteral("first")), 0, 300);
    AdditionalDescriptions* list = make();
    list->set_descriptions(QList<DescriptionEntry>{{QStringLiteral("Reissue"), QStringLiteral("1")},
                                                   {QStringLiteral("Gatefold"), QStringLiteral("2")}});
    stage->validateNow();
    list->lstItems()->set_selectedIndex(0);
    ASSERT_TRUE(list->btnRemove()->enabled());
    list->btnRemove()->setFocus(Qt::TabFocusReason);
    // Space acts on the focused widget, so the wait makes sure it presses "-" and nothing else.
    ASSERT_TRUE(tesmora::test::waitFor([&] { return list->btnRemove()->hasFocus(); }));
    QTest::keyClick(handle, Qt::Key_Space);
    QCoreApplication::processEvents();
    stage->validateNow();
    // Index 0 was "Reissue", so "Gatefold" remains: the list is not empty and can still take the
    // focus.
    EXPECT_EQ(labels(*list), QStringList({"Gatefold"}));
    EXPECT_FALSE(list->btnRemove()->enabled());
    EXPECT_FALSE(before->hasFocus());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && (focus == list->lstItems() || list->lstItems()->isAncestorOf(focus))) << "the list has it";
}
