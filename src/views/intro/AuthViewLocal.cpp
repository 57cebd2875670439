/*
 * Asks one question with two radio buttons and turns the answer into an event. initialize builds a
 * coloured band with two columns on either side of a separator, one option in each, and puts the
 * button below. onProceed reads the choice at the click and dispatches CHANGE or LOGGED_IN; in
 * Landing the first opens AuthViewGoogle and the second is passed on. The building order matters,
 * since the second radio takes its toggle group from the first and the columns are measured only
 * once they are filled.
 */
#include "views/intro/AuthViewLocal.h"

#include "scripts/events/ApplicationEvent.h"
#include "ui/Line.h"
#include "themes/AppTheme.h"

#include "kit/controls/Button.h"
#include "kit/controls/Label.h"
#include "kit/controls/Radio.h"
#include "kit/controls/ToggleGroup.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "kit/skins/RectangleSkin.h"

namespace tesmora {
namespace {

constexpr quint32 BAND_COLOUR = 0xD3DBCD;

// Each column asks for half of the band's width and its full height, so the two options get equal
// room.
kit::LayoutGroup* column(kit::HorizontalAlign align)
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    layout->set_horizontalAlign(align);
    auto* group = new kit::LayoutGroup;
    group->set_layout(layout);
    group->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(50, 100));
    return group;
}

// The row spans its column, so its own alignment places the option: RIGHT brings the Drive option
// up to the separator, while an empty value keeps the layout's default.
kit::LayoutGroup* optionRow(std::optional<kit::HorizontalAlign> align)
{
    auto layout = std::make_shared<kit::HorizontalLayout>();
    if (align)
        layout->set_horizontalAlign(*align);
    layout->set_paddingTop(20);
    layout->set_paddingBottom(20);
    auto* row = new kit::LayoutGroup;
    row->set_layout(layout);
    row->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    return row;
}

} // namespace

AuthViewLocal::AuthViewLocal() = default;
AuthViewLocal::~AuthViewLocal() = default;

void AuthViewLocal::initialize()
{
    auto layout = std::make_shared<kit::VerticalLayout>();
    layout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    layout->set_gap(10);
    set_layout(layout);

    auto* question = new kit::Label(QStringLiteral("How do you want to use Tesmora?"));
    question->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 14, 0x333333, true));
    addChild(question);

    auto bandLayout = std::make_shared<kit::HorizontalLayout>();
    bandLayout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    bandLayout->set_horizontalAlign(kit::HorizontalAlign::CENTER);
    bandLayout->set_gap(10);
    bandLayout->setPadding(10);
    auto* band = new kit::LayoutGroup;
    band->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100));
    band->set_backgroundSkin(new kit::RectangleSkin(kit::FillStyle::SolidColor(BAND_COLOUR)));
    band->set_layout(bandLayout);
    addChild(band);

    auto* left = column(kit::HorizontalAlign::RIGHT);
    band->addChild(left);
    auto* separator = new Line;
    separator->set_width(2);
    separator->set_height(30);
    band->addChild(separator);
    auto* right = column(kit::HorizontalAlign::LEFT);
    band->addChild(right);

    auto* driveRow = optionRow(kit::HorizontalAlign::RIGHT);
    driveRow->addChild(new kit::Label(QStringLiteral("With Google Drive backup (Optional) ")));
    // Starts selected and brings the toggle group with it. rbSelect2 joins that group below, so
    // picking one option deselects the other.
    rbSelect1 = new kit::Radio({}, true, std::make_shared<kit::ToggleGroup>());
    driveRow->addChild(rbSelect1);
    left->addChild(driveRow);

    auto* localRow = optionRow(std::nullopt);
    rbSelect2 = new kit::Radio({}, false, rbSelect1->toggleGroup());
    localRow->addChild(rbSelect2);
    localRow->addChild(new kit::Label(QStringLiteral("Backup locally (No Google Drive integration)")));
    right->addChild(localRow);

    // The band has no height of its own, and a percentage height counts only as the
    // item's minimum when the container measures itself: without a minimum, the columns
    // would measure 0 high, the band would shrink to the separator, and the option rows
    // would hang out of its bottom. Held at their rows' height, the band grows around them
    // and the rows sit in its middle.
    for (kit::LayoutGroup* side : {left, right}) {
        // The height is known only after validateNow, and the rows must already be in place. With
        // contents 20 px high, a row measures 20 + 20 + 20 = 60 px; with its padding of 10 the
        // band is then 80 px high instead of 50 around the 30 px separator.
        side->validateNow();
        side->set_minHeight(side->height());
    }

    auto* proceed = new kit::Button(QStringLiteral("Proceed?"));
    proceed->addEventListener(kit::Button::TRIGGER, this, &AuthViewLocal::onProceed);
    addChild(proceed);

    kit::LayoutGroup::initialize();
}

// Looks at rbSelect1 alone: with both radios in one group, its being off means the local option.
// The early return keeps one click from sending both events.
void AuthViewLocal::onProceed(kit::Event&)
{
    if (rbSelect1->selected()) {
        dispatchEvent(kit::Event::CHANGE);
        return;
    }
    ApplicationEvent loggedIn(ApplicationEvent::LOGGED_IN);
    dispatchEvent(loggedIn);
}

} // namespace tesmora
