// Default styles of the choosers: a drop-down button with its arrow at the right end, a
// combo box's field with an arrow button inside it, and their lists raised over the view.
// The fields of combo boxes and steppers look like the plain text fields of the
// application.
#include "kit/controls/Button.h"
#include "kit/controls/ComboBox.h"
#include "kit/controls/DatePicker.h"
#include "kit/controls/NumericStepper.h"
#include "kit/controls/PopUpListView.h"
#include "kit/controls/TextInput.h"
#include "kit/lists/ListView.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/Theme.h"
#include "kit/theme/defaults/DefaultStyles.h"

#include <limits>

namespace kit {
namespace {

// The default style of a class (no variant), then the changes of a child variant.
template <typename C>
void defaultStyleOf(DefaultTheme& theme, C& control)
{
    if (StyleFunction fn = theme.getStyleFunction(C::STYLE_CONTEXT, QString()))
        fn(control);
}

// The look of a plain control of the class under the installed themes: the application's
// when its theme styles the class, else the default. A composite control's parts then
// match the plain controls beside them in a form.
template <typename C>
void plainStyleOf(C& control)
{
    if (StyleFunction fn = Theme::findStyleFunction(C::STYLE_CONTEXT, QString()))
        fn(control);
}

void raisedList(DefaultTheme& theme, ListView& list)
{
    defaultStyleOf(theme, list);
    list.set_backgroundSkin(raisedSurfaceSkin(theme));
    list.setPadding(theme.borderThickness());
}

} // namespace

void registerChooserStyles(DefaultTheme& theme)
{
    theme.setStyleFunction<Button>(PopUpListView::CHILD_VARIANT_BUTTON, [&theme](Button& button) {
        defaultStyleOf(theme, button);
        button.set_icon(theme.arrowSkin(TriangleSkin::PointPosition::BOTTOM));
        button.set_iconPosition(IconPosition::RIGHT);
        button.set_horizontalAlign(HorizontalAlign::LEFT);
        button.set_gap(std::numeric_limits<double>::infinity());
        button.set_minGap(theme.mediumPadding());
        button.set_paddingLeft(theme.mediumPadding() + 2);
        button.set_paddingRight(theme.mediumPadding() + 2);
    });
    theme.setStyleFunction<ListView>(PopUpListView::CHILD_VARIANT_LIST_VIEW,
                                     [&theme](ListView& list) { raisedList(theme, list); });
    theme.setStyleFunction<ListView>(ComboBox::CHILD_VARIANT_LIST_VIEW,
                                     [&theme](ListView& list) { raisedList(theme, list); });
    theme.setStyleFunction<TextInput>(ComboBox::CHILD_VARIANT_TEXT_INPUT, [](TextInput& input) {
        plainStyleOf(input);
        input.set_paddingRight(2);
    });
    theme.setStyleFunction<Button>(ComboBox::CHILD_VARIANT_BUTTON, [&theme](Button& button) {
        button.set_backgroundSkin(new RectangleSkin); // the field's frame is the look
        button.set_icon(theme.arrowSkin(TriangleSkin::PointPosition::BOTTOM));
        button.set_paddingLeft(theme.mediumPadding());
        button.set_paddingRight(theme.mediumPadding());
        button.set_paddingTop(theme.smallPadding());
        button.set_paddingBottom(theme.smallPadding());
    });
    theme.setStyleFunction<TextInput>(NumericStepper::CHILD_VARIANT_TEXT_INPUT, [](TextInput& input) {
        plainStyleOf(input);
        TextFormat centred = input.textFormat();
        centred.align = TextFormatAlign::CENTER;
        input.set_textFormat(centred);
    });
    for (const QString& variant :
         {NumericStepper::CHILD_VARIANT_DECREMENT_BUTTON, NumericStepper::CHILD_VARIANT_INCREMENT_BUTTON}) {
        theme.setStyleFunction<Button>(variant, [&theme](Button& button) {
            defaultStyleOf(theme, button);
            button.setPadding(0);
        });
    }
    theme.setStyleFunction<NumericStepper>(QString(), [](NumericStepper&) {});
    theme.setStyleFunction<DatePicker>(QString(), [&theme](DatePicker& picker) {
        picker.set_backgroundSkin(theme.surfaceSkin());
        picker.set_textFormat(theme.textFormat());
        picker.set_headerColor(theme.headerColor());
        picker.set_headerTextColor(theme.textColor());
        picker.set_selectionColor(theme.accentColor());
    });
}

} // namespace kit
