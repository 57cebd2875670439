/*
 * Puts a picture and a bold word side by side on a dark rounded backing, all of it built once in
 * initialize.
 */
#include "views/components/CloseKeysHint.h"

#include "themes/AppTheme.h"

#include "kit/controls/AssetLoader.h"
#include "kit/controls/Label.h"
#include "kit/layout/HorizontalLayout.h"
#include "kit/skins/RectangleSkin.h"

namespace tesmora {
namespace {

constexpr quint32 WORD_COLOUR = 0xEDEDF5;
constexpr quint32 BACKING_COLOUR = 0x333333;
// Leaves a fifth of what lies behind showing through, so the backing dims it without hiding it.
constexpr double BACKING_ALPHA = 0.8;

} // namespace

CloseKeysHint::CloseKeysHint() = default;
CloseKeysHint::~CloseKeysHint() = default;

void CloseKeysHint::initialize()
{
    auto layout = std::make_shared<kit::HorizontalLayout>();
    layout->set_verticalAlign(kit::VerticalAlign::MIDDLE);
    layout->set_gap(2);
    layout->set_paddingTop(3);
    layout->set_paddingBottom(3);
    layout->set_paddingLeft(4);
    layout->set_paddingRight(6);
    // Layout, skin and both children are set before the base initialize runs at the end, and the
    // picture stands left of the word because it is added first.
    set_layout(layout);
    set_autoSizeMode(kit::AutoSizeMode::CONTENT);
    auto* backing = new kit::RectangleSkin(kit::FillStyle::SolidColor(BACKING_COLOUR, BACKING_ALPHA));
    backing->set_cornerRadius(4);
    set_backgroundSkin(backing);

    addChild(new kit::AssetLoader(IMAGE));
    auto* word = new kit::Label(WORD);
    word->set_textFormat(kit::TextFormat(AppTheme::DEFAULT_FONT, 14, WORD_COLOUR, true));
    addChild(word);
    kit::LayoutGroup::initialize();
}

} // namespace tesmora
