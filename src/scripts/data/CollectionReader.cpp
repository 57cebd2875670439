#include "scripts/data/CollectionReader.h"

#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/JsonDocument.h"
#include "scripts/data/EntryReader.h"
#include "scripts/vos/TesmoraItem.h"

#include <QFile>
#include <simdjson.h>

#include <limits>
#include <optional>

namespace tesmora {
namespace {

using Kind = StoredValue::Kind;

bool isBlank(std::string_view text)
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
    result.skipped.append(QStringLiteral("element %1: %2").arg(index).arg(QString::fromUtf8(why)));
}

// Entries are written in field order, so the next member is almost always the one
// expected and the lookup is one comparison.
std::optional<EntryField> fieldFor(std::string_view key, int& expected)
{
    const auto& fields = entryFields();
    if (expected < kEntryFieldCount && fields[static_cast<size_t>(expected)].key == key)
        return static_cast<EntryField>(expected++);
    const auto f = entryFieldByKey(key);
    if (f)
        expected = static_cast<int>(*f) + 1;
    return f;
}

// ---------------------------------------------------------------------------------
// The streaming path: simdjson's on-demand parser walks the text once, without a tree
// and without copying strings that hold no escape (their bytes are read in place), so
// a load touches little memory beyond the entries it builds. Anything it does not
// take (raw control characters of older files, bad text) goes to the tolerant path.

namespace od = simdjson::ondemand;

struct Refused {};

template <typename T>
T take(simdjson::simdjson_result<T>&& result)
{
    T value;
    if (std::move(result).get(value) != simdjson::SUCCESS)
        throw Refused{};
    return value;
}

// The bytes of a string value as they stand in the text when they hold no escape;
// otherwise the unescaped copy in the parser's buffer.
std::string_view stringOf(od::value& v)
{
    std::string_view token = v.raw_json_token();
    while (!token.empty() && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t'))
        token.remove_suffix(1);
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
        const std::string_view inner = token.substr(1, token.size() - 2);
        if (inner.find('\\') == std::string_view::npos)
            return inner;
    }
    return take(v.get_string());
}

StoredValue describe(od::value& v)
{
    StoredValue out;
    switch (take(v.type())) {
    case od::json_type::null:
        out.kind = Kind::Null;
        break;
    case od::json_type::boolean:
        out.kind = Kind::Bool;
        out.flag = take(v.get_bool());
        break;
    case od::json_type::number: {
        od::number n = take(v.get_number());
        if (n.get_number_type() == od::number_type::signed_integer) {
            out.kind = Kind::Integer;
            out.integer = n.get_int64();
        } else {
            out.kind = Kind::Double;
            out.number = n.get_number_type() == od::number_type::unsigned_integer ? double(n.get_uint64()) : n.get_double();
        }
        break;
    }
    case od::json_type::string:
        out.kind = Kind::String;
        out.text = stringOf(v);
        break;
    case od::json_type::object: out.kind = Kind::Object; break;
    case od::json_type::array: out.kind = Kind::Array; break;
    }
    return out;
}

// The "label" and "value" members of an object; a repeated name keeps its last value.
void describeLabelValue(od::value& v, StoredValue* label, StoredValue* value)
{
    od::object object = take(v.get_object());
    for (auto member : object) {
        od::field f = take(std::move(member));
        const std::string_view key = take(f.unescaped_key());
        od::value inner = f.value();
        if (key == "label" && label)
            *label = describe(inner);
        else if (key == "value" && value)
            *value = describe(inner);
    }
}

void describeEntry(od::object& object, StoredEntry& stored)
{
    stored.clear();
    int expected = 0;
    for (auto member : object) {
        od::field f = take(std::move(member));
        const std::string_view key = take(f.unescaped_key());
        const auto field = fieldFor(key, expected);
        if (!field)
            continue; // members the entry does not know are passed over
        od::value v = f.value();
        StoredValue& slot = stored[*field];
        slot = describe(v);
        if (*field == EntryField::purchaseCurrency && slot.kind == Kind::Object) {
            stored.currencyLabel = {};
            describeLabelValue(v, &stored.currencyLabel, nullptr);
        } else if (*field == EntryField::notes && slot.kind == Kind::Array) {
            stored.notes.clear();
            od::array notes = take(v.get_array());
            for (auto element : notes) {
                od::value note = take(std::move(element));
                StoredNote n;
                n.isObject = take(note.type()) == od::json_type::object;
                if (n.isObject)
                    describeLabelValue(note, &n.label, &n.value);
                stored.notes.push_back(n);
            }
        }
    }
}

std::optional<CollectionReadResult> readStreaming(const simdjson::padded_string_view& text)
{
    try {
        CollectionReadResult result;
        od::parser parser;
        od::document document = take(parser.iterate(text));
        od::array array = take(document.get_array());
        EntryReader reader;
        StoredEntry stored;
        std::size_t index = 0;
        for (auto elementResult : array) {
            od::value element = take(std::move(elementResult));
            const od::json_type type = take(element.type());
            if (type == od::json_type::object) {
                od::object object = take(element.get_object());
                describeEntry(object, stored);
                try {
                    result.entries.push_back(reader.build(stored));
                } catch (const EntryReadError& e) {
                    skipElement(result, index, e.what());
                }
            } else if (type != od::json_type::null) {
                skipElement(result, index, "expected an object");
            }
            ++index;
        }
        // Text after the array: let the tolerant reader name the fault.
        const char* rest = nullptr;
        if (document.current_location().get(rest) == simdjson::SUCCESS)
            throw Refused{};
        return result;
    } catch (const Refused&) {
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------
// The tolerant path: the program's fast reader, which accepts raw control characters
// and names the fault of bad text.

using platform::JsonMember;
using platform::JsonNode;

StoredValue describe(const JsonNode& node)
{
    StoredValue out;
    switch (node.type()) {
    case JsonNode::Type::Null: out.kind = Kind::Null; break;
    case JsonNode::Type::Bool:
        out.kind = Kind::Bool;
        out.flag = node.toBool();
        break;
    case JsonNode::Type::Integer:
        out.kind = Kind::Integer;
        out.integer = node.toInt64();
        break;
    case JsonNode::Type::Unsigned:
    case JsonNode::Type::Double:
        out.kind = Kind::Double;
        out.number = node.toDouble();
        break;
    case JsonNode::Type::String:
        out.kind = Kind::String;
        out.text = node.stringView();
        break;
    case JsonNode::Type::Object: out.kind = Kind::Object; break;
    case JsonNode::Type::Array: out.kind = Kind::Array; break;
    }
    return out;
}

void describeLabelValue(const JsonNode& node, std::vector<JsonMember>& scratch, StoredValue* label, StoredValue* value)
{
    node.members(scratch);
    for (const JsonMember& m : scratch) {
        if (m.key == "label" && label)
            *label = describe(m.value);
        else if (m.key == "value" && value)
            *value = describe(m.value);
    }
}

struct Scratch {
    std::vector<JsonMember> members;
    std::vector<JsonMember> inner;
    std::vector<JsonNode> notes;
};

void describeEntry(const JsonNode& object, StoredEntry& stored, Scratch& scratch)
{
    stored.clear();
    object.members(scratch.members);
    int expected = 0;
    for (const JsonMember& m : scratch.members) {
        const auto field = fieldFor(m.key, expected);
        if (!field)
            continue;
        StoredValue& slot = stored[*field];
        slot = describe(m.value);
        if (*field == EntryField::purchaseCurrency && slot.kind == Kind::Object) {
            stored.currencyLabel = {};
            describeLabelValue(m.value, scratch.inner, &stored.currencyLabel, nullptr);
        } else if (*field == EntryField::notes && slot.kind == Kind::Array) {
            stored.notes.clear();
            m.value.elements(scratch.notes);
            for (const JsonNode& note : scratch.notes) {
                StoredNote n;
                n.isObject = note.isObject();
                if (n.isObject)
                    describeLabelValue(note, scratch.inner, &n.label, &n.value);
                stored.notes.push_back(n);
            }
        }
    }
}

CollectionReadResult readTolerant(std::string_view text)
{
    const platform::JsonDocument document = platform::JsonDocument::parse(text);
    const JsonNode root = document.root();
    if (!root.isArray())
        throw platform::JsonError("The collection is not a JSON array");

    CollectionReadResult result;
    EntryReader reader;
    StoredEntry stored;
    Scratch scratch;
    std::vector<JsonNode> elements;
    root.elements(elements);
    result.entries.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const JsonNode& element = elements[i];
        if (element.isNull())
            continue;
        if (!element.isObject()) {
            skipElement(result, i, "expected an object");
            continue;
        }
        describeEntry(element, stored, scratch);
        try {
            result.entries.push_back(reader.build(stored));
        } catch (const EntryReadError& e) {
            skipElement(result, i, e.what());
        }
    }
    return result;
}

// text lies in a buffer with at least `capacity` readable bytes from its start.
CollectionReadResult readBuffer(std::string_view text, std::size_t capacity)
{
    const std::string_view body = withoutByteOrderMark(text);
    if (isBlank(body))
        return {};
    capacity -= text.size() - body.size();
    if (capacity >= body.size() + simdjson::SIMDJSON_PADDING) {
        if (auto result = readStreaming(simdjson::padded_string_view(body.data(), body.size(), capacity)))
            return std::move(*result);
    }
    return readTolerant(body);
}

} // namespace

CollectionReadResult CollectionReader::read(std::string_view text)
{
    std::string padded;
    padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    padded.assign(text);
    return readBuffer(padded, padded.capacity());
}

CollectionReadResult CollectionReader::readFile(const QString& path)
{
    // Mapped, the file is read in place: no copy of tens of megabytes. The bytes past
    // its end up to the page boundary read as zeros, which is the padding the parser
    // needs when there are enough of them.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const qint64 size = file.size();
        constexpr qint64 page = 4096;
        const qint64 room = (size + page - 1) / page * page - size;
        if (size > 0 && room >= qint64(simdjson::SIMDJSON_PADDING)) {
            if (const uchar* mapped = file.map(0, size)) {
                const std::string_view text(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(size));
                CollectionReadResult result = readBuffer(text, static_cast<std::size_t>(size + room));
                file.unmap(const_cast<uchar*>(mapped));
                return result;
            }
        }
    }
    const QByteArray bytes = platform::readFile(path); // names the failure when it cannot be read
    return read(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace tesmora
