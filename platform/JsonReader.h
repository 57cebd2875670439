#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's one JSON reader: pulls values out of a JSON text one by one, in file
// order, without building a tree and without copying the text; parseJson builds its
// tree through it. Strings without escapes are views into the text.
//
// Raw control characters inside strings are accepted (older files hold them), nesting
// is capped at kJsonMaxDepth, and bad text throws a JsonError "Invalid JSON at line L,
// column C: ..." placed on the first byte that cannot continue a JSON text. Reading a value of another type than the one asked for
// throws a JsonError "Unexpected JSON at line L, column C: expected ..., found ...".
//
//   JsonReader r(bytes);
//   r.beginArray();
//   while (r.nextElement()) {
//       r.beginObject();
//       while (r.nextMember()) {
//           if (r.key() == "_title") title = r.readQString();
//           else r.skipValue();
//       }
//   }
//   r.finish();
//
// Using it out of order (reading two values without nextElement, finishing in the
// middle) throws std::logic_error: a programming error, not bad input.
class JsonReader {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    // The text must outlive the reader. A leading UTF-8 byte-order mark is skipped.
    explicit JsonReader(std::string_view text);
    // Keeps a (shared, not copied) reference to the bytes.
    explicit JsonReader(const QByteArray& text);

    // The type of the value due next, without reading it.
    Type peek();

    void beginArray();
    // True when the array has another element, to be read next; false at its end.
    bool nextElement();
    void beginObject();
    // True when the object has another member: key() is its name and its value is
    // to be read next; false at the end of the object.
    bool nextMember();
    // A member name given ahead, for nextMember(likely): checked once when made.
    class Name {
    public:
        // Printable ASCII without quote or backslash, which a file writes as it stands;
        // other names throw std::invalid_argument. Keeps a view: name must outlive it.
        explicit Name(std::string_view name);
        std::string_view text() const { return _text; }

    private:
        std::string_view _text;
    };
    // nextMember() for a member whose name is most likely `likely`, as in a file whose
    // objects keep their members in one order: a name written exactly as `likely` is
    // taken by one comparison instead of being scanned, and key() is then likely.text()
    // itself (the same view). Any other name is read as nextMember() reads it.
    bool nextMember(const Name& likely);
    // The current member's name; valid until the next call on the reader.
    std::string_view key() const { return _key; }

    void readNull();
    // Reads a null and returns true when one is due; otherwise reads nothing.
    bool readNullIfPresent();
    bool readBool();
    double readDouble();
    // An integer (no fraction, no exponent) that fits in 64 signed bits.
    std::int64_t readInt64();
    // The number as written in the text, e.g. "12.50".
    std::string_view readNumberText();
    // The string's UTF-8 bytes, escapes resolved; valid until the next call on the reader.
    std::string_view readString();
    // A string as text; null gives a null QString.
    QString readQString();
    // The value due next when it is no container, in one call: for a string its UTF-8
    // bytes (escapes resolved; valid until the next call on the reader), for a number
    // the token as written (and an integer's value), for a boolean whether it is true.
    // Returns its type. An array or object is not read: its type is returned and it is
    // still due.
    struct Scalar {
        std::string_view text;
        bool flag = false;
        // For a number written as an integer that fits in 64 signed bits: its value.
        bool isInt64 = false;
        std::int64_t int64 = 0;
    };
    Type readScalar(Scalar& out);
    // Any value, as a tree (what parseJson would give for it).
    JsonValue readValue();
    // Where the reading stands in the text; after peek(), the first byte of the value
    // due. Lets a caller measure what a value takes before it keeps any of it.
    const char* position() const { return _p; }
    void skipValue();

    // Checks that the whole text was read and only white space follows.
    void finish();

private:
    struct Level {
        bool object;
        bool first;
    };

    // These four run several times for every value, so they are inline.
    void expectValue()
    {
        if (_done || !_valueDue) [[unlikely]]
            misplacedValue();
    }
    void valueRead()
    {
        _valueDue = false;
        if (_levels.empty())
            _done = true;
    }
    void skipWhitespace()
    {
        // Nearly always none: anything above the space is known at once.
        while (_p < _end && static_cast<unsigned char>(*_p) <= ' ' &&
               (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t'))
            ++_p;
    }
    char peekChar()
    {
        skipWhitespace();
        if (_p == _end) [[unlikely]]
            syntaxError();
        return *_p;
    }
    [[noreturn]] void misplacedValue() const;
    // nextMember up to the name's opening quote; false at the end of the object.
    bool memberDue();
    void afterName();
    std::string_view scanString(std::string& scratch);
    // From the reading position: the first quote or backslash (or the end), past
    // letters of well-formed UTF-8; throws at any other byte sequence. Leaves _p.
    const char* textRunEnd();
    std::string_view scanNumber(bool& integer);
    void expectLiteral(std::string_view literal);
    // expectLiteral for a word of four or five letters, faster.
    template <std::size_t N>
    void literal(const char (&word)[N]);
    void open(char bracket, bool object);
    void close();
    JsonValue numberValue(std::string_view token, bool integer);
    // A fault of the text at the reading position; what defaults to "unexpected ...".
    [[noreturn]] void syntaxError(const char* what = nullptr);
    [[noreturn]] void outOfRange(std::string_view token);
    [[noreturn]] void typeError(const char* expected);

    QByteArray _keep;
    std::string_view _text;
    const char* _p;
    const char* _end;
    std::vector<Level> _levels;
    std::string_view _key;
    std::string _keyScratch;
    std::string _valueScratch;
    bool _valueDue = true; // a value may (must) be read next
    bool _done = false;    // the top-level value has been read
};

} // namespace platform
