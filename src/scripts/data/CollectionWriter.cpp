/*
 * Streams entries as JSON text straight into one JsonWriter. write opens the array and calls
 * writeEntry for each entry, which walks the entryFields() table and picks a helper by the field's
 * kind. The helpers share nothing but the writer and depend on its position: after a key, or
 * inside an array, exactly one value has to follow before control returns, with null standing in
 * for whatever is absent.
 */
#include "scripts/data/CollectionWriter.h"

#include "platform/DateText.h"
#include "platform/Json.h"
#include "platform/JsonWriter.h"
#include "scripts/vos/TesmoraItem.h"

namespace tesmora {
namespace {

using platform::JsonWriter;

// Typical entries take a little under 2 KB of text; reserving avoids regrowing a
// buffer of tens of megabytes several times.
constexpr std::size_t kBytesPerEntryGuess = 2048;

void text(JsonWriter& w, const QString& value)
{
    // A null string becomes JSON null while an empty one becomes "", so the two stay distinct in
    // the file.
    if (value.isNull())
        w.null();
    else
        w.value(QStringView(value));
}

void member(JsonWriter& w, const char* key, const QString& value)
{
    w.key(std::string_view(key));
    text(w, value);
}

void date(JsonWriter& w, const QDateTime& value)
{
    if (value.isValid())
        w.value(QStringView(platform::formatDateText(value)));
    else
        w.null();
}

void currency(JsonWriter& w, const std::optional<LabelValue>& value)
{
    if (!value) {
        w.null();
        return;
    }
    w.beginObject();
    member(w, "value", value->value);
    member(w, "label", value->label);
    w.endObject();
}

// A description as it was read: its members in their order with the two texts in
// their places, or the element as it stood when it was no object.
void description(JsonWriter& w, const DescriptionEntry& note)
{
    const platform::JsonValue* stored = note.stored.get();
    // A stored "abc" goes back unchanged while both texts are null; once label is "x", the object
    // {"value":null,"label":"x"} takes its place.
    if (stored && !stored->is_object() && note.label.isNull() && note.value.isNull()) {
        w.value(*stored);
        return;
    }
    w.beginObject();
    bool wroteValue = false;
    bool wroteLabel = false;
    // Stored {"label":"a","n":1} with a null value text gives label and n only; with the value
    // text "v", value follows n at the end.
    if (stored && stored->is_object()) {
        for (auto it = stored->begin(); it != stored->end(); ++it) {
            if (it.key() == "value") {
                member(w, "value", note.value);
                wroteValue = true;
            } else if (it.key() == "label") {
                member(w, "label", note.label);
                wroteLabel = true;
            } else {
                w.key(std::string_view(it.key()));
                w.value(it.value());
            }
        }
        // A text the stored element lacked is written only once it holds something.
        wroteValue = wroteValue || note.value.isNull();
        wroteLabel = wroteLabel || note.label.isNull();
    }
    if (!wroteValue)
        member(w, "value", note.value);
    if (!wroteLabel)
        member(w, "label", note.label);
    w.endObject();
}

void notes(JsonWriter& w, const std::optional<QList<DescriptionEntry>>& value)
{
    // An absent list is written as null, a present but empty one as [].
    if (!value) {
        w.null();
        return;
    }
    w.beginArray();
    for (const DescriptionEntry& note : *value)
        description(w, note);
    w.endArray();
}

} // namespace

void CollectionWriter::writeEntry(JsonWriter& w, const TesmoraItem& e)
{
    w.beginObject();
    const auto& fields = entryFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const EntryFieldInfo& info = fields[i];
        // The table index doubles as the enumerator, so the table must keep the enum's order, or a
        // key would be written with another field's value.
        const auto f = static_cast<EntryField>(i);
        w.key(info.key);
        switch (info.kind) {
        case FieldKind::Text:
            if (std::holds_alternative<std::monostate>(info.member))
                text(w, e.personalNotesTrimmed()); // the one derived text
            else
                text(w, fieldRef<QString>(e, f));
            break;
        case FieldKind::Integer:
        case FieldKind::Grade: w.value(fieldRef<int>(e, f)); break;
        case FieldKind::Flag: w.value(fieldRef<bool>(e, f)); break;
        // Fifteen significant digits drop binary rounding noise: 0.30000000000000004 is written as
        // 0.3.
        case FieldKind::Price: w.value(fieldRef<double>(e, f), 15); break; // null when not finite
        case FieldKind::Date: date(w, fieldRef<QDateTime>(e, f)); break;
        case FieldKind::Currency: currency(w, fieldRef<std::optional<LabelValue>>(e, f)); break;
        case FieldKind::Notes: notes(w, fieldRef<std::optional<QList<DescriptionEntry>>>(e, f)); break;
        }
    }
    w.endObject();
}

QByteArray CollectionWriter::write(std::span<const std::shared_ptr<TesmoraItem>> entries)
{
    if (entries.empty())
        return QByteArray("");
    JsonWriter w;
    w.reserve(entries.size() * kBytesPerEntryGuess);
    w.beginArray();
    // Pointers are dereferenced unchecked, so the span must hold no null entry.
    for (const auto& entry : entries)
        writeEntry(w, *entry);
    w.endArray();
    return w.take();
}

} // namespace tesmora
