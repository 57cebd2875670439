/*
 * Gives a release record access to its fields by name and passes countries on to an auto-complete
 * sink. A name is looked up in the shared field table, checked with the virtual hasField, then
 * read or written through the virtual fieldValue or setFieldValue, so a derived record can widen
 * the set of fields without repeating the lookup.
 */
#include "scripts/vos/KestoItem.h"

#include "scripts/vos/FieldAccess.h"
#include "scripts/vos/ValueConversions.h"

namespace tesmora {

std::shared_ptr<EntryNameSink> KestoItem::nameSink() const
{
    // The sink is held weakly, so an expired one falls back to the default; the returned pointer
    // keeps it alive during the call.
    if (auto own = _names.lock())
        return own;
    return EntryNameSink::defaultSink();
}

void KestoItem::set_country(const QString& v)
{
    _country = v;
    if (const auto sink = nameSink())
        sink->addCountry(v);
}

void KestoItem::set_cdType(const QVariant& v)
{
    _cdType = variantToText(v);
}

QString KestoItem::variantToText(const QVariant& value)
{
    return conversions::variantToText(value);
}

QStringList KestoItem::fieldNames()
{
    QStringList names;
    for (int i = 0; i < kKestoItemFieldCount; ++i) {
        const auto key = entryFields()[static_cast<size_t>(i)].key;
        names.append(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
    }
    return names;
}

QVariant KestoItem::getProperty(QStringView name) const
{
    const QByteArray latin = name.toLatin1();
    const std::string_view n(latin.constData(), static_cast<size_t>(latin.size()));
    // The leading underscore alone decides which lookup runs: "_title" goes by key, "title" by
    // property.
    const auto field = n.starts_with('_') ? entryFieldByKey(n) : entryFieldByProperty(n);
    if (!field || !hasField(*field))
        return {};
    return fieldValue(*field);
}

bool KestoItem::setProperty(QStringView name, const QVariant& value)
{
    const QByteArray latin = name.toLatin1();
    const std::string_view n(latin.constData(), static_cast<size_t>(latin.size()));
    const bool isField = n.starts_with('_');
    const auto field = isField ? entryFieldByKey(n) : entryFieldByProperty(n);
    if (!field || !hasField(*field))
        return false;
    if (std::holds_alternative<std::monostate>(entryFieldInfo(*field).member))
        return false; // derived on every read (the notes preview); nothing to write
    // Only a property name asks for the setter; "_country" therefore leaves the country list
    // alone.
    setFieldValue(*field, value, !isField);
    return true;
}

bool KestoItem::hasField(EntryField f) const
{
    // Works only while this record's fields come first in EntryField.
    return static_cast<int>(f) < kKestoItemFieldCount;
}

QVariant KestoItem::fieldValue(EntryField f) const
{
    return field_access::read(*this, f);
}

void KestoItem::setFieldValue(EntryField f, const QVariant& value, bool runSetter)
{
    field_access::write(*this, f, value, runSetter);
}

} // namespace tesmora
