#include "platform/Yaml.h"

#include <QSet>
#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace platform {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Characters a YAML reader treats as line breaks or refuses raw; they must be escaped.
bool needsEscape(char32_t c)
{
    return c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF || c == 0xFFFE ||
           c == 0xFFFF;
}

bool holdsCharacterToEscape(const QString& s)
{
    for (const char32_t c : s.toUcs4())
        if (needsEscape(c))
            return true;
    return false;
}

// yaml-cpp quotes what would break the syntax, not what a reader would take for another
// type; that is decided here, for YAML 1.1 readers (yes/no/on/off, sexagesimals, dates)
// and 1.2 readers alike. Every number and date starts with a digit, or with a sign or a
// dot before one.
bool readsAsAnotherType(const QString& s)
{
    static const QSet<QString> words = {
        QStringLiteral("y"),    QStringLiteral("n"),     QStringLiteral("yes"),   QStringLiteral("no"),
        QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("on"),    QStringLiteral("off"),
        QStringLiteral("null"), QStringLiteral("~"),     QStringLiteral(".inf"),  QStringLiteral("+.inf"),
        QStringLiteral("-.inf"), QStringLiteral(".nan"), QStringLiteral("<<"),    QStringLiteral("="),
    };
    if (s.isEmpty() || words.contains(s.toLower()))
        return true;
    if (isAsciiDigit(s.at(0)))
        return true;
    const bool signOrDot = s.at(0) == u'-' || s.at(0) == u'+' || s.at(0) == u'.';
    return signOrDot && s.size() > 1 && (isAsciiDigit(s.at(1)) || s.at(1) == u'.' || s.at(1) == u'_');
}

void emitString(YAML::Emitter& out, const std::string& raw)
{
    // Invalid UTF-8 becomes U+FFFD here rather than reaching the output.
    const QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    const std::string utf8 = text.toStdString();
    if (holdsCharacterToEscape(text))
        out << YAML::EscapeNonAscii << YAML::DoubleQuoted << utf8;
    else if (readsAsAnotherType(text))
        out << YAML::DoubleQuoted << utf8;
    else
        out << utf8;
}

// The shortest text that reads back as the same double, with a "." in the mantissa so
// that YAML 1.1 readers see a float ("1.0e+20", "3.0").
std::string floatText(double v)
{
    if (std::isnan(v))
        return ".nan";
    if (std::isinf(v))
        return v > 0 ? ".inf" : "-.inf";
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    const size_t exponent = text.find('e');
    const std::string mantissa = text.substr(0, exponent);
    if (mantissa.find('.') == std::string::npos)
        text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
    return text;
}

void emitValue(YAML::Emitter& out, const nlohmann::ordered_json& value)
{
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Type::null:
    case Type::discarded: out << YAML::Null; break;
    case Type::boolean: out << value.get<bool>(); break;
    case Type::number_integer: out << value.get<std::int64_t>(); break;
    case Type::number_unsigned: out << value.get<std::uint64_t>(); break;
    case Type::number_float: out << floatText(value.get<double>()); break; // plain: it is a valid number
    case Type::string: emitString(out, value.get_ref<const std::string&>()); break;
    case Type::binary: {
        const auto& bytes = value.get_binary();
        out << YAML::Binary(bytes.data(), bytes.size());
        break;
    }
    case Type::object:
        if (value.empty())
            out << YAML::Flow;
        out << YAML::BeginMap;
        for (const auto& [key, member] : value.items()) {
            out << YAML::Key;
            emitString(out, key);
            out << YAML::Value;
            emitValue(out, member);
        }
        out << YAML::EndMap;
        break;
    case Type::array:
        if (value.empty())
            out << YAML::Flow;
        out << YAML::BeginSeq;
        for (const auto& element : value)
            emitValue(out, element);
        out << YAML::EndSeq;
        break;
    }
}

} // namespace

QString Yaml::render(const nlohmann::ordered_json& value)
{
    YAML::Emitter out;
    out.SetIndent(2);
    out.SetNullFormat(YAML::LowerNull);
    emitValue(out, value);
    if (!out.good())
        throw std::runtime_error("YAML rendering failed: " + out.GetLastError());
    return QString::fromUtf8(out.c_str(), qsizetype(out.size())) + QLatin1Char('\n');
}

} // namespace platform
