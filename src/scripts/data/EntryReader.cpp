#include "scripts/data/EntryReader.h"

#include "platform/DateText.h"
#include "scripts/data/FormItems.h"
#include "scripts/data/MusicEntryType.h"
#include "scripts/vos/TesmoraItem.h"
#include "scripts/vos/ValueConversions.h"

#include <bit>
#include <cmath>
#include <iterator>
#include <ctime>
#include <limits>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool isAscii(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) != 0)
            return false;
    }
#endif
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    }
    return true;
}

// Decodes well-formed UTF-8 into to, which has room for one unit per byte; returns the
// end of what it wrote, or null at the first byte that is not well-formed (overlong,
// a surrogate, beyond U+10FFFF, cut short), where the caller leaves it to Qt.
char16_t* decodeWellFormed(std::string_view text, char16_t* to)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    const auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (p < end) {
        unsigned char c;
#if defined(__SSE2__)
        if (end - p >= 16) {
            // Sixteen bytes widened at once, kept up to the first beyond ASCII (the units
            // written past it are overwritten next: they are within the room).
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
            const int high = _mm_movemask_epi8(bytes);
            if (high == 0) {
                p += 16;
                to += 16;
                continue;
            }
            const int ascii = std::countr_zero(static_cast<unsigned>(high));
            p += ascii;
            to += ascii;
            c = *p;
        } else
#endif
        {
            c = *p;
            if (c < 0x80) {
                *to++ = c;
                ++p;
                continue;
            }
        }
        if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && continuation(p[1])) {
            *to++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF && end - p >= 3 && continuation(p[1]) && continuation(p[2])) {
            const char32_t cp = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                return nullptr;
            *to++ = static_cast<char16_t>(cp);
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && end - p >= 4 && continuation(p[1]) && continuation(p[2]) &&
                   continuation(p[3])) {
            const char32_t cp =
                ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            if (cp < 0x10000 || cp > 0x10FFFF)
                return nullptr;
            *to++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *to++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            p += 4;
        } else {
            return nullptr;
        }
    }
    return to;
}

// The text of UTF-8 bytes: what QString::fromUtf8 gives, in a fraction of its time for
// the well-formed texts a reader hands over (ASCII most of all). Anything else, and a
// leading byte-order mark (which fromUtf8 drops), is left to fromUtf8 itself.
QString utf8(std::string_view text)
{
    const auto viaQt = [&] { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); };
    if (text.empty() || text.starts_with("\xEF\xBB\xBF"))
        return viaQt();
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    auto* const begin = reinterpret_cast<char16_t*>(out.data());
    const char16_t* const end = decodeWellFormed(text, begin);
    if (!end)
        return viaQt();
    if (end - begin < out.size())
        out.truncate(end - begin);
    return out;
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

// Texts that repeat across entries (names, kinds, places), one QString per distinct
// text, found by the text's bytes. Open addressing over a power-of-two table whose
// probe words hold a part of each text's hash, so that a look-up reads a few words of
// a small array and compares bytes only on a likely match; the keys' bytes are copied
// into blocks owned here, because the bytes read may not outlive their entry.
class SharedTexts {
public:
    static constexpr std::size_t kLongest = 64; // longer texts are rarely repeated

    // The one QString of bytes (at most kLongest of them).
    QString get(std::string_view bytes)
    {
        const std::uint64_t h = hashOf(bytes);
        const auto tag = static_cast<std::uint32_t>(h >> 32) | 1u; // 0 marks a free slot
        for (std::size_t i = static_cast<std::size_t>(h) & _mask;; i = (i + 1) & _mask) {
            if (_tags[i] == 0)
                return insert(i, tag, h, bytes);
            if (_tags[i] == tag && _slots[i].holds(bytes))
                return _slots[i].text;
        }
    }

private:
    // A text and what finds it. An ASCII text is compared through its own characters,
    // which are read anyway when the text is handed out: only other texts keep a copy
    // of their bytes.
    struct Slot {
        QString text;
        std::uint64_t hash = 0;
        std::string_view bytes; // empty for an ASCII text

        bool holds(std::string_view wanted) const
        {
            if (!bytes.empty()) // a text beyond ASCII, never empty
                return bytes == wanted;
            return static_cast<std::size_t>(text.size()) == wanted.size() &&
                   sameAscii(reinterpret_cast<const char16_t*>(text.constData()), wanted);
        }
    };

    // units[0, n) == the ASCII bytes (n of them), for a bytes that may not be ASCII.
    static bool sameAscii(const char16_t* units, std::string_view bytes)
    {
        const std::size_t n = bytes.size();
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; i + 8 <= n; i += 8) {
            const __m128i wide =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes.data() + i)), zero);
            const __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, have)) != 0xFFFF)
                return false;
        }
#endif
        for (; i < n; ++i) {
            if (units[i] != static_cast<unsigned char>(bytes[i]))
                return false;
        }
        return true;
    }

    // Any fixed function of the bytes will do; the last word is read overlapping the one
    // before, or assembled from a few loads, so that no byte-by-byte copy is needed.
    static std::uint64_t hashOf(std::string_view bytes)
    {
        constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
        const auto load64 = [](const char* at) {
            std::uint64_t w;
            std::memcpy(&w, at, 8);
            return w;
        };
        const auto load32 = [](const char* at) {
            std::uint32_t w;
            std::memcpy(&w, at, 4);
            return std::uint64_t{w};
        };
        const char* p = bytes.data();
        const std::size_t n = bytes.size();
        std::uint64_t h = n * k;
        std::uint64_t tail = 0;
        if (n >= 8) {
            for (std::size_t i = 0; i + 8 < n; i += 8) {
                h = (h ^ load64(p + i)) * k;
                h ^= h >> 29;
            }
            tail = load64(p + n - 8);
        } else if (n >= 4) {
            tail = load32(p) | (load32(p + n - 4) << 32);
        } else if (n > 0) {
            const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
            tail = byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16);
        }
        h = (h ^ tail) * k;
        return h ^ (h >> 32);
    }

    QString insert(std::size_t at, std::uint32_t tag, std::uint64_t hash, std::string_view bytes)
    {
        if ((_used + 1) * 4 > _tags.size() * 3) { // beyond three quarters full: twice the room
            grow();
            return get(bytes);
        }
        _tags[at] = tag;
        _slots[at] = {utf8(bytes), hash, isAscii(bytes) ? std::string_view() : keep(bytes)};
        ++_used;
        return _slots[at].text;
    }

    void grow()
    {
        std::vector<std::uint32_t> tags(_tags.size() * 2, 0);
        std::vector<Slot> moved(tags.size());
        const std::size_t mask = tags.size() - 1;
        for (std::size_t i = 0; i < _tags.size(); ++i) {
            if (_tags[i] == 0)
                continue;
            std::size_t j = static_cast<std::size_t>(_slots[i].hash) & mask;
            while (tags[j] != 0)
                j = (j + 1) & mask;
            tags[j] = _tags[i];
            moved[j] = std::move(_slots[i]);
        }
        _tags = std::move(tags);
        _slots = std::move(moved);
        _mask = mask;
    }

    // A lasting copy of bytes.
    std::string_view keep(std::string_view bytes)
    {
        constexpr std::size_t kBlock = 16 * 1024;
        if (_blocks.empty() || _blockUsed + bytes.size() > kBlock) {
            _blocks.push_back(std::make_unique<char[]>(kBlock));
            _blockUsed = 0;
        }
        char* at = _blocks.back().get() + _blockUsed;
        if (!bytes.empty())
            std::memcpy(at, bytes.data(), bytes.size());
        _blockUsed += bytes.size();
        return {at, bytes.size()};
    }

    std::vector<std::uint32_t> _tags = std::vector<std::uint32_t>(1024, 0);
    std::vector<Slot> _slots = std::vector<Slot>(1024);
    std::size_t _mask = 1023;
    std::size_t _used = 0;
    std::vector<std::unique_ptr<char[]>> _blocks;
    std::size_t _blockUsed = 0;
};

} // namespace

struct EntryReader::Impl {
    SharedTexts shared;

    QString text(const StoredEntry& stored, F f)
    {
        const StoredValue& v = stored[f];
        if (v.kind != Kind::String || !entryFieldInfo(f).repeats)
            return textForm(v, f);
        return sharedText(v.text);
    }

    QString sharedText(std::string_view bytes)
    {
        return bytes.size() > SharedTexts::kLongest ? utf8(bytes) : shared.get(bytes);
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

std::shared_ptr<TesmoraItem> EntryReader::build(const StoredEntry& s)
{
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
