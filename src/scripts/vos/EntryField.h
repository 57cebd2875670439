#pragma once

#include "scripts/vos/DescriptionEntry.h"
#include "scripts/vos/LabelValue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <string_view>
#include <variant>

namespace tesmora {

class TesmoraItem;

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

// What a field holds; decides its JSON form and its by-name value type. A grade is an
// integer in the file and a grade name in the clipboard digest.
enum class FieldKind { Text, Integer, Grade, Flag, Price, Date, Currency, Notes };

// When the collection reader takes a stored member. The others keep the new entry's
// initial value, so an entry reads back with only what its choices make meaningful.
enum class FieldRead {
    Always,
    Never,       // derived or transient: the selection, the import mark, the notes preview
    Dated,       // only when "_addedOnType" is not "Undated"
    Acquisition, // only when "_acquiredInWay" is the field's way
    Cleaning,    // only when "_isCleanupAvailable"
    Vinyl,       // only when "_type" is "Vinyl"
    CD,          // only when "_type" is "CD"
};

// What setting the field by its property name does besides storing the value.
enum class FieldEffect {
    None,
    Country,       // feeds the country list
    Person,        // feeds the person-name list
    Selection,     // goes through the virtual set_isSelected
    PersonalNotes, // marks the notes as set, so that their preview exists
};

// Where a field lives in an entry; empty for the derived notes preview.
using FieldMember = std::variant<std::monostate, QString TesmoraItem::*, int TesmoraItem::*, bool TesmoraItem::*,
                                 double TesmoraItem::*, QDateTime TesmoraItem::*,
                                 std::optional<LabelValue> TesmoraItem::*,
                                 std::optional<QList<DescriptionEntry>> TesmoraItem::*>;

struct EntryFieldInfo {
    std::string_view key; // the backing-field name, "_title": the member name in the file
    FieldKind kind;
    FieldRead read = FieldRead::Always;
    std::string_view way = {}; // the "_acquiredInWay" text a FieldRead::Acquisition field belongs to
    FieldEffect effect = FieldEffect::None;
    // Texts that repeat from entry to entry (value-list texts, names): a reader keeps
    // one shared copy of each.
    bool repeats = false;
    FieldMember member = {};

    // "title" for "_title".
    std::string_view property() const { return key.substr(1); }
};

// The table of all fields, indexed by EntryField: the one place that names them. The
// reader, the writer, by-name access and the clipboard digest walk it.
const std::array<EntryFieldInfo, kEntryFieldCount>& entryFields();

inline const EntryFieldInfo& entryFieldInfo(EntryField f) { return entryFields()[static_cast<size_t>(f)]; }

// The field whose backing-field name is key ("_title"), if any.
std::optional<EntryField> entryFieldByKey(std::string_view key);
// The field whose property name is name ("title"), if any.
std::optional<EntryField> entryFieldByProperty(std::string_view name);

// The fields of the clipboard digest, in its order.
const std::array<EntryField, 21>& digestFields();

// The field's value in item, for a member of type T (the table's member for the field
// must be a T; the derived preview has none).
template <typename T>
const T& fieldRef(const TesmoraItem& item, EntryField f)
{
    return item.*std::get<T TesmoraItem::*>(entryFieldInfo(f).member);
}
template <typename T>
T& fieldRef(TesmoraItem& item, EntryField f)
{
    return item.*std::get<T TesmoraItem::*>(entryFieldInfo(f).member);
}

} // namespace tesmora
