#include "scripts/data/FormRecords.h"

#include "kit/store/SharedObject.h"
#include "platform/JsonWriter.h"
#include "platform/Trace.h"
#include "platform/Utf8.h"
#include "scripts/vos/ValueConversions.h"

#include <QSet>
#include <utility>

namespace tesmora {
namespace {

QString textOf(const nlohmann::ordered_json& element)
{
    if (element.is_string()) {
        // A name may begin with U+FEFF (pasted from a file): decoded as a file's byte-order
        // mark it would be lost, and the name added again at every save.
        return platform::decodeUtf8(element.get_ref<const std::string&>());
    }
    if (element.is_null())
        return QString();
    return QString::fromStdString(element.dump());
}

// The array's texts in order, each once: a store written by an older run may hold a
// name twice (one that lost its leading U+FEFF when read, then was added again).
std::vector<QString> textsOf(const nlohmann::ordered_json& array)
{
    std::vector<QString> texts;
    QSet<QString> held;
    bool heldNull = false;
    for (const auto& element : array) {
        QString text = textOf(element);
        // Null and "" are two values of the lists, though QString's equality calls them equal.
        if (text.isNull()) {
            if (std::exchange(heldNull, true))
                continue;
        } else {
            if (held.contains(text))
                continue;
            held.insert(text);
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

// The list as stored: its first texts, as many as take at most LIST_BYTES written. How
// many were left out goes to skipped.
nlohmann::ordered_json arrayOf(const FormRecords::List& list, std::size_t& skipped)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    platform::JsonWriter written;
    qint64 bytes = 2; // the brackets
    for (const QString& text : list.array()) {
        std::string utf8 = text.toStdString();
        written.clear();
        if (text.isNull())
            written.null();
        else
            written.value(utf8);
        bytes += qint64(written.view().size()) + 1;
        if (bytes > FormRecords::LIST_BYTES) {
            skipped = list.array().size() - array.size();
            break;
        }
        if (text.isNull())
            array.push_back(nullptr);
        else
            array.push_back(std::move(utf8));
    }
    return array;
}

} // namespace

FormRecords::FormRecords() = default;
FormRecords::~FormRecords() = default;

void FormRecords::load()
{
    _store = kit::SharedObject::getLocal(STORE_NAME);
    if (_store->size() < 1)
        return;
    const auto& data = _store->data();
    const std::pair<const QString*, List*> lists[] = {
        {&KEY_ARTISTS, _artists.get()},
        {&KEY_PUBLISHERS, _publishers.get()},
        {&KEY_FROM_PERSON, _fromPerson.get()},
        {&KEY_COUNTRIES, _countries.get()},
    };
    for (const auto& [key, list] : lists) {
        const auto it = data.find(key->toStdString());
        if (it != data.end() && it->is_array())
            list->set_array(textsOf(*it));
    }
}

void FormRecords::save(const QString& key, const List& list)
{
    put(key, list);
    flush();
}

void FormRecords::put(const QString& key, const List& list)
{
    if (!_store)
        _store = kit::SharedObject::getLocal(STORE_NAME);
    std::size_t skipped = 0;
    _store->data()[key.toStdString()] = arrayOf(list, skipped);
    if (skipped > 0)
        platform::trace(QStringLiteral("The form list \"%1\" is full: its last %2 names are offered in this run only")
                            .arg(key)
                            .arg(skipped));
}

void FormRecords::flush()
{
    try {
        _store->flush();
    } catch (const std::exception& e) {
        // The lists are a convenience; a failure here must not keep the collection
        // itself from being saved after them.
        platform::trace(QStringLiteral("Cannot store the form lists: ") + QString::fromUtf8(e.what()));
    }
}

void FormRecords::saveArtistsList()
{
    save(KEY_ARTISTS, *_artists);
}

void FormRecords::savePublishersList()
{
    save(KEY_PUBLISHERS, *_publishers);
}

void FormRecords::saveFromPersonList()
{
    save(KEY_FROM_PERSON, *_fromPerson);
}

void FormRecords::saveCountriesList()
{
    save(KEY_COUNTRIES, *_countries);
}

void FormRecords::saveAllLists()
{
    // Each write of the store is an fsync; one for the four lists is enough, since
    // nothing reads the store between them.
    put(KEY_ARTISTS, *_artists);
    put(KEY_PUBLISHERS, *_publishers);
    put(KEY_FROM_PERSON, *_fromPerson);
    put(KEY_COUNTRIES, *_countries);
    flush();
}

void FormRecords::addCountry(const QString& text)
{
    addNonBlank(*_countries, text);
}

void FormRecords::addPerson(const QString& text)
{
    addNonBlank(*_fromPerson, text);
}

void FormRecords::addCountries(const QList<QString>& texts)
{
    addAllNonBlank(*_countries, texts);
}

void FormRecords::addPersons(const QList<QString>& texts)
{
    addAllNonBlank(*_fromPerson, texts);
}

void FormRecords::addAllNonBlank(List& list, const QList<QString>& texts)
{
    // One set for the whole batch: a large collection brings thousands of names.
    QSet<QString> held(list.array().begin(), list.array().end());
    for (const QString& text : texts) {
        if (text.isNull() || conversions::isBlank(text) || held.contains(text))
            continue;
        held.insert(text);
        list.add(text);
    }
}

void FormRecords::addNonBlank(List& list, const QString& text)
{
    if (text.isNull() || conversions::isBlank(text))
        return;
    addIfAbsent(list, text);
}

void FormRecords::addIfAbsent(List& list, const QString& text)
{
    // Null and "" are two values here, though QString's equality calls them equal.
    for (const QString& item : list.array()) {
        if (item == text && item.isNull() == text.isNull())
            return;
    }
    list.add(text);
}

} // namespace tesmora
