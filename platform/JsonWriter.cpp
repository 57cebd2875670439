/*
 * Writes JSON text straight into one growing byte buffer, putting in commas, line breaks and
 * indentation as the values arrive. A value first passes beforeValue(), which checks it against
 * the stack of open containers and writes its separator; then its bytes go into space obtained
 * from room(), and _size moves past them. Keys take their own path and set _afterKey, which the
 * next value uses up. Calls in the wrong order throw std::logic_error, and take() hands out the
 * text once every container is closed.
 */
#include "platform/JsonWriter.h"

#include "platform/JsonText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace platform {
namespace {

// Plain bytes are copied as they stand, Escape bytes need a backslash form, NonAscii bytes need a
// UTF-8 check. Plain must stay 0, because the table below starts zeroed and sets just the other
// two.
enum ByteClass : unsigned char { Plain, Escape, NonAscii };

constexpr std::array<unsigned char, 256> kByteClass = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = Escape;
    t['"'] = Escape;
    t['\\'] = Escape;
    for (int c = 0x80; c < 0x100; ++c)
        t[c] = NonAscii;
    return t;
}();

constexpr char kHex[] = "0123456789abcdef";
constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD
constexpr std::size_t kMaxEscape = 6;           // "\u00XX"

// Writes the escape for c (a quote, a backslash or a control character) at p; returns its end.
char* writeEscape(char* p, unsigned char c)
{
    *p++ = '\\';
    switch (c) {
    case '"': *p++ = '"'; break;
    case '\\': *p++ = '\\'; break;
    case '\n': *p++ = 'n'; break;
    case '\r': *p++ = 'r'; break;
    case '\t': *p++ = 't'; break;
    case '\b': *p++ = 'b'; break;
    case '\f': *p++ = 'f'; break;
    // A control character without a short form: 0x1F splits into 1 and 15, giving the hex digits
    // 001f.
    default:
        *p++ = 'u';
        *p++ = '0';
        *p++ = '0';
        *p++ = kHex[c >> 4];
        *p++ = kHex[c & 0xF];
    }
    return p;
}

// JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view t)
{
    std::size_t i = 0;
    const auto digit = [&](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
    const auto digits = [&] {
        const std::size_t start = i;
        while (digit(i))
            ++i;
        return i > start;
    };
    if (i < t.size() && t[i] == '-')
        ++i;
    // A leading 0 is the whole integer part, so "012" stops at i = 1 and fails the length test at
    // the end.
    if (i < t.size() && t[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        // At least one digit must follow the point, which refuses "1."; the exponent has the same
        // rule, refusing "1e" and "1e+".
        if (!digits())
            return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == t.size();
}

[[noreturn]] void misuse(const char* what)
{
    throw std::logic_error(std::string("JsonWriter: ") + what);
}

} // namespace

JsonWriter::JsonWriter(JsonIndent indent) : _indent(indent)
{
    _stack.reserve(16);
}

void JsonWriter::reserve(std::size_t bytes)
{
    // The subtraction cannot wrap as long as _size never exceeds _capacity.
    if (_capacity - _size < bytes)
        grow(bytes);
}

void JsonWriter::grow(std::size_t n)
{
    // Doubling keeps repeated small writes from reallocating each time, while _size + n covers one
    // large request: with capacity 4096, size 4000 and n 5000 the result is 9000, not 8192.
    const std::size_t wanted = std::max({_capacity * 2, _size + n, std::size_t{4096}});
    _buffer.resize(static_cast<qsizetype>(wanted));
    // Resizing may move the bytes, so a pointer obtained before growing must not be used
    // afterwards.
    _data = _buffer.data();
    _capacity = wanted;
}

QByteArray JsonWriter::take()
{
    // A writer that has written nothing passes this test and yields an empty array.
    if (!_stack.empty() || _afterKey)
        misuse("the document is not finished");
    // The buffer is kept longer than the text; only the first _size bytes are output.
    _buffer.resize(static_cast<qsizetype>(_size));
    QByteArray out = std::move(_buffer);
    _buffer = QByteArray();
    // The old pointer leads into bytes that now belong to the result, so it and the capacity are
    // reset together with the buffer.
    _data = nullptr;
    _size = _capacity = 0;
    _done = false;
    return out;
}

void JsonWriter::clear()
{
    // The buffer and its capacity are kept, so the next document reuses the memory.
    _size = 0;
    _stack.clear();
    _afterKey = false;
    _done = false;
}

void JsonWriter::newline(std::size_t depth)
{
    if (_indent == JsonIndent::Compact)
        return;
    const bool tab = _indent == JsonIndent::Tab;
    const std::size_t width = tab ? depth : depth * 2;
    // One request covers the line break and the indentation: depth 3 with spaces needs 1 + 6
    // bytes.
    char* p = room(1 + width);
    *p = '\n';
    std::memset(p + 1, tab ? '\t' : ' ', width);
    _size += 1 + width;
}

void JsonWriter::beforeValue()
{
    if (_stack.empty()) {
        if (_done)
            misuse("a document has one top-level value");
        _done = true; // the top-level value, finished when it is written or closed
        return;
    }
    Frame& top = _stack.back();
    if (top.object) {
        // In an object writeKey() has already written the comma and line break, so the value only
        // uses up the flag.
        if (!_afterKey)
            misuse("a member needs its key first");
        _afterKey = false;
        return;
    }
    if (!top.empty)
        append(',');
    top.empty = false;
    newline(_stack.size());
}

void JsonWriter::open(char bracket, bool object)
{
    // Must come before the push: the container is itself a value of its parent, and the separator
    // belongs to the parent's frame.
    beforeValue();
    append(bracket);
    _stack.push_back({object, true});
}

void JsonWriter::close(char bracket, bool object)
{
    // A waiting key also blocks the close, since its member would have no value.
    if (_stack.empty() || _stack.back().object != object || _afterKey)
        misuse(object ? "endObject does not match" : "endArray does not match");
    const bool empty = _stack.back().empty;
    _stack.pop_back();
    // An empty container closes on the same line, as [] or {}. Otherwise the frame is already
    // popped, so the size is the parent's depth and the bracket is indented like the line that
    // opened it.
    if (!empty)
        newline(_stack.size());
    append(bracket);
}

void JsonWriter::beginObject() { open('{', true); }
void JsonWriter::endObject() { close('}', true); }
void JsonWriter::beginArray() { open('[', false); }
void JsonWriter::endArray() { close(']', false); }

template <typename Text>
void JsonWriter::writeKey(Text text)
{
    // _afterKey refuses a second key in a row. Names are not compared with earlier ones, so a
    // repeated name is written again.
    if (_stack.empty() || !_stack.back().object || _afterKey)
        misuse("a key belongs in an object, before its value");
    Frame& top = _stack.back();
    if (!top.empty)
        append(',');
    top.empty = false;
    newline(_stack.size());
    writeString(text);
    if (_indent == JsonIndent::Compact)
        append(':');
    else
        append(": ", 2);
    _afterKey = true;
}

void JsonWriter::key(std::string_view utf8) { writeKey(utf8); }
void JsonWriter::key(QStringView text) { writeKey(text); }

void JsonWriter::value(std::string_view utf8)
{
    beforeValue();
    writeString(utf8);
}

void JsonWriter::value(QStringView text)
{
    beforeValue();
    writeString(text);
}

void JsonWriter::value(bool flag)
{
    beforeValue();
    if (flag)
        append("true", 4);
    else
        append("false", 5);
}

void JsonWriter::null()
{
    beforeValue();
    append("null", 4);
}

void JsonWriter::writeInteger(std::int64_t number)
{
    beforeValue();
    // The longest 64-bit values, signed or unsigned, take 20 characters, so the conversion always
    // fits.
    char* p = room(24);
    _size = static_cast<std::size_t>(std::to_chars(p, p + 24, number).ptr - _data);
}

void JsonWriter::writeUnsigned(std::uint64_t number)
{
    beforeValue();
    char* p = room(24);
    _size = static_cast<std::size_t>(std::to_chars(p, p + 24, number).ptr - _data);
}

void JsonWriter::value(double number)
{
    // NaN and the infinities have no JSON form and become null. This comes before beforeValue()
    // because null() calls it too, and a second call would add another separator or throw.
    if (!std::isfinite(number))
        return null();
    beforeValue();
    char* p = room(32);
    // Without a format, to_chars gives the shortest text that reads back as the same double; 3.0
    // becomes "3". 2^63 first becomes 9223372036854775808, then, having neither point nor
    // exponent, is rewritten as 9.223372036854776e+18.
    char* end = std::to_chars(p, p + 32, number).ptr;
    // A whole number beyond 64 bits would come out as a long run of digits, which
    // readers take for an integer they cannot hold; the exponent form says "double".
    if (std::fabs(number) >= 0x1p63 && std::find_if(p, end, [](char c) { return c == '.' || c == 'e'; }) == end)
        end = std::to_chars(p, p + 32, number, std::chars_format::scientific).ptr;
    _size = static_cast<std::size_t>(end - _data);
}

void JsonWriter::value(double number, int significantDigits)
{
    if (!std::isfinite(number))
        return null();
    beforeValue();
    // to_chars is printf's %g without the locale: a decimal comma never gets in.
    const int digits = std::clamp(significantDigits, 1, 40);
    // 40 digits plus sign, point, leading zeros or exponent fit in 64 bytes. With 2 digits 1234.5
    // becomes 1.2e+03.
    char* p = room(64);
    _size = static_cast<std::size_t>(std::to_chars(p, p + 64, number, std::chars_format::general, digits).ptr - _data);
}

void JsonWriter::rawNumber(std::string_view text)
{
    // Checked before beforeValue(), so a refused text leaves the writer as it was. An accepted one
    // is written unchanged: "12.50" keeps its last zero.
    if (!isJsonNumber(text))
        throw std::invalid_argument("JsonWriter: not a JSON number: " + std::string(text.substr(0, 40)));
    beforeValue();
    append(text.data(), text.size());
}

void JsonWriter::value(const JsonValue& tree)
{
    writeTree(tree);
}

void JsonWriter::writeTree(const JsonValue& tree)
{
    using Type = JsonValue::value_t;
    // Each case goes through the same calls a caller would use, so a tree can also be an array
    // element or a member's value. Containers recurse, one call per nesting level.
    switch (tree.type()) {
    case Type::null: return null();
    case Type::boolean: return value(tree.get<bool>());
    case Type::number_integer: return writeInteger(tree.get<std::int64_t>());
    case Type::number_unsigned: return writeUnsigned(tree.get<std::uint64_t>());
    case Type::number_float: return value(tree.get<double>());
    case Type::string: return value(std::string_view(tree.get_ref<const std::string&>()));
    case Type::array:
        beginArray();
        for (const JsonValue& element : tree)
            writeTree(element);
        return endArray();
    case Type::object:
        beginObject();
        for (auto it = tree.begin(); it != tree.end(); ++it) {
            key(std::string_view(it.key()));
            writeTree(it.value());
        }
        return endObject();
    // When such a value sits inside a container, the text written so far stays in the buffer and
    // the container stays open; clear() discards both.
    case Type::binary:
    case Type::discarded: break;
    }
    throw std::invalid_argument(std::string("JsonWriter: a ") + tree.type_name() + " value has no JSON text");
}

void JsonWriter::writeString(std::string_view s)
{
    // Each segment reserves its worst case (every byte an escape) once, which keeps the
    // inner loop free of checks without reserving six times a huge string.
    constexpr std::size_t kSegment = 64 * 1024;
    append('"');
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t end = std::min(s.size(), i + kSegment);
        char* p = room((end - i + 4) * kMaxEscape); // a sequence may run 3 bytes past end
        std::size_t run = i;                        // start of the bytes not yet copied
        // Bytes that need no change are only stepped over and later copied in one go. For ab"c the
        // loop stops at the quote, copies ab, writes the escape and sets run to 3; the c is copied
        // after the loop.
        while (i < end) {
            const auto c = static_cast<unsigned char>(s[i]);
            const unsigned char cls = kByteClass[c];
            if (cls == Plain) {
                ++i;
                continue;
            }
            std::size_t length = 0;
            // The check looks at the whole string, so a sequence crossing the segment's end is
            // still recognized. A malformed one gives 0, and just its first byte is replaced: C3
            // 28 becomes U+FFFD followed by "(".
            if (cls == NonAscii && (length = json_text::utf8SequenceLength(s, i)) != 0) {
                i += length;
                continue;
            }
            std::memcpy(p, s.data() + run, i - run);
            p += i - run;
            if (cls == Escape) {
                p = writeEscape(p, c);
            } else {
                std::memcpy(p, kReplacement, 3); // invalid UTF-8 would make the file unreadable
                p += 3;
            }
            run = ++i;
        }
        // i may now stand past end, after a sequence that crossed it; the next segment starts
        // there, so no sequence is split.
        std::memcpy(p, s.data() + run, i - run);
        p += i - run;
        // The size must be stored before the next room() call, which starts from it and may move
        // the buffer.
        _size = static_cast<std::size_t>(p - _data);
    }
    append('"');
}

void JsonWriter::writeString(QStringView text)
{
    constexpr std::size_t kChunk = 4096; // bounds the room asked for at once
    const char16_t* u = text.utf16();
    const std::size_t n = static_cast<std::size_t>(text.size());
    append('"');
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + kChunk);
        // Six bytes per unit is the worst case, an escape. A surrogate pair takes 4 bytes, which
        // fits even when its second unit lies beyond end and was not counted.
        char* p = room((end - i) * kMaxEscape + 4);
        while (i < end) {
            const char16_t c = u[i++];
            if (c < 0x80) {
                if (kByteClass[c] == Plain)
                    *p++ = static_cast<char>(c);
                else
                    p = writeEscape(p, static_cast<unsigned char>(c));
            } else if (c < 0x800) {
                *p++ = static_cast<char>(0xC0 | (c >> 6));
                *p++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c >= 0xD800 && c <= 0xDBFF && i < n && u[i] >= 0xDC00 && u[i] <= 0xDFFF) {
                // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600,
                // written as F0 9F 98 80. The increment consumes the second half, so it is not
                // taken for a lone one.
                const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[i++]) - 0xDC00);
                *p++ = static_cast<char>(0xF0 | (cp >> 18));
                *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                *p++ = static_cast<char>(0x80 | (cp & 0x3F));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                std::memcpy(p, kReplacement, 3); // a lone surrogate has no UTF-8 form
                p += 3;
            } else {
                *p++ = static_cast<char>(0xE0 | (c >> 12));
                *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *p++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        _size = static_cast<std::size_t>(p - _data);
    }
    append('"');
}

} // namespace platform
