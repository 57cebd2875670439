#pragma once

#include <QLatin1StringView>
#include <array>
#include <optional>
#include <string_view>

namespace tesmora {

// The 61 fields of a collection entry in their declared order: the 24 of KestoItem,
// then the 37 of TesmoraItem. This order is the order of the members of every entry
// in the collection file, so it must never change.
enum class EntryField : int {
    id, title, artist, catalogueNumber, yearOfRelease, country, publisherLabel, type, vinylSize, vinylSpeed,
    coverImage, thumbImage, isGatefold, isSingle, isPictureDisc, isReissue, isLimitedEdition, isDeluxeEdition,
    isSelected, cdType, isCDDeluxeEdition, isCDLimitedEdition, isCDReissue, isDiscogsImport,
    // TesmoraItem
    longDetails, coverCondition, mediaCondition, addedOnType, addedOnDate, purchaseStoreType, purchaseFrom,
    purchasePrice, purchaseCurrency, purchaseNotes, inheritionType, inheritatedFrom, inheritionNotes,
    promotionFromName, promotionAcquiredFrom, promotionNotes, giftRelationType, giftOccasionType, giftedFrom,
    giftingNotes, splSourceType, splSourceNotes, lostNatureType, lostWithName, lostNotes, isCleanupAvailable,
    lastCleanedOn, isNeedCleanupAlert, cleanupAlertDate, acquiredInWay, numberOfDisc, channel, genre, notes,
    personalNotes, personalNotesTrimmed, rating,
};

inline constexpr int kEntryFieldCount = 61;
inline constexpr int kKestoItemFieldCount = 24;

// What a field holds; decides its JSON form and its by-name value type.
enum class FieldKind { Text, Integer, Flag, Price, Date, Currency, Notes };

struct EntryFieldInfo {
    std::string_view key; // the backing-field name, "_title": the member name in the file
    FieldKind kind;
};

// The table of all fields, indexed by EntryField.
const std::array<EntryFieldInfo, kEntryFieldCount>& entryFields();

inline const EntryFieldInfo& entryFieldInfo(EntryField f) { return entryFields()[static_cast<size_t>(f)]; }

// The field whose backing-field name is key ("_title"), if any.
std::optional<EntryField> entryFieldByKey(std::string_view key);
// The field whose property name is name ("title"), if any.
std::optional<EntryField> entryFieldByProperty(std::string_view name);

} // namespace tesmora
