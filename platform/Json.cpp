#include "platform/Json.h"

#include "platform/JsonText.h"
#include "platform/JsonWriter.h"

namespace platform {
namespace {

using json_text::errorAt;
using json_text::tooDeepError;

// nlohmann's DOM builder with a cap on nesting, so that no later recursive walk of
// the tree (copy, comparison, writing) can run out of stack.
class CappedDomBuilder {
public:
    explicit CappedDomBuilder(JsonValue& root) : _dom(root, false) {}

    bool null() { return _dom.null(); }
    bool boolean(bool v) { return _dom.boolean(v); }
    bool number_integer(JsonValue::number_integer_t v) { return _dom.number_integer(v); }
    bool number_unsigned(JsonValue::number_unsigned_t v) { return _dom.number_unsigned(v); }
    bool number_float(JsonValue::number_float_t v, const JsonValue::string_t& s) { return _dom.number_float(v, s); }
    bool string(JsonValue::string_t& v) { return _dom.string(v); }
    bool binary(JsonValue::binary_t& v) { return _dom.binary(v); }
    bool key(JsonValue::string_t& v) { return _dom.key(v); }
    bool start_object(std::size_t n) { return deeper() && _dom.start_object(n); }
    bool end_object() { --_depth; return _dom.end_object(); }
    bool start_array(std::size_t n) { return deeper() && _dom.start_array(n); }
    bool end_array() { --_depth; return _dom.end_array(); }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& ex)
    {
        _errorPosition = position;
        _error = withoutPosition(ex.what());
        return false;
    }

    bool tooDeep() const { return _tooDeep; }
    // 0-based offset of the byte the parser stopped at.
    std::size_t errorOffset() const { return _errorPosition > 0 ? _errorPosition - 1 : 0; }
    const std::string& error() const { return _error; }

private:
    bool deeper()
    {
        _tooDeep = ++_depth > kJsonMaxDepth;
        return !_tooDeep;
    }

    // nlohmann's message starts with its exception id and carries its own position,
    // which is wrong after the control-character repair; ours replaces both.
    static std::string withoutPosition(std::string what)
    {
        if (what.starts_with("[json.exception.")) {
            const std::size_t end = what.find("] ");
            if (end != std::string::npos)
                what.erase(0, end + 2);
        }
        if (what.starts_with("parse error")) {
            const std::size_t colon = what.find(": ");
            if (colon != std::string::npos)
                what.erase(0, colon + 2);
        }
        return what;
    }

    nlohmann::detail::json_sax_dom_parser<JsonValue> _dom;
    int _depth = 0;
    bool _tooDeep = false;
    std::size_t _errorPosition = 0;
    std::string _error;
};

struct Attempt {
    JsonValue value;
    bool ok = false;
    bool tooDeep = false;
    std::size_t errorOffset = 0;
    std::string error;
};

Attempt attempt(std::string_view text)
{
    Attempt a;
    CappedDomBuilder builder(a.value);
    a.ok = JsonValue::sax_parse(text.begin(), text.end(), &builder);
    a.tooDeep = builder.tooDeep();
    a.errorOffset = builder.errorOffset();
    a.error = builder.error();
    return a;
}

// nlohmann's lexer takes a NUL byte for the end of the text, so "[1]<NUL>garbage"
// would pass. In a text it accepted, a NUL can only stand outside strings: refuse it.
void throwOnNulByte(std::string_view original, std::string_view parsed,
                    const json_text::EscapedText* escaped)
{
    const std::size_t at = parsed.find('\0');
    if (at == std::string_view::npos)
        return;
    throw errorAt(original, escaped ? escaped->originalOffset(at) : at, "unexpected NUL byte");
}

} // namespace

JsonValue parseJson(std::string_view text)
{
    // nlohmann skips one leading byte-order mark itself.
    Attempt first = attempt(text);
    if (first.ok) {
        throwOnNulByte(text, text, nullptr);
        return std::move(first.value);
    }
    if (first.tooDeep)
        throw tooDeepError(text);
    // Only text that failed pays for the search of raw control characters.
    if (const auto escaped = json_text::escapeRawControls(text)) {
        Attempt second = attempt(escaped->text);
        if (second.ok) {
            throwOnNulByte(text, escaped->text, &*escaped);
            return std::move(second.value);
        }
        if (second.tooDeep)
            throw tooDeepError(text);
        throw errorAt(text, escaped->originalOffset(second.errorOffset), second.error);
    }
    throw errorAt(text, first.errorOffset, first.error);
}

JsonValue parseJson(const QByteArray& text)
{
    return parseJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

QByteArray writeJson(const JsonValue& value, JsonIndent indent)
{
    JsonWriter writer(indent);
    writer.value(value);
    return writer.take();
}

std::string writeJsonString(const JsonValue& value, JsonIndent indent)
{
    JsonWriter writer(indent);
    writer.value(value);
    return std::string(writer.view());
}

std::string toJsonString(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

JsonValue toJson(QStringView text)
{
    return JsonValue(toJsonString(text));
}

QString toQString(const JsonValue& value)
{
    if (value.is_null())
        return {};
    if (!value.is_string())
        throw JsonError(std::string("Expected a JSON string, found ") + value.type_name());
    const std::string& utf8 = value.get_ref<const std::string&>();
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace platform
