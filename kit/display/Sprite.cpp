/*
 * Reports drawing changes through contentChanged() and builds the mask from the sprite's own
 * fills, without its children.
 */
#include "kit/display/Sprite.h"

#include <QPainterPath>

namespace kit {

Sprite::Sprite()
{
    _graphics.setChangeHandler([this] { contentChanged(); });
}

QPainterPath Sprite::maskOutline() const
{
    return contentTransform().map(_graphics.fillOutline());
}

} // namespace kit
