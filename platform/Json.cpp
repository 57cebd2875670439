#include "platform/Json.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "platform/Utf8.h"

namespace platform {

JsonValue parseJson(std::string_view text)
{
    JsonReader reader(text);
    JsonValue value = reader.readValue();
    reader.finish();
    return value;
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
    return decodeUtf8(value.get_ref<const std::string&>());
}

std::optional<QString> stringMember(const JsonValue& value, const char* name)
{
    if (!value.is_object())
        return std::nullopt;
    const auto it = value.find(name);
    if (it == value.end() || !it->is_string())
        return std::nullopt;
    return toQString(*it);
}

} // namespace platform
