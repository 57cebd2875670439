#include "scripts/vos/EntryField.h"

#include <unordered_map>

namespace tesmora {

const std::array<EntryFieldInfo, kEntryFieldCount>& entryFields()
{
    using K = FieldKind;
    static const std::array<EntryFieldInfo, kEntryFieldCount> fields{{
        {"_id", K::Text},
        {"_title", K::Text},
        {"_artist", K::Text},
        {"_catalogueNumber", K::Text},
        {"_yearOfRelease", K::Integer},
        {"_country", K::Text},
        {"_publisherLabel", K::Text},
        {"_type", K::Text},
        {"_vinylSize", K::Text},
        {"_vinylSpeed", K::Text},
        {"_coverImage", K::Text},
        {"_thumbImage", K::Text},
        {"_isGatefold", K::Flag},
        {"_isSingle", K::Flag},
        {"_isPictureDisc", K::Flag},
        {"_isReissue", K::Flag},
        {"_isLimitedEdition", K::Flag},
        {"_isDeluxeEdition", K::Flag},
        {"_isSelected", K::Flag},
        {"_cdType", K::Text},
        {"_isCDDeluxeEdition", K::Flag},
        {"_isCDLimitedEdition", K::Flag},
        {"_isCDReissue", K::Flag},
        {"_isDiscogsImport", K::Flag},
        {"_longDetails", K::Text},
        {"_coverCondition", K::Integer},
        {"_mediaCondition", K::Integer},
        {"_addedOnType", K::Text},
        {"_addedOnDate", K::Date},
        {"_purchaseStoreType", K::Text},
        {"_purchaseFrom", K::Text},
        {"_purchasePrice", K::Price},
        {"_purchaseCurrency", K::Currency},
        {"_purchaseNotes", K::Text},
        {"_inheritionType", K::Text},
        {"_inheritatedFrom", K::Text},
        {"_inheritionNotes", K::Text},
        {"_promotionFromName", K::Text},
        {"_promotionAcquiredFrom", K::Text},
        {"_promotionNotes", K::Text},
        {"_giftRelationType", K::Text},
        {"_giftOccasionType", K::Text},
        {"_giftedFrom", K::Text},
        {"_giftingNotes", K::Text},
        {"_splSourceType", K::Text},
        {"_splSourceNotes", K::Text},
        {"_lostNatureType", K::Text},
        {"_lostWithName", K::Text},
        {"_lostNotes", K::Text},
        {"_isCleanupAvailable", K::Flag},
        {"_lastCleanedOn", K::Date},
        {"_isNeedCleanupAlert", K::Flag},
        {"_cleanupAlertDate", K::Date},
        {"_acquiredInWay", K::Text},
        {"_numberOfDisc", K::Integer},
        {"_channel", K::Text},
        {"_genre", K::Text},
        {"_notes", K::Notes},
        {"_personalNotes", K::Text},
        {"_personalNotesTrimmed", K::Text},
        {"_rating", K::Integer},
    }};
    return fields;
}

namespace {

std::unordered_map<std::string_view, EntryField> buildIndex(bool propertyNames)
{
    std::unordered_map<std::string_view, EntryField> index;
    const auto& fields = entryFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string_view name = fields[i].key;
        if (propertyNames)
            name.remove_prefix(1);
        index.emplace(name, static_cast<EntryField>(i));
    }
    return index;
}

} // namespace

std::optional<EntryField> entryFieldByKey(std::string_view key)
{
    static const auto index = buildIndex(false);
    const auto it = index.find(key);
    return it == index.end() ? std::nullopt : std::optional(it->second);
}

std::optional<EntryField> entryFieldByProperty(std::string_view name)
{
    static const auto index = buildIndex(true);
    const auto it = index.find(name);
    return it == index.end() ? std::nullopt : std::optional(it->second);
}

} // namespace tesmora
