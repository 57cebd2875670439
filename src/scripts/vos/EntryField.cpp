/*
 * Holds the table that describes each entry field, the field order of the clipboard digest and two
 * lookups from a name to a field. An EntryField value is used directly as an index into the table,
 * so enum and rows must stay in step. The lookups build their hash maps from the same table on
 * first use, which means that a new row becomes findable by both names without further code. The
 * tables and maps are function statics and are only read once built.
 */
#include "scripts/vos/EntryField.h"

#include "scripts/vos/TesmoraItem.h"

#include <unordered_map>

namespace tesmora {

// Each row gives key, kind, read rule, way, effect, repeats and member. For example,
// "_purchaseFrom" is a text read only when the entry's way is "Purchased"; setting it by name
// feeds the person list, and its text is shared between entries. "_acquiredInWay" stands after the
// fields that depend on it, so code walking the rows in order meets those fields before the value
// that decides about them.
const std::array<EntryFieldInfo, kEntryFieldCount>& entryFields()
{
    using K = FieldKind;
    using R = FieldRead;
    using E = FieldEffect;
    using T = TesmoraItem;
    using B = KestoItem;
    // Members of KestoItem are named through TesmoraItem's view of them, so that one
    // pointer type per value type serves both classes.
    auto text = [](QString T::*m) { return FieldMember(m); };
    // Serves grades as well as plain integers: both are stored as int, and only the kind column
    // tells them apart.
    auto integer = [](int T::*m) { return FieldMember(m); };
    auto flag = [](bool T::*m) { return FieldMember(m); };
    auto date = [](QDateTime T::*m) { return FieldMember(m); };
    // Gives the repeats column a readable word; rows with false hold texts such as titles and
    // notes, or values that are not texts.
    constexpr bool shared = true;
    // Row i must describe the EntryField with value i: "_yearOfRelease" is row 4 because
    // yearOfRelease is 4. A surplus row does not compile, but a missing one does: the last element
    // would then have an empty key, and property() would throw on it. The row for
    // "_personalNotesTrimmed" has an empty member, so fieldRef throws std::bad_variant_access for
    // it, as it does when T differs from the stored member type.
    static const std::array<EntryFieldInfo, kEntryFieldCount> fields{{
        {"_id", K::Text, R::Always, {}, E::None, false, text(&B::_id)},
        {"_title", K::Text, R::Always, {}, E::None, false, text(&B::_title)},
        {"_artist", K::Text, R::Always, {}, E::None, shared, text(&B::_artist)},
        {"_catalogueNumber", K::Text, R::Always, {}, E::None, false, text(&B::_catalogueNumber)},
        {"_yearOfRelease", K::Integer, R::Always, {}, E::None, false, integer(&B::_yearOfRelease)},
        {"_country", K::Text, R::Always, {}, E::Country, shared, text(&B::_country)},
        {"_publisherLabel", K::Text, R::Always, {}, E::None, shared, text(&B::_publisherLabel)},
        {"_type", K::Text, R::Always, {}, E::None, shared, text(&B::_type)},
        {"_vinylSize", K::Text, R::Vinyl, {}, E::None, shared, text(&B::_vinylSize)},
        {"_vinylSpeed", K::Text, R::Vinyl, {}, E::None, shared, text(&B::_vinylSpeed)},
        {"_coverImage", K::Text, R::Always, {}, E::None, false, text(&B::_coverImage)},
        {"_thumbImage", K::Text, R::Always, {}, E::None, false, text(&B::_thumbImage)},
        {"_isGatefold", K::Flag, R::Vinyl, {}, E::None, false, flag(&B::_isGatefold)},
        {"_isSingle", K::Flag, R::Vinyl, {}, E::None, false, flag(&B::_isSingle)},
        {"_isPictureDisc", K::Flag, R::Vinyl, {}, E::None, false, flag(&B::_isPictureDisc)},
        {"_isReissue", K::Flag, R::Vinyl, {}, E::None, false, flag(&B::_isReissue)},
        {"_isLimitedEdition", K::Flag, R::Vinyl, {}, E::None, false, flag(&B::_isLimitedEdition)},
        {"_isDeluxeEdition", K::Flag, R::Never, {}, E::None, false, flag(&B::_isDeluxeEdition)},
        {"_isSelected", K::Flag, R::Never, {}, E::Selection, false, flag(&B::_isSelected)},
        {"_cdType", K::Text, R::CD, {}, E::None, shared, text(&B::_cdType)},
        {"_isCDDeluxeEdition", K::Flag, R::CD, {}, E::None, false, flag(&B::_isCDDeluxeEdition)},
        {"_isCDLimitedEdition", K::Flag, R::CD, {}, E::None, false, flag(&B::_isCDLimitedEdition)},
        {"_isCDReissue", K::Flag, R::CD, {}, E::None, false, flag(&B::_isCDReissue)},
        {"_isDiscogsImport", K::Flag, R::Never, {}, E::None, false, flag(&B::_isDiscogsImport)},
        {"_longDetails", K::Text, R::Always, {}, E::None, false, text(&T::_longDetails)},
        {"_coverCondition", K::Grade, R::Always, {}, E::None, false, integer(&T::_coverCondition)},
        {"_mediaCondition", K::Grade, R::Always, {}, E::None, false, integer(&T::_mediaCondition)},
        {"_addedOnType", K::Text, R::Always, {}, E::None, shared, text(&T::_addedOnType)},
        {"_addedOnDate", K::Date, R::Dated, {}, E::None, false, date(&T::_addedOnDate)},
        {"_purchaseStoreType", K::Text, R::Acquisition, "Purchased", E::None, shared, text(&T::_purchaseStoreType)},
        {"_purchaseFrom", K::Text, R::Acquisition, "Purchased", E::Person, shared, text(&T::_purchaseFrom)},
        {"_purchasePrice", K::Price, R::Acquisition, "Purchased", E::None, false, FieldMember(&T::_purchasePrice)},
        {"_purchaseCurrency", K::Currency, R::Acquisition, "Purchased", E::None, false,
         FieldMember(&T::_purchaseCurrency)},
        {"_purchaseNotes", K::Text, R::Acquisition, "Purchased", E::None, false, text(&T::_purchaseNotes)},
        {"_inheritionType", K::Text, R::Acquisition, "Inherited", E::None, shared, text(&T::_inheritionType)},
        {"_inheritatedFrom", K::Text, R::Acquisition, "Inherited", E::Person, shared, text(&T::_inheritatedFrom)},
        {"_inheritionNotes", K::Text, R::Acquisition, "Inherited", E::None, false, text(&T::_inheritionNotes)},
        {"_promotionFromName", K::Text, R::Acquisition, "Promotional Copy", E::Person, shared,
         text(&T::_promotionFromName)},
        {"_promotionAcquiredFrom", K::Text, R::Acquisition, "Promotional Copy", E::None, shared,
         text(&T::_promotionAcquiredFrom)},
        {"_promotionNotes", K::Text, R::Acquisition, "Promotional Copy", E::None, false, text(&T::_promotionNotes)},
        {"_giftRelationType", K::Text, R::Acquisition, "Gifted", E::None, shared, text(&T::_giftRelationType)},
        {"_giftOccasionType", K::Text, R::Acquisition, "Gifted", E::None, shared, text(&T::_giftOccasionType)},
        {"_giftedFrom", K::Text, R::Acquisition, "Gifted", E::Person, shared, text(&T::_giftedFrom)},
        {"_giftingNotes", K::Text, R::Acquisition, "Gifted", E::None, false, text(&T::_giftingNotes)},
        {"_splSourceType", K::Text, R::Acquisition, "Special Occasion", E::None, shared, text(&T::_splSourceType)},
        {"_splSourceNotes", K::Text, R::Acquisition, "Special Occasion", E::None, false, text(&T::_splSourceNotes)},
        {"_lostNatureType", K::Text, R::Acquisition, "Lost", E::None, shared, text(&T::_lostNatureType)},
        {"_lostWithName", K::Text, R::Acquisition, "Lost", E::None, shared, text(&T::_lostWithName)},
        {"_lostNotes", K::Text, R::Acquisition, "Lost", E::None, false, text(&T::_lostNotes)},
        {"_isCleanupAvailable", K::Flag, R::Always, {}, E::None, false, flag(&T::_isCleanupAvailable)},
        {"_lastCleanedOn", K::Date, R::Cleaning, {}, E::None, false, date(&T::_lastCleanedOn)},
        {"_isNeedCleanupAlert", K::Flag, R::Cleaning, {}, E::None, false, flag(&T::_isNeedCleanupAlert)},
        {"_cleanupAlertDate", K::Date, R::Cleaning, {}, E::None, false, date(&T::_cleanupAlertDate)},
        {"_acquiredInWay", K::Text, R::Always, {}, E::None, shared, text(&T::_acquiredInWay)},
        {"_numberOfDisc", K::Integer, R::Always, {}, E::None, false, integer(&T::_numberOfDisc)},
        {"_channel", K::Text, R::Always, {}, E::None, shared, text(&T::_channel)},
        {"_genre", K::Text, R::Always, {}, E::None, shared, text(&T::_genre)},
        {"_notes", K::Notes, R::Always, {}, E::None, false, FieldMember(&T::_notes)},
        {"_personalNotes", K::Text, R::Always, {}, E::PersonalNotes, false, text(&T::_personalNotes)},
        {"_personalNotesTrimmed", K::Text, R::Never, {}, E::None, false, {}},
        {"_rating", K::Integer, R::Always, {}, E::None, false, integer(&T::_rating)},
    }};
    return fields;
}

// This order is independent of the table's, so moving an item here changes the digest and leaves
// the collection file alone.
const std::array<EntryField, 21>& digestFields()
{
    using F = EntryField;
    // The size must match the list: with fewer items the rest would be filled with value 0, which
    // is EntryField::id, and id would appear again at the end.
    static const std::array<EntryField, 21> fields{
        F::cdType,  F::coverCondition, F::channel,          F::vinylSpeed, F::title,          F::personalNotes,
        F::yearOfRelease, F::lastCleanedOn, F::country,    F::artist,     F::rating,         F::vinylSize,
        F::id,      F::mediaCondition, F::publisherLabel,   F::numberOfDisc, F::cleanupAlertDate, F::genre,
        F::notes,   F::type,           F::catalogueNumber,
    };
    return fields;
}

namespace {

// Maps either the backing-field names or the property names to their fields. The keys are views
// and not copies; they stay valid because they point into the string literals of the table.
std::unordered_map<std::string_view, EntryField> buildIndex(bool propertyNames)
{
    std::unordered_map<std::string_view, EntryField> index;
    const auto& fields = entryFields();
    // The row number becomes the field: row 1 is stored under "_title" or "title" and gives
    // EntryField::title. Names must be unique, since emplace keeps the first of two equal keys and
    // the later field could not be found.
    for (size_t i = 0; i < fields.size(); ++i)
        index.emplace(propertyNames ? fields[i].property() : fields[i].key, static_cast<EntryField>(i));
    return index;
}

} // namespace

// The match is exact, including case and the leading underscore, so "title" finds nothing here.
std::optional<EntryField> entryFieldByKey(std::string_view key)
{
    // Built on the first call, which C++ guards against concurrent callers; later calls only
    // search it.
    static const auto index = buildIndex(false);
    const auto it = index.find(key);
    // The explicit std::optional is needed because std::nullopt and a bare EntryField have no
    // common type.
    return it == index.end() ? std::nullopt : std::optional(it->second);
}

// Takes "title" and rejects "_title". It also finds "personalNotesTrimmed", which has no stored
// member, so a found field is not yet one that fieldRef can reach.
std::optional<EntryField> entryFieldByProperty(std::string_view name)
{
    // A map of its own, separate from the one by key, so a name of one form is never accepted as
    // the other.
    static const auto index = buildIndex(true);
    const auto it = index.find(name);
    return it == index.end() ? std::nullopt : std::optional(it->second);
}

} // namespace tesmora
