#pragma once

#include "platform/Json.h"
#include "platform/JsonNode.h"

#include <QByteArray>

#include <memory>
#include <string_view>

namespace platform {

// A parsed document with random access to its values, over simdjson's DOM: builds no
// JsonValue tree; callers read values through JsonNode handles and copy out only
// what they keep. About 1.5 times as fast as parseJson on a large collection, but it
// holds a copy of the text and an index about three times its size: a large file that
// is read in order is read faster still, and with no memory of its own, by JsonReader.
//
// It reads exactly what parseJson reads, with the same rules (raw control characters
// inside strings accepted, nesting capped at kJsonMaxDepth) and the same JsonError
// messages for bad text.
//
//   const JsonDocument doc = JsonDocument::parse(readFile(path));
//   std::vector<JsonMember> fields;
//   for (const JsonNode& entry : doc.root().elements()) {
//       entry.members(fields);
//       for (const JsonMember& m : fields) ...
//   }
class JsonDocument {
public:
    // Throws JsonError.
    static JsonDocument parse(std::string_view text);
    static JsonDocument parse(const QByteArray& text);

    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;
    ~JsonDocument();

    JsonNode root() const;

private:
    struct Parsed;
    explicit JsonDocument(std::unique_ptr<Parsed> parsed);
    std::unique_ptr<Parsed> _parsed;
};

} // namespace platform
