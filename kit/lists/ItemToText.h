#pragma once

#include <QString>
#include <any>
#include <functional>

namespace kit {

// Turns a collection item (as the collection holds it) into the text a cell shows.
using ItemToTextFunction = std::function<QString(const std::any&)>;

// Texts as they are, numbers in decimal; anything else (and no item) as the empty text.
QString defaultItemToText(const std::any& item);

// An ItemToTextFunction over items of type T: typedItemToText<RecordPtr>([](const RecordPtr& r) {
// return r->title; }). Items of another type give the empty text.
template <typename T, typename F>
ItemToTextFunction typedItemToText(F fn)
{
    return [fn = std::move(fn)](const std::any& item) -> QString {
        const T* typed = std::any_cast<T>(&item);
        return typed ? QString(fn(*typed)) : QString();
    };
}

} // namespace kit
