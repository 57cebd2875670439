#include "scripts/data/CollectionWriter.h"

#include "platform/DateText.h"
#include "platform/JsonWriter.h"
#include "scripts/vos/TesmoraItem.h"

namespace tesmora {
namespace {

using platform::JsonWriter;

// Typical entries take a little under 2 KB of text; reserving avoids regrowing a
// buffer of tens of megabytes several times.
constexpr std::size_t kBytesPerEntryGuess = 2048;

void text(JsonWriter& w, const char* key, const QString& value)
{
    w.key(std::string_view(key));
    if (value.isNull())
        w.null();
    else
        w.value(QStringView(value));
}

void flag(JsonWriter& w, const char* key, bool value)
{
    w.key(std::string_view(key));
    w.value(value);
}

void integer(JsonWriter& w, const char* key, int value)
{
    w.key(std::string_view(key));
    w.value(value);
}

void date(JsonWriter& w, const char* key, const QDateTime& value)
{
    w.key(std::string_view(key));
    if (value.isValid())
        w.value(QStringView(platform::formatDateText(value)));
    else
        w.null();
}

void currency(JsonWriter& w, const std::optional<LabelValue>& value)
{
    w.key(std::string_view("_purchaseCurrency"));
    if (!value) {
        w.null();
        return;
    }
    w.beginObject();
    text(w, "value", value->value);
    text(w, "label", value->label);
    w.endObject();
}

void notes(JsonWriter& w, const std::optional<QList<DescriptionEntry>>& value)
{
    w.key(std::string_view("_notes"));
    if (!value) {
        w.null();
        return;
    }
    w.beginArray();
    for (const DescriptionEntry& note : *value) {
        w.beginObject();
        text(w, "value", note.value);
        text(w, "label", note.label);
        w.endObject();
    }
    w.endArray();
}

} // namespace

void CollectionWriter::writeEntry(JsonWriter& w, const TesmoraItem& e)
{
    w.beginObject();
    text(w, "_id", e.id());
    text(w, "_title", e.title());
    text(w, "_artist", e.artist());
    text(w, "_catalogueNumber", e.catalogueNumber());
    integer(w, "_yearOfRelease", e.yearOfRelease());
    text(w, "_country", e.country());
    text(w, "_publisherLabel", e.publisherLabel());
    text(w, "_type", e.type());
    text(w, "_vinylSize", e.vinylSize());
    text(w, "_vinylSpeed", e.vinylSpeed());
    text(w, "_coverImage", e.coverImage());
    text(w, "_thumbImage", e.thumbImage());
    flag(w, "_isGatefold", e.isGatefold());
    flag(w, "_isSingle", e.isSingle());
    flag(w, "_isPictureDisc", e.isPictureDisc());
    flag(w, "_isReissue", e.isReissue());
    flag(w, "_isLimitedEdition", e.isLimitedEdition());
    flag(w, "_isDeluxeEdition", e.isDeluxeEdition());
    flag(w, "_isSelected", e.isSelected());
    text(w, "_cdType", e.cdType());
    flag(w, "_isCDDeluxeEdition", e.isCDDeluxeEdition());
    flag(w, "_isCDLimitedEdition", e.isCDLimitedEdition());
    flag(w, "_isCDReissue", e.isCDReissue());
    flag(w, "_isDiscogsImport", e.isDiscogsImport());
    text(w, "_longDetails", e.longDetails());
    integer(w, "_coverCondition", e.coverCondition());
    integer(w, "_mediaCondition", e.mediaCondition());
    text(w, "_addedOnType", e.addedOnType());
    date(w, "_addedOnDate", e.addedOnDate());
    text(w, "_purchaseStoreType", e.purchaseStoreType());
    text(w, "_purchaseFrom", e.purchaseFrom());
    w.key(std::string_view("_purchasePrice"));
    w.value(e.purchasePrice(), 15); // null when not finite
    currency(w, e.purchaseCurrency());
    text(w, "_purchaseNotes", e.purchaseNotes());
    text(w, "_inheritionType", e.inheritionType());
    text(w, "_inheritatedFrom", e.inheritatedFrom());
    text(w, "_inheritionNotes", e.inheritionNotes());
    text(w, "_promotionFromName", e.promotionFromName());
    text(w, "_promotionAcquiredFrom", e.promotionAcquiredFrom());
    text(w, "_promotionNotes", e.promotionNotes());
    text(w, "_giftRelationType", e.giftRelationType());
    text(w, "_giftOccasionType", e.giftOccasionType());
    text(w, "_giftedFrom", e.giftedFrom());
    text(w, "_giftingNotes", e.giftingNotes());
    text(w, "_splSourceType", e.splSourceType());
    text(w, "_splSourceNotes", e.splSourceNotes());
    text(w, "_lostNatureType", e.lostNatureType());
    text(w, "_lostWithName", e.lostWithName());
    text(w, "_lostNotes", e.lostNotes());
    flag(w, "_isCleanupAvailable", e.isCleanupAvailable());
    date(w, "_lastCleanedOn", e.lastCleanedOn());
    flag(w, "_isNeedCleanupAlert", e.isNeedCleanupAlert());
    date(w, "_cleanupAlertDate", e.cleanupAlertDate());
    text(w, "_acquiredInWay", e.acquiredInWay());
    integer(w, "_numberOfDisc", e.numberOfDisc());
    text(w, "_channel", e.channel());
    text(w, "_genre", e.genre());
    notes(w, e.notes());
    text(w, "_personalNotes", e.personalNotes());
    text(w, "_personalNotesTrimmed", e.personalNotesTrimmed());
    integer(w, "_rating", e.rating());
    w.endObject();
}

QByteArray CollectionWriter::write(std::span<const std::shared_ptr<TesmoraItem>> entries)
{
    if (entries.empty())
        return QByteArray("");
    JsonWriter w;
    w.reserve(entries.size() * kBytesPerEntryGuess);
    w.beginArray();
    for (const auto& entry : entries)
        writeEntry(w, *entry);
    w.endArray();
    return w.take();
}

} // namespace tesmora
