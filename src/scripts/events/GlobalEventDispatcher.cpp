/*
 * Keeps one dispatcher as the application's bus. The first one constructed, directly or through
 * getInstance(), records itself in a file-level pointer; its destructor clears that pointer, so a
 * later getInstance() makes a new bus.
 */
#include "scripts/events/GlobalEventDispatcher.h"

namespace tesmora {
namespace {

GlobalEventDispatcher* theGlobalEventDispatcher = nullptr;

} // namespace

GlobalEventDispatcher* GlobalEventDispatcher::getInstance()
{
    if (!theGlobalEventDispatcher)
        new GlobalEventDispatcher(); // records itself; lives until the process ends
    return theGlobalEventDispatcher;
}

GlobalEventDispatcher::GlobalEventDispatcher()
{
    if (!theGlobalEventDispatcher)
        theGlobalEventDispatcher = this;
}

GlobalEventDispatcher::~GlobalEventDispatcher()
{
    if (theGlobalEventDispatcher == this)
        theGlobalEventDispatcher = nullptr;
}

} // namespace tesmora
