/*
 * Keeps one skin per state as a raw child and shows the one that fits the current state, hiding
 * the rest. Each skin's size is noted when it is set, because layoutCurrentSkin() later stretches
 * the skin and measuring must still see the original size.
 */
#include "kit/controls/StateSkinnedControl.h"

namespace kit {

StateSkinnedControl::StateSkinnedControl() = default;

void StateSkinnedControl::setSkinForState(const QString& state, DisplayObject* skin)
{
    StateSkin& entry = _stateSkins[state];
    if (applyingStyles() && entry.byCode) {
        // A theme's skin that loses to one set by code is deleted here, unless it is the very skin
        // in use.
        if (skin && skin != entry.skin)
            skin->deleteLater();
        return;
    }
    // Noted for null too: a skin removed by code stays removed when a theme is applied.
    if (!applyingStyles())
        entry.byCode = true;
    if (skin == entry.skin)
        return;
    if (entry.skin) {
        removeRawChild(entry.skin);
        entry.skin->deleteLater();
    }
    entry.skin = skin;
    entry.size = skin ? QSizeF(skin->width(), skin->height()) : QSizeF(0, 0);
    if (skin) {
        // Hidden until showCurrentSkin() picks it; otherwise it could show over the current one.
        skin->set_visible(false);
        addRawChild(skin, RawLayer::Below);
    }
    setInvalid(InvalidationFlag::SKIN);
}

DisplayObject* StateSkinnedControl::getSkinForState(const QString& state) const
{
    return _stateSkins.value(state).skin;
}

DisplayObject* StateSkinnedControl::currentSkin() const
{
    if (DisplayObject* skin = getSkinForState(currentState()))
        return skin;
    return fallbackSkin();
}

std::vector<std::pair<DisplayObject*, QSizeF>> StateSkinnedControl::allSkins() const
{
    std::vector<std::pair<DisplayObject*, QSizeF>> skins = extraSkins();
    for (const StateSkin& entry : _stateSkins) {
        if (entry.skin)
            skins.emplace_back(entry.skin, entry.size);
    }
    return skins;
}

QSizeF StateSkinnedControl::showCurrentSkin()
{
    DisplayObject* shown = currentSkin();
    // The background's size counts even while a state skin is shown: a background of 80 x 20 and a
    // skin of 60 x 30 give 80 x 30.
    QSizeF size = backgroundSkinSize();
    if (DisplayObject* background = backgroundSkin())
        background->set_visible(background == shown);
    for (const auto& [skin, given] : allSkins()) {
        skin->set_visible(skin == shown);
        if (skin == shown)
            size = size.expandedTo(given);
    }
    return size;
}

void StateSkinnedControl::layoutCurrentSkin()
{
    DisplayObject* shown = currentSkin();
    if (!shown || shown == backgroundSkin())
        return; // the control sizes its background skin itself
    shown->setPosition(0, 0);
    if (shown->width() != width())
        shown->set_width(width());
    if (shown->height() != height())
        shown->set_height(height());
}

void StateSkinnedControl::stateChanged()
{
    const QString state = currentState();
    if (state == _lastState)
        return;
    _lastState = state;
    setInvalid(InvalidationFlag::STATE);
    dispatchEvent(STATE_CHANGE);
}

} // namespace kit
