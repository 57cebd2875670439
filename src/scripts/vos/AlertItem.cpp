/*
 * Builds a reminder item from a stored record, reading both texts through one tolerant lookup and
 * leaving the entry to be attached afterwards.
 */
#include "scripts/vos/AlertItem.h"

#include "scripts/vos/TesmoraItem.h"

namespace tesmora {

namespace {

// A number under key counts as missing: 5 gives a null text.
QString textMember(const platform::JsonValue& record, const char* key)
{
    if (!record.is_object())
        return {};
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string())
        return {};
    return platform::toQString(*found);
}

} // namespace

std::shared_ptr<AlertItem> AlertItem::objectFromString(const platform::JsonValue& record)
{
    auto item = std::make_shared<AlertItem>();
    item->_date = textMember(record, "date");
    item->_id = textMember(record, "id");
    return item;
}

} // namespace tesmora
