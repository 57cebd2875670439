/*
 * Fills window attributes from loosely typed values. A table maps lower-case field names to
 * setters, and the number, flag and colour setters convert through helpers that throw
 * std::invalid_argument when a value cannot be read. setWindowAttribute() applies one named value,
 * all or nothing. applyWindowArguments() feeds it command-line options in order and turns an
 * unknown name or a bad value into a trace line, so the options after it still apply.
 */
#include "kit/core/WindowAttributes.h"

#include "platform/Trace.h"

#include <functional>
#include <map>
#include <stdexcept>

namespace kit {
namespace {

int toInt(const QVariant& value)
{
    bool ok = false;
    // Text is parsed here because QVariant would read it as decimal only. Base 0 follows the C
    // prefixes: "0x10" gives 16 and "010" gives 8, while "12px" and empty text fail.
    const int result = value.typeId() == QMetaType::QString ? value.toString().trimmed().toInt(&ok, 0)
                                                            : value.toInt(&ok);
    if (!ok)
        throw std::invalid_argument("not a whole number");
    return result;
}

double toDouble(const QVariant& value)
{
    bool ok = false;
    const double result = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                               : value.toDouble(&ok);
    if (!ok)
        throw std::invalid_argument("not a number");
    return result;
}

bool toBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // QVariant's own conversion would take nearly any text as true. Here " TRUE " and "1" are
    // true, but "yes" throws.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
        throw std::invalid_argument("not true or false");
    }
    // Numbers are looser than text: the number 2 is true, while the text "2" throws above.
    return toInt(value) != 0;
}

// A colour as a number or as "0xRRGGBB" / "#RRGGBB".
quint32 toColour(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString().trimmed();
        // The "#" becomes "0x" so that base 0 reads hexadecimal: "#FF8000" gives 0xFF8000. Digits
        // without a prefix are decimal, so "255" is 0x0000FF. Short forms are not expanded: "#F80"
        // is 0x000F80. Eight digits such as "#FFFF8000" exceed the limit and throw.
        if (text.startsWith(QLatin1Char('#')))
            text = QStringLiteral("0x") + text.mid(1);
        bool ok = false;
        const uint result = text.toUInt(&ok, 0);
        if (!ok || result > 0xFFFFFF)
            throw std::invalid_argument("not a colour");
        return result;
    }
    const int result = toInt(value);
    // Negative numbers must be refused before the cast, which would wrap them to large unsigned
    // values.
    if (result < 0 || result > 0xFFFFFF)
        throw std::invalid_argument("not a colour");
    return quint32(result);
}

std::optional<int> toOptionalInt(const QVariant& value)
{
    // An absent value clears the coordinate instead of failing, which leaves placement to the
    // system.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return toInt(value);
}

using Setter = std::function<void(WindowAttributes&, const QVariant&)>;

// Keys must be lower case, since the lookup lowers the name it is given; a key with a capital
// would not be found. Window and context fields share this one table, so their names must not
// collide. The table is built once, on the first call.
const std::map<QString, Setter>& setters()
{
    static const std::map<QString, Setter> table = {
        {"allowhighdpi", [](auto& a, const auto& v) { a.allowHighDPI = toBool(v); }},
        {"alwaysontop", [](auto& a, const auto& v) { a.alwaysOnTop = toBool(v); }},
        {"borderless", [](auto& a, const auto& v) { a.borderless = toBool(v); }},
        {"element", [](auto& a, const auto& v) { a.element = v.toString(); }},
        {"framerate", [](auto& a, const auto& v) { a.frameRate = toDouble(v); }},
        {"fullscreen", [](auto& a, const auto& v) { a.fullscreen = toBool(v); }},
        {"height", [](auto& a, const auto& v) { a.height = toInt(v); }},
        {"hidden", [](auto& a, const auto& v) { a.hidden = toBool(v); }},
        {"maximized", [](auto& a, const auto& v) { a.maximized = toBool(v); }},
        {"minimized", [](auto& a, const auto& v) { a.minimized = toBool(v); }},
        {"parameters", [](auto& a, const auto& v) { a.parameters = v.toMap(); }},
        {"resizable", [](auto& a, const auto& v) { a.resizable = toBool(v); }},
        {"title", [](auto& a, const auto& v) { a.title = v.toString(); }},
        {"width", [](auto& a, const auto& v) { a.width = toInt(v); }},
        {"x", [](auto& a, const auto& v) { a.x = toOptionalInt(v); }},
        {"y", [](auto& a, const auto& v) { a.y = toOptionalInt(v); }},
        {"antialiasing", [](auto& a, const auto& v) { a.context.antialiasing = toInt(v); }},
        {"background", [](auto& a, const auto& v) { a.background = toColour(v); }},
        {"colordepth", [](auto& a, const auto& v) { a.context.colorDepth = toInt(v); }},
        {"depth", [](auto& a, const auto& v) { a.context.depth = toBool(v); }},
        {"hardware", [](auto& a, const auto& v) { a.context.hardware = toBool(v); }},
        {"stencil", [](auto& a, const auto& v) { a.context.stencil = toBool(v); }},
        {"type", [](auto& a, const auto& v) { a.context.type = v.toString(); }},
        {"vsync", [](auto& a, const auto& v) { a.context.vsync = toBool(v); }},
    };
    return table;
}

} // namespace

bool setWindowAttribute(WindowAttributes& attributes, const QString& name, const QVariant& value)
{
    const auto it = setters().find(name.toLower());
    if (it == setters().end())
        return false;
    // The setter works on a copy, so one that throws, even after assigning something, leaves the
    // caller's attributes as they were.
    WindowAttributes changed = attributes;
    it->second(changed, value);
    attributes = std::move(changed);
    return true;
}

void applyWindowArguments(WindowAttributes& attributes, const QStringList& arguments)
{
    static const QString prefix = QStringLiteral("--window-");
    // Options apply in order, so the last of several for the same field wins. The prefix itself
    // must match in letter case.
    for (const QString& argument : arguments) {
        if (!argument.startsWith(prefix))
            continue;
        // For "--window-width=1024" the prefix has 9 characters and "=" is at 14, so the name is
        // the 5 characters "width" and the value starts at 15. Only the first "=" splits:
        // "--window-title=a=b" gives the title "a=b". Without "=" the name runs to the end and the
        // value is "true", which suits flags; "--window-width" alone is traced and ignored.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = argument.mid(prefix.size(), equals < 0 ? -1 : equals - prefix.size());
        const QString value = equals < 0 ? QStringLiteral("true") : argument.mid(equals + 1);
        try {
            if (!setWindowAttribute(attributes, name, value))
                platform::trace(QStringLiteral("Unknown window option ignored: ") + argument);
        } catch (const std::invalid_argument& e) {
            platform::trace(QStringLiteral("Window option ignored (%1): %2").arg(QString::fromUtf8(e.what()), argument));
        }
    }
}

} // namespace kit
