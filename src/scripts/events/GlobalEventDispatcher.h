#pragma once

#include "kit/events/EventDispatcher.h"

namespace tesmora {

// The application-wide event bus: a plain dispatcher on which services and views that
// do not know each other meet (the collection store and the collection grid above
// all). Main thread only.
class GlobalEventDispatcher : public kit::EventDispatcher {
public:
    // The bus, created on first use; lives until the process ends.
    static GlobalEventDispatcher* getInstance();

    // A directly constructed dispatcher becomes the bus only when none exists yet;
    // otherwise it is a separate dispatcher and the bus stays as it was.
    GlobalEventDispatcher();
    ~GlobalEventDispatcher() override;
};

} // namespace tesmora
