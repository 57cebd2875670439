#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <QStringView>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// The one JSON reader and writer of the program, for every file and service body.
//
// Reading: one reader, JsonReader (platform/JsonReader.h), which pulls values in file
// order with no tree and no copy of the text; parseJson builds a JsonValue tree
// (members in file order) through it. It accepts raw control characters inside
// strings, because files written by earlier versions of the program hold them, and
// nesting no deeper than kJsonMaxDepth.
//
// Writing: writeJson for a JsonValue tree, JsonWriter (platform/JsonWriter.h) to stream
// a document without building a tree. Both write the same bytes for the same content.
namespace platform {

// The value type every caller uses: members keep their insertion (or file) order.
using JsonValue = nlohmann::ordered_json;

// How the writer lays out containers.
enum class JsonIndent {
    Compact,   // no space and no line break between tokens
    TwoSpaces, // one member or element per line, two spaces per level, ": " after keys
    Tab,       // the same with one tab per level
};

// Deepest nesting of arrays and objects a reader accepts; deeper text is refused with
// a JsonError instead of risking the stack of whatever walks the tree afterwards.
inline constexpr int kJsonMaxDepth = 512;

// Text that is not JSON, or a value of the wrong type where a conversion expected
// another. what() is the whole message: "Invalid JSON at line 3, column 14: ...".
// Positions are 1-based and count bytes of the original text.
class JsonError : public std::runtime_error {
public:
    explicit JsonError(const std::string& message, std::size_t offset = npos, int line = 0, int column = 0)
        : std::runtime_error(message), _offset(offset), _line(line), _column(column) {}
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    QString message() const { return QString::fromUtf8(what()); }
    std::size_t offset() const { return _offset; } // byte offset of the fault, npos when none
    int line() const { return _line; }             // 0 when the error has no position
    int column() const { return _column; }

private:
    std::size_t _offset;
    int _line;
    int _column;
};

// Parses a whole JSON text (a leading UTF-8 byte-order mark is skipped). Throws JsonError.
JsonValue parseJson(std::string_view text);
JsonValue parseJson(const QByteArray& text);

// The JSON text of value. Strings are written as UTF-8; `"` `\` and every control
// character are escaped (\n \r \t \b \f by name, the others as \u00XX with lower-case
// hex); invalid UTF-8 becomes U+FFFD; NaN and infinities are written as null; other
// numbers in their shortest form that reads back to the same value. No trailing line break.
QByteArray writeJson(const JsonValue& value, JsonIndent indent = JsonIndent::Compact);
std::string writeJsonString(const JsonValue& value, JsonIndent indent = JsonIndent::Compact);

// Conversions between Qt text and the UTF-8 strings JSON values hold.
std::string toJsonString(QStringView text);
JsonValue toJson(QStringView text);
// The text of a JSON string (a leading U+FEFF kept); a JSON null gives a null QString.
// Throws JsonError for other types.
QString toQString(const JsonValue& value);
// The text of an object's member; nullopt when value is not an object, or the member is
// missing or not a string. For answers from outside, where any member may be anything.
std::optional<QString> stringMember(const JsonValue& value, const char* name);

} // namespace platform
