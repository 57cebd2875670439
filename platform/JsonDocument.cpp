#include "platform/JsonDocument.h"

#include "platform/JsonText.h"
#include "platform/JsonWriter.h"

#include <simdjson.h>

#include <cstring>

namespace platform {

struct JsonDocument::Parsed {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
};

namespace {

simdjson::error_code parseInto(simdjson::dom::parser& parser, simdjson::dom::element& root, std::string_view text)
{
    // The parser's depth limit is set by its allocation; parse() would otherwise
    // allocate with the library's default.
    if (const auto error = parser.allocate(std::max<std::size_t>(text.size(), 64), kJsonMaxDepth))
        return error;
    return parser.parse(text.data(), text.size(), true).get(root);
}

} // namespace

JsonDocument JsonDocument::parse(std::string_view original)
{
    const std::string_view text = json_text::skipByteOrderMark(original);
    auto parsed = std::make_unique<Parsed>();
    simdjson::error_code error = parseInto(parsed->parser, parsed->root, text);
    if (error == simdjson::UNESCAPED_CHARS) {
        // Raw control characters inside strings, as older files hold them.
        if (const auto escaped = json_text::escapeRawControls(text))
            error = parseInto(parsed->parser, parsed->root, escaped->text);
    }
    if (!error)
        return JsonDocument(std::move(parsed));
    if (error == simdjson::DEPTH_ERROR)
        throw json_text::tooDeepError(original);
    // The other reader says where the fault is. Where it accepts the text after all
    // (integers beyond 64 bits, numbers beyond the double range) its reading is the
    // rule, and its tree written out is text this parser takes.
    const QByteArray normalised = writeJson(parseJson(original));
    error = parseInto(parsed->parser, parsed->root, std::string_view(normalised.constData(), static_cast<std::size_t>(normalised.size())));
    if (error)
        throw JsonError(std::string("Invalid JSON: ") + simdjson::error_message(error));
    return JsonDocument(std::move(parsed));
}

JsonDocument JsonDocument::parse(const QByteArray& text)
{
    return parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

JsonDocument::JsonDocument(std::unique_ptr<Parsed> parsed) : _parsed(std::move(parsed)) {}
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;
JsonDocument::~JsonDocument() = default;

JsonNode JsonDocument::root() const
{
    static_assert(sizeof(simdjson::dom::element) == sizeof(JsonNode::_element));
    static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);
    return JsonNode(&_parsed->root);
}

} // namespace platform
