#pragma once

#include "kit/data/ArrayCollection.h"
#include "kit/store/SharedObject.h"
#include "scripts/vos/EntryNameSink.h"

#include <QString>
#include <memory>

namespace tesmora {

// The four auto-complete lists of the entry form (artists, publishers or labels,
// people's names, countries) and the "FormRecords" key-value store in the storage
// folder that keeps them between runs. Items are only ever appended; a text occurs
// once per list (exact comparison: "UK " and "UK" are two items). Main thread only.
//
// The store keeps of each list its first texts, as many as take LIST_BYTES written, so
// that the four together always fit what a store reads back; the rest are offered for the
// run only (a list of real names fills that after hundreds of thousands of them).
class FormRecords : public EntryNameSink {
public:
    // A quarter of a store, less room for the keys.
    static constexpr qint64 LIST_BYTES = (kit::SharedObject::MAX_FILE_BYTES - 1024) / 4;

    inline static const QString STORE_NAME = QStringLiteral("FormRecords");
    inline static const QString KEY_ARTISTS = QStringLiteral("artists");
    inline static const QString KEY_PUBLISHERS = QStringLiteral("publishers");
    inline static const QString KEY_FROM_PERSON = QStringLiteral("fromPerson");
    inline static const QString KEY_COUNTRIES = QStringLiteral("countries");

    using List = kit::ArrayCollection<QString>;

    FormRecords();
    ~FormRecords() override;
    FormRecords(const FormRecords&) = delete;
    FormRecords& operator=(const FormRecords&) = delete;

    // The lists themselves; callers may append with the list's own add().
    List& artists() { return *_artists; }
    List& publishers() { return *_publishers; }
    List& fromPerson() { return *_fromPerson; }
    List& countries() { return *_countries; }
    // The same lists for controls that keep them (a chooser's data provider): the list
    // stays valid as long as a holder does, and names added later show in every holder.
    const std::shared_ptr<List>& sharedArtists() const { return _artists; }
    const std::shared_ptr<List>& sharedPublishers() const { return _publishers; }
    const std::shared_ptr<List>& sharedFromPerson() const { return _fromPerson; }
    const std::shared_ptr<List>& sharedCountries() const { return _countries; }

    // Opens the store and fills every list whose key holds an array.
    void load();

    // Each writes one list into the store and the store to disk. A store that cannot be
    // written is traced, not thrown: the collection save that calls these goes on.
    void saveArtistsList();
    void savePublishersList();
    void saveFromPersonList();
    void saveCountriesList();
    // All four, with one write of the store: what a collection save does.
    void saveAllLists();

    // What the entry setters feed: the text, untrimmed, when its trimmed form is not
    // empty and the list does not hold it yet. A null text changes nothing.
    void addCountry(const QString& text) override;
    void addPerson(const QString& text) override;

    // The same for many texts at once, in order (a loaded collection's names).
    void addCountries(const QList<QString>& texts);
    void addPersons(const QList<QString>& texts);

    // Appends text when the list lacks it, whatever it holds (empty and null included,
    // as two distinct values).
    static void addIfAbsent(List& list, const QString& text);

private:
    void save(const QString& key, const List& list);
    void put(const QString& key, const List& list);
    void flush();
    static void addNonBlank(List& list, const QString& text);
    static void addAllNonBlank(List& list, const QList<QString>& texts);

    std::shared_ptr<List> _artists = std::make_shared<List>();
    std::shared_ptr<List> _publishers = std::make_shared<List>();
    std::shared_ptr<List> _fromPerson = std::make_shared<List>();
    std::shared_ptr<List> _countries = std::make_shared<List>();
    std::shared_ptr<kit::SharedObject> _store;
};

} // namespace tesmora
