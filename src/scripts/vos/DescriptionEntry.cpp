#include "scripts/vos/DescriptionEntry.h"

#include <nlohmann/json.hpp>

namespace tesmora {
namespace {

// What a stored element holds besides the two texts: nothing for the program's own
// form in any member order, the other members, or the whole element when it is not
// an object (tagged so that it cannot equal an object's members).
nlohmann::ordered_json extrasOf(const std::shared_ptr<const nlohmann::ordered_json>& stored)
{
    if (!stored)
        return nullptr;
    if (!stored->is_object())
        return nlohmann::ordered_json::array({*stored});
    nlohmann::ordered_json rest = *stored;
    rest.erase("label");
    rest.erase("value");
    return rest.empty() ? nlohmann::ordered_json() : rest;
}

} // namespace

bool DescriptionEntry::operator==(const DescriptionEntry& other) const
{
    if (label != other.label || value != other.value)
        return false;
    if (stored == other.stored)
        return true;
    return extrasOf(stored) == extrasOf(other.stored);
}

} // namespace tesmora
