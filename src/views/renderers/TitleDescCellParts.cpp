/*
 * Builds and sizes the picture-and-texts row that the title cells share. The first helpers create
 * the row layout, the text column and the thumbnail with its zoom button while a cell initializes.
 * limitTitleDescLines sets starting line caps from the picture size, and fitTitleDescTexts
 * tightens them against measured heights once widths are known. Nothing is kept here between
 * calls: the results live in the controls passed in.
 */
#include "views/renderers/TitleDescCellParts.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Label.h"
#include "kit/controls/TextDisplay.h"
#include "kit/core/Control.h"
#include "kit/layout/AnchorLayout.h"
#include "kit/layout/AnchorLayoutData.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/layout/HorizontalLayoutData.h"
#include "kit/layout/LayoutGroup.h"
#include "kit/layout/VerticalLayout.h"
#include "kit/layout/VerticalLayoutData.h"
#include "ui/BorderedThumbnail.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tesmora {

std::shared_ptr<kit::HorizontalLayout> titleDescRowLayout(double gap)
{
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_paddingLeft(12);
    layout->set_paddingRight(12);
    layout->set_paddingTop(10);
    layout->set_paddingBottom(10);
    layout->set_gap(gap);
    return layout;
}

kit::LayoutGroup* titleDescTextColumn(double gap, std::initializer_list<kit::Label**> labels)
{
    auto* texts = new kit::LayoutGroup();
    auto column = std::make_shared<kit::VerticalLayout>();
    column->set_gap(gap);
    texts->set_layout(column);
    texts->set_layoutData(std::make_shared<kit::HorizontalLayoutData>(100.0));
    // Each new label is written back through its slot, so the caller's label fields are set by the
    // time the column is returned. The column holds the labels as children.
    for (kit::Label** slot : labels) {
        auto* label = new kit::Label();
        label->set_wordWrap(true);
        label->set_layoutData(std::make_shared<kit::VerticalLayoutData>(100.0));
        texts->addChild(label);
        *slot = label;
    }
    return texts;
}

void limitTitleDescLines(int imageSize, kit::Label* artist, kit::Label* title, kit::Label* description)
{
    // Large pictures (150 px) leave room for six lines and a button; small ones for three.
    const bool large = imageSize >= 150;
    // Worked caps for artist, title and description: 150 px gives 1, 3 and 2; 100 to 149 px gives
    // 1 each; below 100 px gives 1, 1 and 2.
    const bool tiny = imageSize < 100; // the reminders' cell, without buttons
    const std::pair<kit::Label*, int> caps[] = {
        {artist, 1}, {title, large ? 3 : 1}, {description, large || tiny ? 2 : 1}};
    for (const auto& [label, lines] : caps) {
        if (label)
            label->set_maxLines(lines);
    }
}

namespace {

// The height a piece of the text column asks for at the width it was given.
double titleDescPartHeight(kit::Control* part)
{
    // A label is measured afresh at its present width, as its height() may still date from the
    // last layout. The floor of 1 keeps the wrap width positive while the label has no width yet.
    if (auto* label = qobject_cast<kit::Label*>(part)) {
        const double padX = label->paddingLeft() + label->paddingRight();
        const double padY = label->paddingTop() + label->paddingBottom();
        return label->textDisplay()->measure(std::max(1.0, label->width() - padX)).height() + padY;
    }
    return part->height();
}

} // namespace

bool fitTitleDescTexts(kit::LayoutGroup& texts, double room, double gap, int imageSize, kit::Label* artist,
                       kit::Label* title, kit::Label* description, kit::Control* below)
{
    auto* column = dynamic_cast<kit::VerticalLayout*>(texts.layout());
    // Returning false on a missing part reads as "nothing changed", which ends a caller's repeat
    // loop.
    if (!column || !artist || !title || !description || !below)
        return false;
    // The four values this function can alter. Comparing them before and after makes the reset to
    // the caps below invisible to the caller when the fit ends where it began.
    const auto shown = [&] {
        return std::tuple(column->gap(), title->maxLines(), description->maxLines(), description->includeInLayout());
    };
    const auto before = shown();
    limitTitleDescLines(imageSize, artist, title, description);
    // An earlier row may have hidden the description, so it is brought back before measuring.
    description->set_includeInLayout(true);
    description->set_visible(true);

    kit::Control* const parts[] = {artist, title, description, below};
    const auto needed = [&](double between) {
        double sum = 0;
        int count = 0;
        for (kit::Control* part : parts) {
            if (part->includeInLayout()) {
                sum += titleDescPartHeight(part);
                ++count;
            }
        }
        return sum + between * std::max(0, count - 1);
    };
    // Texts are cut when they overflow even with no gaps. From caps of 3 and 2 the order is:
    // description to 1, title to 2, title to 1, description hidden. Each turn removes something,
    // and the break ends the loop when nothing is left to give.
    while (needed(0) > room) {
        if (description->maxLines() > 1)
            description->set_maxLines(description->maxLines() - 1);
        else if (title->maxLines() > 1)
            title->set_maxLines(title->maxLines() - 1);
        else if (description->includeInLayout()) {
            description->set_includeInLayout(false);
            description->set_visible(false);
        } else
            break;
    }
    const int gaps = description->includeInLayout() ? 3 : 2;
    const double spare = room - needed(0);
    // Whole pixels, shared evenly. With gap 5 and three gaps, 10 px to spare gives 3 each, 40 px
    // is held at 5, and a negative spare gives 0.
    column->set_gap(std::clamp(std::floor(spare / gaps), 0.0, gap));
    return shown() != before;
}

void askForTitleDescRoom(kit::Control& cell, int imageSize, double gap, kit::Control& widest)
{
    // The width read below is meaningful after the control has been laid out, so that is forced
    // here.
    widest.validateNow();
    auto* row = dynamic_cast<kit::HorizontalLayout*>(dynamic_cast<kit::LayoutGroup&>(cell).layout());
    const double sides = row ? row->paddingLeft() + row->paddingRight() : 0;
    // With 12 px sides, a 150 px picture, a gap of 20 and a 120 px control: 24 + 150 + 20 + 120 =
    // 314.
    cell.set_minWidth(sides + imageSize + gap + widest.width());
}

kit::LayoutGroup* titleDescThumbnailWithZoom(int size, BorderedThumbnail*& thumb, kit::AssetLoader* zoom)
{
    auto* holder = new kit::LayoutGroup();
    holder->set_layout(std::make_shared<kit::AnchorLayout>());
    holder->setSize(size, size);

    thumb = new BorderedThumbnail();
    thumb->setSize(size, size);
    holder->addChild(thumb);

    zoom->set_mouseChildren(false);
    zoom->set_buttonMode(true);
    zoom->set_useHandCursor(true);
    zoom->set_toolTip(QStringLiteral("Cover image"));
    auto corner = std::make_shared<kit::AnchorLayoutData>();
    corner->set_right(6);
    corner->set_bottom(6);
    zoom->set_layoutData(corner);
    // Added after the thumbnail so that it lies over it. From here the holder is the zoom
    // control's parent.
    holder->addChild(zoom);
    return holder;
}

} // namespace tesmora
