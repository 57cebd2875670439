#pragma once

#include "scripts/vos/EntryField.h"
#include "scripts/vos/TesmoraItem.h"
#include "scripts/vos/ValueConversions.h"

#include <cmath>
#include <type_traits>

// By-name reading and writing of an entry's fields through the field table, shared by
// KestoItem (over its own 24 fields) and TesmoraItem (over all 61).
namespace tesmora::field_access {

template <typename V>
inline constexpr bool isOptional = false;
template <typename V>
inline constexpr bool isOptional<std::optional<V>> = true;

template <typename M>
struct MemberOf;
template <typename C, typename V>
struct MemberOf<V C::*> {
    using Value = V;
};

// The table names every member through TesmoraItem; Object is the class whose view is
// used, and f must belong to it.
template <typename Object, typename M>
auto member(M pointer)
{
    using V = typename MemberOf<M>::Value;
    return static_cast<V Object::*>(pointer);
}

template <typename Object>
QVariant read(const Object& object, EntryField f)
{
    return std::visit(
        [&](auto pointer) -> QVariant {
            using M = decltype(pointer);
            if constexpr (std::is_same_v<M, std::monostate>) {
                return {};
            } else {
                const auto& value = object.*member<Object>(pointer);
                using V = std::decay_t<decltype(value)>;
                if constexpr (isOptional<V>)
                    return value ? QVariant::fromValue(*value) : QVariant();
                else
                    return QVariant::fromValue(value);
            }
        },
        entryFieldInfo(f).member);
}

template <typename V>
V convert(const QVariant& value)
{
    using namespace conversions;
    if constexpr (std::is_same_v<V, QString>)
        return variantToText(value);
    else if constexpr (std::is_same_v<V, int>)
        return variantToInt(value);
    else if constexpr (std::is_same_v<V, bool>)
        return variantToFlag(value);
    else if constexpr (std::is_same_v<V, double>)
        return value.isValid() && !value.isNull() ? value.toDouble() : std::nan("");
    else if constexpr (std::is_same_v<V, QDateTime>)
        return value.toDateTime();
    else // an optional list value: only a value of its exact type is taken
        return value.metaType() == QMetaType::fromType<typename V::value_type>()
                   ? V(value.value<typename V::value_type>())
                   : V();
}

// Stores value in the field, converted to the field's type; no side effect.
template <typename Object>
void store(Object& object, EntryField f, const QVariant& value)
{
    std::visit(
        [&](auto pointer) {
            using M = decltype(pointer);
            if constexpr (!std::is_same_v<M, std::monostate>)
                object.*member<Object>(pointer) = convert<typename MemberOf<M>::Value>(value);
        },
        entryFieldInfo(f).member);
}

// Stores value; by property name, also what the field's setter does besides.
template <typename Object>
void write(Object& object, EntryField f, const QVariant& value, bool runSetter)
{
    const EntryFieldInfo& info = entryFieldInfo(f);
    if (runSetter && info.effect == FieldEffect::Selection) {
        object.set_isSelected(conversions::variantToFlag(value));
        return;
    }
    store(object, f, value);
    if (!runSetter)
        return;
    if (info.effect == FieldEffect::Country || info.effect == FieldEffect::Person) {
        const QString& text = object.*member<Object>(std::get<QString TesmoraItem::*>(info.member));
        if (const auto sink = object.nameSink())
            info.effect == FieldEffect::Country ? sink->addCountry(text) : sink->addPerson(text);
    }
}

} // namespace tesmora::field_access
