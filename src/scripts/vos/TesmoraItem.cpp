/*
 * Derives the texts shown for a collection entry and extends by-name access from the release to
 * the whole record. The summary line is a stored snapshot: changing a field does not touch it
 * until generateLongDetails runs again. The notes preview is instead computed on each read, from
 * the notes and the flag their setter raises. The digest walks the field table and converts each
 * value by its kind, while the person setters pass names to the sink found by nameSink.
 */
#include "scripts/vos/TesmoraItem.h"

#include "scripts/vos/EntryReader.h"
#include "scripts/vos/FieldAccess.h"
#include "scripts/vos/Grading.h"
#include "scripts/vos/MusicEntryType.h"
#include "scripts/vos/ValueConversions.h"

#include "platform/DateText.h"

namespace tesmora {
namespace {

constexpr qsizetype kPreviewLength = 220;
const QString kEllipsis = QStringLiteral("...");
const QString kSeparator = QStringLiteral(", ");

// Keeps null and empty apart: a null text becomes JSON null, an empty one "".
nlohmann::ordered_json textValue(const QString& text)
{
    if (text.isNull())
        return nullptr;
    return text.toStdString();
}

nlohmann::ordered_json dateValue(const QDateTime& date)
{
    return date.isValid() ? platform::formatDateText(date).toStdString() : std::string("N/A");
}

// Collects the words for the medium in order of importance, since the caller drops from the end.
// cap is the number of places that descriptions and words share: 9 for vinyl, 5 for CD, 0 for
// other types, which get no words.
QStringList formatWords(const TesmoraItem& item, int& cap)
{
    QStringList words;
    if (item.type() == MusicEntryType::Vinyl) {
        cap = 9;
        if (!item.vinylSize().isNull())
            words << item.vinylSize();
        if (!item.vinylSpeed().isNull())
            words << item.vinylSpeed();
        if (item.isGatefold())
            words << QStringLiteral("Gatefold");
        if (item.isSingle())
            words << QStringLiteral("Single");
        if (item.isPictureDisc())
            words << QStringLiteral("Picture disc");
        if (item.isReissue())
            words << QStringLiteral("Reissue");
        if (item.isLimitedEdition())
            words << QStringLiteral("Limited edition");
    } else if (item.type() == MusicEntryType::CD) {
        cap = 5;
        if (!item.cdType().isNull())
            words << item.cdType();
        if (item.isCDReissue())
            words << QStringLiteral("Reissue");
        if (item.isCDDeluxeEdition())
            words << QStringLiteral("Deluxe edition");
        if (item.isCDLimitedEdition())
            words << QStringLiteral("Limited edition");
    } else {
        cap = 0;
    }
    return words;
}

} // namespace

// The setters store the name before calling this, so it is kept even when there is no sink.
void TesmoraItem::feedPerson(const QString& name) const
{
    if (const auto sink = nameSink())
        sink->addPerson(name);
}

void TesmoraItem::set_purchaseFrom(const QString& v)
{
    _purchaseFrom = v;
    feedPerson(v);
}

void TesmoraItem::set_inheritatedFrom(const QString& v)
{
    _inheritatedFrom = v;
    feedPerson(v);
}

void TesmoraItem::set_promotionFromName(const QString& v)
{
    _promotionFromName = v;
    feedPerson(v);
}

void TesmoraItem::set_giftedFrom(const QString& v)
{
    _giftedFrom = v;
    feedPerson(v);
}

QString TesmoraItem::trimPersonalNotes(const QString& notes)
{
    // Null notes give an empty, non-null preview; personalNotesTrimmed uses null for notes that
    // were never set.
    if (notes.isNull())
        return QStringLiteral("");
    if (notes.size() <= kPreviewLength && !notes.contains(QLatin1Char('\n')))
        return notes; // the common case shares the notes themselves
    QString flat = notes;
    flat.remove(QLatin1Char('\n'));
    // Length is tested again without the line feeds: 225 units with 10 line feeds become 215 and
    // need no cut.
    if (flat.size() <= kPreviewLength)
        return flat;
    // 220 less 3 for the dots keeps 217 units, or 216 when the last one kept would be a high
    // surrogate.
    qsizetype keep = kPreviewLength - kEllipsis.size();
    // Cutting between the two halves of a surrogate pair would leave an unpaired
    // half that no encoder can write; drop the whole character instead.
    if (flat.at(keep - 1).isHighSurrogate())
        --keep;
    return flat.left(keep) + kEllipsis;
}

void TesmoraItem::generateLongDetails()
{
    QString line;
    line.reserve(160);
    // The fixed parts are written even when empty, so a null country leaves two separators in a
    // row and the later parts keep their position.
    line += publisherLabel() + kSeparator + QString::number(yearOfRelease()) + kSeparator + country() + kSeparator +
            QString::number(numberOfDisc()) + QLatin1Char(' ') + type();
    const qsizetype n = _notes ? _notes->size() : 0;
    if (_notes) {
        for (const DescriptionEntry& note : *_notes)
            line += kSeparator + note.label;
    }
    int cap = 0;
    const QStringList words = formatWords(*this, cap);
    // Descriptions are all written and use up places first. A vinyl entry with 4 of them has room
    // for 9 - 4 = 5 format words; with 9 or more the difference is zero or negative and no word
    // follows.
    const qsizetype room = std::max<qsizetype>(0, cap - n);
    for (qsizetype i = 0; i < words.size() && i < room; ++i)
        line += kSeparator + words.at(i);
    line += kSeparator + channel();
    set_longDetails(line);
}

std::shared_ptr<TesmoraItem> TesmoraItem::objectFromString(const nlohmann::ordered_json& element)
{
    return EntryReader::fromJson(element);
}

nlohmann::ordered_json TesmoraItem::toAnonymousObject(const TesmoraItem& item)
{
    nlohmann::ordered_json copy = nlohmann::ordered_json::object();
    // ordered_json keeps insertion order, so digestFields alone sets the order of the keys.
    for (const EntryField f : digestFields()) {
        const EntryFieldInfo& info = entryFieldInfo(f);
        const std::string_view property = info.property();
        std::string key(property);
        // "title" becomes "Title". The cast to unsigned char is needed because toupper is
        // undefined for negative values.
        key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        switch (info.kind) {
        case FieldKind::Text: copy[key] = textValue(fieldRef<QString>(item, f)); break;
        case FieldKind::Integer: copy[key] = fieldRef<int>(item, f); break;
        // Grades go out in words; one outside 0 to 5 has a null text and so becomes JSON null.
        case FieldKind::Grade: copy[key] = textValue(Grading::toString(fieldRef<int>(item, f))); break;
        case FieldKind::Date: copy[key] = dateValue(fieldRef<QDateTime>(item, f)); break;
        // Only the labels are copied, and a missing list gives an empty array, the same as an
        // empty list.
        case FieldKind::Notes: {
            nlohmann::ordered_json labels = nlohmann::ordered_json::array();
            if (item.notes()) {
                for (const DescriptionEntry& note : *item.notes())
                    labels.push_back(textValue(note.label));
            }
            copy[key] = std::move(labels);
            break;
        }
        case FieldKind::Flag:
        case FieldKind::Price:
        case FieldKind::Currency: break; // none of these is in the digest
        }
    }
    return copy;
}

// Hides the base version rather than overriding it: the class named in the call decides which list
// comes back.
QStringList TesmoraItem::fieldNames()
{
    QStringList names;
    for (const EntryFieldInfo& info : entryFields())
        names.append(QString::fromLatin1(info.key.data(), static_cast<qsizetype>(info.key.size())));
    return names;
}

// Lifts the base limit, so the inherited getProperty and setProperty reach the fields of both
// classes.
bool TesmoraItem::hasField(EntryField) const
{
    return true;
}

QVariant TesmoraItem::fieldValue(EntryField f) const
{
    // The preview has no member behind it, so it must be computed here before the general read.
    if (f == EntryField::personalNotesTrimmed)
        return personalNotesTrimmed();
    return field_access::read(*this, f);
}

void TesmoraItem::setFieldValue(EntryField f, const QVariant& value, bool runSetter)
{
    // Runs the setter even for "_personalNotes", because a direct write would leave
    // _personalNotesSet false and the preview null.
    if (f == EntryField::personalNotes)
        set_personalNotes(conversions::variantToText(value)); // either name: the preview follows
    else
        field_access::write(*this, f, value, runSetter);
}

} // namespace tesmora
