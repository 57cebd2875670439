#pragma once

#include "platform/Json.h"
#include "scripts/interfaces/ISelectable.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tesmora {

// One result of a Discogs database search, with the service's own keys as property
// names. Texts use QString's null state and lists std::nullopt for "the answer lacked
// it"; the values Discogs gives in any shape (id, format_quantity, user_data, community,
// formats) are kept as the JSON value received (null when missing).
class DiscogsResultsItem : public ISelectable {
public:
    DiscogsResultsItem() = default;

    // A record filled from one element of the answer's "results" list. Missing keys,
    // nulls and values of the wrong kind leave the property null; an element that is no
    // object gives a record of nulls. Never throws for the shape of the element.
    static DiscogsResultsItem objectFromString(const platform::JsonValue& element);
    // The 22 capitalised keys the clipboard copy lists, in their fixed order.
    static platform::JsonValue toAnonymousObject(const DiscogsResultsItem& item);

    // The text form a text property takes of a JSON value: strings as they are, numbers
    // in plain decimal (1234567, never 1.234567e+06), booleans as their word; null for
    // null, a missing value, a list or an object.
    static QString textOf(const platform::JsonValue& value);

    const QString& country() const { return _country; }
    void set_country(const QString& v) { _country = v; }
    const QString& year() const { return _year; }
    void set_year(const QString& v) { _year = v; }
    const std::optional<QStringList>& format() const { return _format; }
    void set_format(const std::optional<QStringList>& v) { _format = v; }
    const std::optional<QStringList>& label() const { return _label; }
    // Also sets labelTrimmed: the first four labels one per line, and a fifth line "..."
    // when there are more; "" for an empty or missing list.
    void set_label(const std::optional<QStringList>& v);
    const QString& labelTrimmed() const { return _labelTrimmed; }
    const QString& type() const { return _type; }
    void set_type(const QString& v) { _type = v; }
    const std::optional<QStringList>& genre() const { return _genre; }
    void set_genre(const std::optional<QStringList>& v) { _genre = v; }
    const std::optional<QStringList>& style() const { return _style; }
    void set_style(const std::optional<QStringList>& v) { _style = v; }
    const platform::JsonValue& id() const { return _id; }
    void set_id(const platform::JsonValue& v) { _id = v; }
    const std::optional<QStringList>& barcode() const { return _barcode; }
    void set_barcode(const std::optional<QStringList>& v) { _barcode = v; }
    const platform::JsonValue& user_data() const { return _user_data; }
    void set_user_data(const platform::JsonValue& v) { _user_data = v; }
    const QString& master_id() const { return _master_id; }
    void set_master_id(const QString& v) { _master_id = v; }
    const QString& master_url() const { return _master_url; }
    void set_master_url(const QString& v) { _master_url = v; }
    const QString& uri() const { return _uri; }
    void set_uri(const QString& v) { _uri = v; }
    const QString& catno() const { return _catno; }
    void set_catno(const QString& v) { _catno = v; }
    const QString& title() const { return _title; }
    void set_title(const QString& v) { _title = v; }
    const QString& thumb() const { return _thumb; }
    void set_thumb(const QString& v) { _thumb = v; }
    const QString& cover_image() const { return _cover_image; }
    void set_cover_image(const QString& v) { _cover_image = v; }
    const QString& resource_url() const { return _resource_url; }
    void set_resource_url(const QString& v) { _resource_url = v; }
    const platform::JsonValue& community() const { return _community; }
    void set_community(const platform::JsonValue& v) { _community = v; }
    const platform::JsonValue& format_quantity() const { return _format_quantity; }
    void set_format_quantity(const platform::JsonValue& v) { _format_quantity = v; }
    // The format objects as received (a JSON list), or null.
    const platform::JsonValue& formats() const { return _formats; }
    void set_formats(const platform::JsonValue& v) { _formats = v; }

    bool isSelected() const override { return _isSelected; }
    void set_isSelected(bool v) override { _isSelected = v; }

private:
    QString _country;
    QString _year;
    std::optional<QStringList> _format;
    std::optional<QStringList> _label;
    QString _labelTrimmed;
    QString _type;
    std::optional<QStringList> _genre;
    std::optional<QStringList> _style;
    platform::JsonValue _id;
    std::optional<QStringList> _barcode;
    platform::JsonValue _user_data;
    QString _master_id;
    QString _master_url;
    QString _uri;
    QString _catno;
    QString _title;
    QString _thumb;
    QString _cover_image;
    QString _resource_url;
    platform::JsonValue _community;
    platform::JsonValue _format_quantity;
    platform::JsonValue _formats;
    bool _isSelected = false;
};

} // namespace tesmora
