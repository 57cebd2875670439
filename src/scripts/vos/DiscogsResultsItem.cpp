/*
 * Turns one element of a search answer into a record and writes a record back out as JSON. On the
 * way in, each member is looked up by key and then either reduced to text, reduced to a list of
 * texts or kept as raw JSON. On the way out, the two jsonOf overloads turn null texts and missing
 * lists back into JSON null, so absent and empty stay distinct in both directions.
 */
#include "scripts/vos/DiscogsResultsItem.h"

#include <cmath>
#include <string>

namespace tesmora {

using platform::JsonValue;

namespace {

// The result refers into object or to the shared null, so it must not be used after object is
// gone.
const JsonValue& memberOf(const JsonValue& object, const char* key)
{
    // Static because a reference to it is returned.
    static const JsonValue none;
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// Entries that have no text form stay in the list as null texts, so the count is kept: ["LP",
// null, 12] gives "LP", null, "12".
std::optional<QStringList> listOf(const JsonValue& value)
{
    if (!value.is_array())
        return std::nullopt;
    QStringList out;
    out.reserve(static_cast<qsizetype>(value.size()));
    for (const JsonValue& entry : value)
        out.append(DiscogsResultsItem::textOf(entry));
    return out;
}

JsonValue jsonOf(const QString& text)
{
    return text.isNull() ? JsonValue() : platform::toJson(text);
}

JsonValue jsonOf(const std::optional<QStringList>& list)
{
    if (!list)
        return JsonValue();
    // Starts as an empty array, so an empty list is written as [] and not as null.
    JsonValue out = JsonValue::array();
    for (const QString& entry : *list)
        out.push_back(jsonOf(entry));
    return out;
}

} // namespace

QString DiscogsResultsItem::textOf(const JsonValue& value)
{
    switch (value.type()) {
    case JsonValue::value_t::string:
        return platform::toQString(value);
    case JsonValue::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonValue::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case JsonValue::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case JsonValue::value_t::number_float: {
        // A whole number sent as 1234567.0 (or 1.234567e6) is still the id 1234567.
        const double d = value.get<double>();
        // Below 9.0e15, which is under 2^53, a double holds whole numbers exactly and the cast to
        // qint64 cannot overflow. 12.5 fails the floor test and goes to the JSON writer instead.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::fromStdString(platform::writeJsonString(value));
    }
    default:
        return {};
    }
}

DiscogsResultsItem DiscogsResultsItem::objectFromString(const JsonValue& element)
{
    // The explicit return type keeps this a reference; a plain lambda would copy the whole JSON
    // value on each lookup.
    const auto raw = [&element](const char* key) -> const JsonValue& { return memberOf(element, key); };
    const auto text = [&raw](const char* key) { return textOf(raw(key)); };
    const auto list = [&raw](const char* key) { return listOf(raw(key)); };

    DiscogsResultsItem item;
    item.set_country(text("country"));
    item.set_year(text("year"));
    item.set_format(list("format"));
    item.set_label(list("label"));
    item.set_type(text("type"));
    item.set_genre(list("genre"));
    item.set_style(list("style"));
    item.set_id(raw("id"));
    item.set_barcode(list("barcode"));
    item.set_user_data(raw("user_data"));
    item.set_master_id(text("master_id"));
    item.set_master_url(text("master_url"));
    item.set_uri(text("uri"));
    item.set_catno(text("catno"));
    item.set_title(text("title"));
    item.set_thumb(text("thumb"));
    item.set_cover_image(text("cover_image"));
    item.set_resource_url(text("resource_url"));
    item.set_community(raw("community"));
    item.set_format_quantity(raw("format_quantity"));
    const JsonValue& formats = raw("formats");
    // Anything but a list becomes null here, unlike the other raw members, which are kept in
    // whatever shape they came.
    item.set_formats(formats.is_array() ? formats : JsonValue());
    return item;
}

// Five labels A to E give "A\nB\nC\nD\n...", while exactly four give no dots.
void DiscogsResultsItem::set_label(const std::optional<QStringList>& v)
{
    constexpr qsizetype shown = 4;
    _label = v;
    if (!v) {
        // Empty but not null, so that jsonOf passes it on as text and does not write null.
        _labelTrimmed = QStringLiteral("");
        return;
    }
    _labelTrimmed = v->mid(0, shown).join(QLatin1Char('\n'));
    if (v->size() > shown)
        _labelTrimmed += QStringLiteral("\n...");
    // An empty list joins to a null text; the column shows "" either way, but "" it is.
    if (_labelTrimmed.isNull())
        _labelTrimmed = QStringLiteral("");
}

// The selection is left out, and both the full label list and its shortened text are written.
JsonValue DiscogsResultsItem::toAnonymousObject(const DiscogsResultsItem& item)
{
    JsonValue out = JsonValue::object();
    out["ResourceUrl"] = jsonOf(item.resource_url());
    out["FormatQuantity"] = item.format_quantity();
    out["MasterUrl"] = jsonOf(item.master_url());
    out["Thumb"] = jsonOf(item.thumb());
    out["Title"] = jsonOf(item.title());
    out["Formats"] = item.formats();
    out["Catno"] = jsonOf(item.catno());
    out["UserData"] = item.user_data();
    out["Country"] = jsonOf(item.country());
    out["Community"] = item.community();
    out["MasterId"] = jsonOf(item.master_id());
    out["Id"] = item.id();
    out["Uri"] = jsonOf(item.uri());
    out["Label"] = jsonOf(item.label());
    out["Style"] = jsonOf(item.style());
    out["Genre"] = jsonOf(item.genre());
    out["Format"] = jsonOf(item.format());
    out["Type"] = jsonOf(item.type());
    out["Year"] = jsonOf(item.year());
    out["LabelTrimmed"] = jsonOf(item.labelTrimmed());
    out["Barcode"] = jsonOf(item.barcode());
    out["CoverImage"] = jsonOf(item.cover_image());
    return out;
}

} // namespace tesmora
