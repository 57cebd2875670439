/*
 * Builds items through a factory that refuses a null view; view() still turns null if the view is
 * deleted later.
 */
#include "kit/navigation/TabItem.h"

#include "kit/display/DisplayObject.h"

#include <stdexcept>

namespace kit {

TabItem::TabItem(QString text, DisplayObject* view) : _text(std::move(text)), _view(view) {}

TabItem TabItem::withDisplayObject(QString text, DisplayObject* view)
{
    if (!view)
        throw std::invalid_argument("TabItem::withDisplayObject needs a view");
    return TabItem(std::move(text), view);
}

} // namespace kit
