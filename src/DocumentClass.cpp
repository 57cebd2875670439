#include "DocumentClass.h"

namespace tesmora {

DocumentClass::DocumentClass(kit::DisplayObjectContainer* current, AppStores& stores) : Tesmora(stores)
{
    // Only here is the object whole, so only here may it join the display list.
    current->addChild(this);
}

} // namespace tesmora
