#include "scripts/events/GlobalEventDispatcher.h"

namespace tesmora {
namespace {

GlobalEventDispatcher* instance = nullptr;

} // namespace

GlobalEventDispatcher* GlobalEventDispatcher::getInstance()
{
    if (!instance)
        new GlobalEventDispatcher(); // records itself; lives until the process ends
    return instance;
}

GlobalEventDispatcher::GlobalEventDispatcher()
{
    if (!instance)
        instance = this;
}

GlobalEventDispatcher::~GlobalEventDispatcher()
{
    if (instance == this)
        instance = nullptr;
}

} // namespace tesmora
