#include "scripts/data/CollectionReader.h"

#include "platform/MappedFile.h"
#include "platform/Json.h"
#include "platform/JsonReader.h"
#include "scripts/vos/EntryReader.h"
#include "scripts/vos/TesmoraItem.h"

#include <charconv>
#include <cmath>
#include <deque>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tesmora {
namespace {

using Kind = StoredValue::Kind;

bool isJsonBlank(std::string_view text)
{
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

std::string_view withoutByteOrderMark(std::string_view text)
{
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

void skipElement(CollectionReadResult& result, std::size_t index, const char* why)
{
    ++result.skippedCount;
    if (result.skipped.size() < CollectionReader::MAX_REASONS)
        result.skipped.append(QStringLiteral("element %1: %2").arg(index).arg(QString::fromUtf8(why)));
}

// The members' names, given to the reader ahead: entries are written in field order, so
// the next member is almost always the one expected.
const std::vector<platform::JsonReader::Name>& fieldNames()
{
    static const std::vector<platform::JsonReader::Name> names = [] {
        std::vector<platform::JsonReader::Name> out;
        for (const EntryFieldInfo& info : entryFields())
            out.emplace_back(info.key);
        return out;
    }();
    return names;
}

// The field of the member just read, -1 for a member the entry does not know. The
// expected one, when the reader recognised its name from fieldNames(), is known without
// a comparison. (A plain int: this runs for every member.)
int fieldFor(std::string_view key, int& expected)
{
    const auto& fields = entryFields();
    if (expected < kEntryFieldCount) {
        const std::string_view likely = fields[static_cast<size_t>(expected)].key;
        if (key.data() == likely.data() || key == likely)
            return expected++;
    }
    const auto f = entryFieldByKey(key);
    if (!f)
        return -1;
    expected = static_cast<int>(*f) + 1;
    return static_cast<int>(*f);
}

// The program's pull reader walks the text once, without a tree, and hands out
// strings without escapes as views into the text itself, so a load touches little
// memory beyond the entries it builds.

// Texts of one entry that had escapes: the reader's own copy lasts only until its next
// call, so they are kept here until the entry is built. A deque, because the views
// handed out must survive the next text being added (a short string keeps its bytes
// inside itself, so moving it, as a growing vector would, moves them).
struct EscapedTexts {
    std::deque<std::string> texts;
    std::size_t used = 0;

    std::string_view keep(std::string_view text)
    {
        if (used == texts.size())
            texts.emplace_back();
        texts[used].assign(text);
        return texts[used++];
    }
};

class StreamingReader {
public:
    // Called after each entry is built with the end of the text read so far: no view
    // into the text before it is held any more.
    using Progress = std::function<void(const char* readUpTo)>;

    explicit StreamingReader(std::string_view text, Progress progress = {})
        : _text(text), _reader(text), _progress(std::move(progress)), _readUpTo(text.data())
    {
    }

    CollectionReadResult read()
    {
        CollectionReadResult result;
        EntryReader builder;
        StoredEntry stored;
        std::size_t elements = 0;
        _reader.beginArray();
        for (std::size_t index = 0; _reader.nextElement(); ++index) {
            const auto type = _reader.peek();
            if (type == platform::JsonReader::Type::Null) {
                _reader.skipValue();
                continue;
            }
            if (++elements > CollectionReader::MAX_ENTRIES) {
                static_assert(CollectionReader::MAX_ENTRIES == 1'000'000, "the sentence names the bound");
                throw CollectionTooLarge("it holds more than 1,000,000 entries, more than Tesmora can open");
            }
            if (type == platform::JsonReader::Type::Object) {
                if (!describeEntry(stored)) {
                    skipElement(result, index, "larger than an entry can be");
                } else if (const char* why = EntryReader::whyNoEntry(stored)) {
                    skipElement(result, index, why);
                } else {
                    try {
                        result.entries.push_back(builder.build(stored));
                    } catch (const EntryReadError& e) {
                        skipElement(result, index, e.what());
                    }
                }
                if (_progress)
                    _progress(_readUpTo);
            } else {
                _reader.skipValue();
                skipElement(result, index, "expected an object");
            }
        }
        _reader.finish();
        return result;
    }

private:
    // A string's bytes that stay valid until the entry is built.
    [[gnu::always_inline]] std::string_view lasting(std::string_view s)
    {
        const bool inText = s.data() >= _text.data() && s.data() + s.size() <= _text.data() + _text.size();
        if (!inText)
            return _escaped.keep(s);
        _readUpTo = std::max(_readUpTo, s.data() + s.size());
        return s;
    }

    // The value due next, into out (written in place, member by member: this runs for
    // every member). A container is passed over unless keepOpen asks to read into it.
    [[gnu::always_inline]] void describe(StoredValue& out, bool keepOpen = false)
    {
        using T = platform::JsonReader::Type;
        out.flag = false;
        out.integer = 0;
        out.number = 0;
        out.text = {};
        platform::JsonReader::Scalar scalar;
        switch (_reader.readScalar(scalar)) {
        case T::Null: out.kind = Kind::Null; break;
        case T::Bool:
            out.kind = Kind::Bool;
            out.flag = scalar.flag;
            break;
        case T::Number: {
            const std::string_view token = scalar.text;
            if (scalar.isInt64) {
                out.kind = Kind::Integer;
                out.integer = scalar.int64;
            } else {
                out.kind = Kind::Double;
                if (std::from_chars(token.data(), token.data() + token.size(), out.number).ec != std::errc()) {
                    // Beyond the range of a double: infinite, or 0 for a tiny number.
                    const auto e = token.find_first_of("eE");
                    const bool tiny = e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-';
                    out.number = tiny ? 0.0 : token.starts_with('-') ? -HUGE_VAL : HUGE_VAL;
                }
            }
            break;
        }
        case T::String:
            out.kind = Kind::String;
            out.text = lasting(scalar.text);
            break;
        case T::Object:
        case T::Array:
            out.kind = _reader.peek() == T::Object ? Kind::Object : Kind::Array;
            if (!keepOpen)
                _reader.skipValue();
            break;
        }
    }

    // True once the entry being read has grown past its bound: the rest of it is only
    // passed over, and it is left out.
    bool overBound()
    {
        if (!_tooLarge && static_cast<std::size_t>(_reader.position() - _entryStart) > CollectionReader::MAX_ENTRY_BYTES)
            _tooLarge = true;
        return _tooLarge;
    }

    // True once the description kept whole has grown past its bound (and with it the
    // entry): a tree's objects find their members by a walk, so a wide one costs the
    // square of its width in time.
    bool descriptionOverBound()
    {
        if (static_cast<std::size_t>(_reader.position() - _descriptionStart) > CollectionReader::MAX_KEPT_DESCRIPTION_BYTES)
            _tooLarge = true;
        return _tooLarge;
    }

    // The value due, as a tree, once its text is known to fit the description's bound
    // (null when it does not): a tree costs many times its text.
    platform::JsonValue boundedValue()
    {
        _reader.peek();
        const char* from = _reader.position();
        _reader.skipValue();
        if (overBound() || descriptionOverBound())
            return nullptr;
        platform::JsonReader value(std::string_view(from, static_cast<std::size_t>(_reader.position() - from)));
        return value.readValue();
    }

    // The "label" and "value" members of an object; a repeated name keeps its last value.
    // With whole, the object itself is kept there when it has other members.
    void describeLabelValue(StoredValue* label, StoredValue* value,
                            std::shared_ptr<const platform::JsonValue>* whole = nullptr)
    {
        // Built once another member shows up, with the two in their places.
        std::shared_ptr<platform::JsonValue> kept;
        // The two names as they first came, and how many times either came: kept in
        // place of a list, as a description is read for every entry.
        std::array<const char*, 2> order{};
        int distinct = 0;
        int seen = 0;
        const auto note = [&](const char* name) {
            if (kept) {
                (*kept)[name];
                return;
            }
            ++seen;
            if (distinct == 0 || (distinct == 1 && std::string_view(order[0]) != name))
                order[static_cast<std::size_t>(distinct++)] = name;
        };
        const auto keepWhole = [&] {
            kept = std::make_shared<platform::JsonValue>(platform::JsonValue::object());
            for (int i = 0; i < distinct; ++i)
                (*kept)[order[static_cast<std::size_t>(i)]];
        };
        _reader.beginObject();
        while (_reader.nextMember()) {
            if (overBound()) {
                _reader.skipValue();
                continue;
            }
            const std::string_view key = _reader.key();
            if (key == "label" && label) {
                describe(*label);
                note("label");
            } else if (key == "value" && value) {
                describe(*value);
                note("value");
            } else if (whole) {
                if (descriptionOverBound()) {
                    _reader.skipValue();
                    continue;
                }
                if (!kept)
                    keepWhole();
                std::string name(key);
                (*kept)[std::move(name)] = boundedValue();
            } else {
                _reader.skipValue();
            }
        }
        if (!whole)
            return;
        // Anything but the program's own form, "value" then "label", is kept whole.
        const bool own = seen == 2 && distinct > 0 && std::string_view(order[0]) == "value";
        if (!kept && !own)
            keepWhole();
        *whole = std::move(kept);
    }

    // False when the entry is larger than its bound (see CollectionReader).
    bool describeEntry(StoredEntry& stored)
    {
        stored.clear();
        _escaped.used = 0;
        _entryStart = _reader.position();
        _tooLarge = false;
        int expected = 0;
        const auto& names = fieldNames();
        _reader.beginObject();
        while (expected < kEntryFieldCount ? _reader.nextMember(names[static_cast<size_t>(expected)])
                                           : _reader.nextMember()) {
            const int index = fieldFor(_reader.key(), expected);
            if (index < 0 || overBound()) {
                _reader.skipValue(); // members the entry does not know are passed over
                continue;
            }
            const auto field = static_cast<EntryField>(index);
            // Only the currency and the descriptions are read into; every other
            // container was passed over by describe() already.
            const bool readInto = field == EntryField::purchaseCurrency || field == EntryField::notes;
            StoredValue& slot = stored[field];
            describe(slot, readInto);
            if (slot.kind == Kind::Object && field == EntryField::purchaseCurrency) {
                stored.currencyLabel = {};
                describeLabelValue(&stored.currencyLabel, nullptr);
            } else if (slot.kind == Kind::Array && field == EntryField::notes) {
                stored.notes.clear();
                _reader.beginArray();
                while (_reader.nextElement()) {
                    if (overBound() || stored.notes.size() >= CollectionReader::MAX_DESCRIPTIONS) {
                        _tooLarge = true;
                        _reader.skipValue();
                        continue;
                    }
                    StoredNote n;
                    n.isObject = _reader.peek() == platform::JsonReader::Type::Object;
                    _descriptionStart = _reader.position();
                    if (n.isObject)
                        describeLabelValue(&n.label, &n.value, &n.stored);
                    else
                        n.stored = std::make_shared<const platform::JsonValue>(boundedValue());
                    stored.notes.push_back(std::move(n));
                }
            } else if (readInto && (slot.kind == Kind::Object || slot.kind == Kind::Array)) {
                _reader.skipValue(); // the other container kind: the field takes none
            }
        }
        if (overBound()) {
            // Texts it kept may be large: let them go now, not at some later entry.
            _escaped.texts.clear();
            _escaped.used = 0;
            stored.notes.clear();
            stored.notes.shrink_to_fit();
            return false;
        }
        return true;
    }

    std::string_view _text;
    platform::JsonReader _reader;
    EscapedTexts _escaped;
    Progress _progress;
    const char* _readUpTo;
    const char* _entryStart = nullptr;
    const char* _descriptionStart = nullptr;
    bool _tooLarge = false;
};

// text with its byte-order mark and white space checked.
CollectionReadResult readText(std::string_view text, StreamingReader::Progress progress = {})
{
    const std::string_view body = withoutByteOrderMark(text);
    if (isJsonBlank(body))
        return {};
    return StreamingReader(body, std::move(progress)).read();
}

} // namespace

CollectionReadResult CollectionReader::read(std::string_view text)
{
    return readText(text);
}

CollectionReadResult CollectionReader::readFile(const QString& path)
{
    platform::MappedFile file(path, MAX_FILE_BYTES);
    return readText(file.bytes(), [&file](const char* readUpTo) { file.release(readUpTo); });
}

} // namespace tesmora
