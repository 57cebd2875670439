#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Streams a JSON document into one growing buffer, without building a tree: the writer
// for large files (a whole collection is written this way). It allocates nothing per
// value beyond the growth of its buffer, and writes exactly what writeJson would write
// for the same content.
//
//   JsonWriter w;
//   w.beginObject();
//   w.key("_title"); w.value(title);
//   w.key("_purchasePrice"); w.value(price, 15);   // as "%.15g" would print it
//   w.endObject();
//   writeFileAtomic(path, w.take());
//
// Misuse (a value where a key is due, an unbalanced end, a second top-level value)
// throws std::logic_error: it is a programming error, not bad input.
class JsonWriter {
public:
    explicit JsonWriter(JsonIndent indent = JsonIndent::Compact);

    void reserve(std::size_t bytes);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // The next member's name; UTF-8 or Qt text.
    void key(std::string_view utf8);
    void key(QStringView text);

    // Strings. value(const char*) exists so that a literal does not turn into a bool.
    void value(std::string_view utf8);
    void value(const char* utf8) { value(std::string_view(utf8)); }
    void value(const std::string& utf8) { value(std::string_view(utf8)); }
    void value(QStringView text);
    void value(bool flag);
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    void value(T number)
    {
        if constexpr (std::is_signed_v<T>)
            writeInteger(static_cast<std::int64_t>(number));
        else
            writeUnsigned(static_cast<std::uint64_t>(number));
    }
    // Shortest text that reads back as the same double; null when not finite.
    void value(double number);
    // The number as printf's "%.<significantDigits>g" prints it in the C locale
    // ("%.15g": 12.5 -> 12.5, 12.0 -> 12, 0.1 -> 0.1); null when not finite.
    void value(double number, int significantDigits);
    // A whole JSON value tree, laid out at the current position.
    void value(const JsonValue& tree);
    void null();
    // A number from the caller's own text, written as it stands. Throws
    // std::invalid_argument when the text is not a JSON number.
    void rawNumber(std::string_view text);

    // The text written so far (valid until the next write).
    std::string_view view() const { return {_data, _size}; }
    // Hands the finished text over and leaves the writer empty, ready for a new document.
    QByteArray take();
    // Forgets what was written but keeps the buffer: a writer kept for repeated saves
    // of a large file reuses its memory instead of growing a new buffer each time
    // (write view() out, e.g. through QByteArray::fromRawData).
    void clear();

private:
    struct Frame {
        bool object;
        bool empty;
    };

    void beforeValue();
    // A key's text in between: the comma and line before it, the colon after it.
    template <typename Text>
    void writeKey(Text text);
    void open(char bracket, bool object);
    void close(char bracket, bool object);
    void newline(std::size_t depth);
    void writeInteger(std::int64_t number);
    void writeUnsigned(std::uint64_t number);
    void writeString(std::string_view utf8);
    void writeString(QStringView text);
    void writeTree(const JsonValue& tree);

    // Makes room for n more bytes; returns where they go.
    char* room(std::size_t n)
    {
        if (_capacity - _size < n)
            grow(n);
        return _data + _size;
    }
    void grow(std::size_t n);
    void append(const char* text, std::size_t n)
    {
        std::memcpy(room(n), text, n);
        _size += n;
    }
    void append(char c)
    {
        *room(1) = c;
        ++_size;
    }

    JsonIndent _indent;
    QByteArray _buffer; // sized to its capacity; _size bytes are written
    char* _data = nullptr;
    std::size_t _size = 0;
    std::size_t _capacity = 0;
    std::vector<Frame> _stack;
    bool _afterKey = false;
    bool _done = false;
};

} // namespace platform
