#pragma once

#include "platform/Json.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

struct JsonMember;

// One value inside a JsonDocument: a small handle, cheap to copy, valid as long as its
// document lives. Reading it as the wrong type throws JsonError.
class JsonNode {
public:
    enum class Type { Null, Bool, Integer, Unsigned, Double, String, Array, Object };

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isNumber() const;
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    bool toBool() const;
    // An integer that fits in 64 signed bits.
    std::int64_t toInt64() const;
    // Any number.
    double toDouble() const;
    // The UTF-8 bytes of a string; they live as long as the document.
    std::string_view stringView() const;
    // A string as text; null gives a null QString.
    QString toQString() const;

    // Elements of an array or members of an object.
    std::size_t size() const;
    // Elements of an array, in order. The second form refills out, so that a loop over
    // many arrays can reuse one vector.
    std::vector<JsonNode> elements() const;
    void elements(std::vector<JsonNode>& out) const;
    // Members of an object in file order: the fast way to read an object whole (one
    // pass, instead of one search per name).
    std::vector<JsonMember> members() const;
    void members(std::vector<JsonMember>& out) const;
    // The member of that name (the last one, should the name repeat, as parseJson
    // keeps it); nullopt when there is none. Searches the members one by one.
    std::optional<JsonNode> member(std::string_view key) const;

    // A copy of this value as a tree, equal to what parseJson gives for the same text.
    JsonValue toValue() const;

private:
    friend class JsonDocument;
    explicit JsonNode(const void* element) { std::memcpy(_element, element, sizeof _element); }

    // The backing parser's element, held by value without its header in ours.
    alignas(8) unsigned char _element[16];
};

struct JsonMember {
    std::string_view key;
    JsonNode value;
};

} // namespace platform
