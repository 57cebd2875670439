#pragma once

#include "Tesmora.h"

namespace tesmora {

// The root object the entry code creates: a Tesmora that joins current as soon as its
// constructors have run, which initialises it and dispatches "addedToStage".
class DocumentClass : public Tesmora {
    Q_OBJECT
public:
    DocumentClass(kit::DisplayObjectContainer* current, AppStores& stores);
};

} // namespace tesmora
