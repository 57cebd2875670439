#include "platform/JsonReader.h"

#include "platform/JsonText.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

[[noreturn]] void misuse(const char* what)
{
    throw std::logic_error(std::string("JsonReader: ") + what);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A number token read the way the tree reader reads it: integers as 64-bit signed
// (negative) or unsigned (otherwise) when they fit, everything else as a double.
struct Number {
    enum class Kind { Signed, Unsigned, Double, Overflow } kind;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
};

Number toDouble(std::string_view token)
{
    double d = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), d);
    if (ec == std::errc())
        return {Number::Kind::Double, 0, 0, d};
    // Out of range: beyond the largest double is refused, below the smallest is zero.
    // Which one it is follows from the decimal place of the first significant digit.
    const std::size_t e = token.find_first_of("eE");
    const std::string_view mantissa = token.substr(0, e);
    long exponent = 0;
    if (e != std::string_view::npos)
        std::from_chars(token.data() + e + 1 + (token[e + 1] == '+'), token.data() + token.size(), exponent);
    // Anything past 2^40 is as good as infinite, and keeping it there lets the place
    // below be added without overflow.
    constexpr long kHuge = 1L << 40;
    if (exponent == 0 && e != std::string_view::npos && token.find_first_of("123456789", e) != std::string_view::npos)
        exponent = token[e + 1] == '-' ? -kHuge : kHuge; // beyond long
    exponent = std::clamp(exponent, -kHuge, kHuge);
    const std::size_t first = mantissa.find_first_of("123456789");
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const long place = first == std::string_view::npos ? 0
                     : first < point                  ? static_cast<long>(point - first)
                                                      : -static_cast<long>(first - point - 1);
    if (first != std::string_view::npos && exponent + place > 0)
        return {Number::Kind::Overflow};
    return {Number::Kind::Double, 0, 0, token.front() == '-' ? -0.0 : 0.0};
}

// The first byte from p on that is a quote, a backslash or not ASCII (end when none
// is), looked for eight bytes at a time: most of a collection file is plain text.
[[gnu::always_inline]] inline const char* plainRunEnd(const char* p, const char* end)
{
#if defined(__SSE2__)
    // Sixteen at a time where the processor has the instructions (every x86-64 does).
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i backslashes = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, backslashes)), bytes);
        if (const int mask = _mm_movemask_epi8(hits))
            return p + std::countr_zero(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t quote = word ^ (ones * '"');
            const std::uint64_t backslash = word ^ (ones * '\\');
            // A zero byte of quote or backslash is a match; a byte's own high bit is a
            // byte beyond ASCII. Only bytes above the first match can be flagged
            // falsely, so the lowest flag is exact.
            const std::uint64_t hits =
                (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | word) & highs;
            if (hits)
                return p + (std::countr_zero(hits) >> 3);
            p += 8;
        }
    }
    while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    return p;
}

Number toNumber(std::string_view token, bool integer)
{
    if (!integer)
        return toDouble(token);
    const bool negative = token.front() == '-';
    std::uint64_t value = 0;
    for (char c : token.substr(negative ? 1 : 0)) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return toDouble(token);
        value = value * 10 + digit;
    }
    if (!negative)
        return {Number::Kind::Unsigned, 0, value};
    constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
    if (value > kMinMagnitude)
        return toDouble(token);
    return {Number::Kind::Signed, value == kMinMagnitude ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value)};
}

// a[0, n) == b[0, n), inline: a member name is compared for nearly every member, and
// names are short. Reads eight bytes at a time, the last eight overlapping.
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, std::size_t n)
{
    const auto word = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (word(a + i) != word(b + i))
                return false;
        }
        return word(a + n - 8) == word(b + n - 8);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

JsonReader::JsonReader(std::string_view text)
    : _text(text), _p(json_text::skipByteOrderMark(text).data()), _end(text.data() + text.size())
{
    _levels.reserve(16);
}

JsonReader::JsonReader(const QByteArray& text)
    : JsonReader(std::string_view(text.constData(), static_cast<std::size_t>(text.size())))
{
    _keep = text;
}

void JsonReader::misplacedValue() const
{
    if (_done)
        misuse("a JSON text holds one top-level value");
    misuse("a value is read only after nextElement() or nextMember() said one is due");
}

JsonReader::Type JsonReader::peek()
{
    expectValue();
    switch (peekChar()) {
    case 'n': return Type::Null;
    case 't':
    case 'f': return Type::Bool;
    case '"': return Type::String;
    case '[': return Type::Array;
    case '{': return Type::Object;
    default:
        if (*_p == '-' || isDigit(*_p))
            return Type::Number;
        syntaxError();
    }
}

void JsonReader::open(char bracket, bool object)
{
    expectValue();
    if (peekChar() != bracket)
        typeError(object ? "an object" : "an array");
    if (_levels.size() >= static_cast<std::size_t>(kJsonMaxDepth))
        throw json_text::tooDeepError(_text);
    ++_p;
    _levels.push_back({object, true});
    _valueDue = false;
}

void JsonReader::close()
{
    ++_p;
    _levels.pop_back();
    valueRead();
}

void JsonReader::beginArray() { open('[', false); }
void JsonReader::beginObject() { open('{', true); }

bool JsonReader::nextElement()
{
    if (_levels.empty() || _levels.back().object)
        misuse("nextElement() belongs in an array");
    if (_valueDue)
        misuse("the element before was not read");
    Level& top = _levels.back();
    const char c = peekChar();
    if (c == ']') {
        close();
        return false;
    }
    if (top.first)
        top.first = false;
    else if (c == ',')
        ++_p;
    else
        syntaxError();
    _valueDue = true;
    return true;
}

bool JsonReader::memberDue()
{
    if (_levels.empty() || !_levels.back().object)
        misuse("nextMember() belongs in an object");
    if (_valueDue)
        misuse("the member before was not read");
    Level& top = _levels.back();
    char c = peekChar();
    if (c == '}') {
        close();
        return false;
    }
    if (!top.first) {
        if (c != ',')
            syntaxError();
        ++_p;
        c = peekChar();
    }
    top.first = false;
    if (c != '"')
        syntaxError();
    return true;
}

void JsonReader::afterName()
{
    if (peekChar() != ':')
        syntaxError();
    ++_p;
    _valueDue = true;
}

bool JsonReader::nextMember()
{
    if (!memberDue())
        return false;
    _key = scanString(_keyScratch);
    afterName();
    return true;
}

JsonReader::Name::Name(std::string_view name) : _text(name)
{
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\' || byte < 0x20 || byte > 0x7E)
            throw std::invalid_argument("JsonReader::Name: not a name of printable ASCII without quote or backslash");
    }
}

bool JsonReader::nextMember(const Name& likely)
{
    const std::string_view name = likely.text();
    // Most often the text goes on, as a compact writer writes it, with `,"name":` right
    // after the member before: taken at once.
    if (!_valueDue && !_levels.empty() && _levels.back().object && !_levels.back().first) {
        const std::size_t n = name.size();
        if (static_cast<std::size_t>(_end - _p) >= n + 4 && _p[0] == ',' && _p[1] == '"' && _p[n + 2] == '"' &&
            _p[n + 3] == ':' && sameBytes(_p + 2, name.data(), n)) {
            _key = name;
            _p += n + 4;
            _valueDue = true;
            return true;
        }
    }
    if (!memberDue())
        return false;
    // The name is plain ASCII without quote or backslash, so text that repeats its bytes
    // between two quotes is that very name, written without escapes.
    const auto room = static_cast<std::size_t>(_end - _p);
    if (room >= name.size() + 2 && _p[name.size() + 1] == '"' && sameBytes(_p + 1, name.data(), name.size())) {
        _key = name;
        _p += name.size() + 2;
    } else {
        _key = scanString(_keyScratch);
    }
    afterName();
    return true;
}

template <std::size_t N>
void JsonReader::literal(const char (&word)[N])
{
    // The first four bytes in one comparison, then the rest (the e of false).
    constexpr std::size_t length = N - 1;
    static_assert(length >= 4);
    std::uint32_t head;
    std::uint32_t expected;
    if (static_cast<std::size_t>(_end - _p) >= length) {
        std::memcpy(&head, _p, 4);
        std::memcpy(&expected, word, 4);
        if (head == expected && sameBytes(_p + 4, word + 4, length - 4)) {
            _p += length;
            return;
        }
    }
    expectLiteral(std::string_view(word, length)); // names the byte that differs
}

void JsonReader::expectLiteral(std::string_view literal)
{
    if (static_cast<std::size_t>(_end - _p) >= literal.size()) {
        std::size_t i = 0;
        while (i < literal.size() && _p[i] == literal[i])
            ++i;
        if (i == literal.size()) {
            _p += i;
            return;
        }
    }
    for (const char c : literal) {
        if (_p == _end || *_p != c)
            syntaxError(); // at the first byte that leaves the literal
        ++_p;
    }
}

void JsonReader::readNull()
{
    expectValue();
    if (peekChar() != 'n')
        typeError("null");
    expectLiteral("null");
    valueRead();
}

bool JsonReader::readNullIfPresent()
{
    expectValue();
    if (peekChar() != 'n')
        return false;
    expectLiteral("null");
    valueRead();
    return true;
}

bool JsonReader::readBool()
{
    expectValue();
    const char c = peekChar();
    if (c != 't' && c != 'f')
        typeError("a boolean");
    expectLiteral(c == 't' ? "true" : "false");
    valueRead();
    return c == 't';
}

std::string_view JsonReader::readNumberText()
{
    expectValue();
    const char c = peekChar();
    if (c != '-' && !isDigit(c))
        typeError("a number");
    bool integer = false;
    const std::string_view token = scanNumber(integer);
    if (toNumber(token, integer).kind == Number::Kind::Overflow)
        outOfRange(token);
    valueRead();
    return token;
}

double JsonReader::readDouble()
{
    expectValue();
    const char c = peekChar();
    if (c != '-' && !isDigit(c))
        typeError("a number");
    bool integer = false;
    const std::string_view token = scanNumber(integer);
    const Number n = toNumber(token, integer);
    if (n.kind == Number::Kind::Overflow)
        outOfRange(token);
    valueRead();
    return n.kind == Number::Kind::Signed     ? static_cast<double>(n.i)
         : n.kind == Number::Kind::Unsigned ? static_cast<double>(n.u)
                                            : n.d;
}

std::int64_t JsonReader::readInt64()
{
    expectValue();
    const char c = peekChar();
    if (c != '-' && !isDigit(c))
        typeError("an integer");
    const char* start = _p;
    bool integer = false;
    const std::string_view token = scanNumber(integer);
    const Number n = toNumber(token, integer);
    if (n.kind == Number::Kind::Signed || (n.kind == Number::Kind::Unsigned && n.u <= INT64_MAX)) {
        valueRead();
        return n.kind == Number::Kind::Signed ? n.i : static_cast<std::int64_t>(n.u);
    }
    if (n.kind == Number::Kind::Overflow)
        outOfRange(token);
    _p = start;
    typeError("an integer of 64 bits");
}

std::string_view JsonReader::readString()
{
    expectValue();
    if (peekChar() != '"')
        typeError("a string");
    const std::string_view s = scanString(_valueScratch);
    valueRead();
    return s;
}

QString JsonReader::readQString()
{
    expectValue();
    const char c = peekChar();
    if (c == 'n') {
        readNull();
        return {};
    }
    if (c != '"')
        typeError("a string or null");
    const std::string_view s = scanString(_valueScratch);
    valueRead();
    return decodeUtf8(s);
}

JsonReader::Type JsonReader::readScalar(Scalar& out)
{
    expectValue();
    switch (peekChar()) {
    case '"':
        out.text = scanString(_valueScratch);
        valueRead();
        return Type::String;
    case 'n':
        literal("null");
        valueRead();
        return Type::Null;
    case 't':
        literal("true");
        out.flag = true;
        valueRead();
        return Type::Bool;
    case 'f':
        literal("false");
        out.flag = false;
        valueRead();
        return Type::Bool;
    case '[': return Type::Array;
    case '{': return Type::Object;
    default: {
        if (*_p != '-' && !isDigit(*_p))
            syntaxError();
        bool integer = false;
        const std::string_view token = scanNumber(integer);
        const Number n = toNumber(token, integer);
        if (n.kind == Number::Kind::Overflow)
            outOfRange(token);
        out.text = token;
        out.isInt64 = n.kind == Number::Kind::Signed ||
                      (n.kind == Number::Kind::Unsigned && n.u <= static_cast<std::uint64_t>(INT64_MAX));
        out.int64 = n.kind == Number::Kind::Signed ? n.i : static_cast<std::int64_t>(n.u);
        valueRead();
        return Type::Number;
    }
    }
}

JsonValue JsonReader::numberValue(std::string_view token, bool integer)
{
    const Number n = toNumber(token, integer);
    switch (n.kind) {
    case Number::Kind::Signed: return n.i;
    case Number::Kind::Unsigned: return n.u;
    case Number::Kind::Double: return n.d;
    case Number::Kind::Overflow: break;
    }
    outOfRange(token);
}

JsonValue JsonReader::readValue()
{
    switch (peek()) {
    case Type::Null: readNull(); return nullptr;
    case Type::Bool: return readBool();
    case Type::String: return std::string(readString());
    case Type::Number: {
        bool integer = false;
        const std::string_view token = scanNumber(integer);
        JsonValue number = numberValue(token, integer);
        valueRead();
        return number;
    }
    case Type::Array: {
        JsonValue array = JsonValue::array();
        beginArray();
        while (nextElement())
            array.push_back(readValue());
        return array;
    }
    case Type::Object: {
        JsonValue object = JsonValue::object();
        beginObject();
        while (nextMember()) {
            std::string name(_key);
            // As the tree reader: a repeated name keeps its first place and its last value.
            object[std::move(name)] = readValue();
        }
        return object;
    }
    }
    return nullptr;
}

void JsonReader::skipValue()
{
    const std::size_t base = _levels.size();
    for (;;) {
        switch (peek()) {
        case Type::Array: beginArray(); break;
        case Type::Object: beginObject(); break;
        case Type::String: readString(); break;
        case Type::Number: readNumberText(); break;
        case Type::Bool: readBool(); break;
        case Type::Null: readNull(); break;
        }
        // Close what ended; stop when the skipped value is complete.
        for (;;) {
            if (_levels.size() == base)
                return;
            if (_levels.back().object ? nextMember() : nextElement())
                break;
        }
    }
}

void JsonReader::finish()
{
    if (!_done)
        misuse("finish() before the whole value was read");
    skipWhitespace();
    if (_p != _end)
        syntaxError();
}

std::string_view JsonReader::scanNumber(bool& integer)
{
    const char* start = _p;
    const auto digits = [&] {
        const char* from = _p;
        while (_p < _end && isDigit(*_p))
            ++_p;
        return _p > from;
    };
    integer = true;
    if (_p < _end && *_p == '-')
        ++_p;
    if (_p < _end && *_p == '0')
        ++_p;
    else if (!digits())
        syntaxError();
    if (_p < _end && *_p == '.') {
        integer = false;
        ++_p;
        if (!digits())
            syntaxError();
    }
    if (_p < _end && (*_p == 'e' || *_p == 'E')) {
        integer = false;
        ++_p;
        if (_p < _end && (*_p == '+' || *_p == '-'))
            ++_p;
        if (!digits())
            syntaxError();
    }
    return {start, static_cast<std::size_t>(_p - start)};
}

const char* JsonReader::textRunEnd()
{
    const char* p = _p;
    for (;;) {
        p = plainRunEnd(p, _end);
        if (p == _end)
            return p;
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\')
            return p;
        // Two-byte sequences (accented letters) are the most common, then three-byte ones
        // without a special second byte (most other scripts); checked here.
        const auto continues = [p](int k) { return (static_cast<unsigned char>(p[k]) & 0xC0) == 0x80; };
        if (c >= 0xC2 && c <= 0xDF && _end - p >= 2 && continues(1)) {
            p += 2;
            continue;
        }
        if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && _end - p >= 3 && continues(1) && continues(2)) {
            p += 3;
            continue;
        }
        const std::size_t length = json_text::utf8SequenceLength({p, static_cast<std::size_t>(_end - p)}, 0);
        if (length == 0) {
            _p = p;
            syntaxError("invalid UTF-8");
        }
        p += length;
    }
}

std::string_view JsonReader::scanString(std::string& scratch)
{
    ++_p; // the opening quote
    const char* start = _p;
    // Most strings have no escape: they are returned as a view into the text. Raw
    // control characters are accepted as they stand, as older files hold them.
    _p = textRunEnd();
    if (_p == _end)
        syntaxError();
    if (*_p == '"') {
        const std::string_view s(start, static_cast<std::size_t>(_p - start));
        ++_p;
        return s;
    }
    scratch.assign(start, _p);
    const auto hex4 = [&]() -> char32_t {
        char32_t v = 0;
        for (int i = 0; i < 4; ++i, ++_p) {
            const int h = _p == _end ? -1 : hexValue(*_p);
            if (h < 0)
                syntaxError("expected four hexadecimal digits after \\u");
            v = v * 16 + static_cast<char32_t>(h);
        }
        return v;
    };
    while (_p < _end) {
        // Letters up to the next quote or backslash, in one piece.
        const char* run = _p;
        _p = textRunEnd();
        scratch.append(run, _p);
        if (_p == _end)
            break;
        if (*_p == '"') {
            ++_p;
            return scratch;
        }
        ++_p; // the backslash
        if (_p == _end)
            syntaxError();
        const char* escape = _p - 1;
        switch (*_p++) {
        case '"': scratch.push_back('"'); break;
        case '\\': scratch.push_back('\\'); break;
        case '/': scratch.push_back('/'); break;
        case 'b': scratch.push_back('\b'); break;
        case 'f': scratch.push_back('\f'); break;
        case 'n': scratch.push_back('\n'); break;
        case 'r': scratch.push_back('\r'); break;
        case 't': scratch.push_back('\t'); break;
        case 'u': {
            char32_t cp = hex4();
            if (cp >= 0xDC00 && cp <= 0xDFFF) {
                _p = escape;
                syntaxError("a low surrogate without a high one");
            }
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                for (const char c : {'\\', 'u'}) {
                    if (_p == _end || *_p != c)
                        syntaxError("a high surrogate without a low one");
                    ++_p;
                }
                const char* lowEscape = _p - 2;
                const char32_t low = hex4();
                if (low < 0xDC00 || low > 0xDFFF) {
                    _p = lowEscape;
                    syntaxError("a high surrogate without a low one");
                }
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(scratch, cp);
            break;
        }
        default:
            _p = escape + 1;
            syntaxError("unknown escape");
        }
    }
    syntaxError();
}

void JsonReader::syntaxError(const char* what)
{
    if (!what)
        what = _p == _end ? "unexpected end of text" : "unexpected character";
    throw json_text::errorAt(_text, static_cast<std::size_t>(_p - _text.data()), what);
}

void JsonReader::outOfRange(std::string_view token)
{
    // Placed on the token's last digit: only there is the number known to be too large.
    _p = token.data() + token.size() - 1;
    syntaxError("number beyond the range of a double");
}

void JsonReader::typeError(const char* expected)
{
    const char* found = nullptr;
    const char* const start = _p;
    switch (*_p) {
    case '"': found = "a string"; break;
    case '[': found = "an array"; break;
    case '{': found = "an object"; break;
    case 't': expectLiteral("true"), found = "a boolean"; break;
    case 'f': expectLiteral("false"), found = "a boolean"; break;
    case 'n': expectLiteral("null"), found = "null"; break;
    default:
        if (*_p != '-' && !isDigit(*_p))
            syntaxError();
        bool integer = false;
        const std::string_view token = scanNumber(integer);
        if (toNumber(token, integer).kind == Number::Kind::Overflow)
            outOfRange(token);
        found = "a number";
    }
    _p = start;
    throw json_text::errorAt(_text, static_cast<std::size_t>(_p - _text.data()),
                             std::string("expected ") + expected + ", found " + found, "Unexpected JSON");
}

} // namespace platform
