#include "scripts/data/CollectionReader.h"

#include "platform/FileIO.h"
#include "platform/Json.h"
#include "scripts/data/EntryReader.h"
#include "scripts/vos/TesmoraItem.h"

#include "platform/JsonDocument.h"

#include <optional>

namespace tesmora {
namespace {

using platform::JsonMember;
using platform::JsonNode;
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

// The "label" and "value" members of an object; a repeated name keeps its last value.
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

// Scratch vectors reused from element to element.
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

} // namespace

CollectionReadResult CollectionReader::read(std::string_view text)
{
    const std::string_view body = withoutByteOrderMark(text);
    if (isBlank(body))
        return {};
    const platform::JsonDocument document = platform::JsonDocument::parse(body);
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

CollectionReadResult CollectionReader::readFile(const QString& path)
{
    const QByteArray bytes = platform::readFile(path);
    return read(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace tesmora
