#include "platform/JsonNode.h"

#include <simdjson.h>

#include <cstring>

namespace platform {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The handle holds the element's bytes (checked in JsonDocument::root).
element unwrap(const unsigned char* bytes)
{
    element e;
    std::memcpy(static_cast<void*>(&e), bytes, sizeof e);
    return e;
}

const char* typeName(element_type t)
{
    switch (t) {
    case element_type::ARRAY: return "array";
    case element_type::OBJECT: return "object";
    case element_type::INT64:
    case element_type::UINT64:
    case element_type::DOUBLE: return "number";
    case element_type::STRING: return "string";
    case element_type::BOOL: return "boolean";
    case element_type::NULL_VALUE: return "null";
    }
    return "value";
}

[[noreturn]] void wrongType(const char* expected, element_type found)
{
    throw JsonError(std::string("Expected a JSON ") + expected + ", found " + typeName(found));
}

// The same tree parseJson builds: a repeated member name keeps its first place and its last value.
JsonValue treeOf(const element& e)
{
    switch (e.type()) {
    case element_type::NULL_VALUE: return nullptr;
    case element_type::BOOL: return e.get_bool().value_unsafe();
    case element_type::INT64: return e.get_int64().value_unsafe();
    case element_type::UINT64: return e.get_uint64().value_unsafe();
    case element_type::DOUBLE: return e.get_double().value_unsafe();
    case element_type::STRING: return std::string(e.get_string().value_unsafe());
    case element_type::ARRAY: {
        JsonValue array = JsonValue::array();
        const simdjson::dom::array children = e.get_array().value_unsafe();
        for (const element child : children)
            array.push_back(treeOf(child));
        return array;
    }
    case element_type::OBJECT: {
        JsonValue object = JsonValue::object();
        const simdjson::dom::object fields = e.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair field : fields)
            object[std::string(field.key)] = treeOf(field.value);
        return object;
    }
    }
    return nullptr;
}

} // namespace

JsonNode::Type JsonNode::type() const
{
    switch (unwrap(_element).type()) {
    case element_type::ARRAY: return Type::Array;
    case element_type::OBJECT: return Type::Object;
    case element_type::INT64: return Type::Integer;
    case element_type::UINT64: return Type::Unsigned;
    case element_type::DOUBLE: return Type::Double;
    case element_type::STRING: return Type::String;
    case element_type::BOOL: return Type::Bool;
    case element_type::NULL_VALUE: return Type::Null;
    }
    return Type::Null;
}

bool JsonNode::isNumber() const
{
    return unwrap(_element).is_number();
}

bool JsonNode::toBool() const
{
    const element e = unwrap(_element);
    bool value = false;
    if (e.get_bool().get(value))
        wrongType("boolean", e.type());
    return value;
}

std::int64_t JsonNode::toInt64() const
{
    const element e = unwrap(_element);
    std::int64_t value = 0;
    if (e.type() != element_type::INT64 || e.get_int64().get(value))
        wrongType("integer of 64 bits", e.type());
    return value;
}

double JsonNode::toDouble() const
{
    const element e = unwrap(_element);
    double value = 0;
    if (e.get_double().get(value)) // integers convert too
        wrongType("number", e.type());
    return value;
}

std::string_view JsonNode::stringView() const
{
    const element e = unwrap(_element);
    std::string_view value;
    if (e.get_string().get(value))
        wrongType("string", e.type());
    return value;
}

QString JsonNode::toQString() const
{
    if (isNull())
        return {};
    const std::string_view utf8 = stringView();
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::size_t JsonNode::size() const
{
    const element e = unwrap(_element);
    if (e.type() == element_type::ARRAY)
        return e.get_array().value_unsafe().size();
    if (e.type() == element_type::OBJECT)
        return e.get_object().value_unsafe().size();
    wrongType("array or object", e.type());
}

std::vector<JsonNode> JsonNode::elements() const
{
    std::vector<JsonNode> out;
    elements(out);
    return out;
}

void JsonNode::elements(std::vector<JsonNode>& out) const
{
    const element e = unwrap(_element);
    simdjson::dom::array array;
    if (e.get_array().get(array))
        wrongType("array", e.type());
    out.clear();
    out.reserve(array.size());
    for (const element child : array)
        out.push_back(JsonNode(&child));
}

std::vector<JsonMember> JsonNode::members() const
{
    std::vector<JsonMember> out;
    members(out);
    return out;
}

void JsonNode::members(std::vector<JsonMember>& out) const
{
    const element e = unwrap(_element);
    simdjson::dom::object object;
    if (e.get_object().get(object))
        wrongType("object", e.type());
    out.clear();
    out.reserve(object.size());
    for (const simdjson::dom::key_value_pair field : object)
        out.push_back(JsonMember{field.key, JsonNode(&field.value)});
}

std::optional<JsonNode> JsonNode::member(std::string_view key) const
{
    const element e = unwrap(_element);
    simdjson::dom::object object;
    if (e.get_object().get(object))
        wrongType("object", e.type());
    std::optional<JsonNode> found;
    for (const simdjson::dom::key_value_pair field : object) {
        if (field.key == key)
            found = JsonNode(&field.value);
    }
    return found;
}

JsonValue JsonNode::toValue() const
{
    return treeOf(unwrap(_element));
}

} // namespace platform
