// Default styles of scroll bars: a thin rounded thumb in a mid grey, darker under the
// pointer and while dragged, on a track that shows only under the pointer. No arrow
// buttons: the wheel, the thumb and a press on the track scroll. Scroll containers give
// their bar room of its own.
#include "kit/controls/ScrollBar.h"
#include "kit/controls/ScrollContainer.h"
#include "kit/core/ButtonState.h"
#include "kit/theme/DefaultTheme.h"
#include "kit/theme/defaults/DefaultStyles.h"

namespace kit {

namespace {

constexpr double BAR_WIDTH = 10;
constexpr double THUMB_WIDTH = 6;

} // namespace

void registerScrollBarStyles(DefaultTheme& theme)
{
    theme.setStyleFunction<ScrollBar>(QString(), [&theme](ScrollBar& bar) {
        auto* track = new RectangleSkin(FillStyle::SolidColor(theme.headerColor(), 0));
        track->setFillForState(ButtonState::HOVER, FillStyle::SolidColor(theme.headerColor()));
        track->setFillForState(ButtonState::DOWN, FillStyle::SolidColor(theme.headerColor()));
        track->setSize(BAR_WIDTH, BAR_WIDTH);
        bar.set_backgroundSkin(track);

        // The resting thumb stands out from a white surface by about 3:1.
        auto* thumb = new RectangleSkin(FillStyle::SolidColor(theme.disabledTextColor()));
        thumb->setFillForState(ButtonState::HOVER, FillStyle::SolidColor(theme.secondaryTextColor()));
        thumb->setFillForState(ButtonState::DOWN, FillStyle::SolidColor(theme.textColor()));
        thumb->setFillForState(ButtonState::DISABLED, FillStyle::SolidColor(theme.disabledBorderColor()));
        thumb->set_cornerRadius(THUMB_WIDTH / 2);
        thumb->setSize(THUMB_WIDTH, THUMB_WIDTH);
        bar.set_thumbSkin(thumb);
        bar.setPadding((BAR_WIDTH - THUMB_WIDTH) / 2);
        bar.set_minThumbLength(24);
    });
    // The bar takes its own room: it never hides the content's right edge.
    theme.setStyleFunction<ScrollContainer>(QString(),
                                            [](ScrollContainer& scroller) { scroller.set_fixedScrollBars(true); });
}

} // namespace kit
