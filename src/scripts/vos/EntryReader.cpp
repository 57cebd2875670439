#include "scripts/vos/EntryReader.h"

#include "platform/DateText.h"
#include "platform/TextTable.h"
#include "platform/Utf8.h"
#include "scripts/vos/FormItems.h"
#include "scripts/vos/MusicEntryType.h"
#include "scripts/vos/TesmoraItem.h"
#include "scripts/vos/ValueConversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <ctime>
#include <limits>
#include <cstring>
#include <vector>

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

// The text of UTF-8 bytes.
QString utf8(std::string_view text)
{
    return platform::decodeUtf8(text);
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

// A number written as text ("1993", " 12.5 "): the whole text, white space around it
// aside, is one finite decimal number; blank text is no number at all. None otherwise.
std::optional<double> numberInText(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return 0.0;
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int integerForm(const StoredValue& v, F f)
{
    switch (v.kind) {
    case Kind::Missing:
    case Kind::Null: return 0;
    case Kind::Integer: return conversions::truncateToInt(static_cast<double>(v.integer));
    case Kind::Double: return conversions::truncateToInt(v.number);
    case Kind::String:
        // What was meant is plain, and the entry is worth more than the quotes: it is read
        // as that number and written back as one.
        if (const std::optional<double> number = numberInText(v.text))
            return conversions::truncateToInt(*number);
        reject(f, "expected a number");
    default: reject(f, "expected a number");
    }
}

// A flag written as text: "true" or "false" in any letter case, or a number as a
// number field reads it; blank text is no flag at all, as null.
std::optional<bool> flagInText(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    const auto is = [text](std::string_view word) {
        return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
               });
    };
    if (is("true"))
        return true;
    if (is("false"))
        return false;
    if (const std::optional<double> number = numberInText(text))
        return conversions::truncateToInt(*number) != 0;
    return std::nullopt;
}

bool flagForm(const StoredValue& v, F f)
{
    switch (v.kind) {
    case Kind::Missing:
    case Kind::Null: return false;
    case Kind::Bool: return v.flag;
    case Kind::Integer: return v.integer != 0;
    case Kind::Double: return conversions::truncateToInt(v.number) != 0;
    case Kind::String:
        // As with numbers: what was meant is plain, and the entry is worth more than the
        // quotes. It is read as that flag and written back as one.
        if (const std::optional<bool> flag = flagInText(v.text))
            return *flag;
        reject(f, "expected true or false");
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

QDateTime dateForm(const platform::LocalZone& zone, const StoredValue& v, F f)
{
    if (v.isNullish())
        return {};
    if (v.kind != Kind::String)
        reject(f, "expected a date text");
    try {
        return zone.parse(v.text);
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

} // namespace

struct EntryReader::Impl {
    // Texts that repeat across entries (names, kinds, places): one QString per distinct
    // text. Longer texts are rarely repeated and are not looked up.
    static constexpr std::size_t kLongestShared = 64;
    platform::TextTable shared;

    QString text(const StoredEntry& stored, F f)
    {
        const StoredValue& v = stored[f];
        if (v.kind != Kind::String || !entryFieldInfo(f).repeats)
            return textForm(v, f);
        return sharedText(v.text);
    }

    QString sharedText(std::string_view bytes)
    {
        return bytes.size() > kLongestShared ? utf8(bytes) : shared.get(bytes);
    }

    QString label(const StoredValue& v)
    {
        return v.kind == Kind::String ? sharedText(v.text) : textForm(v, F::notes);
    }

    std::optional<QList<DescriptionEntry>> notes(const StoredEntry& stored)
    {
        if (stored[F::notes].kind != Kind::Array)
            return std::nullopt;
        QList<DescriptionEntry> notes;
        notes.reserve(static_cast<qsizetype>(stored.notes.size()));
        for (const StoredNote& note : stored.notes) {
            if (note.isObject)
                notes.append(DescriptionEntry{label(note.label), textForm(note.value, F::notes), note.stored});
            else
                notes.append(DescriptionEntry{{}, {}, note.stored}); // written back as it was
        }
        return notes;
    }

    QDateTime date(const StoredValue& v, F f) { return dateForm(zone, v, f); }

    // Taken once for the reader's life: looking the zone up is dearer than a date.
    platform::LocalZone zone = platform::LocalZone::current();
};

EntryReader::EntryReader() : _impl(std::make_unique<Impl>()) {}

EntryReader::~EntryReader() = default;

namespace {

// What decides which stored members an entry reads.
struct Choices {
    QString addedOnType;
    QString acquiredInWay;
    bool cleaning = false;
    QString type;

    // The text of field f: one of the above when it is one of theirs, else read().
    template <typename Read>
    QString textOf(F f, Read read) const
    {
        switch (f) {
        case F::addedOnType: return addedOnType;
        case F::acquiredInWay: return acquiredInWay;
        case F::type: return type;
        default: return read();
        }
    }

    // Worked out once per entry from the texts above, not once per field.
    void decide()
    {
        dated = addedOnType != QLatin1String("Undated");
        vinyl = type == MusicEntryType::Vinyl;
        cd = type == MusicEntryType::CD;
    }

    bool reads(const EntryFieldInfo& info)
    {
        switch (info.read) {
        case FieldRead::Always: return true;
        case FieldRead::Never: return false;
        case FieldRead::Dated: return dated;
        case FieldRead::Acquisition:
            // A group's fields are neighbours: its way is compared once.
            if (info.way.data() != wayAsked.data() || info.way.size() != wayAsked.size()) {
                wayAsked = info.way;
                wayChosen = acquiredInWay == QLatin1String(info.way.data(), static_cast<qsizetype>(info.way.size()));
            }
            return wayChosen;
        case FieldRead::Cleaning: return cleaning;
        case FieldRead::Vinyl: return vinyl;
        case FieldRead::CD: return cd;
        }
        return false;
    }

private:
    bool dated = false;
    bool vinyl = false;
    bool cd = false;
    std::string_view wayAsked;
    bool wayChosen = false;
};

} // namespace

const char* EntryReader::whyNoEntry(const StoredEntry& stored)
{
    // Without an identifier nothing can find, edit or remind of it: it is no entry, and
    // a file of such elements ("[{},{},...]") must not become a grid of blank rows.
    const StoredValue& id = stored[F::id];
    const auto blank = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= 9 && c <= 13); });
    };
    if (id.isNullish() || (id.kind == Kind::String && blank(id.text)))
        return "no identifier";
    return nullptr;
}

std::shared_ptr<TesmoraItem> EntryReader::build(const StoredEntry& s)
{
    if (const char* why = whyNoEntry(s))
        reject(F::id, why);

    auto item = std::make_shared<TesmoraItem>();
    TesmoraItem& e = *item;
    Impl& r = *_impl;

    Choices choices;
    choices.addedOnType = r.text(s, F::addedOnType);
    choices.acquiredInWay = r.text(s, F::acquiredInWay);
    choices.cleaning = flagForm(s[F::isCleanupAvailable], F::isCleanupAvailable);
    choices.type = r.text(s, F::type);
    choices.decide();

    const auto& fields = entryFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const EntryFieldInfo& info = fields[i];
        const auto f = static_cast<F>(i);
        if (!choices.reads(info))
            continue;
        const StoredValue& v = s[f];
        switch (info.kind) {
        case FieldKind::Text:
            if (info.effect == FieldEffect::PersonalNotes)
                e.set_personalNotes(r.text(s, f)); // the preview is derived, never read
            else
                fieldRef<QString>(e, f) = choices.textOf(f, [&] { return r.text(s, f); });
            break;
        case FieldKind::Integer:
        case FieldKind::Grade: fieldRef<int>(e, f) = integerForm(v, f); break;
        case FieldKind::Flag: fieldRef<bool>(e, f) = flagForm(v, f); break;
        case FieldKind::Price: fieldRef<double>(e, f) = priceForm(v); break;
        case FieldKind::Date: fieldRef<QDateTime>(e, f) = r.date(v, f); break;
        case FieldKind::Currency: fieldRef<std::optional<LabelValue>>(e, f) = currencyForm(s); break;
        case FieldKind::Notes: fieldRef<std::optional<QList<DescriptionEntry>>>(e, f) = r.notes(s); break;
        }
    }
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
                // Anything but the program's own form, "value" then "label", is kept whole.
                const bool own = n.isObject && note.size() == 2 && note.begin().key() == "value" &&
                                 std::next(note.begin()).key() == "label";
                if (!own)
                    n.stored = std::make_shared<const platform::JsonValue>(note);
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
