// No state of an application-styled control shows one of the kit's own colours where the
// application gives the control its look: a state the style function does not name takes
// the application's value, never the kit's grey or blue. Controls whose look the
// application only adjusts (check box, ordinary tabs, grid rows) keep the kit's colours
// by design and are not listed.
#include "StageFixture.h"
#include "ui/TitleWindow.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/controls/TextInput.h"
#include "kit/controls/ToggleButton.h"
#include "kit/data/ArrayCollection.h"
#include "kit/lists/GridView.h"
#include "kit/lists/SortOrderHeaderRenderer.h"
#include "kit/navigation/TabBar.h"

#include <QHash>
#include <functional>

using namespace tesmora;
using tesmora::test::StageFixture;

namespace {

// The kit's palette, by name, for the failure messages.
QHash<quint32, QString> kitColours(const kit::DefaultTheme& t)
{
    // The keys are compared with a pixel's 24-bit RGB value, so alpha plays no part in them. Where
    // two getters return the same number, the later row replaces the earlier: the colour is still
    // detected, only under the later name.
    return {{t.textColor(), "text"},
            {t.secondaryTextColor(), "secondary text"},
            {t.disabledTextColor(), "disabled text"},
            {t.controlColor(), "control face"},
            {t.controlHoverColor(), "control hover"},
            {t.controlDownColor(), "control down"},
            {t.disabledFillColor(), "disabled fill"},
            {t.borderColor(), "border"},
            {t.dividerColor(), "divider"},
            {t.disabledBorderColor(), "disabled border"},
            {t.accentColor(), "accent"},
            {t.accentHoverColor(), "accent hover"},
            {t.accentDownColor(), "accent down"},
            {t.selectionColor(), "selection"},
            {t.itemHoverColor(), "item hover"},
            {t.headerColor(), "header"}};
}

// Renders a control as it stands and reports the kit colours found in it. An empty list means the
// look is free of them, which is what the test compares against.
struct StateLooks : StageFixture {
    // Kit colours covering more than a few opaque pixels (a fill, a frame or text), less
    // the ones the control's look takes from the kit on purpose.
    QStringList kitColoursIn(kit::DisplayObject& object, const std::vector<quint32>& allowed)
    {
        // The state functions only change properties or send input. Without this pass the image
        // could still show the look of the previous step.
        stage->validateNow();
        const QImage image = kit::test::renderToImage(object);
        const QHash<quint32, QString> kit = kitColours(defaults());
        QHash<quint32, int> count;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const quint32 rgb = c.rgb() & 0xFFFFFF;
                // The match is exact and needs full opacity, so translucent edge pixels and blends
                // of two colours are not counted.
                if (c.alpha() == 255 && kit.contains(rgb))
                    ++count[rgb];
            }
        }
        QStringList found;
        for (auto it = count.cbegin(); it != count.cend(); ++it) {
            // Five pixels are the least that is reported: a count of 4 passes as a chance match
            // from blending, 5 is listed. The allowed list works by value, so permitting one kit
            // colour also permits any other with the same number.
            if (it.value() > 4 && std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
                found << QStringLiteral("%1 (%2 px)").arg(kit.value(it.key())).arg(it.value());
        }
        return found;
    }

    // Focus changes arrive through the event loop, so the wait gives the focused look time to
    // apply before the caller renders.
    void focus(kit::Control& control)
    {
        control.setFocus();
        tesmora::test::waitFor([&] { return control.hasFocus(); });
    }
};

// One row of the test's table. The state function must fit what make builds, because some of them
// cast the control to its concrete type without a check.
struct Case {
    const char* name;
    // Returns a new control that is on no stage yet. The test's loop places it and later deletes
    // it.
    std::function<kit::Control*()> make;
    // Puts the control into each state in turn; returns the state's name, empty when done.
    std::function<QString(StateLooks&, kit::Control&, int)> state;
    std::vector<quint32> allowed; // kit colours the control's look keeps on purpose
};

// Rest, pointer over, pressed, disabled: for button-like controls.
QString pointerStates(StateLooks& t, kit::Control& c, int step)
{
    // Steps build on each other and must run in order from 0: the press at step 2 lands where step
    // 1 left the pointer.
    switch (step) {
    case 0:
        return QStringLiteral("up");
    case 1:
        t.moveTo(t.centre(&c));
        return QStringLiteral("hover");
    case 2:
        t.press(t.centre(&c));
        return QStringLiteral("down");
    case 3:
        // The button is released and the pointer parked away from the control before it is
        // disabled, so the disabled look is not mixed with hover or down.
        t.release(StageFixture::nowhere());
        t.moveTo(StageFixture::nowhere());
        c.set_enabled(false);
        return QStringLiteral("disabled");
    default:
        return {};
    }
}

QString fieldStates(StateLooks& t, kit::Control& c, int step)
{
    // Valid only for rows whose make function returns field().
    auto& input = static_cast<kit::TextInput&>(c);
    switch (step) {
    case 0:
        // The field is still empty here, so the prompt given in field() is what gets drawn.
        return QStringLiteral("prompt");
    case 1:
        input.set_text(QStringLiteral("Kind of Blue"));
        return QStringLiteral("text");
    case 2:
        // The text from step 1 stays, so the focused and error looks are both checked with real
        // text in the field.
        t.focus(input);
        return QStringLiteral("focused");
    case 3:
        input.set_errorString(QStringLiteral("Not found"));
        return QStringLiteral("error");
    case 4:
        // Error and focus are both taken away first; otherwise the disabled step could be
        // rendering a mixture of states.
        input.set_errorString(std::nullopt);
        t.window->setFocus();
        input.set_enabled(false);
        return QStringLiteral("disabled");
    default:
        return {};
    }
}

kit::Button* button(const QString& variant, const QString& text)
{
    auto* b = new kit::Button(text);
    b->set_variant(variant);
    return b;
}

kit::TextInput* field(const QString& variant)
{
    auto* input = new kit::TextInput(QString(), QStringLiteral("Search the collection"));
    input->set_variant(variant);
    input->set_width(220);
    return input;
}

kit::TabBar* rootTabs()
{
    auto* bar = new kit::TabBar;
    bar->set_variant(AppTheme::THEME_VARIANT_ROOT_TABBAR);
    // The bar creates its tabs through this function, so each tab must be given its variant here
    // to receive the application's tab style.
    bar->set_tabRecycler(kit::DisplayObjectRecycler::withFunction([] {
        auto* tab = new kit::ToggleButton;
        tab->set_variant(AppTheme::THEME_VARIANT_CHILD_VARIANT_TAB_ROOT);
        return static_cast<kit::DisplayObject*>(tab);
    }));
    // Two items are needed at least, as tabStates works on the tab at index 1.
    bar->set_dataProvider(std::make_shared<kit::ArrayCollection<QString>>(
        std::vector<QString>{QStringLiteral("Collection"), QStringLiteral("Discogs")}));
    return bar;
}

QString tabStates(StateLooks& t, kit::Control& c, int step)
{
    auto& bar = static_cast<kit::TabBar&>(c);
    // Worked out on each call, including the last one that returns an empty name. The tabs must
    // therefore exist already, which the validation in place() sees to.
    const QPoint second = t.centre(bar.tabAt(1));
    switch (step) {
    case 0:
        return QStringLiteral("first selected");
    case 1:
        t.moveTo(second);
        return QStringLiteral("second hovered");
    case 2:
        t.press(second);
        return QStringLiteral("second pressed");
    case 3:
        // Releasing on the point that was pressed completes the click and selects the tab. The
        // pointer then leaves, so the selected look is rendered without hover.
        t.release(second);
        t.moveTo(StageFixture::nowhere());
        return QStringLiteral("second selected");
    case 4:
        bar.set_enabled(false);
        return QStringLiteral("disabled");
    default:
        return {};
    }
}

QString headerStates(StateLooks&, kit::Control& c, int step)
{
    auto& header = static_cast<kit::SortOrderHeaderRenderer&>(c);
    switch (step) {
    case 0:
        return QStringLiteral("not sorted");
    case 1:
        header.set_sortOrder(kit::SortOrder::Ascending);
        return QStringLiteral("ascending");
    case 2:
        // The ascending order from step 1 is still set, so the disabled look is checked on a
        // sorted header.
        header.set_enabled(false);
        return QStringLiteral("disabled");
    default:
        return {};
    }
}

} // namespace

TEST_F(StateLooks, NoStateOfAnApplicationLookShowsAKitColour)
{
    const quint32 kitText = defaults().textColor();
    const quint32 kitArrowDisabled = defaults().disabledTextColor();
    const Case cases[] = {
        // The drop-down keeps the kit's pop-up button text and arrow; only its face is ours.
        {"search drop-down button",
         [] { return button(AppTheme::THEME_VARIANT_DROPDOWN_BUTTON_SEARCH, QStringLiteral("In collection")); },
         pointerStates, {kitText, kitArrowDisabled}},
        {"large green button",
         [] { return button(AppTheme::THEME_BUTTON_LARGE_GREEN, QStringLiteral("Connect")); }, pointerStates, {}},
        {"popup window close button", [] { return button(TitleWindow::CHILD_VARIANT_CLOSE_BUTTON, QString()); },
         pointerStates, {}},
        {"application text input", [] { return field(QString()); }, fieldStates, {}},
        // The header search field's text is the kit's search field text, resized.
        {"header search input", [] { return field(AppTheme::THEME_VARIANT_HEADER_SEARCH); }, fieldStates, {kitText}},
        {"main section tabs", [] { return rootTabs(); }, tabStates, {}},
        {"grid header cell",
         [] {
             auto* header = new kit::SortOrderHeaderRenderer;
             header->set_variant(kit::GridView::CHILD_VARIANT_HEADER_RENDERER);
             header->set_text(QStringLiteral("Artist"));
             header->set_width(160);
             return header;
         },
         headerStates, {}},
        {"plain label", [] { return new kit::Label(QStringLiteral("The quick brown fox")); },
         [](StateLooks&, kit::Control& c, int step) {
             if (step == 1)
                 c.set_enabled(false);
             return step == 0 ? QStringLiteral("normal") : step == 1 ? QStringLiteral("disabled") : QString();
         },
         {}},
    };
    for (const Case& c : cases) {
        kit::Control* control = place(c.make(), 20, 20);
        // The loop has no bound of its own: an empty state name ends it, so a state function must
        // name each step it wants rendered.
        for (int step = 0;; ++step) {
            const QString state = c.state(*this, *control, step);
            if (state.isEmpty())
                break;
            EXPECT_EQ(kitColoursIn(*control, c.allowed), QStringList())
                << c.name << ", " << state.toStdString() << ": kit colours shown";
        }
        // The next control is placed at the same spot. A pointer left there would start it in its
        // hover look instead of at rest.
        release(nowhere());
        moveTo(nowhere());
        // The control leaves the stage before it is deleted, so the stage is not left holding a
        // dead child.
        stage->removeChild(control);
        delete control;
    }
}
