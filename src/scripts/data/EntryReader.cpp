#include "scripts/data/EntryReader.h"

#include "platform/DateText.h"
#include "scripts/data/FormItems.h"
#include "scripts/data/MusicEntryType.h"
#include "scripts/vos/TesmoraItem.h"
#include "scripts/vos/ValueConversions.h"

#include <cmath>
#include <limits>

namespace tesmora {
namespace {

using Kind = StoredValue::Kind;
using F = EntryField;

std::string_view fieldKey(F f)
{
    return entryFieldInfo(f).key;
}

[[noreturn]] void reject(F f, const char* why)
{
    throw EntryReadError(std::string(fieldKey(f)) + ": " + why);
}

QString utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text form of a stored value: strings unchanged, numbers in decimal, flags as
// "true"/"false", null as a null QString. Containers have no text form.
QString textForm(const StoredValue& v, F f)
{
    switch (v.kind) {
    case Kind::Missing:
    case Kind::Null: return {};
    case Kind::String: return utf8(v.text);
    case Kind::Integer: return QString::number(v.integer);
    case Kind::Double: return conversions::numberToText(v.number);
    case Kind::Bool: return v.flag ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Object:
    case Kind::Array: break;
    }
    reject(f, "expected a text");
}

int integerForm(const StoredValue& v, F f)
{
    switch (v.kind) {
    case Kind::Missing:
    case Kind::Null: return 0;
    case Kind::Integer: return conversions::truncateToInt(static_cast<double>(v.integer));
    case Kind::Double: return conversions::truncateToInt(v.number);
    default: reject(f, "expected a number");
    }
}

bool flagForm(const StoredValue& v, F f)
{
    switch (v.kind) {
    case Kind::Missing:
    case Kind::Null: return false;
    case Kind::Bool: return v.flag;
    case Kind::Integer: return v.integer != 0;
    case Kind::Double: return conversions::truncateToInt(v.number) != 0;
    default: reject(f, "expected true or false");
    }
}

double priceForm(const StoredValue& v)
{
    switch (v.kind) {
    case Kind::Integer: return static_cast<double>(v.integer);
    case Kind::Double: return v.number;
    case Kind::String: return v.text.empty() ? 0.0 : conversions::leadingNumber(v.text);
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

QDateTime dateForm(const StoredValue& v, F f)
{
    if (v.isNullish())
        return {};
    if (v.kind != Kind::String)
        reject(f, "expected a date text");
    try {
        return platform::parseDateText(utf8(v.text));
    } catch (const platform::DateTextError& e) {
        throw EntryReadError(std::string(fieldKey(f)) + ": " + e.what());
    }
}

std::optional<LabelValue> currencyForm(const StoredEntry& stored)
{
    if (stored[F::purchaseCurrency].kind != Kind::Object)
        return std::nullopt;
    const StoredValue& label = stored.currencyLabel;
    if (label.kind != Kind::String)
        return std::nullopt;
    for (const LabelValue& row : FormItems::currencyRows()) {
        if (row.label == utf8(label.text))
            return row;
    }
    return std::nullopt;
}

std::optional<QList<DescriptionEntry>> notesForm(const StoredEntry& stored)
{
    if (stored[F::notes].kind != Kind::Array)
        return std::nullopt;
    QList<DescriptionEntry> notes;
    notes.reserve(static_cast<qsizetype>(stored.notes.size()));
    for (const StoredNote& note : stored.notes) {
        if (note.isObject)
            notes.append(DescriptionEntry{textForm(note.label, F::notes), textForm(note.value, F::notes)});
        else
            notes.append(DescriptionEntry{}); // kept, so the count of descriptions stays as stored
    }
    return notes;
}

} // namespace

struct EntryReader::Impl {
    // The last text read for each field and the bytes it came from: value-list texts
    // repeat from entry to entry, and sharing them keeps a large collection small.
    struct Cached {
        std::string bytes;
        QString text;
        bool valid = false;
    };
    std::array<Cached, kEntryFieldCount> cache;

    QString text(const StoredEntry& stored, F f)
    {
        const StoredValue& v = stored[f];
        if (v.kind != Kind::String || v.text.size() > 48)
            return textForm(v, f);
        Cached& c = cache[static_cast<size_t>(f)];
        if (c.valid && c.bytes == v.text)
            return c.text;
        c.bytes.assign(v.text);
        c.text = utf8(v.text);
        c.valid = true;
        return c.text;
    }
};

EntryReader::EntryReader() : _impl(std::make_unique<Impl>()) {}

EntryReader::~EntryReader() = default;

std::shared_ptr<TesmoraItem> EntryReader::build(const StoredEntry& s)
{
    auto item = std::make_shared<TesmoraItem>();
    TesmoraItem& e = *item;
    Impl& r = *_impl;

    e._id = r.text(s, F::id);
    e._coverImage = r.text(s, F::coverImage);
    e._thumbImage = r.text(s, F::thumbImage);
    e._title = r.text(s, F::title);
    e._artist = r.text(s, F::artist);
    e._publisherLabel = r.text(s, F::publisherLabel);
    e._yearOfRelease = integerForm(s[F::yearOfRelease], F::yearOfRelease);
    e._country = r.text(s, F::country);
    e._catalogueNumber = r.text(s, F::catalogueNumber);
    e._longDetails = r.text(s, F::longDetails);
    e._coverCondition = integerForm(s[F::coverCondition], F::coverCondition);
    e._mediaCondition = integerForm(s[F::mediaCondition], F::mediaCondition);
    e._addedOnType = r.text(s, F::addedOnType);

    if (e._addedOnType != QLatin1String("Undated"))
        e._addedOnDate = dateForm(s[F::addedOnDate], F::addedOnDate);

    e._acquiredInWay = r.text(s, F::acquiredInWay);
    const QString& way = e._acquiredInWay;
    if (way == QLatin1String("Purchased")) {
        e._purchaseStoreType = r.text(s, F::purchaseStoreType);
        e._purchaseFrom = r.text(s, F::purchaseFrom);
        e._purchaseNotes = r.text(s, F::purchaseNotes);
        e._purchasePrice = priceForm(s[F::purchasePrice]);
        e._purchaseCurrency = currencyForm(s);
    } else if (way == QLatin1String("Gifted")) {
        e._giftRelationType = r.text(s, F::giftRelationType);
        e._giftOccasionType = r.text(s, F::giftOccasionType);
        e._giftedFrom = r.text(s, F::giftedFrom);
        e._giftingNotes = r.text(s, F::giftingNotes);
    } else if (way == QLatin1String("Inherited")) {
        e._inheritionType = r.text(s, F::inheritionType);
        e._inheritatedFrom = r.text(s, F::inheritatedFrom);
        e._inheritionNotes = r.text(s, F::inheritionNotes);
    } else if (way == QLatin1String("Promotional Copy")) {
        e._promotionAcquiredFrom = r.text(s, F::promotionAcquiredFrom);
        e._promotionFromName = r.text(s, F::promotionFromName);
        e._promotionNotes = r.text(s, F::promotionNotes);
    } else if (way == QLatin1String("Special Occasion")) {
        e._splSourceType = r.text(s, F::splSourceType);
        e._splSourceNotes = r.text(s, F::splSourceNotes);
    } else if (way == QLatin1String("Lost")) {
        e._lostNatureType = r.text(s, F::lostNatureType);
        e._lostWithName = r.text(s, F::lostWithName);
        e._lostNotes = r.text(s, F::lostNotes);
    }

    e._isCleanupAvailable = flagForm(s[F::isCleanupAvailable], F::isCleanupAvailable);
    if (e._isCleanupAvailable) {
        e._lastCleanedOn = dateForm(s[F::lastCleanedOn], F::lastCleanedOn);
        e._isNeedCleanupAlert = flagForm(s[F::isNeedCleanupAlert], F::isNeedCleanupAlert);
        e._cleanupAlertDate = dateForm(s[F::cleanupAlertDate], F::cleanupAlertDate);
    }

    e._type = r.text(s, F::type);
    e._numberOfDisc = integerForm(s[F::numberOfDisc], F::numberOfDisc);
    e._channel = r.text(s, F::channel);
    e._genre = r.text(s, F::genre);

    if (e._type == MusicEntryType::Vinyl) {
        e._vinylSize = r.text(s, F::vinylSize);
        e._vinylSpeed = r.text(s, F::vinylSpeed);
        e._isGatefold = flagForm(s[F::isGatefold], F::isGatefold);
        e._isSingle = flagForm(s[F::isSingle], F::isSingle);
        e._isPictureDisc = flagForm(s[F::isPictureDisc], F::isPictureDisc);
        e._isReissue = flagForm(s[F::isReissue], F::isReissue);
        e._isLimitedEdition = flagForm(s[F::isLimitedEdition], F::isLimitedEdition);
    } else if (e._type == MusicEntryType::CD) {
        e._cdType = r.text(s, F::cdType);
        e._isCDDeluxeEdition = flagForm(s[F::isCDDeluxeEdition], F::isCDDeluxeEdition);
        e._isCDLimitedEdition = flagForm(s[F::isCDLimitedEdition], F::isCDLimitedEdition);
        e._isCDReissue = flagForm(s[F::isCDReissue], F::isCDReissue);
    }

    e._notes = notesForm(s);
    e._rating = integerForm(s[F::rating], F::rating);
    e.set_personalNotes(r.text(s, F::personalNotes)); // derives the preview anew
    return item;
}

namespace {

StoredValue describeValue(const platform::JsonValue& v)
{
    using T = platform::JsonValue::value_t;
    StoredValue out;
    switch (v.type()) {
    case T::null: out.kind = Kind::Null; break;
    case T::boolean:
        out.kind = Kind::Bool;
        out.flag = v.get<bool>();
        break;
    case T::number_integer:
        out.kind = Kind::Integer;
        out.integer = v.get<std::int64_t>();
        break;
    case T::number_unsigned: {
        const auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            out.kind = Kind::Integer;
            out.integer = static_cast<std::int64_t>(u);
        } else {
            out.kind = Kind::Double;
            out.number = static_cast<double>(u);
        }
        break;
    }
    case T::number_float:
        out.kind = Kind::Double;
        out.number = v.get<double>();
        break;
    case T::string:
        out.kind = Kind::String;
        out.text = v.get_ref<const std::string&>();
        break;
    case T::object: out.kind = Kind::Object; break;
    case T::array: out.kind = Kind::Array; break;
    default: out.kind = Kind::Null; break;
    }
    return out;
}

StoredValue member(const platform::JsonValue& object, const char* name)
{
    const auto it = object.find(name);
    return it == object.end() ? StoredValue{} : describeValue(*it);
}

} // namespace

void EntryReader::describe(StoredEntry& stored, const platform::JsonValue& element)
{
    if (!element.is_object())
        throw EntryReadError(std::string("expected an object, found ") + element.type_name());
    stored.clear();
    for (auto it = element.begin(); it != element.end(); ++it) {
        const auto field = entryFieldByKey(it.key());
        if (!field)
            continue;
        const platform::JsonValue& value = it.value();
        stored[*field] = describeValue(value);
        if (*field == F::purchaseCurrency && value.is_object())
            stored.currencyLabel = member(value, "label");
        if (*field == F::notes && value.is_array()) {
            stored.notes.clear();
            for (const auto& note : value) {
                StoredNote n;
                n.isObject = note.is_object();
                if (n.isObject) {
                    n.label = member(note, "label");
                    n.value = member(note, "value");
                }
                stored.notes.push_back(n);
            }
        }
    }
}

std::shared_ptr<TesmoraItem> EntryReader::fromJson(const platform::JsonValue& element)
{
    StoredEntry stored;
    describe(stored, element);
    EntryReader reader;
    return reader.build(stored);
}

} // namespace tesmora
