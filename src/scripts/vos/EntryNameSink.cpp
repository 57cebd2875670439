#include "scripts/vos/EntryNameSink.h"

namespace tesmora {
namespace {

// Weak: an entry may outlive the store that fed it, and then feeds nothing. Constant
// initialised, so that it outlives the static store that resets it on its way out.
constinit std::weak_ptr<EntryNameSink> sinkOfUnheldEntries;

std::weak_ptr<EntryNameSink>& defaultSinkSlot()
{
    return sinkOfUnheldEntries;
}

} // namespace

std::shared_ptr<EntryNameSink> EntryNameSink::defaultSink()
{
    return defaultSinkSlot().lock();
}

void EntryNameSink::setDefaultSink(const std::weak_ptr<EntryNameSink>& sink)
{
    defaultSinkSlot() = sink;
}

} // namespace tesmora
